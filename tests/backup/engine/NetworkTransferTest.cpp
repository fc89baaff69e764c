// Files and streams between the two ends of a transfer on loopback, with
// real threads: whole, ciphered, compressed, resumed, stopped from either
// end, short of room and under a speed limit.

#include "backup/engine/NetworkBackupJob.h"
#include "backup/engine/SpeedReader.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupRoots.h"
#include "foundation/MyDatetime.h"
#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t FileUnixTime = 1600000000;

// When stat fails the zeroed structure is returned as time 0, which no test here expects, so a
// missing file fails the comparison instead of passing unnoticed.
int64_t FileUnixTimeOf(const std::string &path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return static_cast<int64_t>(info.st_mtim.tv_sec);
}

enum class TData { Random, Text, TextThenRandom };

// TextThenRandom needs a size of at least 1 MiB, since the random part is what remains after the
// text: 20 MiB gives 1 MiB of text and 19 MiB of random bytes.
std::string DataOf(TData kind, int64_t size) {
  switch (kind) {
  case TData::Random:
    return RandomBytes(size);
  case TData::Text:
    return TextBytes(size);
  case TData::TextThenRandom:
    return TextBytes(MiB) + RandomBytes(size - MiB);
  }
  return {};
}

// Name is more than a label: it is the file's name on both ends, its extension decides whether the
// transfer compresses, and the test's name is made from it.
struct TWholeCase {
  const char *Name;
  int64_t Size;
  TData Data;
  bool IsEncrypt;
};

class WholeTransfer : public ::testing::TestWithParam<TWholeCase> {};

TEST_P(WholeTransfer, ArrivesByteForByteWithItsTime) {
  const TWholeCase &c = GetParam();
  TTempFolder temp;
  const std::string data = DataOf(c.Data, c.Size);
  PutFile(temp / c.Name, data, FileUnixTime);
  // The test creates neither "stored" nor "restored", so the transfer also has to cope with a
  // target folder that is not there yet.
  const std::string stored = temp / (std::string("stored/") + c.Name);
  const std::string restored = temp / (std::string("restored/") + c.Name);

  // To the storage computer: ciphered on the way, kept ciphered.
  {
    TFileTransfer transfer(temp / c.Name, stored);
    transfer.SetCipher(c.IsEncrypt, false);
    const auto outcome = transfer.Run();
    EXPECT_TRUE(outcome.IsSent);
    EXPECT_TRUE(outcome.IsReceived);
    EXPECT_TRUE(transfer.SendOperator.Record.Errors().empty());
    EXPECT_TRUE(transfer.ReceiveOperator.Record.Errors().empty());
    // Progress counts the data's own bytes, compressed or not.
    EXPECT_EQ(transfer.SendOperator.Record.getBytes(), c.Size);
    EXPECT_EQ(transfer.ReceiveOperator.Record.getBytes(), c.Size);
    // A transfer that ends well leaves the connection open for the next one. The stopped transfers
    // further down are the opposite case.
    EXPECT_TRUE(transfer.Sockets.Sender->IsConnected());
  }
  const std::string kept = GetFile(stored);
  // The sizes must agree in the ciphered cases too, because the cipher keeps the length. The
  // contents are then compared inside EXPECT_TRUE, so that a failure does not print megabytes of
  // binary data.
  ASSERT_EQ(kept.size(), data.size());
  EXPECT_TRUE(kept == (c.IsEncrypt ? Ciphered(data) : data));
  EXPECT_EQ(FileUnixTimeOf(stored), FileUnixTime);

  // And back: deciphered by the receiver.
  if (c.IsEncrypt) {
    // The stored bytes are already ciphered, so the sender passes them on as they are and only the
    // receiver gets the key. The result is compared with the first source, which closes the round
    // trip.
    TFileTransfer transfer(stored, restored);
    transfer.Send.SetEncryptInfo(false, nullptr);
    transfer.Receive.SetDecryptInfo(true, TransferKey());
    EXPECT_TRUE(transfer.Run().IsReceived);
    EXPECT_TRUE(GetFile(restored) == data);
  }
}

