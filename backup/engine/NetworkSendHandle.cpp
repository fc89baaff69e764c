/*
 * Sends one file or memory stream to a receiving handle over a TCP connection. Update opens the
 * source and agrees the header, then sends batches while the next one is read, enciphered or
 * compressed on another thread. During a batch, TWatchRevThread reads the receiver's status lines
 * from the same socket, so the sending thread must not read from it until StopWatch returns. The
 * two threads share atomic flags and the last reported speed, which sets the piece size.
 * ReadStreamPos advances once the receiver confirms that a batch was written.
 */
#include "backup/engine/NetworkSendHandle.h"

#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "network/HeartBeat.h"
#include "network/MySocketUtil.h"
#include "platform/RootedFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace vm {

namespace {

constexpr const char *TrueText = "-1";
// How often a sender that waits for its next batch looks at the keep-alive.
constexpr std::chrono::milliseconds ReadWaitStep{1000};

} // namespace

TWatchRevThread::TWatchRevThread() : TDebugThread("WatchRevThread") {}

TWatchRevThread::~TWatchRevThread() {
  // A watcher still reading would hold the thread for the read wait.
  if (IsStarted() && !IsRevCompleted && !IsRevLostConn && TcpSocket)
    TcpSocket->Disconnect();
  Stop();
}

// The flags must be cleared before Wake: a completed flag left from the previous batch would let
// StopWatch return while the watcher is still reading. RevSpeed is kept, so a new batch starts at
// the last speed reported.
void TWatchRevThread::StartWatch() {
  {
    std::lock_guard guard(EndLock);
    IsRevStop = false;
    IsRevLostConn = false;
    IsRevCompleted = false;
  }
  Start();
  Wake();
}

// Does not interrupt the watcher; it blocks until the receiver has completed the batch or the
// connection counts as lost.
void TWatchRevThread::StopWatch() {
  std::unique_lock lock(EndLock);
  Ended.wait(lock, [this] { return IsRevCompleted.load() || IsRevLostConn.load(); });
}

void TWatchRevThread::Execute() {
  while (true) {
    WaitWake();
    if (Terminated())
      return;
    WatchBatch();
  }
}

// A speed status is followed by its number. A stop does not end the watch, because the receiver
// still sends its completed status afterwards and that line must be taken off the socket. Other
// text, an empty read or termination ends it as a lost connection, which releases StopWatch.
void TWatchRevThread::WatchBatch() {
  while (!Terminated()) {
    const std::string status = MySocketUtil::RevJsonStr(*TcpSocket);
    if (status == TransferWire::StatusSpeed) {
      RevSpeed = MySocketUtil::RevJsonInt64(*TcpSocket);
      continue;
    }
    if (status == TransferWire::StatusStop) {
      IsRevStop = true;
      continue;
    }
    if (status == TransferWire::StatusCompleted) {
      EndWatch(IsRevCompleted);
      return;
    }
    break;
  }
  EndWatch(IsRevLostConn);
}

// Setting the flag under the lock keeps StopWatch from missing the notification between testing
// its condition and going to sleep.
void TWatchRevThread::EndWatch(std::atomic<bool> &Flag) {
  {
    std::lock_guard guard(EndLock);
    Flag = true;
  }
  Ended.notify_all();
}

TNetworkSendBaseHandle::TNetworkSendBaseHandle(const TClock &Clock)
    : Clock(Clock), RefreshSendReader(Clock), HeartBeatTime(Clock.getMonotonic()) {}

TNetworkSendBaseHandle::~TNetworkSendBaseHandle() = default;

void TNetworkSendBaseHandle::SetTcpSocket(TTcpSocket *Socket) {
  TcpSocket = Socket;
  WatchRevThread.SetTcpSocket(Socket);
}

void TNetworkSendBaseHandle::SetEncryptInfo(bool IsEncrypt,
                                            std::shared_ptr<const TFileCipherKey> EncKey) {
  this->IsEncrypt = IsEncrypt;
  this->EncKey = std::move(EncKey);
}

void TNetworkSendBaseHandle::SetSendFileOperator(TSendFileOperator *Operator) {
  SendFileOperator = Operator;
  if (Operator)
    Operator->SetTransferProgress(this);
}

bool TNetworkSendBaseHandle::OpenSource() { return ReadStream || CreateReadStream(); }

