// Previews of stored files, of a copy in a local destination folder and of
// a copy on a holding computer over loopback (its real storage service),
// as the preview worker runs them: what reaches the preview window.

#include "restore/RestorePreviewHandle.h"
#include "restore/RestorePreviewRunner.h"
#include "tests/restore/RestoreWorkTraces.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/FileCipher.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/TransferBatch.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "restore/preview/PreviewProducers.h"

#include "tests/restore/NetworkRestoreSupport.h"
#include "tests/restore/preview/ZipFixture.h"
#include "tests/support/PeImageBuilder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vm::test {
namespace {

namespace fs = std::filesystem;

// Every answer as a line; streams by their size, the last picture and
// icon kept whole.
class TRecordingPreviewAnswers final : public TRestorePreviewAnswers {
public:
  void ShowPicture(const TRestorePreviewInfo &, std::string Stream) override {
    Add("picture");
    Picture = std::move(Stream);
  }
  void ShowExeIcon(const TRestorePreviewInfo &, std::string Stream) override {
    // The size is enough here, because the expected icon line is built from the producer's stream
    // size.
    Add("icon " + std::to_string(Stream.size()));
  }
  void ShowText(const TRestorePreviewInfo &, std::string Stream) override {
    Add("text " + Stream);
  }
  void ShowWord(const TRestorePreviewInfo &, std::string Text) override {
    Add("word " + Text);
  }
  void ShowExcel(const TRestorePreviewInfo &, std::string Text) override {
    Add("excel " + Text);
  }
  void ShowZip(const TRestorePreviewInfo &, std::string Text) override {
    Add("zip " + Text);
  }
  void ShowExeDetail(const TRestorePreviewInfo &, std::string Text) override {
    Add("exe " + Text);
  }
  void ShowMusic(const TRestorePreviewInfo &, std::string Text) override {
    Add("music " + Text);
  }
  void NotPreviewFile(const TRestorePreviewInfo &) override { Add("not file"); }
  void NotPreviewEncrypted(const TRestorePreviewInfo &) override {
    Add("not encrypted");
  }
  // Waits (boundedly) until Count answers came from the worker.
  bool WaitFor(size_t Count) {
    std::unique_lock guard(Lock);
    // Answers that arrived before the wait count as well, since the predicate is tested first.
    // After 30 seconds without enough of them the result is false.
    return Arrived.wait_for(guard, std::chrono::seconds(30), [&] { return Lines.size() >= Count; });
  }
  // Add writes this under Lock, but the tests read it without: either the runner ran on the test's
  // own thread, or the handler was stopped first.
  std::vector<std::string> Lines;
  std::string Picture;

private:
  void Add(std::string Line) {
    {
      // The lock ends with this block, so a waiter woken by the notify below does not run into a
      // lock that is still held.
      std::lock_guard guard(Lock);
      Lines.push_back(std::move(Line));
    }
    Arrived.notify_all();
  }
  std::mutex Lock;
  std::condition_variable Arrived;
};

const std::string Password = "pass word";
// Computed at the first call and then kept, so the stored name, the job and the service's request
// check all use the same extension.
const std::string &PasswordExt() {
  static const std::string ext = MyEncrypt::getPasswordExt(Password);
  return ext;
}

std::string Encrypted(std::string Plain) {
  const auto key = TFileCipherKey::Derive(Password);
  auto *bytes = reinterpret_cast<uint8_t *>(Plain.data());
  // Enciphers the function's own copy in place, so the result is as long as the plain text.
  EXPECT_TRUE(CopyFileUtil::Encrypt(bytes, Plain.size(), 0, *key));
  return Plain;
}

std::string Jpeg(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named, since a QBuffer has no file name from which Qt could take it.
  EXPECT_TRUE(image.save(&buffer, "JPEG"));
  return bytes.toStdString();
}

std::string ProgramWithoutIcon() {
  // A version resource without any icon, so the preview is expected to give an "exe" line and no
  // "icon" line after it.
  const Translation strings{0x0409, 0x04B0, {{"FileVersion", "1.2.3.4"}}};
  return buildPe({{16, {{1, versionBlock({strings}, 0)}}}}).bytes;
}
std::string ProgramWithIcon() {
  // The icon image is 60 filler bytes and no real picture, which suffices because icon answers are
  // compared by length.
  return buildPe({{14, {{1, iconGroup({{32, 2}}, {60})}}}, {3, {{2, std::string(60, 'b')}}}})
      .bytes;
}

// A docx package of paragraphs: the first Pages of them on the first
// page.
std::string Docx(const std::vector<std::string> &Paragraphs, size_t Pages) {
  std::string body;
  // The page break goes before the paragraph with index Pages. With three paragraphs and Pages 2,
  // the third starts the second page; with 12 paragraphs and Pages 12 no index matches, so the
  // document has no break at all. The text is inserted as it stands, so a caller has to write &
  // and < as entities.
  for (size_t i = 0; i < Paragraphs.size(); ++i)
    body += std::string("<w:p>") + (i == Pages ? "<w:pPr><w:pageBreakBefore/></w:pPr>" : "") +
            "<w:r><w:t xml:space=\"preserve\">" + Paragraphs[i] + "</w:t></w:r></w:p>";
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      body + "</w:body></w:document>";
  TTempFolder temp;
  const std::string path = temp / "a.docx";
  // The package is written as a file and read back, because a case carries its stored file as a
  // string of bytes.
  WriteZip(path, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}});
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One stored file and the answers its preview gives.
struct TPreviewCase {
  const char *Name;
  // The path on the owner, and the bytes stored for it.
  std::string RestorePath;
  // The bytes as they lie on disk, so already enciphered when IsEncrypted is set.
  std::string Stored;
  // Decides more than the bytes: the stored name gets the password extension, and the job carries
  // the password.
  bool IsEncrypted = false;
  int32_t Edition = 0; // a kept edition when above 0
  // The answer lines; "producer" stands for the line of the producer's
  // own text of the stored file (the same producer serves both sides).
  std::vector<std::string> Lines;
};