// The sizes sit on the edges: nothing, one byte, and one byte below, at and above a batch.
// "packed.zip" holds text that would compress well, but its name marks it as compressed already,
// so it travels as it is.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WholeTransfer,
    ::testing::Values(
        TWholeCase{"empty.bin", 0, TData::Random, false},
        TWholeCase{"one.bin", 1, TData::Random, true},
        TWholeCase{"short.bin", TransferSize::BatchSize - 1, TData::Random, false},
        TWholeCase{"batch.bin", TransferSize::BatchSize, TData::Random, true},
        TWholeCase{"long.bin", TransferSize::BatchSize + 1, TData::Random, true},
        TWholeCase{"random.bin", 20 * MiB, TData::Random, false},
        TWholeCase{"random-ciphered.bin", 20 * MiB, TData::Random, true},
        TWholeCase{"text.txt", 20 * MiB, TData::Text, false},
        TWholeCase{"text-ciphered.txt", 9 * MiB, TData::Text, true},
        // Compressed, with later batches that deflating would make larger.
        TWholeCase{"text-then-random.txt", 20 * MiB, TData::TextThenRandom, false},
        TWholeCase{"packed.zip", 3 * MiB, TData::Text, false}),
    [](const auto &info) {
      std::string name = info.param.Name;
      // GoogleTest allows letters, digits and underscores in these names, and they must be unique.
      // "random-ciphered.bin" becomes "random_ciphered_bin".
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

// A receiver's lines up to the sender's time: room, and a target.
TPeerScript ReceiverOpening() {
  // The three reads take the sender's opening: that its file is open, its size and its start
  // position. In this protocol "-1" stands for yes and "0" for no, so both answers let the
  // transfer go on.
  return TPeerScript()
      .Read()
      .Read()
      .Read()
      .Send(KeyValueLine("IsEnouthSpace", "-1"))
      .Send(KeyValueLine("IsCreateWriteSuccess", "-1"));
}

TEST(TransferWire, ATinyFileGoesAsTheseLines) {
  // ".zip": already compressed, so the piece is the file's own bytes.
  TTempFolder temp;
  PutFile(temp / "tiny.zip", "hello", FileUnixTime);
  const std::string time =
      MyRegionUtil::ReadRemoteTimeStr(TDateTime::FromUnixSeconds(FileUnixTime));
  // Six lines are read before the data: time, compression flag, read status, read size, send size
  // and size of this piece. The five bytes have no line end and need a raw read; a line read would
  // wait for more. The "Speed" status with its figure does not end the exchange: the sender reads
  // on until "Completed" and the written size.
  auto peer = TFakePeer::Listen(ReceiverOpening()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .ReadRaw(5)
                                    .Read()
                                    .Send(KeyValueLine("ReceiveStatus", "Speed"))
                                    .Send(KeyValueLine("ReceiveSpeed", "4096"))
                                    .Send(KeyValueLine("ReceiveStatus", "Completed"))
                                    .Send(KeyValueLine("FileWriteSize", "5"))
                                    .Silent());
  TRecordingSendOperator sendOperator;
  EXPECT_TRUE(SendFileTo(*peer, temp / "tiny.zip", sendOperator));
  // The peer runs its script beside the test, so its record is complete only after this wait.
  ASSERT_TRUE(peer->WaitDone(5s));
  const std::vector<std::string> expected = {
      "< " + KeyValueLine("IsCreateReadSuccess", "-1"),
      "< " + KeyValueLine("ReadFileSize", "5"),
      "< " + KeyValueLine("ReadFilePos", "0"),
      "> " + KeyValueLine("IsEnouthSpace", "-1"),
      "> " + KeyValueLine("IsCreateWriteSuccess", "-1"),
      "< " + KeyValueLine("FileTime", time),
      "< " + KeyValueLine("IsZipFile", "0"),
      "< " + KeyValueLine("FileReadStatus", "-1"),
      "< " + KeyValueLine("FileReadSize", "5"),
      "< " + KeyValueLine("FileSendSize", "5"),
      "< " + KeyValueLine("SendFileSizeNow", "5"),
      "< 5 bytes",
      "< " + KeyValueLine("SendFileCompletedNow", "0"),
      "> " + KeyValueLine("ReceiveStatus", "Speed"),
      "> " + KeyValueLine("ReceiveSpeed", "4096"),
      "> " + KeyValueLine("ReceiveStatus", "Completed"),
      "> " + KeyValueLine("FileWriteSize", "5"),
      "< closed",
  };
  // The order is checked across both directions. The record shows the data just as "5 bytes", so
  // its content is compared separately below.
  EXPECT_EQ(peer->Transcript(), expected);
  EXPECT_EQ(peer->RawRead(), "hello");
  EXPECT_TRUE(peer->Failures().empty());
}

TEST(TransferWire, OtherFilesGoCompressedAndProgressCountsTheirBytes) {
  TTempFolder temp;
  const std::string text(1000, 'a');
  PutFile(temp / "a.txt", text, FileUnixTime);
  std::vector<uint8_t> zipped;
  // The expected piece is made with the compressor from the program itself, which gives its exact
  // size for the script and its exact bytes for the comparison at the end.
  ASSERT_TRUE(SendFileZipUtil::CompressStream(reinterpret_cast<const uint8_t *>(text.data()),
                                              text.size(), zipped));
  // Makes sure that the compressed and the plain size are far apart; otherwise the checks for 1000
  // and for the sent size could not tell one from the other.
  ASSERT_LT(zipped.size(), 100u);
  const std::string sent = std::to_string(zipped.size());
  // FileReadSize carries the plain 1000 bytes, while FileSendSize and SendFileSizeNow carry the
  // compressed size. The raw read must use the latter, since that is what is on the wire.
  auto peer = TFakePeer::Listen(ReceiverOpening()
                                    .Read()
                                    .Expect(KeyValueLine("IsZipFile", "-1"))
                                    .Read()
                                    .Expect(KeyValueLine("FileReadSize", "1000"))
                                    .Expect(KeyValueLine("FileSendSize", sent))
                                    .Expect(KeyValueLine("SendFileSizeNow", sent))
                                    .ReadRaw(zipped.size())
                                    .Read()
                                    .Send(KeyValueLine("ReceiveStatus", "Completed"))
                                    .Send(KeyValueLine("FileWriteSize", "1000"))
                                    .Silent());
  TRecordingSendOperator sendOperator;
  EXPECT_TRUE(SendFileTo(*peer, temp / "a.txt", sendOperator));
  ASSERT_TRUE(peer->WaitDone(5s));
  EXPECT_TRUE(peer->Failures().empty());
  EXPECT_EQ(peer->RawRead(), std::string(zipped.begin(), zipped.end()));
  EXPECT_EQ(sendOperator.Record.getBytes(), 1000);
}

TEST(StreamTransfer, AStreamArrivesInMemory) {
  const std::string data = TextBytes(3 * MiB);
  TStreamTransfer transfer(data);
  // The old content must be replaced. A receiver that appended would leave this text in front of
  // the data.
  transfer.Received = "left from before";
  const auto outcome = transfer.Run();
  EXPECT_TRUE(outcome.IsSent);
  EXPECT_TRUE(outcome.IsReceived);
  EXPECT_TRUE(transfer.Received == data);
}

TEST(StreamTransfer, AStreamOverTheMemoryBoundIsRefusedForLackOfRoom) {
  const std::string data = RandomBytes(9 * MiB);
  // The second argument bounds what the receiver may hold: 9 MiB against 8 MiB. Both ends record
  // the same error, so the refusal reaches the sender as lack of room and not as a lost
  // connection.
  TStreamTransfer transfer(data, 8 * MiB);
  const auto outcome = transfer.Run();
  EXPECT_FALSE(outcome.IsSent);
  EXPECT_FALSE(outcome.IsReceived);
  EXPECT_EQ(transfer.SendOperator.Record.Errors(), std::vector<std::string>{"RevFileLackSpaceHandle"});
  EXPECT_EQ(transfer.ReceiveOperator.Record.Errors(),
            std::vector<std::string>{"RevFileLackSpaceHandle"});
  EXPECT_TRUE(transfer.Received.empty());
}

class ResumedTransfer : public ::testing::TestWithParam<bool> {};

TEST_P(ResumedTransfer, GoesOnFromThePositionAndCutsAStaleTail) {
  const bool isEncrypt = GetParam();
  TTempFolder temp;
  // The 77 extra bytes make the last data unit an incomplete one, so the ciphered case also covers
  // an uneven end.
  const std::string data = RandomBytes(12 * MiB + 77, 7);
  PutFile(temp / "source.bin", data, FileUnixTime);
  const std::string kept = isEncrypt ? Ciphered(data) : data;
  // What an earlier transfer left: its first part, then bytes that belong
  // to an older, longer file.
  const int64_t pos = 5 * MiB + 123;
  // The target is 5,243,003 + 8,388,608 = 13,631,611 bytes long and the source 12,582,989. Without
  // a cut, 1,048,622 old bytes would stay behind the new end. The stale bytes use another seed, so
  // they cannot pass for the right ones.
  PutFile(temp / "target.bin", kept.substr(0, pos) + RandomBytes(8 * MiB, 9));

  TFileTransfer transfer(temp / "source.bin", temp / "target.bin");
  transfer.SetCipher(isEncrypt, false);
  transfer.Send.SetReadStreamPos(pos);
  const auto outcome = transfer.Run();
  EXPECT_TRUE(outcome.IsSent);
  EXPECT_TRUE(outcome.IsReceived);
  // A ciphered transfer goes on from the start of a data unit.
  const int64_t from = isEncrypt ? pos - pos % 1024 : pos;
  // Position 5,243,003 lies 123 bytes into a unit of 1024. The ciphered transfer therefore starts
  // at 5,242,880 and sends 7,340,109 bytes, the plain one exactly at the position and sends
  // 7,339,986.
  EXPECT_EQ(transfer.SendOperator.Record.getBytes(), int64_t(data.size()) - from);
  EXPECT_TRUE(GetFile(temp / "target.bin") == kept);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCiphered, ResumedTransfer, ::testing::Bool());

TEST(ResumedTransfer, ATargetShorterThanThePositionIsNotWrittenInto) {
  TTempFolder temp;
  const std::string data = RandomBytes(2 * MiB);
  PutFile(temp / "source.bin", data);
  PutFile(temp / "target.bin", data.substr(0, 1000));
  TFileTransfer transfer(temp / "source.bin", temp / "target.bin");
  // The target ends at 1000, so writing at 5000 would leave 4000 bytes that nobody sent. The
  // receiver refuses, both ends record a write error, and the 1000 bytes stay as they were.
  transfer.Send.SetReadStreamPos(5000);
  const auto outcome = transfer.Run();
  EXPECT_FALSE(outcome.IsReceived);
  EXPECT_EQ(transfer.SendOperator.Record.Errors(), std::vector<std::string>{"WriteFileError"});
  EXPECT_EQ(transfer.ReceiveOperator.Record.Errors(), std::vector<std::string>{"WriteFileError"});
  EXPECT_EQ(GetFile(temp / "target.bin"), data.substr(0, 1000));
}

struct TStopCase {
  const char *Name;
  bool IsSenderStop;
};

class StoppedTransfer : public ::testing::TestWithParam<TStopCase> {};

TEST_P(StoppedTransfer, EndsSilentlyAndClosesBothEnds) {
  TTempFolder temp;
  // At 20 MiB the file is far from finished after the first piece, so the stop falls into a
  // running transfer.
  PutFile(temp / "source.bin", RandomBytes(20 * MiB));
  TFileTransfer transfer(temp / "source.bin", temp / "target.bin");
  // The end that stops does so after its first piece.
  if (GetParam().IsSenderStop)
    transfer.SendOperator.IsNextSend = [] { return false; };
  else
    transfer.ReceiveOperator.IsNextReceive = [] { return false; };
  // The receiving side frees its connection as soon as it is done, as the
  // program does: what the sender still has on its way must not turn its
  // silent stop into a lost connection.
  bool isReceiverClosed = false;
  const auto outcome = transfer.Run([&] {
    // The state has to be read before Close, which would make the connection look closed in any
    // case.
    isReceiverClosed = !transfer.Sockets.Receiver->IsConnected();
    transfer.Sockets.Receiver->Close();
  });
  EXPECT_FALSE(outcome.IsSent);
  EXPECT_FALSE(outcome.IsReceived);
  EXPECT_TRUE(transfer.SendOperator.Record.Errors().empty());
  EXPECT_TRUE(transfer.ReceiveOperator.Record.Errors().empty());
  EXPECT_TRUE(transfer.SendOperator.Record.IsMarked());
  EXPECT_TRUE(transfer.ReceiveOperator.Record.IsMarked());
  EXPECT_FALSE(transfer.Sockets.Sender->IsConnected());
  EXPECT_TRUE(isReceiverClosed);
}

INSTANTIATE_TEST_SUITE_P(EitherEnd, StoppedTransfer,
                         ::testing::Values(TStopCase{"Sender", true}, TStopCase{"Receiver", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(LimitedTransfer, PiecesFollowTheBudgetOfTheSecondAndNeverGoBelow1KiB) {
  TTempFolder temp;
  const int64_t size = 1 * MiB;
  // The ".zip" name keeps the pieces uncompressed, so their recorded sizes can be compared
  // directly with the limit.
  PutFile(temp / "source.zip", RandomBytes(size));
  TManualClock clock;
  // Instead of sleeping, the wait moves the manual clock. A moment already past leaves it alone,
  // so it never runs backwards. The cast drops fractions of a millisecond, and the extra 1 ms
  // takes the clock beyond the requested moment rather than just short of it.
  TSpeedReader speed(clock, [&clock](TClock::TMonotonic until) {
    if (until > clock.getMonotonic())
      clock.Advance(std::chrono::duration_cast<std::chrono::milliseconds>(until - clock.getMonotonic()) + 1ms);
  });
  constexpr int64_t Limit = 100 * 1024;
  speed.SetLimitInfo(true, Limit);
  TFileTransfer transfer(temp / "source.zip", temp / "target.zip");
  // The two hooks form a loop: the sender asks for the bytes still free in this second, and
  // OnSpace reports back what went through. Without the report the budget would never be used up.
  transfer.SendOperator.LimitSpeed = [&speed] { return speed.ReadAvailableSpeed(); };
  transfer.SendOperator.OnSpace = [&speed](int64_t bytes) { speed.AddCompleted(bytes); };
  const auto start = clock.getMonotonic();
  const auto outcome = transfer.Run();
  EXPECT_TRUE(outcome.IsReceived);
  const auto pieces = transfer.SendOperator.Record.getPieces();
  EXPECT_GE(*std::min_element(pieces.begin(), pieces.end()), 1024);
  EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), Limit);
  EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [](int64_t p) { return p < Limit / 2; }))
      << "no piece shrank to what was left of its second";
  // The sender waited out each second: 1 MiB at 100 KiB/s.
  EXPECT_GE(clock.getMonotonic() - start, 9s);
}