bool TNetworkSendBaseHandle::Update() {
  if (!TcpSocket || !SendFileOperator)
    return false;
  HeartBeatTime = Clock.getMonotonic();
  if (!SendHeader())
    return false;
  if (SendBatches())
    return true;
  SendFailedHandle();
  return false;
}

void TNetworkSendBaseHandle::Disconnect() { TcpSocket->Disconnect(); }

bool TNetworkSendBaseHandle::SendHeader() {
  TTcpSocket &socket = *TcpSocket;
  const bool isOpened = OpenSource() && (!IsEncrypt || EncKey);
  MySocketUtil::SendJsonStr(socket, TransferWire::IsCreateReadSuccess, isOpened);
  if (!isOpened) {
    Disconnect();
    SendFileOperator->ReadFileError();
    return false;
  }

  ReadStreamSize = ReadStream->getSize();
  // A resume position outside the source starts the transfer over instead of failing it.
  if (ReadStreamPos < 0 || ReadStreamPos > ReadStreamSize)
    ReadStreamPos = 0;
  // Rounds down to a unit start, since the receiver refuses other positions when deciphering. If a
  // unit were 4096 bytes, 10000 would become 8192 and the 1808 bytes between would be sent again.
  if (IsEncrypt)
    ReadStreamPos -= ReadStreamPos % static_cast<int64_t>(TFileCipherKey::UnitSize);
  MySocketUtil::SendJsonStr(socket, TransferWire::ReadFileSize, ReadStreamSize);
  MySocketUtil::SendJsonStr(socket, TransferWire::ReadFilePos, ReadStreamPos);

  // An empty answer is a lost connection; anything else but true is no.
  const std::string isSpace = MySocketUtil::RevJsonStr(socket);
  if (isSpace.empty()) {
    Disconnect();
    SendFileOperator->LostConnectError();
    return false;
  }
  if (isSpace != TrueText) {
    Disconnect();
    SendFileOperator->RevFileLackSpaceHandle();
    return false;
  }
  const std::string isCreated = MySocketUtil::RevJsonStr(socket);
  if (isCreated.empty()) {
    Disconnect();
    SendFileOperator->LostConnectError();
    return false;
  }
  if (isCreated != TrueText) {
    Disconnect();
    SendFileOperator->WriteFileError();
    return false;
  }

  SendFileTime();
  // The probe comes last, so the source is not read when compression is already ruled out. The
  // result must be settled before SendBatches, whose reading threads use it.
  IsZipFile = IsZip && getIsCompress() && getIsWorthDeflating();
  MySocketUtil::SendJsonStr(socket, TransferWire::IsZipFile, IsZipFile);
  return true;
}

// The two batches swap roles: while one is sent, the other is filled from where the first ends.
// With 8 MiB batches, a 20 MiB source uses batch 0 for 8 MiB, batch 1 for 8 MiB and batch 0 again
// for the last 4 MiB.
bool TNetworkSendBaseHandle::SendBatches() {
  // One batch is read while the one before it is sent.
  std::future<void> reading;
  // The position is passed by value because SendOneBatch moves ReadStreamPos while the reading
  // thread is at work.
  auto readAt = [this](TBatch &batch, int64_t pos) {
    return std::async(std::launch::async, [this, &batch, pos] { ReadBatch(batch, pos); });
  };
  int current = 0;
  if (ReadStreamPos < ReadStreamSize)
    reading = readAt(Batches[current], ReadStreamPos);
  bool isSent = true;
  while (ReadStreamPos < ReadStreamSize) {
    TDebugLock::Global().Debug("Read Stream Data");
    WaitBatch(reading);
    TBatch &batch = Batches[current];
    const int64_t nextPos = ReadStreamPos + batch.ReadSize;
    if (batch.ReadSize > 0 && nextPos < ReadStreamSize)
      reading = readAt(Batches[1 - current], nextPos);
    isSent = SendOneBatch(batch);
    if (!isSent)
      break;
    current = 1 - current;
  }
  // After a failed batch the read ahead may still be running. It uses ReadStream and a batch of
  // this object, so it is finished before returning.
  if (reading.valid())
    reading.wait();
  SendFileOperator->RefreshCompletedSpace();
  return isSent && ReadStreamPos >= ReadStreamSize;
}

bool TNetworkSendBaseHandle::getIsWorthDeflating() {
  // Ciphered bytes never compress.
  if (IsEncrypt || ReadStreamPos >= ReadStreamSize)
    return false;
  std::vector<uint8_t> probe(SendFileZipUtil::ProbeSize);
  const int64_t read = ReadStream->ReadAt(ReadStreamPos, probe.data(), probe.size());
  return read > 0 && SendFileZipUtil::getIsWorthDeflating(probe.data(), static_cast<size_t>(read));
}

