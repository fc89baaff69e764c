/*
 * Takes in one file or memory package over a TCP connection. Update drives it: the header settles
 * size, position, room, target and compression, then each batch is gathered in a buffer, inflated
 * or deciphered if needed, and written before its size is acknowledged. The subclasses supply the
 * room check, the target and the closing check. Reads and replies must keep their order, because
 * the sending handle waits for them in step. WriteStreamPos moves on after a batch is wholly
 * written, so it stands at the end of the last complete batch.
 */
#include "backup/engine/NetworkReceiveHandle.h"

#include "foundation/DebugLock.h"
#include "foundation/MyFileUtil.h"
#include "foundation/MyHardDisk.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

constexpr const char *TrueText = "-1";
// What a receiver that stopped reads past at most before it disconnects.
const int64_t MaxDrainSize = TransferSize::MaxSentBatch() + 1024 * 1024;

} // namespace

TNetworkReceiveBaseHandle::TNetworkReceiveBaseHandle(const TClock &Clock)
    : Clock(Clock), RefreshRevReader(Clock), HeartBeatTime(Clock.getMonotonic()) {}

TNetworkReceiveBaseHandle::~TNetworkReceiveBaseHandle() = default;

void TNetworkReceiveBaseHandle::SetDecryptInfo(bool IsDecrypt,
                                               std::shared_ptr<const TFileCipherKey> DecKey) {
  this->IsDecrypt = IsDecrypt;
  this->DecKey = std::move(DecKey);
}

void TNetworkReceiveBaseHandle::SetRecieveFileOperator(TReceiveFileOperator *Operator) {
  RecieveFileOperator = Operator;
  if (Operator)
    Operator->SetTransferProgress(this);
}

// A failed header returns at once, since ReceiveHeader has already disconnected and reported.
// Later failures also go through RevFailedHandle; of these, a target that fails its closing check
// is the one still to be reported here.
bool TNetworkReceiveBaseHandle::Update() {
  if (!TcpSocket || !RecieveFileOperator)
    return false;
  HeartBeatTime = Clock.getMonotonic();
  if (!ReceiveHeader())
    return false;
  if (ReceiveBatches()) {
    if (RevCompletedHandle())
      return true;
    RecieveFileOperator->WriteFileError();
  }
  RevFailedHandle();
  return false;
}

void TNetworkReceiveBaseHandle::Fail(TReport Report) {
  TcpSocket->Disconnect();
  (RecieveFileOperator->*Report)();
}

// The whole text must be a number: "512" gives 512, while "512x" stops parsing at the x and gives
// nothing. Callers need IsLost to tell a dropped connection from a bad line.
std::optional<int64_t> TNetworkReceiveBaseHandle::ReadNumber(bool &IsLost) {
  const std::string text = MySocketUtil::RevJsonStr(*TcpSocket);
  IsLost = text.empty();
  int64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (IsLost || error != std::errc() || at != end)
    return std::nullopt;
  return value;
}

bool TNetworkReceiveBaseHandle::IsTrueAnswer(const std::string &Text, TReport IfFalse) {
  if (Text.empty()) {
    Fail(&TReceiveFileOperator::LostConnectError);
    return false;
  }
  if (Text != TrueText) {
    Fail(IfFalse);
    return false;
  }
  return true;
}

bool TNetworkReceiveBaseHandle::ReadNumberPair(int64_t &First, int64_t &Second) {
  bool isLost = false;
  const auto first = ReadNumber(isLost);
  const auto second = isLost ? std::nullopt : ReadNumber(isLost);
  if (isLost || !first || !second) {
    Fail(isLost ? &TReceiveFileOperator::LostConnectError : &TReceiveFileOperator::TransferFileError);
    return false;
  }
  First = *first;
  Second = *second;
  return true;
}