// Stands in as the installed change sink for as long as it lives. It takes ownership of each
// change it is given and lets it be destroyed at once, so nothing is written or shown. Its
// destructor leaves no sink installed, so two of them must not overlap.
class TDiscardingSink final : public TBackupChangeSink {
public:
  TDiscardingSink() { TBackupChangeSink::Install(this); }
  ~TDiscardingSink() override { TBackupChangeSink::Install(nullptr); }
  void AddFace(std::unique_ptr<TFaceChangeInfo>) override {}
  void AddXml(std::unique_ptr<TXmlChangeInfo>) override {}
};

// An upload of a backup job, paced by its speed reader: the user lifts the
// limit while the first second is paced, and the upload takes the change
// when that second is over.
TEST(LimitedTransfer, AChangedLimitTakesEffectAtTheNextWholeSecond) {
  // Installed before the roots and the first change of a setting, and destroyed after the roots.
  TDiscardingSink sink;
  TMyBackupRoots roots;
  constexpr int32_t LimitInKB = 0;
  BackupSpeedApi::SetLimit(true, LimitInKB, 100);
  // Confirms the unit: 100 with this kind is 102,400 bytes per second. The times expected at the
  // end rest on it.
  ASSERT_EQ(BackupSpeedInfoReadUtil::getLimitSpeed(), 100 * 1024);
  TTempFolder temp;
  const int64_t size = 1 * MiB;
  PutFile(temp / "source.zip", RandomBytes(size));
  TManualClock clock;
  bool isLifted = false;
  // The first wait is the moment when the budget of the first second is used up, and the limit is
  // lifted right there. Just the stored setting changes; the speed reader is not told, so the
  // upload has to notice the change by itself. Later waits would only move the clock.
  TSpeedReader speed(clock, [&](TClock::TMonotonic until) {
    if (!isLifted) {
      isLifted = true;
      BackupSpeedApi::SetLimit(false, LimitInKB, 100);
    }
    if (until > clock.getMonotonic())
      clock.Advance(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - clock.getMonotonic()) +
          1ms);
  });
  speed.SetLimitInfo(BackupSpeedInfoReadUtil::getIsLimit(),
                     BackupSpeedInfoReadUtil::getLimitSpeed());
  TRecordingReporter reporter;
  // The parameters keep plain pointers to the speed reader and the reporter. Both are declared
  // earlier and so outlive the upload that uses them.
  TNetworkBackupParamsData params(clock);
  params.DesItemID = "/dest";
  params.SourcePath = temp.Path();
  params.SpeedReader = &speed;
  params.Reporter = &reporter;
  TBackupSendFileOperator upload;
  upload.SetParams(params);
  TFileTransfer transfer(temp / "source.zip", temp / "target.zip");
  // Takes the place of the recording operator, so no piece sizes are available here. The test
  // judges by the received size and the manual clock instead.
  transfer.Send.SetSendFileOperator(&upload);
  const auto start = clock.getMonotonic();
  const auto outcome = transfer.Run();
  EXPECT_TRUE(outcome.IsReceived);
  EXPECT_EQ(ReadFileText(temp / "target.zip").size(), static_cast<size_t>(size));
  EXPECT_TRUE(isLifted) << "the first second was paced";
  // Paced for its first whole second, then at full speed: at the old limit
  // the megabyte would take ten seconds.
  EXPECT_GE(clock.getMonotonic() - start, 1s);
  EXPECT_LT(clock.getMonotonic() - start, 2s);
}

