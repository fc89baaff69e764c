// The preview answers: each is shown only for the window's latest request
// of its file, the states drive the progress and the status, and the
// requests queue preview jobs that carry everything the job needs.

#include "restore/RestorePreviewFaces.h"

#include "tests/restore/RestoreChangeRecord.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {
namespace {

using namespace std::chrono_literals;

// Follows preview answers from the api to the state of the window, and preview requests from the
// user's side to the queued job. SetPreviewFile returns a generation for each request, JobFor puts
// it into a job, and an answer whose job carries an outdated generation has to leave the views as
// they are. The api posts its changes through Post, and the tests read the views straight after
// each call. The last test goes the other way: parameters become jobs that the handler passes to a
// recording runner.
TRestorePreviewInfo JobFor(const std::string &Path, uint64_t Generation) {
  TLocalRestorePreviewInfo job;
  job.SetItemInfo(Path, "My Computer", "/media/usb/Store");
  job.SetGeneration(Generation);
  return job;
}

// Api works on the two members before it, so they are declared first and destroyed last.
struct TFixture {
  TRestorePreviewViews Views;
  test::TRunningRestoreChanges Post;
  RestorePreviewAppApi Api{Views, Post};
};

TEST(RestorePreviewFaces, AnAnswerForAnotherFileOrAnEarlierRequestIsNotShown) {
  TFixture f;
  // This request is overtaken by the one for b.png, so its answer is wrong both in path and in
  // generation.
  const uint64_t first = f.Views.SetPreviewFile("/d/a.png");
  f.Views.SetPreviewFile("/d/b.png");
  // A late answer for the file the user left.
  f.Api.ShowPicture(JobFor("/d/a.png", first), "old picture");
  EXPECT_EQ(f.Views.getPictureStream(), "");

  // The same file asked again: only the newer request's answer counts.
  const uint64_t older = f.Views.SetPreviewFile("/d/a.png");
  // Both requests name the same path, so the generation alone tells their answers apart.
  const uint64_t newer = f.Views.SetPreviewFile("/d/a.png");
  f.Api.ShowPicture(JobFor("/d/a.png", older), "older picture");
  EXPECT_EQ(f.Views.getPictureStream(), "");
  // A refusal is filtered like a picture; otherwise a late one would cover the newer request's
  // preview with a status.
  f.Api.NotPreviewFile(JobFor("/d/a.png", older));
  EXPECT_FALSE(f.Views.IsStatusShown());

  f.Api.ShowPicture(JobFor("/d/a.png", newer), "picture");
  EXPECT_EQ(f.Views.getPictureStream(), "picture");
}

TEST(RestorePreviewFaces, EachKindFillsItsPage) {
  TFixture f;
  // Makes the request and the job in one step, so each answer below belongs to the latest request.
  auto current = [&](const std::string &Path) { return JobFor(Path, f.Views.SetPreviewFile(Path)); };

  f.Api.ShowText(current("/d/a.txt"), "some text");
  EXPECT_EQ(f.Views.getText(), "some text");
  f.Api.ShowWord(current("/d/a.docx"), "one\rtwo\r");
  // The text arrives with a CR after each paragraph, and the page holds line feeds instead.
  EXPECT_EQ(f.Views.getDocText(), "one\ntwo\n");
  f.Api.ShowExcel(current("/d/a.xlsx"), "1<Excel_Row>x");
  EXPECT_EQ(f.Views.getSheet().ColumnCount, 1);
  f.Api.ShowZip(current("/d/a.zip"), "n<FileInfo>3<FileInfo>45000<FileInfo>0");
  EXPECT_EQ(f.Views.getZipEntries().size(), 1u);
  // Details and icon are two answers to one request, so the job is kept; calling current again
  // would start a new request.
  const auto exe = current("/d/a.exe");
  f.Api.ShowExeDetail(exe, "1.0<FileInfo>Tool<FileInfo>Me");
  f.Api.ShowExeIcon(exe, "ico");
  EXPECT_EQ(f.Views.getExeLines()[1].Value, "Tool");
  EXPECT_EQ(f.Views.getIconStream(), "ico");
  f.Api.ShowMusic(current("/d/a.mp3"), "T<FileInfo>A<FileInfo>B<FileInfo>1999");
  EXPECT_EQ(f.Views.getMusicLines()[3].Value, "1999");
  f.Api.NotPreviewEncrypted(current("/d/a.mp3"));
  EXPECT_EQ(f.Views.getStatusText(), "Cannot preview this encrypted file");
  // Eight answers were shown above, the two for the program counted apart, and each posted one
  // change.
  EXPECT_EQ(f.Post.FaceCount.load(), 8);
}

TEST(RestorePreviewFaces, StatesDriveTheProgressAndTheStatusPanel) {
  TFixture f;
  f.Views.SetPreviewFile("/d/a.png");
  // Connection reports carry this key and no generation, so the path has to match the file shown.
  TRestoreKeyItemInfo key{"/d/a.png", "PC-1", "PC-2:/store"};
  f.Api.StartPreview();
  EXPECT_TRUE(f.Views.IsProgressTimerEnabled());
  f.Api.CloudPcBusy(TRestoreConnKind::Preview, key, false);
  EXPECT_EQ(f.Views.getStatusText(), "Restore From PC Busy");
  f.Api.CloudPcNotConn(TRestoreConnKind::Preview, key, false);
  EXPECT_EQ(f.Views.getStatusText(), "Cannot Connect to Restore From PC");
  f.Api.StopPreview();
  EXPECT_FALSE(f.Views.IsProgressTimerEnabled());
  EXPECT_FALSE(f.Views.IsProgressShown());

  // Reports of other work, or about a file no longer shown, change nothing.
  f.Api.StartPreview();
  // The right file but another kind of work; the next call has the right kind but another file.
  // Each fails one of the two conditions.
  f.Api.CloudPcBusy(TRestoreConnKind::Explorer, key, false);
  f.Api.CloudPcBusy(TRestoreConnKind::Preview, {"/d/other.png", "PC-1", "PC-2:/store"}, false);
  EXPECT_FALSE(f.Views.IsStatusShown());
}

// Keeps a copy of every preview job the handler runs.
class TPreviewJobRecord final : public TRestorePreviewStartHandleRunner,
                                public TRestorePreviewAppReporter {
public:
  void RunRestorePreviewStart(const TRestorePreviewInfo &Job, TMyRestorePreviewHandler &) override {
    std::lock_guard guard(Lock);
    // Copying into a vector of the base type cuts off the derived part, so the kind of job has to
    // be read from Job itself on the next line.
    Jobs.push_back(Job);
    IsNetwork.push_back(dynamic_cast<const TNetworkRestorePreviewInfo *>(&Job) != nullptr);
    Changed.notify_all();
  }
  void StartPreview() override {}
  void StopPreview() override {}
  bool WaitFor(size_t Count) {
    std::unique_lock lock(Lock);
    // The predicate is tested before sleeping, so jobs that ran before the wait began count too.
    return Changed.wait_for(lock, 10s, [&] { return Jobs.size() >= Count; });
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TRestorePreviewInfo> Jobs;
  std::vector<bool> IsNetwork;
};

TEST(RestorePreviewUserApi, ARequestQueuesAJobWithAllItsFields) {
  TPreviewJobRecord record;
  // The record serves as both runner and reporter. It is declared before the handler and so
  // outlives it.
  TMyRestorePreviewHandler handler(record, record);
  RestorePreviewUserApi api(handler);
  TRestorePreviewParams params;
  params.RestorePath = "/d/a.png";
  params.OwnerID = "PC-1";
  params.RestoreFrom = "PC-2:/store";
  params.IsDeleted = true;
  params.EditionNum = 3;
  params.IsEncrypted = true;
  params.PasswordExt = "k9x";
  params.Password = "secret";
  params.Generation = 7;
  api.PreviewLocal(params);
  api.PreviewNetwork(params);
  ASSERT_TRUE(record.WaitFor(2));
  // Stops the handler before the recorded jobs are read.
  handler.StopRun();

  std::lock_guard guard(record.Lock);
  EXPECT_EQ(record.IsNetwork, (std::vector<bool>{false, true}));
  for (const auto &job : record.Jobs) {
    EXPECT_EQ(job.getKey(), (TRestoreKeyItemInfo{"/d/a.png", "PC-1", "PC-2:/store"}));
    EXPECT_TRUE(job.IsDeleted);
    EXPECT_EQ(job.EditionNum, 3);
    EXPECT_TRUE(job.IsEncrypted);
    EXPECT_EQ(job.PasswordExt, "k9x");
    EXPECT_EQ(job.Password, "secret");
    EXPECT_EQ(job.Generation, 7u);
  }
}

} // namespace
} // namespace vm
