#pragma once
// What the Add Backup Items dialog and its filter editor decide, without
// their widgets: the order and uniqueness of filter rows, the masks and
// passwords they accept, the checks and repairs at OK, the remembered
// defaults in the INI file and the destinations the drive menu offers.

#include "backup/model/FileBaseInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace vm {

class TMyIniFile;

// The rows of one filter frame, kept grouped by kind.
class FilterRowUtil {
public:
  // Position of a kind in the row order; "Path" and unknown kinds last.
  static int getKindOrder(const std::string &FilterType);
  // Where a new row of that kind goes: before the first row of a later
  // kind, or at the end. "Path" rows always go at the end.
  static size_t FindMaskTypeIndex(const TFileFilterList &Rows, const std::string &FilterType);
  // Removes every row of a kind.
  static void RemoveMaskType(TFileFilterList &Rows, const std::string &FilterType);
  // Removes the "Mask" rows with exactly that text.
  static void RemoveMask(TFileFilterList &Rows, const std::string &MaskStr);
  // Adds a rule as the editor does: a size, system or hidden rule replaces
  // the one of its kind, a mask replaces the same mask, a path is appended.
  // Rules of other kinds are left out.
  static void AddRule(TFileFilterList &Rows, const TFileFilterInfo &Rule);
  // The default rows of the exclude frame.
  static TFileFilterList getDefaultExclude();
  // The row text of a rule.
  static std::string getRowText(const TFileFilterInfo &Rule);
  // The values of the "Path" rows.
  static std::vector<std::string> getPathList(const TFileFilterList &Rows);
};

class BackupPasswordUtil {
public:
  // Passwords keep one byte per character in their stored form, so only
  // printable ASCII (blank to "~") comes back unchanged after a restart.
  static bool IsPrintableAscii(const std::string &Password);
  static constexpr const char *NotAsciiText =
      "The password may hold only letters, digits, blanks and the signs of a plain keyboard "
      "(printable ASCII).";
};

// The values the OK check looks at.
struct TSelectBackupCheck {
  bool IsAddItem = true;
  bool HasSource = false;
  bool HasDestination = false;
  bool IsEncrypt = false;
  std::string Password;
  std::string Password2;
  // New jobs: each source goes to each destination.
  std::vector<std::string> SourceList;
  std::vector<std::string> LocalDesList;
  std::vector<std::string> NetworkDesList;
  // Whether a destination holds a source already; unset: never.
  std::function<bool(const std::string &DesItemID, const std::string &Source)> IsExistingItem;
};

// Which page shows a failed check.
enum class TSelectBackupPage { Files = 0, BackupTo = 1, Schedule = 2, Advanced = 3 };

struct TSelectBackupCheckResult {
  bool IsOk = true;
  std::string Warning;
  TSelectBackupPage Page = TSelectBackupPage::Files;
  // The warning of a refused pair, which the dialog shows as it is.
  // The "(Required)" marks of both password fields.
  bool ShowRequired = false;
};

class SelectBackupItemUtil {
public:
  static constexpr const char *NoSourceText = "Please select files or folders to backup";
  static constexpr const char *NoDestinationText = "Please select backup Destination.";
  static constexpr const char *NoPasswordText = "Please Input Password.";
  static constexpr const char *NotMatchedText = "Password and Retype Password are not matched";

  // Texts that name the folders: the destination, then the source.
  static constexpr const char *InsideSourceText =
      "The backup destination %1 lies inside the source %2. Its copies would be backed up "
      "again and again; please choose another destination.";
  static constexpr const char *InsideDestinationText =
      "The source %2 lies inside the backup destination %1. Please choose another destination.";
  static constexpr const char *ExistingItemText = "%2 is backed up to %1 already.";

  static TSelectBackupCheckResult Check(const TSelectBackupCheck &Values);

  // The include list at OK. "Path" rules that lie at, below or above no
  // checked source are dropped (the sources changed after the list was
  // filled); each source that no rule reaches is added whole, so that no
  // source is silently left without files. When every "Path" rule left is
  // a source itself, those rules are dropped: they pass every file anyway.
  // Other kinds stay as they are. Without sources the list is unchanged.
  static TFileFilterList RepairIncludeList(const TFileFilterList &IncludeList,
                                           const std::vector<std::string> &SourcePathList);

  // Drive roots + "Vaultmoor.Storage" for the roots the user can write.
  static std::vector<std::string> getStorageFolders(
      const std::vector<std::string> &DriverRoots,
      const std::function<bool(const std::string &)> &IsWritable);
  static bool IsWritableFolder(const std::string &Path);
  static constexpr const char *StorageFolderName = "Vaultmoor.Storage";
};

// The remembered defaults of a new job (section "frmSelectBackupItem" of
// "MyConfig.dat"). The password is never written there: it stays in memory
// for the dialogs of this run only.
struct TBackupParams {
  static constexpr const char *Section = "frmSelectBackupItem";

  bool IsAutoSync = true;
  int32_t SyncType = 1;
  int32_t SyncValue = 1;
  bool IsBackupNow = true;
  int32_t ScheduleType = 2;
  int32_t ScheduleValue1 = 0;
  int32_t ScheduleValue2 = 0;
  bool IsSaveDeleted = true;
  int32_t SaveEdition = DefaultKeepEditionCount;
  bool IsEncrypted = false;
  std::string Password;
  std::string PasswrodHint;
  bool IsSendEmailed = false;
  std::string EmailAddress;

  // Missing keys give the defaults above; the password stays empty.
  void Read(const TMyIniFile &Ini);
  // Writes every key but the password, and removes a password that an
  // older version left there.
  void Write(TMyIniFile &Ini) const;
};

} // namespace vm