// A tmpfs of 8 MiB of its own; tests that need one skip without the right
// to mount.
class TSmallDisk {
public:
  // The folder member already exists when this body runs, so there is a place to mount on. A
  // failed mount is not an error here: it is remembered, and the tests skip themselves.
  TSmallDisk() {
    IsMounted = ::mount("tmpfs", Folder.Path().c_str(), "tmpfs", 0, "size=8m") == 0;
  }
  // The body runs before the members are destroyed, so the disk is gone from the folder before the
  // folder itself is removed. MNT_DETACH takes it out of the tree even while something still holds
  // a file open on it.
  ~TSmallDisk() {
    if (IsMounted)
      ::umount2(Folder.Path().c_str(), MNT_DETACH);
  }
  bool IsMounted = false;
  TTempFolder Folder;
};

// Compares the whole list, so each end must have recorded this one error and no second one, such
// as a write error or a lost connection.
void ExpectLackOfRoomOnBothEnds(TFileTransfer &transfer, const TTransferOutcome &outcome) {
  EXPECT_FALSE(outcome.IsSent);
  EXPECT_FALSE(outcome.IsReceived);
  const std::vector<std::string> lack = {"RevFileLackSpaceHandle"};
  EXPECT_EQ(transfer.SendOperator.Record.Errors(), lack);
  EXPECT_EQ(transfer.ReceiveOperator.Record.Errors(), lack);
}

