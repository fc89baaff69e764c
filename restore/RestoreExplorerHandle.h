#pragma once
// A browse job: one folder level, one file, or the kept editions of a
// file (or of a folder's files) of a backup copy, listed in a local
// destination folder or on the holding computer and posted as one batch
// to the restore explorer: folders first, then files, by their plain
// names (the password code and the edition number taken off, the edition
// number given with the entry). An encrypted copy lists only what was
// stored with its password code. A kept-editions listing ends with the
// empty check of the Recycled tree.
//
// A network job gets a connection of kind "Explorer"; without one (the
// busy or not-connected report has been made) or with an access answer
// other than "OK" (the connection is closed) it ends without an answer.

#include "backup/engine/ScanInfo.h"
#include "network/TcpSocket.h"
#include "restore/RestoreExplorerApi.h"
#include "restore/RestoreExplorerWork.h"
#include "restore/RestoreJobInfo.h"

#include <memory>
#include <string>

namespace vm {

// What a browse job works with.
struct TRestoreExplorerContext {
  TRestoreExplorerAnswers &Answers;
  // Null: a network job has no connection.
  TRestoreWorkConnSource *ConnSource = nullptr;
};

class TRestoreExplorerParamsData {
public:
  virtual ~TRestoreExplorerParamsData() = default;
  TRestoreKeyItemInfo Key;
  bool IsFile = false;
  bool IsEncrypted = false;
  bool IsDeleted = false;
  bool IsSearch = false;
  std::string PasswordExt;
  // The listing, by stored name (not owned).
  TScanFileHash *ScanFileHash = nullptr;
  TScanFolderHash *ScanFolderHash = nullptr;
};

class TNetworkRestoreExplorerParamsData final : public TRestoreExplorerParamsData {
public:
  // Not owned.
  TTcpSocket *TcpSocket = nullptr;
};

// Where the listing comes from.
class TRestoreExplorerOperator {
public:
  virtual ~TRestoreExplorerOperator() = default;
  virtual void SetParams(const TRestoreExplorerParamsData &Params);
  // One level of the folder.
  virtual void ReadFolderResult() = 0;
  // The file itself, in the backup area.
  virtual void ReadFileResult() = 0;
  // The kept editions of the file.
  virtual void ReadDeletedFileResult() = 0;

protected:
  TRestoreKeyItemInfo Key;
  bool IsFile = false;
  bool IsEncrypted = false;
  bool IsDeleted = false;
  bool IsSearch = false;
  std::string PasswordExt;
  TScanFileHash *ScanFileHash = nullptr;
  TScanFolderHash *ScanFolderHash = nullptr;
};

// The copy in a local destination folder (RestoreFrom).
class TLocalRestoreExplorerOperator final : public TRestoreExplorerOperator {
public:
  void ReadFolderResult() override;
  void ReadFileResult() override;
  void ReadDeletedFileResult() override;
};

// The copy on the holding computer, asked on the job's connection.
class TNetworkRestoreExplorerOperator final : public TRestoreExplorerOperator {
public:
  void SetParams(const TRestoreExplorerParamsData &Params) override;
  void ReadFolderResult() override;
  void ReadFileResult() override;
  void ReadDeletedFileResult() override;

private:
  TTcpSocket *TcpSocket = nullptr;
};

// Lists through the operator and posts the batch.
class TRestoreExplorerProcessHandle {
public:
  TRestoreExplorerProcessHandle(const TRestoreExplorerInfo &Job,
                                TRestoreExplorerParamsData &Params,
                                TRestoreExplorerOperator &Operator,
                                TRestoreExplorerAnswers &Answers)
      : Job(Job), Params(Params), Operator(Operator), Answers(Answers) {}
  void Update();

private:
  void ShowResult();

  const TRestoreExplorerInfo &Job;
  TRestoreExplorerParamsData &Params;
  TRestoreExplorerOperator &Operator;
  TRestoreExplorerAnswers &Answers;
};

class TRestoreExplorerStartHandle {
public:
  TRestoreExplorerStartHandle(const TRestoreExplorerInfo &Job, TRestoreExplorerContext Context)
      : RestoreExplorerInfo(Job), Context(Context),
        IsLocalRestore(dynamic_cast<const TLocalRestoreExplorerInfo *>(&Job) != nullptr) {}
  void Update();

private:
  void Run(TRestoreExplorerParamsData &Params, TRestoreExplorerOperator &Operator);

  const TRestoreExplorerInfo &RestoreExplorerInfo;
  TRestoreExplorerContext Context;
  bool IsLocalRestore;
};

} // namespace vm
