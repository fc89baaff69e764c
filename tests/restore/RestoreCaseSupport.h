#pragma once
// One table shape for local and network restore jobs alike: what a case
// prepares, the save folder it expects and what the job reports, and the
// run with its checks. A fixture offers Save, Source, Temp, Ops, Confirm,
// Hints, AddJob, RunJob, Job and ErrorRows.

#include "backup/engine/RecycleHandle.h"
#include "restore/RestoreDownApi.h"

#include "tests/restore/LocalRestoreSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vm::test {

using TTree = std::map<std::string, std::string>;

inline TTree BytesOf(const std::map<std::string, TFileState> &tree) {
  TTree bytes;
  for (const auto &[rel, state] : tree)
    bytes[rel] = state.Bytes;
  return bytes;
}

inline int64_t SizeOf(const TTree &tree) {
  int64_t size = 0;
  for (const auto &[rel, bytes] : tree)
    size += static_cast<int64_t>(bytes.size());
  return size;
}

inline TTree Plus(TTree tree, const TTree &more) {
  for (const auto &[rel, bytes] : more)
    tree[rel] = bytes;
  return tree;
}

template <class TFixture> struct TRestoreCaseOf {
  const char *Name;
  std::string Password;
  // Makes the copies, fills the save folder and sets the job.
  std::function<void(TFixture &, TRestoreDownAddParams &)> Prepare;
  // Chosen kept editions (path below the source, edition).
  std::vector<std::pair<std::string, int>> Editions;
  // What the save folder holds afterwards, exactly.
  std::function<TTree(TFixture &)> Expected;
  size_t AskedRows = 0;
  bool IsConfirm = true;
  std::set<std::string> Untick;
  bool IsCompleted = true;
  // The published totals: the source's files less these.
  int UnpublishedCount = 0;
  int64_t UnpublishedSize = 0;
  bool IsWholeSource = true;
};

template <class TFixture> void PrintTo(const TRestoreCaseOf<TFixture> &c, std::ostream *os) {
  *os << c.Name;
}

// Prepares the case, runs its job once and checks the save folder, the
// question asked and what the job reports.
template <class TFixture> void RunRestoreCase(TFixture &t, const TRestoreCaseOf<TFixture> &c) {
  TRestoreDownAddParams params;
  params.IsEncrypt = !c.Password.empty();
  params.Password = c.Password;
  c.Prepare(t, params);
  const TTree sourceTree = BytesOf(TreeState(t.Source));
  const TTree expected = c.Expected(t);
  const auto before = TreeState(t.Save);
  const auto key = t.AddJob(params);
  for (const auto &[rel, edition] : c.Editions)
    RestoreFileEditionApi::AddItem(t.Ops, {key, t.Source + "/" + rel, edition});
  t.Confirm.IsConfirm = c.IsConfirm;
  t.Confirm.UntickNames = c.Untick;

  t.RunJob(key);

  EXPECT_EQ(BytesOf(TreeState(t.Save)), expected);
  ASSERT_EQ(t.Confirm.Asked.size(), c.AskedRows ? 1u : 0u);
  const TRestoreDownInfo job = t.Job(key);
  if (c.AskedRows) {
    EXPECT_EQ(t.Confirm.Asked[0].Rows.size(), c.AskedRows);
    // The question names the job: its copy and where it lies, the
    // edition, the target.
    const TRestoreConfirmJob asked{key.RestorePath,
                                   RestoreDownSourceReadUtil::ReadSourceName(t.Ops, key),
                                   job.IsDeleted, job.EditionNum, job.SavePath};
    EXPECT_EQ(t.Confirm.Asked[0].Job, asked);
    EXPECT_FALSE(asked.SavePath.empty());
  }
  EXPECT_EQ(job.IsCompleted, c.IsCompleted);
  EXPECT_EQ(job.IsUserCancelled, !c.IsConfirm);
  EXPECT_EQ(t.Hints.CompletedCount, c.IsCompleted ? 1 : 0);
  EXPECT_TRUE(t.ErrorRows(key).empty()) << t.ErrorRows(key)[0];
  if (c.IsWholeSource && c.IsConfirm) {
    EXPECT_EQ(job.FileCount, static_cast<int>(sourceTree.size()) - c.UnpublishedCount);
    EXPECT_EQ(job.FileSize, SizeOf(sourceTree) - c.UnpublishedSize);
  }
  if (!c.IsConfirm) {
    EXPECT_EQ(TreeState(t.Save), before);
  }
  for (const auto &rel : ListFiles(t.Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  EXPECT_EQ(GetFile(t.Temp / "outside.txt"), "untouched");
}

// ---- a password that is not the copy's -----------------------------------------------

// The job of the whole source, or of one file below it, with this password.
template <class TFixture>
TRestoreKeyItemInfo AddPasswordJob(TFixture &t, const std::string &password,
                                   const std::string &file = std::string()) {
  TRestoreDownAddParams params;
  params.IsEncrypt = true;
  params.Password = password;
  if (!file.empty()) {
    params.IsFile = true;
    params.RestorePath = t.Source + "/" + file;
    params.SavePath = t.Save + "/" + file;
  }
  return t.AddJob(params);
}

// The job ended on its wrong password: nothing was written and nothing
// completed, one error row tells why, and the job waits for the user.
template <class TFixture> void ExpectPasswordWrong(TFixture &t, const TRestoreKeyItemInfo &key) {
  EXPECT_FALSE(std::filesystem::exists(t.Save));
  const TRestoreDownInfo job = t.Job(key);
  EXPECT_FALSE(job.IsCompleted);
  EXPECT_TRUE(job.IsPasswordWrong);
  EXPECT_EQ(t.ErrorRows(key), std::vector<std::string>{
                                  std::string(RestoreDownErrorStatus::WrongPassword) + " " +
                                  key.RestorePath});
}

// The whole copy with a wrong password, then with the right one the user
// gave again and a start of the user's: everything is restored.
template <class TFixture>
void ExpectThePasswordGivenAgainRestores(TFixture &t, const std::string &right,
                                         bool (*start)(const TRestoreDownOps &,
                                                       const TRestoreKeyItemInfo &)) {
  const TRestoreKeyItemInfo key = AddPasswordJob(t, "wrong secret");
  t.RunJob(key);
  ExpectPasswordWrong(t, key);
  RestoreDownUserApi::SetPassword(t.Ops, key, right);
  start(t.Ops, key);
  t.RunJob(key);
  EXPECT_EQ(CompareSaveWithSource(t.Save, t.Source), "");
  EXPECT_TRUE(t.Job(key).IsCompleted);
  EXPECT_TRUE(t.ErrorRows(key).empty());
}

} // namespace vm::test
