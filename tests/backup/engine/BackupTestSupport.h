#pragma once
// Shared by the backup job tests and the child program that the kill tests
// start: real trees in temporary folders, a model with one local item, a
// reporter that records what a job tells, and file-by-file checks of the
// copy and recycle trees.

#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupJob.h"
#include "backup/engine/FileCipher.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/model/MyBackupDataInfo.h"
#include "tests/support/TempFolder.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vm::test {

inline void PutFile(const std::string &path, const std::string &text, int64_t unixTime = 0) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (unixTime > 0) {
    const timespec times[2] = {{0, UTIME_OMIT}, {unixTime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

inline std::string GetFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool IsFile(const std::string &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Regular files below root, as paths relative to it.
inline std::vector<std::string> ListFiles(const std::string &root) {
  std::vector<std::string> files;
  std::error_code error;
  if (!std::filesystem::exists(root, error))
    return files;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file(error))
      files.push_back(std::filesystem::relative(it->path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Every entry below root (links not followed) but the folder except and
// what it holds, with its kind, size, time and, for a file, its content:
// equal texts mean nothing there changed.
inline std::string DescribeTree(const std::string &root, const std::string &except = {}) {
  std::vector<std::string> lines;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!except.empty() && it->path() == except) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0)
      continue;
    std::string line = std::filesystem::relative(it->path(), root).string() + " mode " +
                       std::to_string(info.st_mode) + " size " + std::to_string(info.st_size) +
                       " time " + std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec);
    if (S_ISREG(info.st_mode))
      line += " text " + GetFile(it->path());
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto &line : lines)
    text += line + "\n";
  return text;
}

// What a link planted in a destination leads to, outside it.
enum class TLinkTarget {
  File,
  Folder,
  // A file of the source's size and time, that a compare following the
  // link would take for an equal copy.
  EqualFile,
};

// One target of each kind in Folder; the equal file gets Text and Time.
inline void PutLinkTargets(const std::string &Folder, const std::string &Text, int64_t Time) {
  PutFile(Folder + "/file.txt", "untouched", 1500000000);
  PutFile(Folder + "/folder/inner.txt", "untouched inside", 1500000000);
  PutFile(Folder + "/equal.txt", Text, Time);
}
inline std::string LinkTargetIn(const std::string &Folder, TLinkTarget Target) {
  switch (Target) {
  case TLinkTarget::File:
    return Folder + "/file.txt";
  case TLinkTarget::Folder:
    return Folder + "/folder";
  case TLinkTarget::EqualFile:
    return Folder + "/equal.txt";
  }
  return {};
}

// The model with one local destination and one item.
struct TBackupItemSetup {
  std::string Des;
  std::string Source;
  bool IsFile = false;
  bool IsKeepDeleted = false;
  int32_t KeepCount = 0;
  std::string Password; // empty: not encrypted
  TFileFilterList Include;
  TFileFilterList Exclude;
  // Des is a storage folder on another computer.
  bool IsNetworkDes = false;
};

inline void AddItem(const TBackupItemSetup &setup) {
  if (setup.IsNetworkDes)
    TDesItemAddNetworkInfo(setup.Des).Update();
  else
    TDesItemAddLocalInfo(setup.Des).Update();
  TBackupItemAddInfo add(setup.Des, setup.Source);
  add.SetIsFile(setup.IsFile);
  add.SetEncryptInfo(!setup.Password.empty(), setup.Password, "");
  add.SetDeleteInfo(setup.IsKeepDeleted, setup.KeepCount);
  add.Update();
  for (const auto &rule : setup.Include) {
    TBackupItemIncludeFilterAddInfo filter(setup.Des, setup.Source);
    filter.SetFilterInfo(rule.FilterType, rule.FilterStr);
    filter.Update();
  }
  for (const auto &rule : setup.Exclude) {
    TBackupItemExcludeFilterAddInfo filter(setup.Des, setup.Source);
    filter.SetFilterInfo(rule.FilterType, rule.FilterStr);
    filter.Update();
  }
}

// Reports as the program does (every report goes on to the backup
// operations) and records what it was told. A step hook sees every trace
// record.
class TRecordingReporter : public TBackupApiReporter {
public:
  std::function<void(const std::string &Step, const std::string &Path)> StepHook;

  void Trace(const std::string &Step, const std::string &Path) override {
    TBackupApiReporter::Trace(Step, Path);
    if (StepHook)
      StepHook(Step, Path);
  }
  void BackupStart() override {
    TBackupApiReporter::BackupStart();
    Add("BackupStart");
  }
  void BackupStop() override {
    TBackupApiReporter::BackupStop();
    Add("BackupStop");
  }
  void BackupPause() override {
    TBackupApiReporter::BackupPause();
    Add("BackupPause");
  }
  void SetStopBackup(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetStopBackup(DesItemID, Path);
    Add("SetStopBackup " + Path);
  }
  void JobError(const std::string &DesItemID, const std::string &Path,
                const std::string &Message) override {
    TBackupApiReporter::JobError(DesItemID, Path, Message);
    Add("Error " + Message);
  }
  void SetDesIsExist(const std::string &DesItemID, bool IsExist) override {
    TBackupApiReporter::SetDesIsExist(DesItemID, IsExist);
    Add(std::string("DesIsExist ") + (IsExist ? "1" : "0"));
  }
  void SetDesIsWrite(const std::string &DesItemID, bool IsWrite) override {
    TBackupApiReporter::SetDesIsWrite(DesItemID, IsWrite);
    Add(std::string("DesIsWrite ") + (IsWrite ? "1" : "0"));
  }
  void SetSourceIsExist(const std::string &DesItemID, const std::string &Path,
                        bool IsExist) override {
    TBackupApiReporter::SetSourceIsExist(DesItemID, Path, IsExist);
    Add(std::string("SourceIsExist ") + (IsExist ? "1" : "0"));
  }
  void SetDesOnAnotherFileSystem(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetDesOnAnotherFileSystem(DesItemID, Path);
    Add("DesOnAnotherFileSystem " + Path);
  }
  void SetScanErrors(const std::string &DesItemID, const std::string &Path,
                     const TScanErrorList &Errors) override {
    TBackupApiReporter::SetScanErrors(DesItemID, Path, Errors);
    for (const auto &error : Errors)
      Add("ScanError " + error.Path + ": " + error.Text);
  }
  void SetLinksNotFollowed(const std::string &DesItemID, const std::string &Path,
                           const TScanErrorList &Links) override {
    TBackupApiReporter::SetLinksNotFollowed(DesItemID, Path, Links);
    for (const auto &link : Links)
      Add("LinkNotFollowed " + link.Path + " -> " + link.LinkTarget);
  }
  void SetCopyHeld(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetCopyHeld(DesItemID, Path);
    Add("CopyHeld " + Path);
  }
  void SetLocalBackupCompleted(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetLocalBackupCompleted(DesItemID, Path);
    Add("Completed " + Path);
  }
  void SetNetworkBackupCompleted(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetNetworkBackupCompleted(DesItemID, Path);
    Add("Completed " + Path);
  }
  void AddContinus(const std::string &DesItemID, const std::string &Path,
                   const std::string &FilePath, int64_t FileSize, TDateTime FileTime) override {
    TBackupApiReporter::AddContinus(DesItemID, Path, FilePath, FileSize, FileTime);
    Add("Mark " + FilePath);
  }
  void RemoveContinus(const std::string &DesItemID, const std::string &Path,
                      const std::string &FilePath) override {
    TBackupApiReporter::RemoveContinus(DesItemID, Path, FilePath);
    Add("Unmark " + FilePath);
  }
  void ReadFileError(const TBackupErrorAddParams &p) override {
    TBackupApiReporter::ReadFileError(p);
    Add("ReadError " + p.FilePath);
  }
  void WriteFileError(const TBackupErrorAddParams &p) override {
    TBackupApiReporter::WriteFileError(p);
    Add("WriteError " + p.FilePath);
  }
  void KeepEditionError(const TBackupErrorAddParams &p) override {
    TBackupApiReporter::KeepEditionError(p);
    Add("KeepEditionError " + p.FilePath);
  }
  void AddCompleted(const std::vector<TBackupLogAddParams> &List) override {
    TBackupApiReporter::AddCompleted(List);
    for (const auto &p : List)
      Add("Log " + p.FilePath);
  }
  void AddIncompleted(const std::string &DesItemID, const std::string &Path,
                      const std::string &FilePath) override {
    TBackupApiReporter::AddIncompleted(DesItemID, Path, FilePath);
    Add("Incomplete " + FilePath);
  }

  // "Analyze <path> count .a:2 .b:1 size .b:90 .a:5"
  void ResetBackupAnalyze(const std::string &Path, const TBackupSpaceList &TopByCount,
                          const TBackupSpaceList &TopBySize) override {
    TBackupApiReporter::ResetBackupAnalyze(Path, TopByCount, TopBySize);
    std::string text = "Analyze " + Path + " count";
    for (const auto &space : TopByCount)
      text += " " + space.TypeName + ":" + std::to_string(space.FileCount);
    text += " size";
    for (const auto &space : TopBySize)
      text += " " + space.TypeName + ":" + std::to_string(space.FileSize);
    Add(text);
  }

  std::vector<std::string> Events() {
    std::lock_guard guard(Lock);
    return Recorded;
  }
  int Count(const std::string &prefix) {
    std::lock_guard guard(Lock);
    int n = 0;
    for (const auto &e : Recorded)
      n += e.rfind(prefix, 0) == 0;
    return n;
  }
  void Clear() {
    std::lock_guard guard(Lock);
    Recorded.clear();
  }

private:
  void Add(const std::string &event) {
    std::lock_guard guard(Lock);
    Recorded.push_back(event);
  }
  std::mutex Lock;
  std::vector<std::string> Recorded;
};

// The plain content of a copy (deciphered when a password is given).
inline std::string ReadCopy(const std::string &path, const std::string &password) {
  std::string text = GetFile(path);
  if (password.empty())
    return text;
  static std::map<std::string, std::shared_ptr<const TFileCipherKey>> keys;
  auto &key = keys[password];
  if (!key)
    key = TFileCipherKey::Derive(password);
  std::istringstream in(text);
  const auto plain = CopyFileUtil::DecryptStream(in, *key);
  return std::string(plain.begin(), plain.end());
}

inline std::string CopyPathOf(const std::string &des, const std::string &sourceFile,
                              const std::string &password) {
  std::string path = MyFilePath::getLocalBackupPath(des, sourceFile);
  if (!password.empty())
    path += MyEncrypt::getPasswordExt(password);
  return path;
}

inline std::string EditionPathOf(const std::string &des, const std::string &sourceFile,
                                 const std::string &password, int edition) {
  std::string path = MyFilePath::getLocalRecyclePath(des, sourceFile);
  if (!password.empty())
    path += MyEncrypt::getPasswordExt(password);
  return TFileRecycleHandle::getEditionPath(path, edition);
}

// Empty when the copy tree holds exactly the source's files with their
// contents; otherwise what differs.
inline std::string CompareCopyTree(const std::string &des, const std::string &source,
                                   const std::string &password) {
  std::string differences;
  const auto sources = ListFiles(source);
  for (const auto &rel : sources) {
    const std::string copy = CopyPathOf(des, source + "/" + rel, password);
    if (!IsFile(copy))
      differences += "missing " + rel + "\n";
    else if (ReadCopy(copy, password) != GetFile(source + "/" + rel))
      differences += "differs " + rel + "\n";
  }
  const std::string copyRoot = MyFilePath::getLocalBackupPath(des, source);
  const std::string ext = password.empty() ? "" : MyEncrypt::getPasswordExt(password);
  const auto copies = ListFiles(copyRoot);
  if (copies.size() != sources.size()) {
    for (const auto &rel : copies)
      if (!std::binary_search(sources.begin(), sources.end(),
                              ext.empty() ? rel : MyFilePath::getDecryptName(rel, ext)))
        differences += "extra " + rel + "\n";
  }
  return differences;
}

// What a local job opens for its results at Des, for tests that apply
// results themselves: the parameters with the reporter, the job's
// progress, the opened destination and the finisher of its copies.
struct TLocalJobParams {
  TLocalJobParams(TBackupJobReporter &Reporter, const std::string &Des, const std::string &Source)
      : Progress(Reporter, Des, Source), Root(Des), Finisher(Params) {
    Params.DesItemID = Des;
    Params.SourcePath = Source;
    Params.Reporter = &Reporter;
    Params.Progress = &Progress;
    Params.DesRoot = &Root;
    Params.CopyFinisher = &Finisher;
  }
  TBackupParamsData Params;
  TBackupJobProgress Progress;
  TRootedFolder Root;
  TLocalCopyFinisher Finisher;
};

// A model with a local destination folder and a source folder in a fresh
// temporary folder, the recording reporter and a handler; Run queues one
// job and waits until the worker is idle.
class TBackupJobTest : public ::testing::Test {
protected:
  void SetUp() override {
    TMyBackupInfo::Install(&Model);
    Des = Temp / "des";
    Source = Temp / "src";
    std::filesystem::create_directories(Des);
    PutFile(Temp / "outside.txt", "untouched", 1500000000);
  }
  void TearDown() override {
    Handler.reset();
    TMyBackupInfo::Install(nullptr);
  }

  TBackupItemSetup Item() const {
    TBackupItemSetup setup;
    setup.Des = Des;
    setup.Source = Source;
    return setup;
  }

  void Run(const std::string &source = {}) {
    auto job = std::make_unique<TLocalBackupPathInfo>();
    job->SetItemInfo(Des, source.empty() ? Source : source);
    ASSERT_TRUE(Handler->AddBackupJob(std::move(job)));
    Handler->WaitIdle();
  }

  TMyBackupInfo Model;
  TTempFolder Temp;
  std::string Des, Source;
  TRecordingReporter Reporter;
  std::unique_ptr<TMyBackupHandler> Handler = std::make_unique<TMyBackupHandler>(Reporter);
};


} // namespace vm::test
