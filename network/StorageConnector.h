#pragma once
// How a connection to a computer that keeps this computer's copies (a
// storage computer) is obtained, for backups and restores alike: reuse of
// an idle connection of the pool after the probe "24", a direct
// connection of type "CloudFileRequest" and its busy answer, or a
// connection that the storage computer opens back to this one when asked
// to through the group link. The caller then sends the storage exchange's
// header (SendStorageHeader) and reads the access answer.
//
// Locks: PoolLock guards the pool alone, so a connection is given back at
// once whatever a request waits for. Requests to connect back are served
// one at a time (BackConnRequestLock); the one pending lives under
// BackConnLock, whose signal the acceptor and the peer messages raise.
//
// Trust: a connection back is taken only while a request to that computer
// is pending, from its recorded address unless address checks are off; any
// other is answered "-1", closed, and the refusal logged.

#include "foundation/Clock.h"
#include "network/NetworkOps.h"
#include "network/NetworkTimings.h"
#include "network/PeerMsgReceivers.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

// Asks a storage computer to connect back to this one ("nb_bbc" for a
// backup, "nb_rbc" for a restore).
class TNetworkBackConnEvent {
public:
  virtual ~TNetworkBackConnEvent() = default;
  virtual void AddItem(const std::string &PcID) = 0;
};

// What one request reports and asks while it gets its connection.
class TStorageConnRequester {
public:
  virtual ~TStorageConnRequester() = default;
  // The storage computer answered that it is busy.
  virtual void ConnBusy() = 0;
  // It can be reached neither directly nor by a connection back.
  virtual void ConnNotConnected() = 0;
  // Whether the work may go on; a wait for a connection back ends when it
  // turns false.
  virtual bool IsWorkRun() = 0;
};

// The header of the storage exchange: the storage folder, the owner of the
// copies and the owner's path.
struct TStorageHeader {
  std::string CloudPath;
  std::string OwnerID;
  std::string SourcePath;
};

// Sends the header as three key/value lines; false when the connection
// failed.
bool SendStorageHeader(TTcpSocket &Socket, const TStorageHeader &Header);

// One idle connection of the pool.
struct TStorageSocketInfo {
  std::string PcID;
  std::unique_ptr<TTcpSocket> TcpSocket;
  TClock::TMonotonic LastTime;

  // Ends the connection with "-1" and frees it; errors are ignored.
  void CloseSocket();
};

struct TStorageConnectorParts {
  // The computer model (addresses, reachability) and its operations.
  TNetworkOps &Ops;
  // Sockets and their timings.
  const TSocketSetup &SocketSetup;
  TNetworkBackConnEvent &BackConnEvent;
  // How long an idle connection is kept for reuse.
  TNetworkTimings::TDuration TNetworkTimings::*IdleConnKeep = &TNetworkTimings::IdleConnKeep;
  // What the connections are for, in the log ("backup", "restore").
  std::string Use;
  // The age of idle connections.
  const TClock &Clock = TClock::System();
};

class TStorageConnector {
public:
  static constexpr size_t MaxIdleConnCount = 10;

  explicit TStorageConnector(TStorageConnectorParts Parts);
  ~TStorageConnector();
  TStorageConnector(const TStorageConnector &) = delete;
  TStorageConnector &operator=(const TStorageConnector &) = delete;

  // A connection to the storage computer PcID, or nothing (a busy or
  // unreachable computer has then been reported to Requester, an offline
  // one not). With IsDirectOnly no connection back is asked for; a
  // computer that cannot be reached directly then gives nothing, and
  // nothing is reported.
  std::unique_ptr<TTcpSocket> getConn(const std::string &PcID, TStorageConnRequester &Requester,
                                      bool IsDirectOnly = false);
  // Gives a connection back after its exchange: it ends the exchange with
  // "-1" and joins the pool, whose oldest is closed when it is full. One
  // that is no longer connected is freed.
  void AddLastConn(const std::string &PcID, std::unique_ptr<TTcpSocket> TcpSocket);
  // From the acceptor: a storage computer connected back from RemoteIp.
  void AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket, const std::string &RemoteIp);
  // The storage computer's answers to a request to connect back.
  void BackConnBusy(const std::string &PcID);
  void BackConnError(const std::string &PcID);
  // Shut-down: every request under way ends (and is waited for), the idle
  // connections are closed and nothing is pooled or accepted any more.
  void StopRun();
  bool getIsStopped() const { return IsStopped; }

  size_t getIdleConnCount();