// Longer than one line of a document text, with two-byte characters.
std::string LongParagraph() {
  std::string text;
  // Of the 4000 characters 1334 take two bytes, which makes 5334 bytes. The two-byte ones fall at
  // every third place, so cutting the text at a fixed number of bytes can split one.
  for (int i = 0; i < 4000; ++i)
    text += i % 3 == 0 ? "\xC3\xA9" : "w";
  return text;
}

const std::vector<TPreviewCase> &Cases() {
  // The local and the network test run this same list, which holds both to the same answers. It is
  // built at the first call, within a running test, because the helpers that make the stored bytes
  // use EXPECT_TRUE.
  static const std::vector<TPreviewCase> cases = {
      {"a picture whose extension is in capitals", "/home/ann/photo.JPG", Jpeg(800, 600), false,
       0, {"picture"}},
      {"a name that ends in .txt is text", "/home/ann/report.docx.txt", "the report", false, 0,
       {"text the report"}},
      {"an encrypted picture is not previewed", "/home/ann/photo.jpg", Encrypted(Jpeg(40, 30)),
       true, 0, {"not encrypted"}},
      {"an encrypted text comes deciphered", "/home/ann/notes.txt",
       Encrypted("a secret note that spans more than one cipher unit " + std::string(1500, 'n')),
       true, 0,
       {"text a secret note that spans more than one cipher unit " + std::string(1500, 'n')}},
      {"a kept edition", "/home/ann/notes.txt", "edition two", false, 2, {"text edition two"}},
      {"a text over the bound", "/home/ann/big.log", std::string(kTextPreviewLimit + 1, 'x'),
       false, 0, {"not file"}},
      {"a program without an icon gives its details only", "/home/ann/tool.exe",
       ProgramWithoutIcon(), false, 0, {"exe producer"}},
      {"a program with an icon", "/home/ann/app.exe", ProgramWithIcon(), false, 0,
       {"exe producer", "icon"}},
      {"an encrypted archive is not previewed", "/home/ann/a.zip", Encrypted("PK"), true, 0,
       {"not encrypted"}},
      {"a document's first page, its paragraphs ending in CR", "/home/ann/letter.docx",
       Docx({"Dear Ann,", "caf\xC3\xA9 at \"noon\" &amp; &lt;later&gt;", "not on page one"}, 2), false, 0,
       {"word Dear Ann,\rcaf\xC3\xA9 at \"noon\" & <later>\r"}},
      {"a long document comes whole", "/home/ann/long.docx",
       Docx(std::vector<std::string>(12, LongParagraph()), 12), false, 0, {"word producer"}},
      {"an encrypted document is not previewed", "/home/ann/letter.docx",
       Encrypted(Docx({"secret"}, 1)), true, 0, {"not encrypted"}},
      {"a missing file is no text", "/home/ann/missing.txt", "", false, 0, {"not file"}},
  };
  return cases;
}

