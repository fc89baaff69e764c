#pragma once
// Two ends of a transfer on a real loopback connection, operators that
// record what each end reports, and the data the tests move.

#include "backup/engine/FileCipher.h"
#include "backup/engine/NetworkReceiveHandle.h"
#include "backup/engine/NetworkSendHandle.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {

inline std::string KeyValueLine(const std::string &key, const std::string &value) {
  return R"({"MsgType":")" + key + R"(","MsgStr":")" + value + R"("})";
}

inline std::string RandomBytes(size_t size, uint64_t seed = 1) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t value = random();
    std::memcpy(bytes.data() + i, &value, std::min<size_t>(8, size - i));
  }
  return bytes;
}

inline std::string TextBytes(size_t size) {
  std::string text;
  text.reserve(size + 64);
  for (int line = 0; text.size() < size; ++line)
    text += "line " + std::to_string(line) + " of a text that compresses well\n";
  text.resize(size);
  return text;
}

// One key for every test: deriving it is slow on purpose.
inline std::shared_ptr<const TFileCipherKey> TransferKey() {
  static const auto key = TFileCipherKey::Derive("transfer test");
  return key;
}

// The source as a ciphered copy of it holds it.
inline std::string Ciphered(std::string data) {
  auto *bytes = reinterpret_cast<uint8_t *>(data.data());
  for (size_t pos = 0; pos < data.size(); pos += TransferSize::PieceSize) {
    const size_t size = std::min<size_t>(TransferSize::PieceSize, data.size() - pos);
    EXPECT_TRUE(CopyFileUtil::Encrypt(bytes + pos, size, pos, *TransferKey()));
  }
  return data;
}

// What an end reported, in order; the resume mark is kept apart from the
// errors.
class TTransferRecord {
public:
  void Add(const std::string &call) {
    std::lock_guard guard(Lock);
    Calls.push_back(call);
  }
  std::vector<std::string> Errors() {
    std::lock_guard guard(Lock);
    std::vector<std::string> errors;
    for (const auto &call : Calls)
      if (call != "MarkContinusSend")
        errors.push_back(call);
    return errors;
  }
  bool IsMarked() {
    std::lock_guard guard(Lock);
    return std::count(Calls.begin(), Calls.end(), "MarkContinusSend") > 0;
  }
  void AddBytes(int64_t bytes) {
    std::lock_guard guard(Lock);
    Bytes += bytes;
    Pieces.push_back(bytes);
  }
  int64_t getBytes() {
    std::lock_guard guard(Lock);
    return Bytes;
  }
  std::vector<int64_t> getPieces() {
    std::lock_guard guard(Lock);
    return Pieces;
  }

private:
  std::mutex Lock;
  std::vector<std::string> Calls;
  std::vector<int64_t> Pieces;
  int64_t Bytes = 0;
};

// Records every report of either end.
template <class TOperator> class TRecordingOperator : public TOperator {
public:
  TTransferRecord Record;
  std::function<void(int64_t)> OnSpace;

  void AddSpeedSpace(int64_t bytes) override {
    Record.AddBytes(bytes);
    if (OnSpace)
      OnSpace(bytes);
  }
  void RevFileLackSpaceHandle() override { Record.Add("RevFileLackSpaceHandle"); }
  void MarkContinusSend() override { Record.Add("MarkContinusSend"); }
  void ReadFileError() override { Record.Add("ReadFileError"); }
  void WriteFileError() override { Record.Add("WriteFileError"); }
  void LostConnectError() override { Record.Add("LostConnectError"); }
  void TransferFileError() override { Record.Add("TransferFileError"); }
};

class TRecordingSendOperator final : public TRecordingOperator<TSendFileOperator> {
public:
  // Asked after each piece; true goes on.
  std::function<bool()> IsNextSend;
  std::function<int64_t()> LimitSpeed;

  bool ReadIsNextSend() override { return !IsNextSend || IsNextSend(); }
  bool ReadIsLimitSpeed() override { return static_cast<bool>(LimitSpeed); }
  int64_t ReadLimitSpeed() override { return LimitSpeed ? LimitSpeed() : 0; }
};

class TRecordingReceiveOperator final : public TRecordingOperator<TReceiveFileOperator> {
public:
  std::function<bool()> IsNextReceive;