TEST(FullDisk, ALargerFileIsRefusedForLackOfRoomOnBothEnds) {
  TSmallDisk disk;
  if (!disk.IsMounted)
    GTEST_SKIP() << "no right to mount a tmpfs";
  TTempFolder temp;
  PutFile(temp / "source.bin", RandomBytes(20 * MiB));
  // Only the target lies on the small disk. 20 MiB can never fit into its 8 MiB, so the transfer
  // is refused whatever else is there.
  TFileTransfer transfer(temp / "source.bin", disk.Folder / "target.bin");
  const auto outcome = transfer.Run();
  ExpectLackOfRoomOnBothEnds(transfer, outcome);
}

TEST(FullDisk, ADiskThatFillsDuringTheTransferIsReportedAsLackOfRoom) {
  TSmallDisk disk;
  if (!disk.IsMounted)
    GTEST_SKIP() << "no right to mount a tmpfs";
  TTempFolder temp;
  // 6 MiB fit into the 8 MiB at the start, so the check for room passes. With the 5 MiB of the
  // other file the disk would need 11 MiB, and a later write fails.
  PutFile(temp / "source.bin", RandomBytes(6 * MiB));
  TFileTransfer transfer(temp / "source.bin", disk.Folder / "target.bin");
  // Something else takes most of the disk once the first piece is in.
  bool isFilled = false;
  transfer.ReceiveOperator.IsNextReceive = [&] {
    if (!isFilled)
      PutFile(disk.Folder / "other.bin", std::string(5 * MiB, 'x'));
    // The flag lets the other file be written once, not again after each piece. Returning true
    // keeps the transfer going, so its end comes from the full disk and not from a stop by the
    // user.
    isFilled = true;
    return true;
  };
  const auto outcome = transfer.Run();
  ExpectLackOfRoomOnBothEnds(transfer, outcome);
  EXPECT_TRUE(transfer.ReceiveOperator.Record.IsMarked());
}

} // namespace
} // namespace vm
