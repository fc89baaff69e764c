// A receiver against a sender that lies: every frame that breaks a bound
// ends the transfer as failed, with the connection closed, before anything
// is allocated or written for it.

#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int64_t MiB = 1024 * 1024;

std::string Kv(const std::string &key, int64_t value) {
  return KeyValueLine(key, std::to_string(value));
}

// The sender's opening lines up to its first batch, for a file of Size
// bytes from Pos.
TPeerScript Opening(int64_t Size, int64_t Pos, bool IsZip) {
  // The two reads take the receiver's answers to the size and position, so lines sent after them
  // come only once it has accepted both. Flags travel as "-1" for true and "0" for false.
  return TPeerScript()
      .Send(KeyValueLine("IsCreateReadSuccess", "-1"))
      .Send(Kv("ReadFileSize", Size))
      .Send(Kv("ReadFilePos", Pos))
      .Read()
      .Read()
      .Send(KeyValueLine("FileTime", "44000.5"))
      .Send(KeyValueLine("IsZipFile", IsZip ? "-1" : "0"));
}

// ReadSize counts the batch's plain bytes and SentSize the bytes on the wire. They differ only for
// a compressed batch, so an honest plain batch passes the same number twice.
TPeerScript Batch(TPeerScript script, int64_t ReadSize, int64_t SentSize) {
  return script.Send(KeyValueLine("FileReadStatus", "-1"))
      .Send(Kv("FileReadSize", ReadSize))
      .Send(Kv("FileSendSize", SentSize));
}

// The announced length is the true one; cases that lie about a piece send their own
// SendFileSizeNow line instead.
TPeerScript Piece(TPeerScript script, const std::string &bytes) {
  return script.Send(Kv("SendFileSizeNow", static_cast<int64_t>(bytes.size())))
      .SendRaw(bytes)
      .Send(KeyValueLine("SendFileCompletedNow", "0"));
}

// Compresses honestly, then overwrites the four-byte length in front, low byte first: 1000 becomes
// E8 03 00 00. The compressed data behind it is left alone, so the announced length can lie while
// the stream stays valid.
std::string Zipped(const std::string &data, uint32_t announced) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(SendFileZipUtil::CompressStream(reinterpret_cast<const uint8_t *>(data.data()),
                                              data.size(), out));
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<uint8_t>(announced >> (8 * i));
  return std::string(out.begin(), out.end());
}

// The script is a function so that it is built inside the running test, where a failed expectation
// in Zipped is reported for that case.
struct THostileCase {
  const char *Name;
  std::function<TPeerScript()> Script;
};

// The receive from a peer that follows the script fails as a transfer
// error, with the connection closed, and the peer got all it waited for.
void ExpectReceiveFailsCleanly(TNetworkReceiveBaseHandle &Receive, TPeerScript Script) {
  auto peer = TFakePeer::Listen(Script.Silent());
  TLoopbackSockets net;
  auto socket = net.Connect(peer->Port());
  TRecordingReceiveOperator receiveOperator;
  Receive.SetTcpSocket(socket.get());
  Receive.SetRecieveFileOperator(&receiveOperator);
  EXPECT_FALSE(Receive.Update());
  // The whole list is compared, so a second error would fail too. Errors() leaves out the resume
  // mark, which is therefore not checked here.
  EXPECT_EQ(receiveOperator.Record.Errors(), std::vector<std::string>{"TransferFileError"});
  // Nothing in this helper disconnects the socket, so a closed one shows that the receive did it.
  EXPECT_FALSE(socket->IsConnected());
  // A failed assertion returns from this helper only; the caller's checks of what was kept still
  // run.
  ASSERT_TRUE(peer->WaitDone(5s));
}

class HostileSender : public ::testing::TestWithParam<THostileCase> {};

TEST_P(HostileSender, FailsTheTransferCleanly) {
  TTempFolder temp;
  TNetworkReceiveFileHandle receive(temp / "target.bin");
  ExpectReceiveFailsCleanly(receive, GetParam().Script());
  // Holds for every case because the bad frame comes in the opening or the first batch, with no
  // good batch before it to leave bytes.
  EXPECT_EQ(GetFile(temp / "target.bin"), "");
}

// Exactly the size that the compressed cases announce for file and batch, so the one thing wrong
// is what each case changes.
const std::string Thousand = TextBytes(1000);