  bool ReadIsNextReceive() override { return !IsNextReceive || IsNextReceive(); }
};

// Waits long enough for a loaded machine: no transfer test waits for a
// read to run out.
inline void SetTransferWaits(TNetworkTimings &Timings) {
  Timings.ReadWait = std::chrono::seconds(30);
  Timings.WriteWait = std::chrono::seconds(30);
}

// A connected pair on loopback: the sender's end and the receiver's.
struct TTransferSockets {
  TTransferSockets() {
    SetTransferWaits(Net.Timings);
    EXPECT_TRUE(Listener.Open("127.0.0.1", "0"));
    Sender = Net.Connect(Listener.getPort());
    Receiver = std::make_unique<TTcpSocket>(Net.Setup, Listener.Accept());
  }
  TLoopbackSockets Net;
  TListenSocket Listener;
  std::unique_ptr<TTcpSocket> Sender;
  std::unique_ptr<TTcpSocket> Receiver;
};

// Runs the receiving end on a thread of its own and the sending end here.
struct TTransferOutcome {
  bool IsSent = false;
  bool IsReceived = false;
};

// AfterReceive runs on the receiving thread when its end is done.
inline TTransferOutcome RunTransfer(TNetworkSendBaseHandle &Send,
                                    TNetworkReceiveBaseHandle &Receive,
                                    const std::function<void()> &AfterReceive = {}) {
  TTransferOutcome outcome;
  std::thread receiving([&] {
    outcome.IsReceived = Receive.Update();
    if (AfterReceive)
      AfterReceive();
  });
  outcome.IsSent = Send.Update();
  receiving.join();
  return outcome;
}

// A file from Source to Target on fresh sockets: plain, or ciphered by the
// sender and, when IsDecrypt, deciphered by the receiver.
struct TFileTransfer {
  TFileTransfer(const std::string &Source, const std::string &Target)
      : Send(Source), Receive(Target) {
    Send.SetTcpSocket(Sockets.Sender.get());
    Send.SetSendFileOperator(&SendOperator);
    Receive.SetTcpSocket(Sockets.Receiver.get());
    Receive.SetRecieveFileOperator(&ReceiveOperator);
  }
  void SetCipher(bool IsEncrypt, bool IsDecrypt) {
    Send.SetEncryptInfo(IsEncrypt, TransferKey());
    Receive.SetDecryptInfo(IsDecrypt, TransferKey());
  }
  TTransferOutcome Run(const std::function<void()> &AfterReceive = {}) {
    return RunTransfer(Send, Receive, AfterReceive);
  }

  TTransferSockets Sockets;
  TRecordingSendOperator SendOperator;
  TRecordingReceiveOperator ReceiveOperator;
  TNetworkSendFileHandle Send;
  TNetworkReceiveFileHandle Receive;
};

// A stream from memory into memory on fresh sockets.
struct TStreamTransfer {
  explicit TStreamTransfer(std::string_view Data, size_t Limit = 64 * 1024 * 1024)
      : Send(Data), Receive(&Received) {
    Sockets.Net.Settings.ReceiveStreamLimit = Limit;
    Send.SetTcpSocket(Sockets.Sender.get());
    Send.SetSendFileOperator(&SendOperator);
    Receive.SetTcpSocket(Sockets.Receiver.get());
    Receive.SetRecieveFileOperator(&ReceiveOperator);
  }
  TTransferOutcome Run() { return RunTransfer(Send, Receive); }

  TTransferSockets Sockets;
  TRecordingSendOperator SendOperator;
  TRecordingReceiveOperator ReceiveOperator;
  std::string Received;
  TNetworkSendStreamHandle Send;
  TNetworkReceiveStreamHandle Receive;
};

// Sends a file to a scripted receiver.
inline bool SendFileTo(const TFakePeer &Peer, const std::string &Path,
                       TRecordingSendOperator &Operator) {
  TLoopbackSockets net;
  auto socket = net.Connect(Peer.Port());
  TNetworkSendFileHandle send(Path);
  send.SetTcpSocket(socket.get());
  send.SetSendFileOperator(&Operator);
  const bool isSent = send.Update();
  socket->Disconnect();
  return isSent;
}

} // namespace vm::test