void TNetworkSendBaseHandle::WaitBatch(std::future<void> &Reading) {
  while (Reading.wait_for(ReadWaitStep) != std::future_status::ready)
    HeartBeatReceiver::CheckSend(*TcpSocket, Clock, HeartBeatTime);
  // Taking the result leaves the future invalid, so the check at the end of SendBatches finds one
  // only if a further read was started.
  Reading.get();
  HeartBeatReceiver::CheckSend(*TcpSocket, Clock, HeartBeatTime);
}

// ReadSize stays 0 until everything has succeeded, so each early return reads as a failure in
// SendOneBatch. A short read is no failure: the batch is just smaller, and the next one starts
// where it ended.
void TNetworkSendBaseHandle::ReadBatch(TBatch &Batch, int64_t Pos) {
  Batch.ReadSize = 0;
  Batch.IsZipped = false;
  try {
    const int64_t size = std::min(TransferSize::BatchSize, ReadStreamSize - Pos);
    if (static_cast<int64_t>(Batch.Data.size()) < size)
      Batch.Data.resize(static_cast<size_t>(size));
    uint8_t *data = Batch.Data.data();
    int64_t got = 0;
    for (int piece = 0; piece < TransferSize::BatchPieces && got < size; ++piece) {
      const int64_t want = std::min(TransferSize::PieceSize, size - got);
      const int64_t read = ReadStream->ReadAt(Pos + got, data + got, static_cast<size_t>(want));
      if (read <= 0)
        return;
      if (IsEncrypt && !SendFileUtil::Encrypt(data + got, static_cast<size_t>(read),
                                              static_cast<uint64_t>(Pos + got), *EncKey))
        return;
      got += read;
    }
    if (IsZipFile) {
      if (!SendFileZipUtil::CompressStream(data, static_cast<size_t>(got), Batch.Zipped))
        return;
      Batch.IsZipped = true;
    }
    Batch.ReadSize = got;
  } catch (const std::exception &) {
    // An exception, such as a failed allocation, becomes a failed read here instead of being
    // thrown again by Reading.get() in the sending thread.
    Batch.ReadSize = 0;
  }
}

bool TNetworkSendBaseHandle::SendOneBatch(TBatch &Batch) {
  TTcpSocket &socket = *TcpSocket;
  const int64_t readSize = Batch.ReadSize;
  MySocketUtil::SendJsonStr(socket, TransferWire::FileReadStatus, readSize > 0);
  if (readSize <= 0) {
    Disconnect();
    SendFileOperator->ReadFileError();
    return false;
  }
  const int64_t sentSize = Batch.SentSize();
  MySocketUtil::SendJsonStr(socket, TransferWire::FileReadSize, static_cast<int32_t>(readSize));
  MySocketUtil::SendJsonStr(socket, TransferWire::FileSendSize, static_cast<int32_t>(sentSize));

  WatchRevThread.StartWatch();
  const bool isAllSent = SendPieces(Batch);
  // The watcher must be done before the written size is read below, or the two threads would
  // compete for the same line.
  WatchRevThread.StopWatch();
  // Stops are tested first because they are no error and make no report. A stop also cuts the
  // pieces short, which the later tests would take for a failed transfer.
  if (IsStopTransfer || WatchRevThread.getIsRevStop()) {
    Disconnect();
    return false;
  }
  if (IsLostConn || WatchRevThread.getIsRevLostConn()) {
    Disconnect();
    SendFileOperator->LostConnectError();
    return false;
  }
  if (!isAllSent) {
    Disconnect();
    SendFileOperator->TransferFileError();
    return false;
  }

  const std::string written =
      MySocketUtil::ReadMsgToMsgStr(HeartBeatReceiver::CheckReceive(socket));
  if (written.empty()) {
    Disconnect();
    SendFileOperator->LostConnectError();
    return false;
  }
  // For a batch of 1000 bytes, "1000" confirms it, while "600" means that a second answer with the
  // reason follows.
  if (written != std::to_string(readSize)) {
    // Fewer bytes were written than read: the receiver says why.
    const std::string isWriteError = MySocketUtil::RevData(socket);
    Disconnect();
    if (isWriteError.empty())
      SendFileOperator->LostConnectError();
    else if (isWriteError == TrueText)
      SendFileOperator->WriteFileError();
    else
      SendFileOperator->RevFileLackSpaceHandle();
    return false;
  }
  // Progress counts the data's own bytes, not those of its compressed form.
  if (readSize != sentSize) {
    RefreshSendReader.AddCompletedSize(readSize - sentSize);
    SendFileOperator->AddSpeedSpace(readSize - sentSize);
  }
  ReadStreamPos += readSize;
  return true;
}