private:
  enum class TDirectConn { Connected, Busy, Failed };
  enum class TBackConnResult { Connected, Busy, Error, NoAnswer };

  std::unique_ptr<TTcpSocket> getConnSocket(const std::string &PcID,
                                            TStorageConnRequester &Requester, bool IsDirectOnly);
  std::unique_ptr<TTcpSocket> getLastConnSocket(const std::string &PcID);
  // Connects and reads whether the storage computer is busy.
  TDirectConn ConnectDirect(TTcpSocket &Socket, const std::string &Ip, const std::string &Port);
  std::unique_ptr<TTcpSocket> getBackConnSocket(const std::string &PcID, const std::string &Ip,
                                                TStorageConnRequester &Requester);
  TBackConnResult WaitBackConn(const std::string &PcID, const std::string &Ip,
                               TStorageConnRequester &Requester,
                               std::unique_ptr<TTcpSocket> &Socket);
  // Sets the flag of the pending request when it is for PcID.
  void SetBackConnAnswer(const std::string &PcID, bool &Flag, const std::string &What);

  // A request under way, so StopRun can wait for it to end.
  class TRequestScope;
  // A socket a request is connecting or probing on, so StopRun can end it.
  class TActiveSocket;
  void AddActive(TTcpSocket &Socket);
  void RemoveActive(TTcpSocket &Socket);

  TStorageConnectorParts Parts;

  // The stop mark, the requests under way and the sockets they work on.
  std::mutex ActiveLock;
  std::condition_variable RequestsEnded;
  std::atomic<bool> IsStopped{false};
  int RequestCount = 0;
  std::vector<TTcpSocket *> ActiveSockets;

  std::mutex PoolLock;
  std::deque<TStorageSocketInfo> SocketList;

  std::mutex BackConnRequestLock;
  // The request to connect back that is pending: its computer (empty when
  // none is), that computer's recorded address and what has come of it.
  std::mutex BackConnLock;
  std::condition_variable BackConnSignal;
  std::string BackConnPcID;
  std::string BackConnIp;
  bool IsConnSuccess = false;
  bool IsConnError = false;
  bool IsConnBusy = false;
  std::unique_ptr<TTcpSocket> BackConnSocket;
};

// What the backup side's and the restore side's connection handlers share:
// their connector, the connections given back and those that come back,
// the answers to a request to connect back, and the stop.
class TStorageConnHandler : public TBackConnAnswerReceiver {
public:
  static constexpr size_t MaxIdleConnCount = TStorageConnector::MaxIdleConnCount;

  // Gives a connection back after its exchange with the storage computer
  // of the destination DesItemID (a backup destination or the place a
  // copy is restored from): it ends the exchange with "-1" and joins the
  // pool, whose oldest is closed when it is full. One that is no longer
  // connected is freed.
  void AddLastConn(const std::string &DesItemID, std::unique_ptr<TTcpSocket> TcpSocket);
  // From the acceptor: a storage computer connected back from RemoteIp.
  // Taken only while a request to connect back to that computer is
  // pending and from its recorded address.
  void AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket, const std::string &RemoteIp);
  // The storage computer's answers to a request to connect back.
  void BackConnBusy(const std::string &PcID) override;
  void BackConnError(const std::string &PcID) override;
  // Shut-down: every request under way ends and is waited for, the idle
  // connections are closed and nothing is pooled or accepted any more.
  void StopRun();

  size_t getIdleConnCount();

protected:
  explicit TStorageConnHandler(TStorageConnectorParts Parts) : Connector(std::move(Parts)) {}
  // A handler whose requests reach its own members stops before they go.
  ~TStorageConnHandler() override { StopRun(); }
  TStorageConnHandler(const TStorageConnHandler &) = delete;
  TStorageConnHandler &operator=(const TStorageConnHandler &) = delete;

  TStorageConnector Connector;
};

} // namespace vm