INSTANTIATE_TEST_SUITE_P(
    Frames, HostileSender,
    ::testing::Values(
        THostileCase{"NegativeSize",
                     [] {
                       // Like the next three scripts, this one ends at the position line without a
                       // read: the receiver has to give up before its answers matter.
                       return TPeerScript()
                           .Send(KeyValueLine("IsCreateReadSuccess", "-1"))
                           .Send(Kv("ReadFileSize", -5))
                           .Send(Kv("ReadFilePos", 0));
                     }},
        THostileCase{"NegativePosition",
                     [] {
                       return TPeerScript()
                           .Send(KeyValueLine("IsCreateReadSuccess", "-1"))
                           .Send(Kv("ReadFileSize", 10))
                           .Send(Kv("ReadFilePos", -1));
                     }},
        THostileCase{"PositionBeyondTheSize",
                     [] {
                       // Both numbers are valid alone; only comparing 20 with the size of 10 shows
                       // the fault.
                       return TPeerScript()
                           .Send(KeyValueLine("IsCreateReadSuccess", "-1"))
                           .Send(Kv("ReadFileSize", 10))
                           .Send(Kv("ReadFilePos", 20));
                     }},
        THostileCase{"SizeThatIsNoNumber",
                     [] {
                       // Starts with digits, so a parser that stops at the first other character
                       // would accept it as 12.
                       return TPeerScript()
                           .Send(KeyValueLine("IsCreateReadSuccess", "-1"))
                           .Send(KeyValueLine("ReadFileSize", "12x"))
                           .Send(Kv("ReadFilePos", 0));
                     }},
        THostileCase{"BatchOverEightMiB",
                     [] { return Batch(Opening(9 * MiB, 0, false), 8 * MiB + 1, 8 * MiB + 1); }},
        THostileCase{"BatchBeyondTheFile", [] { return Batch(Opening(1000, 0, false), 1001, 1001); }},
        THostileCase{"PlainBatchSentLongerThanRead",
                     [] { return Batch(Opening(1000, 0, false), 1000, 2000); }},
        THostileCase{"CompressedBatchOverItsBound",
                     [] {
                       // A compressed batch may be longer than its 1000 plain bytes, so it is held
                       // to MaxSentBatch instead, here passed by one byte. No piece follows: the
                       // size line alone must end the transfer.
                       return Batch(Opening(1000, 0, true), 1000,
                                    TransferSize::MaxSentBatch() + 1);
                     }},
        THostileCase{"CompressedBatchOfTwoGiB",
                     [] { return Batch(Opening(1000, 0, true), 1000, 2147483647); }},
        THostileCase{"PieceOverHalfAMiB",
                     [] {
                       // The batch itself is within bounds and has room for the piece, which
                       // leaves the piece limit as the one broken.
                       return Batch(Opening(MiB, 0, false), MiB, MiB)
                           .Send(Kv("SendFileSizeNow", TransferSize::PieceSize + 1));
                     }},
        THostileCase{"PieceBeyondItsBatch",
                     [] {
                       // One byte more than the batch holds, though far below the piece limit.
                       return Batch(Opening(1000, 0, false), 1000, 1000)
                           .Send(Kv("SendFileSizeNow", 1001));
                     }},
        THostileCase{"LengthThatDiffersFromTheBytesRead",
                     [] {
                       // The stream inflates to 1000 bytes, as the batch line says, but its own
                       // length field says 999.
                       const std::string zipped = Zipped(Thousand, 999);
                       return Piece(Batch(Opening(1000, 0, true), 1000,
                                          static_cast<int64_t>(zipped.size())),
                                    zipped);
                     }},
        THostileCase{"ZlibBomb",
                     [] {
                       // 8 MiB of zeros, announced as 1000 bytes.
                       const std::string zipped = Zipped(std::string(8 * MiB, '\0'), 1000);
                       // The sent size is true, so the excess shows only while inflating: output
                       // has to stop at 1000 bytes instead of growing to 8,388,608.
                       return Piece(Batch(Opening(1000, 0, true), 1000,
                                          static_cast<int64_t>(zipped.size())),
                                    zipped);
                     }},
        THostileCase{"StreamWithBytesAfterItsEnd",
                     [] {
                       // The tail is counted in the batch and piece sizes, so those agree and the
                       // first 1000 bytes inflate correctly. Only the input left over after the
                       // stream's end gives it away.
                       const std::string zipped = Zipped(Thousand, 1000) + "tail";
                       return Piece(Batch(Opening(1000, 0, true), 1000,
                                          static_cast<int64_t>(zipped.size())),
                                    zipped);
                     }}),
    [](const auto &info) { return std::string(info.param.Name); });

// A package received into memory is inflated straight into it: a batch
// that does not inflate to exactly the bytes announced fails the transfer
// and leaves none of its bytes behind the batches before it.
struct TBadStreamBatch {
  const char *Name;
  std::function<std::string()> Batch;
};

class HostileStreamSender : public ::testing::TestWithParam<TBadStreamBatch> {};

TEST_P(HostileStreamSender, KeepsNothingOfABatchThatDoesNotInflate) {
  const std::string first = TextBytes(1000);
  const std::string good = Zipped(first, 1000);
  const std::string bad = GetParam().Batch();
  // Two batches of 1000 bytes make up the 2000 announced. Unlike Opening, a stream's opening has
  // no FileTime line.
  TPeerScript script = TPeerScript()
                           .Send(KeyValueLine("IsCreateReadSuccess", "-1"))
                           .Send(Kv("ReadFileSize", 2000))
                           .Send(Kv("ReadFilePos", 0))
                           .Read()
                           .Read()
                           .Send(KeyValueLine("IsZipFile", "-1"));
  // The good batch goes first so that there is something to keep when the second one fails.
  script = Piece(Batch(std::move(script), 1000, static_cast<int64_t>(good.size())), good);
  script = Piece(Batch(std::move(script), 1000, static_cast<int64_t>(bad.size())), bad);
  std::string package;
  TNetworkReceiveStreamHandle receive(&package);
  ExpectReceiveFailsCleanly(receive, std::move(script));
  // Exact equality checks both sides: the first batch is kept, and nothing of the second stays.
  // With ShortOfItsLength, leftover output would make 1900 bytes instead of 1000.
  EXPECT_EQ(package, first);
}

// The first stream is complete but yields 900 of 1000 bytes. The second keeps 20 bytes, four of
// them the length, so it breaks off early. The third yields the right 1000 bytes with input left
// over.
INSTANTIATE_TEST_SUITE_P(
    Batches, HostileStreamSender,
    ::testing::Values(
        TBadStreamBatch{"ShortOfItsLength", [] { return Zipped(TextBytes(900), 1000); }},
        TBadStreamBatch{"CutShort", [] { return Zipped(TextBytes(1000), 1000).substr(0, 20); }},
        TBadStreamBatch{"BytesAfterItsEnd", [] { return Zipped(TextBytes(1000), 1000) + "tail"; }}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
} // namespace vm