// The stored name of a case's file below a copy root and a recycle root.
std::string StoredPathOf(const TPreviewCase &c, const std::string &CopyPath,
                       const std::string &RecyclePath) {
  // Edition 0 selects the copy root and an edition above 0 the recycle root, where the name also
  // carries the edition: edition 2 of a.txt ends in ".d_2". The password extension is passed just
  // for an encrypted case.
  return MyFilePath::getAdvanceName(c.IsEncrypted, c.Edition > 0,
                                    c.Edition > 0 ? RecyclePath : CopyPath,
                                    c.IsEncrypted ? PasswordExt() : "", c.Edition);
}

void PutCase(const TPreviewCase &c, const std::string &Stored) {
  // The missing case is known by its path. Nothing is written for it, so its preview meets a file
  // that does not exist.
  if (c.RestorePath.find("missing") == std::string::npos)
    PutFile(Stored, c.Stored);
}

template <class TJob>
TJob PreviewJobOf(const TPreviewCase &c, const std::string &Owner, const std::string &RestoreFrom) {
  // TJob decides whether the copy is read from a folder or over the network; the rest of the job
  // is filled alike, so a case means the same on both sides.
  TJob job;
  job.SetItemInfo(c.RestorePath, Owner, RestoreFrom);
  job.SetEncryptedInfo(c.IsEncrypted, c.IsEncrypted ? PasswordExt() : "");
  // An edition above 0 implies a deleted item, so a case needs no flag of its own for that.
  job.SetDeletedInfo(c.Edition > 0, c.Edition);
  if (c.IsEncrypted)
    job.SetPassword(Password);
  return job;
}

// The expected lines of a case whose stored file lies at Stored.
std::vector<std::string> Expected(const TPreviewCase &c, const std::string &Stored) {
  std::vector<std::string> lines;
  // The placeholder lines are worked out from the stored file with the same producer the preview
  // uses, so the file has to be in place before this is called. If the producer gives nothing, the
  // expected line ends in "?" for a text and in 0 for an icon.
  for (const std::string &line : c.Lines) {
    if (line == "word producer")
      lines.push_back("word " + MyPreviewUtil::getWordText(Stored).value_or("?"));
    else if (line == "exe producer")
      lines.push_back("exe " + MyPreviewUtil::getExeText(Stored).value_or("?"));
    else if (line == "icon")
      lines.push_back("icon " +
                      std::to_string(MyPreviewUtil::getExeIconStream(Stored).value_or("").size()));
    else
      lines.push_back(line);
  }
  return lines;
}

void ExpectThumbnail(const TRecordingPreviewAnswers &Answers) {
  QImage thumb;
  // Naming JPEG makes the check fail if the picture comes in another format. The assertion leaves
  // just this function, and the calling test goes on.
  ASSERT_TRUE(thumb.loadFromData(reinterpret_cast<const uchar *>(Answers.Picture.data()),
                                 static_cast<int>(Answers.Picture.size()), "JPEG"));
  // The case's picture is 800 by 600; the answer has to fit the thumbnail bounds in both
  // directions.
  EXPECT_LE(thumb.width(), kPreviewThumbWidth);
  EXPECT_LE(thumb.height(), kPreviewThumbHeight);
  EXPECT_GT(thumb.width(), 0);
}