bool TNetworkReceiveBaseHandle::ReceiveHeader() {
  TTcpSocket &socket = *TcpSocket;
  int64_t size = 0, pos = 0;
  if (!IsTrueAnswer(MySocketUtil::RevJsonStr(socket), &TReceiveFileOperator::ReadFileError) ||
      !ReadNumberPair(size, pos))
    return false;
  // A position equal to the size is valid: with 100 and 100 nothing is left, ReceiveBatches skips
  // its loop and the target goes straight to its closing check.
  if (size < 0 || pos < 0 || pos > size) {
    Fail(&TReceiveFileOperator::TransferFileError);
    return false;
  }
  WriteStreamSize = size;
  WriteStreamPos = pos;

  const bool isSpace = getIsEnoughSpace();
  // The refusal is sent before Fail disconnects, because the sender reads this answer to tell lack
  // of space from a lost connection. The answer about the target below follows the same rule.
  MySocketUtil::SendJsonStr(socket, TransferWire::IsEnouthSpace, isSpace);
  if (!isSpace) {
    Fail(&TReceiveFileOperator::RevFileLackSpaceHandle);
    return false;
  }
  // Deciphering goes by whole data units from the start of the file.
  const bool isUnitStart =
      !IsDecrypt || WriteStreamPos % static_cast<int64_t>(TFileCipherKey::UnitSize) == 0;
  // The unit and key checks come first, so that CreateWriteStream, which cuts or empties the
  // target, is not reached for a transfer that could not be deciphered.
  const bool isCreated = isUnitStart && (!IsDecrypt || DecKey) && CreateWriteStream();
  MySocketUtil::SendJsonStr(socket, TransferWire::IsCreateWriteSuccess, isCreated);
  if (!isCreated) {
    Fail(&TReceiveFileOperator::WriteFileError);
    return false;
  }

  if (!RevFileTime()) {
    Fail(&TReceiveFileOperator::LostConnectError);
    return false;
  }
  const std::string isZip = MySocketUtil::RevJsonStr(socket);
  if (isZip.empty()) {
    Fail(&TReceiveFileOperator::LostConnectError);
    return false;
  }
  IsZipFile = isZip == TrueText;
  return true;
}

bool TNetworkReceiveBaseHandle::ReceiveBatches() {
  bool isReceived = true;
  while (WriteStreamPos < WriteStreamSize) {
    isReceived = ReceiveOneBatch();
    if (!isReceived)
      break;
  }
  RecieveFileOperator->RefreshCompletedSpace();
  return isReceived && WriteStreamPos >= WriteStreamSize;
}

bool TNetworkReceiveBaseHandle::ReceiveOneBatch() {
  TTcpSocket &socket = *TcpSocket;
  int64_t readSize = 0, sentSize = 0;
  if (!IsTrueAnswer(MySocketUtil::ReadMsgToMsgStr(HeartBeatReceiver::CheckReceive(socket)),
                    &TReceiveFileOperator::ReadFileError) ||
      !ReadNumberPair(readSize, sentSize))
    return false;
  const int64_t left = WriteStreamSize - WriteStreamPos;
  // With 100 bytes left, a batch of 101 is refused. Uncompressed, the sent size must equal the
  // batch size; compressed, it must exceed 4 bytes and stay within MaxSentBatch.
  const bool isSizeInRange = readSize > 0 && readSize <= std::min(TransferSize::BatchSize, left) &&
                             (IsZipFile ? sentSize > 4 && sentSize <= TransferSize::MaxSentBatch()
                                        : sentSize == readSize);
  if (!isSizeInRange) {
    Fail(&TReceiveFileOperator::TransferFileError);
    return false;
  }

  TDebugLock::Global().Debug("Rev Stream Data");
  BufStream.resize(static_cast<size_t>(sentSize));
  const TPieces pieces = ReceivePieces(sentSize);
  // Sent whatever became of the pieces: the sender's watching thread reads status lines until it
  // meets this one or an unusable one, and its batch cannot finish before that.
  MySocketUtil::SendJsonStr(socket, TransferWire::ReceiveStatus, TransferWire::StatusCompleted);
  switch (pieces) {
  case TPieces::Done:
    break;
  // A stop is no error, so no report is made. Draining is needed when this side stopped, as the
  // sender may still have pieces on the way.
  case TPieces::Stopped:
    if (IsSelfStop)
      DisconnectAfterStop();
    else
      socket.Disconnect();
    return false;
  case TPieces::Lost:
    Fail(&TReceiveFileOperator::LostConnectError);
    return false;
  case TPieces::Refused:
    Fail(&TReceiveFileOperator::TransferFileError);
    return false;
  }

  TDebugLock::Global().Debug("Write Stream Data");
  const int64_t written = WriteBatch(readSize, sentSize);
  if (written < 0) {
    Fail(&TReceiveFileOperator::TransferFileError);
    return false;
  }
  MySocketUtil::SendJsonStr(socket, TransferWire::FileWriteSize, static_cast<int32_t>(written));
  if (written != readSize) {
    // The write fell short: the space tells whether the disk is full.
    const bool isSpace = getIsEnoughSpace();
    MySocketUtil::SendData(socket, isSpace);
    Fail(isSpace ? &TReceiveFileOperator::WriteFileError
                 : &TReceiveFileOperator::RevFileLackSpaceHandle);
    return false;
  }
  // The pieces were counted by their sent size, so the difference is added here. A batch of 1000
  // bytes sent as 400 adds 600 more; one that grew to 1010 adds -10.
  if (sentSize != written) {
    RefreshRevReader.AddSpace(written - sentSize);
    RecieveFileOperator->AddSpeedSpace(written - sentSize);
  }
  WriteStreamPos += written;
  return true;
}

