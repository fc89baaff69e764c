// The storage service's preview answers against a raw client on loopback:
// each code answered with the preview producers' result for the stored
// file, document texts in bounded lines up to their end line, and nothing
// for a path outside the owner's folder or an owner that is not online.

#include "tests/backup/engine/CloudServiceTestSupport.h"

#include "backup/engine/NetworkReceiveHandle.h"
#include "restore/preview/PreviewProducers.h"
#include "restore/preview/PreviewText.h"

#include <gtest/gtest.h>

#include <functional>

namespace vm {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Creates the parent folders first, since the stored paths are nested several levels deep and
// writing a file does not create them.
void Write(const std::string &Path, const std::string &Text) {
  fs::create_directories(fs::path(Path).parent_path());
  WriteFileText(Path, Text);
}

// The stream of a "-1" answer.
std::string ReceiveStream(TCloudClient &Client) {
  // The caller must have read the "-1" line already: the handle takes over the socket at the first
  // byte after it.
  std::string stream;
  TNetworkReceiveStreamHandle receive(&stream);
  TReceiveFileOperator receiveOperator;
  receive.SetTcpSocket(&Client.Socket);
  receive.SetRecieveFileOperator(&receiveOperator);
  EXPECT_TRUE(receive.Update());
  return stream;
}

// The connection is still in step: a request that answers is answered.
void ExpectInStep(TCloudClient &Client) {
  // Removing a file that does not exist is answered with "1". If an earlier answer had left bytes
  // unread, or was still owed, something else would be read here.
  Client.Request(CloudFileReq::RemoveFile, "/home/ann/no such file");
  EXPECT_EQ(Client.Read(), "1");
}

TEST(CloudPreviewLines, DocumentTextsGoInBoundedLinesThatNeverReadAsTheEnd) {
  const std::string end = CloudFileReq::WordTextEnd;
  const std::string euro = "\xE2\x82\xAC";
  const size_t size = CloudWordLineSize;
  // The explicit length 6 keeps the NUL and what follows it in the text. Size * 2 + 3 characters
  // give two full lines and "xxx". The three-byte character after size - 1 others would overrun
  // the line by two bytes, so it moves whole to the next. The end marker is cut after its first
  // character, so neither piece equals it.
  struct TRow {
    const char *Name;
    std::string Text;
    std::vector<std::string> Lines;
  } rows[] = {
      {"an empty text is no line", "", {}},
      {"LF becomes CR, NUL a blank", std::string("a\nb\0c\r", 6), {"a\rb c\r"}},
      {"a long text in full lines and the rest", std::string(size * 2 + 3, 'x'),
       {std::string(size, 'x'), std::string(size, 'x'), "xxx"}},
      {"a line never ends inside a character", std::string(size - 1, 'x') + euro,
       {std::string(size - 1, 'x'), euro}},
      {"text that reads as the end line goes in two", end, {"<", end.substr(1)}},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(WordTextLines(row.Text), row.Lines);
  }
}

// All requests share one connection, so each answer must be read completely before the next code
// is sent.
TEST(CloudPreviewRequests, EachCodeAnswersWithTheProducersResult) {
  TCloudService service;
  Write(service.CopyOf("/home/ann/a.txt"), "alpha\r\nbeta");
  Write(service.RecycleOf("/home/ann/a.txt.d_2"), "the second edition");
  // One byte over the limit, which is enough to be answered with "0" instead of a shortened text.
  Write(service.CopyOf("/home/ann/big.txt"), std::string(kTextPreviewLimit + 1, 'b'));
  // From here on the names promise a format that the contents do not have. This drives the
  // producers down their failing paths without needing real media files.
  Write(service.CopyOf("/home/ann/not.png"), "no picture");
  Write(service.CopyOf("/home/ann/tool.exe"), "MZ and nothing");
  Write(service.CopyOf("/home/ann/song.mp3"), std::string(200, 's'));
  Write(service.CopyOf("/home/ann/a.zip"), "no archive");
  Write(service.CopyOf("/home/ann/a.xlsx"), "no workbook");
  Write(service.CopyOf("/home/ann/a.docx"), "no document");
  TCloudClient client(service);
  client.Open();

  client.Request(CloudFileReq::TextPreview, "/home/ann/a.txt");
  ASSERT_EQ(client.Read(), "-1");
  EXPECT_EQ(ReceiveStream(client), "alpha\r\nbeta");
  // The last argument asks for a kept edition, so the path is looked up where RecycleOf put the
  // file and not among the current copies.
  client.Request(CloudFileReq::TextPreview, "/home/ann/a.txt.d_2", true);
  ASSERT_EQ(client.Read(), "-1");
  EXPECT_EQ(ReceiveStream(client), "the second edition");
  // Too large, missing or unreadable: each is answered with "0", and the connection stays usable
  // for the next request.
  for (const auto &[code, path] : std::vector<std::pair<std::string, std::string>>{
           {CloudFileReq::TextPreview, "/home/ann/big.txt"},
           {CloudFileReq::TextPreview, "/home/ann/missing.txt"},
           {CloudFileReq::PicturePreview, "/home/ann/not.png"},
           {CloudFileReq::ExeIcon, "/home/ann/tool.exe"}}) {
    SCOPED_TRACE(code + " " + path);
    client.Request(code, path);
    EXPECT_EQ(client.Read(), "0");
  }
  using TProducer = std::optional<std::string> (*)(const std::string &);
  // The expected text comes from running the same producer on the stored file, so the test checks
  // the transport and does not fix the producers' wording.
  for (const auto &[code, path, producer] : std::vector<std::tuple<std::string, std::string, TProducer>>{
           {CloudFileReq::ExcelText, "/home/ann/a.xlsx", &MyPreviewUtil::getExcelText},
           {CloudFileReq::CompressText, "/home/ann/a.zip", &MyPreviewUtil::getCompressText},
           {CloudFileReq::ExeText, "/home/ann/tool.exe", &MyPreviewUtil::getExeText},
           {CloudFileReq::MusicText, "/home/ann/song.mp3", &MyPreviewUtil::getMusicText}}) {
    SCOPED_TRACE(code + " " + path);
    const auto expected = producer(service.CopyOf(path));
    ASSERT_TRUE(expected.has_value());
    client.Request(code, path);
    std::string line;
    ASSERT_EQ(client.Socket.ReadLine(line, std::chrono::seconds(3)), TTcpSocket::TRead::Done);
    // The answer is read as a single line, so the producer's text is compared in its one-line
    // form.
    EXPECT_EQ(line, PreviewOneLineField(*expected));
  }
  // A file that is no document is the empty text: the end line alone.
  client.Request(CloudFileReq::WordText, "/home/ann/a.docx");
  EXPECT_EQ(client.Read(), CloudFileReq::WordTextEnd);
  ExpectInStep(client);
}

TEST(CloudPreviewRequests, APathOutsideTheOwnersFolderHasNoPreview) {
  TCloudService service;
  // Files beside and above the owner's folder, where a climbing path would
  // end.
  Write(service.Store + "/secret.txt", "secret");
  Write(service.Cloud / "disk/secret.txt", "secret");
  Write(service.Store + "/OTHER/home/ann/a.txt", "another owner's");
  // Counted from the owner's folder, "/home/../../secret.txt" goes down one level and up two,
  // which ends at the file beside that folder. The backslash forms try the same climb with the
  // other separator.
  const std::vector<std::string> climbing = {
      "/home/../../secret.txt", "..\\..\\secret.txt", "/home/ann/../../../OTHER/home/ann/a.txt",
      "../../../disk/secret.txt", "C:\\..\\..\\secret.txt"};
  // Copies and kept editions are looked up in different places, so each path is tried against
  // both.
  for (const bool isDeleted : {false, true})
    for (const std::string &path : climbing) {
      SCOPED_TRACE(path + (isDeleted ? " as a kept edition" : ""));
      // A new connection for each round, since the second request below ends with the service
      // closing it.
      TCloudClient client(service);
      client.Open();
      client.Request(CloudFileReq::TextPreview, path, isDeleted);
      // The same answer as for a missing file, so the reply does not tell whether something exists
      // at that path.
      EXPECT_EQ(client.Read(), "0");
      // A text kind without a text: the connection closes.
      client.Request(CloudFileReq::ExeText, path, isDeleted);
      EXPECT_TRUE(client.IsClosedByService());
    }
}

TEST(CloudPreviewRequests, AnOwnerThatIsNotOnlineIsRefused) {
  TCloudService service;
  Write(service.CopyOf("/home/ann/a.txt"), "alpha");
  TCloudClient client(service);
  client.Open();
  // The owner goes offline after the connection is open, which shows that a request is checked
  // when it comes and not just at opening. The file does exist, so the refusal cannot be due to a
  // missing one.
  NetworkPcApi::PcOffline(service.Ops.Ops, OwnerID);
  client.Request(CloudFileReq::TextPreview, "/home/ann/a.txt");
  std::string line;
  EXPECT_EQ(client.Socket.ReadLine(line, std::chrono::seconds(3)), TTcpSocket::TRead::Lost);
}

} // namespace
} // namespace vm