// Each member refers to ones declared above it: Runner to Answers, Handler to Runner and
// PreviewApp. The destructor stops the handler first, so no job is still running when they are
// destroyed.
struct TPreviewWorker {
  TRecordingPreviewAnswers Answers;
  TRestorePreviewRunner Runner{Answers};
  TRestorePreviewAppTrace PreviewApp;
  TMyRestorePreviewHandler Handler{Runner, PreviewApp};
  ~TPreviewWorker() { Handler.StopRun(); }
};

// ---- local ------------------------------------------------------------------------

TEST(LocalRestorePreview, EveryKindOfStoredFileGivesItsAnswers) {
  for (const TPreviewCase &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // A new folder for each case, so no file of an earlier case can be found instead.
    TTempFolder temp;
    const std::string des = temp / "des";
    const std::string stored =
        StoredPathOf(c, MyFilePath::getLocalBackupPath(des, c.RestorePath),
                   MyFilePath::getLocalRecyclePath(des, c.RestorePath));
    PutCase(c, stored);
    TPreviewWorker worker;
    const auto job = PreviewJobOf<TLocalRestorePreviewInfo>(c, "My Computer", des);
    // Called directly on the test's thread and not through the queue, so the answers are complete
    // when it returns and need no wait.
    worker.Runner.RunRestorePreviewStart(job, worker.Handler);
    EXPECT_EQ(worker.Answers.Lines, Expected(c, stored));
    if (c.Lines == std::vector<std::string>{"picture"})
      ExpectThumbnail(worker.Answers);
  }
}

TEST(LocalRestorePreview, TheKindGoesByTheNameInTheTablesOrder) {
  // Each a file that no producer of its kind reads: the kind shows in the
  // answer.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"/a/x.bmp", "not file"},      {"/a/x.docx", "word "},        {"/a/x.DOC", "word "},
      {"/a/x.xlsx", "excel "},       {"/a/x.zip", "zip "},          {"/a/x.exe", "exe "},
      {"/a/x.mp3", "music "},        {"/a/x.wma.txt", "text junk"}, {"/a/x", "text junk"},
  };
  // Each path holds the same four bytes, so the name alone decides the kind. ".DOC" shows that
  // case does not matter, "x.wma.txt" that the last extension counts, and "x" that a name without
  // one is read as text.
  for (const auto &[path, answer] : rows) {
    SCOPED_TRACE(path);
    TTempFolder temp;
    const std::string des = temp / "des";
    PutFile(MyFilePath::getLocalBackupPath(des, path), "junk");
    TPreviewWorker worker;
    TLocalRestorePreviewInfo job;
    job.SetItemInfo(path, "My Computer", des);
    worker.Runner.RunRestorePreviewStart(job, worker.Handler);
    ASSERT_FALSE(worker.Answers.Lines.empty());
    // Just the start is compared, because what a producer makes of the junk after "word " or "zip
    // " is not the point here.
    EXPECT_EQ(worker.Answers.Lines[0].substr(0, answer.size()), answer);
  }
}

TEST(RestorePreviewWorker, AQueuedPreviewReachesTheWindow) {
  TTempFolder temp;
  const std::string des = temp / "des";
  PutFile(MyFilePath::getLocalBackupPath(des, "/home/ann/a.txt"), "alpha");
  TPreviewWorker worker;
  auto job = std::make_unique<TLocalRestorePreviewInfo>();
  job->SetItemInfo("/home/ann/a.txt", "My Computer", des);
  // The handler takes ownership of the job, so it must not be used after this call.
  ASSERT_TRUE(worker.Handler.AddRestoreJob(std::move(job)));
  ASSERT_TRUE(worker.Answers.WaitFor(1));
  // Stopping comes before the unlocked read of Lines. The worker's destructor stops the handler
  // once more, so StopRun has to bear a second call.
  worker.Handler.StopRun();
  EXPECT_EQ(worker.Answers.Lines, std::vector<std::string>{"text alpha"});
}

// ---- from a holding computer --------------------------------------------------------