// Each piece is a size line, its raw bytes and the sender's stop flag, answered with a stop or a
// speed. This repeats until the pieces add up to SentSize; the batch is written only after that.
TNetworkReceiveBaseHandle::TPieces TNetworkReceiveBaseHandle::ReceivePieces(int64_t SentSize) {
  TTcpSocket &socket = *TcpSocket;
  const auto wait = socket.Setup().Timings.ReadWait;
  uint8_t *buffer = BufStream.data();
  int64_t got = 0;
  while (got < SentSize) {
    RefreshRevReader.StartRev();
    if (RefreshRevReader.ReadIsRefresh())
      RecieveFileOperator->RefreshCompletedSpace();
    bool isLost = false;
    const auto piece = ReadNumber(isLost);
    if (isLost || (piece && *piece <= 0))
      return TPieces::Lost;
    if (!piece || *piece > TransferSize::PieceSize || *piece > SentSize - got)
      return TPieces::Refused;
    TDebugLock::Global().Debug("Start Rev Data Buf " + std::to_string(*piece));
    int64_t arrived = 0;
    while (arrived < *piece) {
      const int64_t count =
          socket.ReadSome(buffer + got + arrived, static_cast<size_t>(*piece - arrived), wait);
      if (count <= 0)
        break;
      arrived += count;
    }
    TDebugLock::Global().Debug("Stop Rev Data Buf " + std::to_string(arrived));
    got += arrived;
    RefreshRevReader.AddSpace(arrived);
    RecieveFileOperator->AddSpeedSpace(arrived);
    if (arrived < *piece)
      return TPieces::Lost;

    const std::string isSenderStop = MySocketUtil::RevJsonStr(socket);
    if (isSenderStop.empty())
      return TPieces::Lost;
    const bool isNext = RecieveFileOperator->ReadIsNextReceive();
    if (!isNext)
      MySocketUtil::SendJsonStr(socket, TransferWire::ReceiveStatus, TransferWire::StatusStop);
    if (isSenderStop == TrueText || !isNext) {
      IsStopTransfer = true;
      IsSelfStop = !isNext;
      return TPieces::Stopped;
    }
    // The sender reads a number straight after the speed status, so these two lines must stay
    // together and in this order.
    MySocketUtil::SendJsonStr(socket, TransferWire::ReceiveStatus, TransferWire::StatusSpeed);
    MySocketUtil::SendJsonStr(socket, TransferWire::ReceiveSpeed, RefreshRevReader.StopRev(arrived));
  }
  return TPieces::Done;
}

int64_t TNetworkReceiveBaseHandle::WriteBatch(int64_t ReadSize, int64_t SentSize) {
  // A target in memory (a package) has the batch inflated straight into
  // it: no buffer of its own, no second copy.
  auto *memory = dynamic_cast<TMemoryTransferTarget *>(WriteStream.get());
  // Ciphered batches need the piece loop below and skip this path, as does a target whose
  // BeginInPlace gives no area. A failed inflate ends the area with 0 bytes and returns -1.
  if (memory && IsZipFile && !IsDecrypt)
    if (uint8_t *area = memory->BeginInPlace(static_cast<size_t>(ReadSize))) {
      const bool isWhole = SendFileZipUtil::DecompressStream(
          BufStream.data(), static_cast<size_t>(SentSize), area, static_cast<size_t>(ReadSize));
      memory->EndInPlace(isWhole ? static_cast<size_t>(ReadSize) : 0);
      HeartBeatReceiver::CheckSend(*TcpSocket, Clock, HeartBeatTime);
      return isWhole ? ReadSize : -1;
    }
  uint8_t *data = BufStream.data();
  if (IsZipFile) {
    UnzipStream.resize(static_cast<size_t>(ReadSize));
    if (!SendFileZipUtil::DecompressStream(BufStream.data(), static_cast<size_t>(SentSize),
                                           UnzipStream.data(), static_cast<size_t>(ReadSize)))
      return -1;
    data = UnzipStream.data();
  }
  int64_t written = 0;
  while (written < ReadSize) {
    const int64_t piece = std::min(TransferSize::PieceSize, ReadSize - written);
    if (IsDecrypt && !SendFileUtil::Deccrypt(data + written, static_cast<size_t>(piece),
                                             static_cast<uint64_t>(WriteStreamPos + written),
                                             *DecKey))
      break;
    const int64_t put = WriteStream->Write(data + written, static_cast<size_t>(piece));
    if (put <= 0)
      break;
    written += put;
    HeartBeatReceiver::CheckSend(*TcpSocket, Clock, HeartBeatTime);
    // The whole piece was deciphered in place before the write. Going on after a short one would
    // start the next piece inside bytes already deciphered and run them through Deccrypt a second
    // time.
    if (put < piece)
      break;
  }
  return written;
}

