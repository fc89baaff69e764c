#pragma once
// The questions the Restore page asks before it adds restore jobs: the
// password of an encrypted copy, what to restore from a copy (the
// restore explorer), where to restore it, and the restore speed limit.
// The page's commands ask through these faces; the program gives them
// the Qt dialogs, tests give them recorded answers. UI thread only.

#include "backup/model/FileBaseInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// ---- "Restore File Decrypt" --------------------------------------------------

struct TDecryptParams {
  std::string RestorePath;
  bool IsFile = false;
  std::string OwnerName;
  std::string RestoreFromName;
  std::string PasswordHint;
  // The expected password's MD5 text: 32 upper-case hex digits.
  std::string PasswordMD5;
  // The copy the password opens: its backup path, owner and destination.
  std::string CopyPath;
  std::string CopyOwnerID;
  std::string CopyRestoreFrom;
};

class TRestorePasswordAsker {
public:
  virtual ~TRestorePasswordAsker() = default;
  // The typed password once it matches PasswordMD5; empty when cancelled.
  virtual std::string getPassword(const TDecryptParams &Params) = 0;
};

// ---- "Restore to..." -----------------------------------------------------------

struct TShowResotreParams {
  // What is restored; for a group of entries, their common folder.
  std::string RestorePath;
  std::string OwnerPcName;
  std::string RestoreFromName;
  bool IsFile = false;
  bool IsDeleted = false;
};

class TRestoreTargetAsker {
public:
  virtual ~TRestoreTargetAsker() = default;
  // The chosen or typed target; empty when cancelled.
  virtual std::string getRestoreTo(const TShowResotreParams &Params) = 0;
  // The same with the child-to panel listing ChildList: each entry the
  // name, "|" and "-1" for a file or "0" for a folder. The answer is a
  // folder.
  virtual std::string getRestoreTo(const TShowResotreParams &Params,
                                   const std::vector<std::string> &ChildList) = 0;
};

// ---- "Select Files or Folders to Restore" ----------------------------------------

struct TRestoreSelectParams {
  std::string RestorePath;
  bool IsFile = false;
  std::string OwnerID;
  std::string OwnerName;
  std::string RestoreFrom;
  std::string RestoreFromName;
  // The copy is in a local destination (local or network requests).
  bool IsLocal = false;
  // The copy keeps deleted and replaced files.
  bool HasDeleted = false;
  bool IsEncrypted = false;
  // ".e_" and three characters, from the password's digest.
  std::string PasswordExt;
  // Plain, in memory only; never logged.
  std::string Password;
  // Of a single-file copy.
  int64_t FileSize = 0;
};

// One picked entry.
struct TRestoreSelectInfo {
  std::string FilePath;
  bool IsFile = false;
  int32_t FileCount = -1;
  int64_t FileSize = 0;
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  bool operator==(const TRestoreSelectInfo &) const = default;
};
using TRestoreSelectList = std::vector<TRestoreSelectInfo>;

class TRestoreExplorerAsker {
public:
  virtual ~TRestoreExplorerAsker() = default;
  // Shows the copy; true when the user pressed OK.
  virtual bool getIsRestore(const TRestoreSelectParams &Params) = 0;
  // The picks of the last OK: Explorer tree first, then Recycled, then
  // Search.
  virtual TRestoreSelectList getSelectPathList() = 0;
  // The kept editions chosen below files that stay checked.
  virtual TFileEditionList getFileEditionList() = 0;
};

// ---- "Network Restore Speed" -----------------------------------------------------

class TRestoreSpeedAsker {
public:
  virtual ~TRestoreSpeedAsker() = default;
  // Shows the limit; true when the user pressed OK. LimitType: 0 "KB / S",
  // 1 "MB / S"; another value keeps the unit shown before.
  virtual bool ResetLimit(bool IsLimit, int64_t LimitValue, int32_t LimitType) = 0;
  virtual bool getIsLimit() const = 0;
  virtual int32_t getSpeedType() const = 0;
  // 0 when the field is empty.
  virtual int64_t getSpeedValue() const = 0;
};

} // namespace vm