// The connections the jobs get are counted and the ones given back kept.
class TKeepingPreviewSource final : public TRestoreWorkConnSource {
public:
  explicit TKeepingPreviewSource(TRestoreWorkConnSource &Inner) : Inner(Inner) {}
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key,
                                             TRestoreConnKind Kind) override {
    // Noted before the request is passed on, so a connection that fails is counted too.
    Kinds.push_back(Kind);
    return Inner.getRestoreConn(Key, Kind);
  }
  void AddLastConn(const std::string &, std::unique_ptr<TTcpSocket> Socket) override {
    // The socket is not handed on to Inner. It stays here, so the test can check that the job left
    // it usable.
    Kept = std::move(Socket);
  }
  // Held by reference, so the wrapped source has to outlive this one.
  TRestoreWorkConnSource &Inner;
  std::vector<TRestoreConnKind> Kinds;
  std::unique_ptr<TTcpSocket> Kept;
};

class NetworkRestorePreview : public TNetworkRestoreTest {
protected:
  void SetUp() override {
    // The base sets up first, and the hook is put on its Service afterwards.
    TNetworkRestoreTest::SetUp();
    // A requested path that contains the password extension counts as a request for an encrypted
    // copy. The counter is atomic because the service answers while the test's thread is busy with
    // the preview.
    Service.Folders.OnFilePath = [this](const std::string &Path) {
      if (Path.find(PasswordExt()) != std::string::npos)
        ++EncryptedAsks;
    };
  }
  void TearDown() override {
    // The kept connection is closed while the base fixture, with its service, is still up.
    Keeping.Kept.reset();
    TNetworkRestoreTest::TearDown();
  }
  TRestoreWorkConnectSource HandlerWorkSource{RestoreConnect};
  // Wraps the member above, so the two must stay in this order.
  TKeepingPreviewSource Keeping{HandlerWorkSource};
  // The file requests that named an encrypted copy.
  std::atomic<int> EncryptedAsks{0};
};

TEST_F(NetworkRestorePreview, EveryKindOfStoredFileGivesItsAnswers) {
  for (const TPreviewCase &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // The service is shared by all cases, and several use notes.txt or photo names, so a file left
    // by one case could answer the next.
    fs::remove_all(Service.OwnerFolder());
    const std::string stored =
        StoredPathOf(c, Service.CopyOf(c.RestorePath), Service.RecycleOf(c.RestorePath));
    PutCase(c, stored);
    // Counts for this case alone; the checks below need to tell zero from at least one.
    EncryptedAsks = 0;
    TPreviewWorker worker;
    // Set before the run, because a network job gets its connection from here. It is taken away
    // again once the job is done.
    worker.Runner.SetConnSource(&Keeping);
    const auto job = PreviewJobOf<TNetworkRestorePreviewInfo>(c, OwnerID, DesItemID);
    worker.Runner.RunRestorePreviewStart(job, worker.Handler);
    worker.Runner.SetConnSource(nullptr);
    EXPECT_EQ(worker.Answers.Lines, Expected(c, stored));
    if (c.Lines == std::vector<std::string>{"picture"})
      ExpectThumbnail(worker.Answers);
    ASSERT_FALSE(Keeping.Kinds.empty());
    // Kinds grows over the cases, so its last entry is the latest request.
    EXPECT_EQ(Keeping.Kinds.back(), TRestoreConnKind::Preview);
    // An encrypted copy other than a text is never asked for.
    if (c.IsEncrypted) {
      // The password extension never reaches the service for a picture, archive or document, since
      // the refusal is decided before asking. An encrypted text has to be asked for, so its count
      // is above zero.
      if (c.Lines == std::vector<std::string>{"not encrypted"})
        EXPECT_EQ(EncryptedAsks.load(), 0);
      else
        EXPECT_GT(EncryptedAsks.load(), 0);
    }
    // Every answer was read in step: the connection went back and answers
    // the next request.
    ASSERT_TRUE(Keeping.Kept);
    TNetworkFileFindHandle next;
    next.SetTcpSocket(Keeping.Kept.get());
    // A path that does not exist: the exchange succeeds and the answer is no. Bytes left over from
    // the preview would be read in place of this answer.
    next.SetFilePath(c.RestorePath + ".next");
    EXPECT_TRUE(next.Update());
    EXPECT_FALSE(next.getIsExist());
    // Released so that the next case's check for a kept connection cannot pass on this one.
    Keeping.Kept.reset();
  }
}

