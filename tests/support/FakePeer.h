#pragma once
// A scripted peer on a real TCP connection over loopback, written straight
// on POSIX sockets so it shares nothing with the code it talks to. It
// either listens (and runs its script on every connection it accepts, one
// after another) or connects, and keeps a transcript of the exchange:
//   "> text"      a line it sent (without CR LF)
//   "> N bytes"   raw bytes it sent
//   "< text"      a line it read
//   "< N bytes"   raw bytes it read
//   "< closed"    the other side ended the connection
//   "< nothing"   nothing came within the step's wait
//   "< stalled"   it stopped reading (until the other side ended)

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {

class TPeerScript {
public:
  struct TStep {
    enum TKind { Expect, Read, ReadRaw, Send, SendRaw, Close, Silent, Stall, Trickle } Kind;
    std::string Text;
    size_t Count = 0;
    std::chrono::milliseconds Every{0};
  };

  // Reads a line that must equal `line`.
  TPeerScript &Expect(std::string line);
  // Reads a line, whatever it holds.
  TPeerScript &Read();
  // Reads exactly `count` raw bytes.
  TPeerScript &ReadRaw(size_t count);
  TPeerScript &Send(std::string line);
  TPeerScript &SendRaw(std::string bytes);
  // Ends the connection.
  TPeerScript &Close();
  // Says nothing until the other side ends the connection.
  TPeerScript &Silent();
  // Neither reads nor says anything until the other side ends the
  // connection, so what it is sent piles up.
  TPeerScript &Stall();
  // Sends `line` every `every`, and nothing else, until the other side
  // ends the connection.
  TPeerScript &Trickle(std::string line, std::chrono::milliseconds every);
  // The wait of every reading step (default 10 s).
  TPeerScript &Within(std::chrono::milliseconds wait);

  std::vector<TStep> Steps;
  std::chrono::milliseconds Wait{10000};
};

class TFakePeer {
public:
  static std::unique_ptr<TFakePeer> Listen(TPeerScript script,
                                           const std::string &address = "127.0.0.1");
  // From `source` (a loopback address) when one is given.
  static std::unique_ptr<TFakePeer> Connect(const std::string &ip, uint16_t port,
                                            TPeerScript script, const std::string &source = {});
  ~TFakePeer();
  TFakePeer(const TFakePeer &) = delete;
  TFakePeer &operator=(const TFakePeer &) = delete;

  uint16_t Port() const { return ListenPort; }
  // Until the script has run to its end on `count` connections.
  bool WaitDone(std::chrono::milliseconds timeout, int count = 1);
  // Until the transcript holds `count` lines.
  bool WaitLines(size_t count, std::chrono::milliseconds timeout);
  int DoneCount();
  int ConnectionCount();
  // Until `count` connections have begun.
  bool WaitConnections(int count, std::chrono::milliseconds timeout);
  std::vector<std::string> Transcript();
  // What did not go as scripted; empty when all did.
  std::vector<std::string> Failures();
  // The raw bytes read by ReadRaw steps, in order.
  std::string RawRead();

private:
  explicit TFakePeer(TPeerScript script);
  void Serve();
  void RunScript(int fd);
  void Record(const std::string &line);
  void ReplaceLast(const std::string &line);
  void Fail(const std::string &text);
  // One line from fd within the script's wait; false with `ended` set when
  // the stream ended, false alone on a time-out.
  bool ReadLine(int fd, std::string &line, bool &ended);

  TPeerScript Script;
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Lines;
  std::vector<std::string> Problems;
  std::string Raw;
  std::string Pending;
  int Done = 0;
  int Connections = 0;
  bool IsStopping = false;
  int ListenFd = -1;
  int CurrentFd = -1;
  uint16_t ListenPort = 0;
  std::string ConnectIp;
  uint16_t ConnectPort = 0;
  std::string SourceIp;
  std::thread Worker;
};

} // namespace vm::test