void TNetworkReceiveBaseHandle::DisconnectAfterStop() {
  TTcpSocket &socket = *TcpSocket;
  const auto wait = socket.Setup().Timings.ReadWait;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<uint8_t> scratch(256 * 1024);
  int64_t drained = 0;
  // The deadline is looked at between reads, so a read begun just before it can still run for its
  // own wait.
  while (drained < MaxDrainSize && std::chrono::steady_clock::now() < deadline) {
    const int64_t count = socket.ReadSome(scratch.data(), scratch.size(), wait);
    if (count <= 0)
      break;
    drained += count;
  }
  socket.Disconnect();
}

// The folders are made first so that the free space is asked of the folder the file will be in.
// Resuming at 600 of 1000 bytes needs 400 free.
bool TNetworkReceiveFileHandle::getIsEnoughSpace() {
  const std::filesystem::path folder = std::filesystem::path(getWriteFilePath()).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const int64_t free = MyHardDisk::getHardDiskFreeSize(folder.string());
  return free >= WriteStreamSize - WriteStreamPos;
}

bool TNetworkReceiveFileHandle::RevFileTime() {
  const std::string text = MySocketUtil::RevJsonStr(*TcpSocket);
  if (text.empty())
    return false;
  ReceiveFileTime = MyRegionUtil::ReadLocalTime(text);
  return true;
}

// O_NONBLOCK keeps the open from hanging on a pipe, and the S_ISREG test then turns away whatever
// is not a regular file. When resuming at 600, a file of 1000 bytes is cut to 600 and one of 500
// fails. Each failed check closes the descriptor before returning false.
bool TNetworkReceiveFileHandle::CreateWriteStream() {
  int fd = -1;
  if (WriteStreamPos > 0) {
    fd = ::open(ReceiveFilePath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // A target shorter than the position would leave a hole of zeros.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
                    info.st_size < WriteStreamPos || ::ftruncate(fd, WriteStreamPos) != 0 ||
                    ::lseek(fd, WriteStreamPos, SEEK_SET) != WriteStreamPos)) {
      ::close(fd);
      fd = -1;
    }
  } else {
    const std::filesystem::path path(getWriteFilePath());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                0644);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0)
    return false;
  WriteStream = std::make_unique<TFileTransferTarget>(fd);
  return true;
}

int TNetworkReceiveFileHandle::getWriteFd() const {
  const auto *target = dynamic_cast<const TFileTransferTarget *>(WriteStream.get());
  return target ? target->getFd() : -1;
}

void TNetworkReceiveFileHandle::RevFailedHandle() {
  WriteStream.reset();
  RecieveFileOperator->MarkContinusSend();
}

// The descriptor belongs to the target, so the size check and the time setting must come before
// the reset. The time is set after the last write, which would otherwise change it again.
// AfterRevCompleted runs with the target already released.
bool TNetworkReceiveFileHandle::RevCompletedHandle() {
  const int fd = getWriteFd();
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size != WriteStreamSize)
    return false;
  MyFileSetTime::SetTime(fd, ReceiveFileTime);
  WriteStream.reset();
  AfterRevCompleted();
  return true;
}

// A StreamLimit of 0 means none was set. With a connection bound of 100, limits of 0, 40 and 200
// give 100, 40 and 100.
size_t TNetworkReceiveStreamHandle::getStreamLimit() const {
  const size_t limit = TcpSocket->Setup().Settings.ReceiveStreamLimit;
  return StreamLimit > 0 && StreamLimit < limit ? StreamLimit : limit;
}

// Compares the whole size, not the remainder, because bytes kept from an earlier transfer sit in
// the same string. The cast relies on ReceiveHeader having refused negative sizes.
bool TNetworkReceiveStreamHandle::getIsEnoughSpace() {
  return RevStream && static_cast<uint64_t>(WriteStreamSize) <= getStreamLimit();
}

bool TNetworkReceiveStreamHandle::CreateWriteStream() {
  if (!RevStream || RevStream->size() < static_cast<uint64_t>(WriteStreamPos))
    return false;
  RevStream->resize(static_cast<size_t>(WriteStreamPos));
  // The whole announced size, within the bound checked for its room, so
  // the package is not copied as it grows.
  RevStream->reserve(static_cast<size_t>(WriteStreamSize));
  WriteStream = std::make_unique<TMemoryTransferTarget>(*RevStream, getStreamLimit());
  return true;
}

// RevStream cannot be null here, as CreateWriteStream refuses a null one before any batch is
// received.
bool TNetworkReceiveStreamHandle::RevCompletedHandle() {
  WriteStream.reset();
  return RevStream->size() == static_cast<uint64_t>(WriteStreamSize);
}

} // namespace vm