TEST_F(NetworkRestorePreview, AnEmptyDocumentAndAnArchiveComeAsTheProducersGiveThem) {
  TTempFolder temp;
  const std::string zip = Service.CopyOf("/home/ann/a.zip");
  // The folders of the copy are made first, because no earlier call in this test has created them.
  fs::create_directories(fs::path(zip).parent_path());
  // The second entry is a folder without content, so the archive text has to cope with both kinds.
  WriteZip(zip, {{"one.txt", "1"}, {"sub/", ""}});
  // Named as a document but no package at all, so the expected text is whatever the producer makes
  // of it.
  PutFile(Service.CopyOf("/home/ann/empty.docx"), "not a package");
  for (const std::string path : {"/home/ann/a.zip", "/home/ann/empty.docx"}) {
    SCOPED_TRACE(path);
    TPreviewWorker worker;
    worker.Runner.SetConnSource(&Keeping);
    TNetworkRestorePreviewInfo job;
    job.SetItemInfo(path, OwnerID, DesItemID);
    worker.Runner.RunRestorePreviewStart(job, worker.Handler);
    worker.Runner.SetConnSource(nullptr);
    const std::string stored = Service.CopyOf(path);
    // Both texts are worked out from the file in the service's folder, so this checks that the
    // trip over the network changes nothing.
    const std::string expected =
        path == "/home/ann/a.zip" ? "zip " + MyPreviewUtil::getCompressText(stored).value_or("?")
                                  : "word " + MyPreviewUtil::getWordText(stored).value_or("?");
    EXPECT_EQ(worker.Answers.Lines, std::vector<std::string>{expected});
    ASSERT_TRUE(Keeping.Kept);
    EXPECT_TRUE(Keeping.Kept->IsConnected());
    Keeping.Kept.reset();
  }
}

// ---- a hostile holding computer -------------------------------------------------------

// Hands the job one end of a loopback connection whose other end the
// test's peer plays.
class TPeerSource final : public TRestoreWorkConnSource {
public:
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &,
                                             TRestoreConnKind) override {
    // Gives the connection away once; a second request would get a null pointer.
    return std::move(Mine);
  }
  void AddLastConn(const std::string &, std::unique_ptr<TTcpSocket> Socket) override {
    Kept = std::move(Socket);
  }
  // Has to be filled before the job runs.
  std::unique_ptr<TTcpSocket> Mine;
  std::unique_ptr<TTcpSocket> Kept;
};

// A preview of Path whose holding computer the peer plays after "OK" and
// the request's three lines; the answers and whether the connection went
// back to the pool.
struct TPeerRun {
  std::vector<std::string> Lines;
  bool IsPooled = false;
  std::vector<std::string> Request;
};
TPeerRun RunAgainstPeer(const std::string &Path,
                        const std::function<void(TTcpSocket &)> &Peer,
                        std::chrono::milliseconds ReadWait = std::chrono::seconds(3)) {
  TLoopbackSockets sockets;
  // Set before the pair is made. It bounds how long a read waits, so a test whose peer falls
  // silent passes a short time.
  sockets.Timings.ReadWait = ReadWait;
  auto pair = sockets.ConnectPair();
  TPeerSource source;
  source.Mine = std::move(pair.first);
  TTcpSocket &peerSocket = *pair.second;
  TPeerRun run;
  // The peer needs its own thread, because the preview blocks this one while it waits for the
  // peer's lines. It works on locals of this function by reference, which holds because it is
  // joined before they go.
  std::thread peer([&] {
    // The job waits for access to be granted before it sends its request.
    MySocketUtil::SendJsonStr(peerSocket, "CloudAccessResult", "OK");
    // The request is three lines, and all are read before Peer starts, so Peer deals with the
    // answer alone.
    for (int i = 0; i < 3; ++i)
      run.Request.push_back(MySocketUtil::RevData(peerSocket));
    Peer(peerSocket);
  });
  TPreviewWorker worker;
  worker.Runner.SetConnSource(&source);
  TNetworkRestorePreviewInfo job;
  job.SetItemInfo(Path, OwnerID, "STORE:/x");
  // Each run asks for kept edition 2, which is why the requested path ends in ".d_2".
  job.SetDeletedInfo(true, 2);
  worker.Runner.RunRestorePreviewStart(job, worker.Handler);
  worker.Runner.SetConnSource(nullptr);
  // The job's end of a closed connection ends the peer's writes.
  peer.join();
  // Read after the join, when the peer's thread has finished filling Request as well.
  run.Lines = worker.Answers.Lines;
  // Kept is filled by AddLastConn alone, so it tells whether the job gave its connection back.
  run.IsPooled = source.Kept != nullptr;
  return run;
}

