#pragma once
// Local restore jobs on copies made by the real backup engine: a backup
// destination, a source tree and a save folder in one temporary folder, the
// restore model, job list and operations of one computer, a scripted
// overwrite question, and a run of one job as the restore worker runs it.

#include "restore/RestoreDownApi.h"
#include "restore/RestorePipeline.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/RestorePageRecord.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vm::test {

inline std::string Pattern(size_t size, char seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return text;
}

// The answer to the overwrite question: Cancel, or OK with the rows whose
// local file name is listed unticked. The rows asked are kept.
class TScriptedConfirm final : public TRestoreUserConfirm {
public:
  bool IsConfirm = true;
  std::set<std::string> UntickNames;
  std::vector<TRestoreConfirmQuestion> Asked;

  TRestoreConfirmAnswer Confirm(const TRestoreConfirmQuestion &Question,
                                const std::function<bool()> &IsRun,
                                const std::function<void()> &WhileWaiting) override {
    Asked.push_back(Question);
    const std::vector<TRestoreConfirmInfo> &Rows = Question.Rows;
    WhileWaiting();
    TRestoreConfirmAnswer answer;
    answer.IsConfirm = IsConfirm && IsRun();
    for (const auto &row : Rows)
      if (UntickNames.count(std::filesystem::path(row.LocalPath).filename().string()))
        answer.CancelList.push_back(row.LocalPath);
    return answer;
  }
};

// The hints; a hook sees the start of each scan.
class THookedHints final : public TRestoreHints {
public:
  std::function<void()> OnRestoring;
  int CompletedCount = 0;
  void ShowRestoring(const std::string &, const std::string &, bool) override {
    if (OnRestoring)
      OnRestoring();
  }
  void ShowRestoreCompelted(const std::string &, const std::string &, bool) override {
    ++CompletedCount;
  }
};

class TDroppedRestoreJobs final : public TRestoreDownJobQueue {
public:
  bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo>) override { return true; }
};

class TLocalPcs final : public TNetPcInfoReader {
public:
  std::string ReadName(const std::string &PcID) override { return PcID; }
  bool ReadIsLanPc(const std::string &) override { return true; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return "PCANN001"; }
  bool ReadIsOnline(const std::string &) override { return true; }
};

// A file's bytes, time and inode.
struct TFileState {
  std::string Bytes;
  int64_t Time = 0;
  ino_t Inode = 0;
  bool operator==(const TFileState &) const = default;
};

inline TFileState StateOf(const std::string &path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return {};
  return {GetFile(path), static_cast<int64_t>(info.st_mtim.tv_sec), info.st_ino};
}

// Every regular file below root with its state.
inline std::map<std::string, TFileState> TreeState(const std::string &root) {
  std::map<std::string, TFileState> tree;
  for (const auto &rel : ListFiles(root))
    tree[rel] = StateOf(root + "/" + rel);
  return tree;
}

// The standard source: empty, tiny, small, just not small, large and
// nested files, all with one time.
inline void PutStandardSource(const std::string &source, int64_t time) {
  PutFile(source + "/empty.bin", "", time);
  PutFile(source + "/one.bin", "1", time);
  PutFile(source + "/small.bin", Pattern(128 * 1024, 's'), time);
  PutFile(source + "/small1.bin", Pattern(128 * 1024 + 1, 't'), time);
  PutFile(source + "/big.bin", Pattern(2 * 1024 * 1024 + 3, 'b'), time);
  PutFile(source + "/a.txt", "alpha", time);
  PutFile(source + "/sub/b.txt", "bravo", time);
  PutFile(source + "/sub/deeper/c.txt", "charlie", time);
}

inline TRestoreDownInfo JobOf(TMyRestoreDownInfo &model, const TRestoreKeyItemInfo &key) {
  for (const auto &job : RestoreDownInfoReadUtil::ReadRestoreDownList(model))
    if (job.getKey() == key)
      return job;
  return {};
}

// "status path" of each error row of the job.
inline std::vector<std::string> ErrorRowsOf(TMyRestoreDownFaceInfo &views,
                                            const TRestoreKeyItemInfo &key) {
  std::vector<std::string> rows;
  TViewNode *node = views.FindJob(key);
  if (!node)
    return rows;
  for (int i = 0; i < node->ChildCount(); ++i) {
    const TVstRestoreDownData &row = *views.VstRestoreDown.Data(node->Child(i));
    rows.push_back(RestoreDownFaceReadUtil::ReadStatusText(row) + " " + row.RestorePath);
  }
  return rows;
}

// Empty when the save folder holds the source's files with their bytes
// and times; otherwise what differs.
inline std::string CompareSaveWithSource(const std::string &save, const std::string &source) {
  std::string differences;
  for (const auto &rel : ListFiles(source)) {
    const TFileState restored = StateOf(save + "/" + rel);
    const TFileState original = StateOf(source + "/" + rel);
    if (!IsFile(save + "/" + rel))
      differences += "missing " + rel + "\n";
    else if (restored.Bytes != original.Bytes)
      differences += "differs " + rel + "\n";
    else if (restored.Time != original.Time)
      differences += "time " + rel + "\n";
  }
  return differences;
}

class TLocalRestoreTest : public TBackupJobTest {
public:
  using TBackupJobTest::Des;
  using TBackupJobTest::Item;
  using TBackupJobTest::Run;
  using TBackupJobTest::Source;
  using TBackupJobTest::Temp;

  void SetUp() override {
    TBackupJobTest::SetUp();
    Save = Temp / "save";
  }

  void PutStandardSource() { test::PutStandardSource(Source, SourceTime); }

  // Adds the restore job of the whole source (or of one file of it) as the
  // Restore page does.
  TRestoreKeyItemInfo AddJob(TRestoreDownAddParams params) {
    params.OwnerPcID = RestoreMyComputerID;
    params.RestoreFrom = Des;
    params.OwnerName = "Ann";
    if (params.RestorePath.empty())
      params.RestorePath = Source;
    if (params.SavePath.empty())
      params.SavePath = Save;
    EXPECT_TRUE(RestoreDownUserApi::AddLocalItem(Ops, params));
    return {params.RestorePath, params.OwnerPcID, params.RestoreFrom, params.SavePath};
  }

  // One run of the job as the worker runs it, then its stop.
  void RunJob(const TRestoreKeyItemInfo &key, std::function<bool()> isRun = {}) {
    TLocalRestorePathInfo job;
    job.SetKey(key);
    TRestoreStartHandle start(job, Ops, Confirm, isRun ? isRun : [] { return true; }, Clock);
    start.Update();
    RestoreDownAppApi::RestoreStop(Ops, key);
  }

  TRestoreDownInfo Job(const TRestoreKeyItemInfo &key) { return JobOf(RModel, key); }
  std::vector<std::string> ErrorRows(const TRestoreKeyItemInfo &key) {
    return ErrorRowsOf(Views, key);
  }
  std::string CompareWithSource(const std::string &save, const std::string &source) {
    return CompareSaveWithSource(save, source);
  }

  static constexpr int64_t SourceTime = 1600000000;
  std::string Save;
  TMyRestoreDownInfo RModel;
  TRecordingPageControls Controls;
  TMyRestoreDownFaceInfo Views{Controls};
  TRunningRestoreChanges Post;
  TLocalPcs Pcs;
  TDroppedRestoreJobs Jobs;
  THookedHints Hints;
  TRestoreDownOps Ops{RModel, Views, Post, Pcs, Jobs, Hints};
  TScriptedConfirm Confirm;
  TManualClock Clock;
};

} // namespace vm::test