bool TNetworkSendBaseHandle::SendPieces(const TBatch &Batch) {
  TTcpSocket &socket = *TcpSocket;
  const uint8_t *data = Batch.SentData();
  const int64_t size = Batch.SentSize();
  int64_t sent = 0;
  while (sent < size) {
    if (RefreshSendReader.ReadIsRefresh())
      SendFileOperator->RefreshCompletedSpace();
    const int64_t piece = NextPieceSize(size - sent);
    TDebugLock::Global().Debug("Send Data Buf Start");
    if (!MySocketUtil::SendJsonStr(socket, TransferWire::SendFileSizeNow, piece) ||
        !socket.Send(std::string_view(reinterpret_cast<const char *>(data + sent),
                                      static_cast<size_t>(piece)))) {
      IsLostConn = true;
      break;
    }
    TDebugLock::Global().Debug("Send Data Buf Stop");
    sent += piece;
    RefreshSendReader.AddCompletedSize(piece);
    SendFileOperator->AddSpeedSpace(piece);
    if (WatchRevThread.getIsRevLostConn()) {
      IsLostConn = true;
      break;
    }
    const bool isStop = !SendFileOperator->ReadIsNextSend();
    if (!MySocketUtil::SendJsonStr(socket, TransferWire::SendFileCompletedNow, isStop)) {
      IsLostConn = true;
      break;
    }
    if (isStop || WatchRevThread.getIsRevStop()) {
      IsStopTransfer = true;
      break;
    }
  }
  // Can be true even when a stop came with the last piece, so the caller has to look at the stop
  // flags as well.
  return sent == size;
}

// The speed serves directly as a byte count. A speed of 2 MiB is held to the 512 KiB piece bound,
// a very low one is raised to MinSendPiece, and with 100 bytes left the piece is 100 whatever the
// speed.
int64_t TNetworkSendBaseHandle::NextPieceSize(int64_t Left) {
  int64_t speed = WatchRevThread.getRevSpeed();
  if (SendFileOperator->ReadIsLimitSpeed())
    speed = std::min(speed, SendFileOperator->ReadLimitSpeed());
  const int64_t piece = std::max(TransferSize::MinSendPiece, speed);
  return std::min({piece, Left, TransferSize::PieceSize});
}

// The opened file's size must match the size found through its path, so a file that was replaced
// or resized in between is refused. A failed Stat leaves -1, which no open file's size equals.
bool TNetworkSendFileHandle::CreateReadStream() {
  std::unique_ptr<TFileTransferSource> source;
  int64_t size = -1;
  if (Root) {
    source = std::make_unique<TFileTransferSource>(
        Root->OpenFile(SendFilePath, O_RDONLY).Release());
    struct stat info {};
    if (Root->Stat(SendFilePath, info))
      size = static_cast<int64_t>(info.st_size);
  } else {
    source = std::make_unique<TFileTransferSource>(SendFilePath);
    size = MyFileInfo::getFileSize(SendFilePath);
  }
  if (!source->IsOpen() || source->getSize() != size)
    return false;
  FileTime = TDateTime::FromUnixSeconds(static_cast<int64_t>(source->getInfo().st_mtim.tv_sec));
  ReadStream = std::move(source);
  return true;
}

void TNetworkSendFileHandle::SendFileTime() {
  MySocketUtil::SendJsonStr(*TcpSocket, TransferWire::FileTime,
                            MyRegionUtil::ReadRemoteTimeStr(FileTime));
}

// Data that is already a zip gains little from a second compression, so it is sent as it is.
bool TNetworkSendFileHandle::getIsCompress() const { return !MyFilePath::getIsZip(SendFilePath); }

void TNetworkSendFileHandle::SendFailedHandle() { SendFileOperator->MarkContinusSend(); }

bool TNetworkSendStreamHandle::CreateReadStream() {
  ReadStream = std::make_unique<TMemoryTransferSource>(SendStream);
  return true;
}

} // namespace vm