TEST(HostileHoldingComputer, TheRequestNamesTheStoredEdition) {
  const TPeerRun run = RunAgainstPeer("/home/ann/a.txt", [](TTcpSocket &socket) {
    // False means there is nothing to preview. That is a complete answer, so the window hears "not
    // file" and the connection can still be pooled.
    MySocketUtil::SendData(socket, false);
  });
  EXPECT_EQ(run.Request,
            (std::vector<std::string>{CloudFileReq::TextPreview, "/home/ann/a.txt.d_2", "-1"}));
  EXPECT_EQ(run.Lines, std::vector<std::string>{"not file"});
  EXPECT_TRUE(run.IsPooled);
}

TEST(HostileHoldingComputer, TheEndLineAtOnceIsAnEmptyDocument) {
  const TPeerRun run = RunAgainstPeer("/home/ann/a.docx", [](TTcpSocket &socket) {
    MySocketUtil::SendData(socket, PreviewWordEndLine);
  });
  EXPECT_EQ(run.Request[0], CloudFileReq::WordText);
  // The answer is an empty text and not a refusal: a document without text is still a document.
  EXPECT_EQ(run.Lines, std::vector<std::string>{"word "});
  EXPECT_TRUE(run.IsPooled);
}

TEST(HostileHoldingComputer, DocumentLinesAreJoinedAndAnEmptyLineDoesNotEndThem) {
  const TPeerRun run = RunAgainstPeer("/home/ann/a.docx", [](TTcpSocket &socket) {
    // A paragraph end inside a line is a bare CR.
    socket.Send("first\r\r\n");
    MySocketUtil::SendData(socket, "");
    MySocketUtil::SendData(socket, "second");
    MySocketUtil::SendData(socket, PreviewWordEndLine);
  });
  // The line ending goes and the bare CR before it stays, so "first\r", "" and "second" join to
  // "first\rsecond". The empty line adds nothing and ends nothing, as the end line alone does
  // that.
  EXPECT_EQ(run.Lines, std::vector<std::string>{"word first\rsecond"});
  EXPECT_TRUE(run.IsPooled);
}

// Writes until the job's end goes, a bounded number of writes; whether
// the job cut them short.
bool Flood(TTcpSocket &Socket, const std::string &Line, int MaxLines) {
  // A write fails once the job has closed its end. The limit keeps the test from running forever
  // if the job goes on reading: 1000 pieces of 64 KiB are 62.5 MiB.
  for (int i = 0; i < MaxLines; ++i)
    if (!MySocketUtil::SendData(Socket, Line))
      return true;
  return false;
}

TEST(HostileHoldingComputer, AnswersOverTheirBoundAreCutAndTheConnectionClosed) {
  struct TRow {
    const char *Name;
    std::string Path;
    std::function<void(TTcpSocket &)> Peer;
  };
  const std::string piece(64 * 1024, 'w');
  // Endless lines have to be cut short, so that row checks Flood's result. A single line may be
  // taken by the socket's buffers before the job closes, so the rows that send one ignore it.
  const std::vector<TRow> rows = {
      {"endless document lines", "/home/ann/a.docx",
       [&](TTcpSocket &s) { EXPECT_TRUE(Flood(s, piece, 1000)); }},
      {"a document line over the bound", "/home/ann/a.docx",
       [&](TTcpSocket &s) { Flood(s, std::string(kPreviewTextReceiveLimit + 10, 'w'), 1); }},
      {"a spreadsheet line over the bound", "/home/ann/a.xlsx",
       [&](TTcpSocket &s) { Flood(s, std::string(kPreviewTextReceiveLimit + 10, 'w'), 1); }},
      {"a picture of 2 GiB announced", "/home/ann/a.png",
       [](TTcpSocket &s) {
         // Says that a preview exists; the stream's own header follows with its success flag, its
         // size and its start position, in that order.
         MySocketUtil::SendData(s, true);
         MySocketUtil::SendJsonStr(s, TransferWire::IsCreateReadSuccess, true);
         // 2,147,483,648 bytes, one more than a 32-bit signed size can hold, so the shift is done
         // in 64 bits.
         MySocketUtil::SendJsonStr(s, TransferWire::ReadFileSize, int64_t{2} << 30);
         MySocketUtil::SendJsonStr(s, TransferWire::ReadFilePos, int64_t{0});
         // The receiver says there is no room, then closes.
         EXPECT_EQ(MySocketUtil::RevJsonStr(s), "0");
       }},
      {"a text stream over the text bound announced", "/home/ann/a.txt",
       [](TTcpSocket &s) {
         // The same header as for the picture, but the size is just one byte over the bound for
         // texts.
         MySocketUtil::SendData(s, true);
         MySocketUtil::SendJsonStr(s, TransferWire::IsCreateReadSuccess, true);
         MySocketUtil::SendJsonStr(s, TransferWire::ReadFileSize,
                                   static_cast<int64_t>(kPreviewTextReceiveLimit + 1));
         MySocketUtil::SendJsonStr(s, TransferWire::ReadFilePos, int64_t{0});
         EXPECT_EQ(MySocketUtil::RevJsonStr(s), "0");
       }},
      {"a Boolean that is none", "/home/ann/a.png",
       [](TTcpSocket &s) { MySocketUtil::SendData(s, "maybe"); }},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    const TPeerRun run = RunAgainstPeer(row.Path, row.Peer);
    EXPECT_EQ(run.Lines, std::vector<std::string>{"not file"});
    // The job stopped in the middle of an answer. Pooled, the connection would hand the rest of it
    // to the next request as that one's answer.
    EXPECT_FALSE(run.IsPooled);
  }
}

TEST(HostileHoldingComputer, ADocumentThatStopsBeforeItsEndLineIsNone) {
  // The peer sends one line and then nothing, yet its socket stays open until the run ends. The
  // job therefore has to give up by the read time, 300 milliseconds here, and drop the part it
  // got.
  const TPeerRun run = RunAgainstPeer(
      "/home/ann/a.docx", [](TTcpSocket &socket) { MySocketUtil::SendData(socket, "part"); },
      std::chrono::milliseconds(300));
  EXPECT_EQ(run.Lines, std::vector<std::string>{"not file"});
  EXPECT_FALSE(run.IsPooled);
}

TEST(HostileHoldingComputer, ARefusedAccessAsksNothing) {
  // RunAgainstPeer would wait here for three request lines that are not expected to come, so this
  // test plays the peer itself.
  TLoopbackSockets sockets;
  auto pair = sockets.ConnectPair();
  TPeerSource source;
  source.Mine = std::move(pair.first);
  // Sent before the job starts: the line waits in the connection until the job reads it, so no
  // second thread is needed.
  MySocketUtil::SendJsonStr(*pair.second, "CloudAccessResult", "NotExit");
  TPreviewWorker worker;
  worker.Runner.SetConnSource(&source);
  TNetworkRestorePreviewInfo job;
  job.SetItemInfo("/home/ann/a.txt", OwnerID, "STORE:/x");
  worker.Runner.RunRestorePreviewStart(job, worker.Handler);
  worker.Runner.SetConnSource(nullptr);
  // The window gets no answer at all, not even "not file".
  EXPECT_TRUE(worker.Answers.Lines.empty());
  EXPECT_FALSE(source.Kept);
  std::string line;
  // The peer finds the connection closed without a line on it, which shows that no request was
  // sent after the refusal.
  EXPECT_EQ(pair.second->ReadLine(line, std::chrono::seconds(3)), TTcpSocket::TRead::Lost);
}

} // namespace
} // namespace vm::test
