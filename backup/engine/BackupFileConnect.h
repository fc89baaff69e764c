#pragma once
// Connections to the computers that keep this computer's backups. Every
// network backup job, every extra sender and every backup-log request
// talks to the storage computer over a connection of type
// "CloudFileRequest" that begins with a header naming the storage folder,
// this computer and the item's source path. One handler per computer
// (node) obtains them: it reuses an idle connection of its pool, connects
// directly, or, when this computer cannot reach the storage computer, asks
// it through the group link to connect back ("nb_bbc") and waits for that
// connection (type "Backup"). The caller reads the access answer next and
// gives the connection back with AddLastConn when its exchange is over.
//
// Locks: SocketLock guards the pool alone, so a connection is given back
// at once whatever a request waits for. Requests to connect back are
// served one at a time (BackConnRequestLock); the one pending lives under
// BackConnLock, whose signal the acceptor and the peer messages raise.
//
// Trust: a connection back is taken only while a request to that computer
// is pending and only from that computer's recorded address; any other is
// answered "-1", closed, and the refusal logged.

#include "foundation/Clock.h"
#include "foundation/SharedText.h"
#include "network/NetworkOps.h"
#include "network/PeerMsgReceivers.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class TConnDispatch;

// What a connection is for: a backup job or extra sender ("Backup"), or a
// backup-log request ("Log"). It decides where a busy or unreachable
// storage computer is reported.
enum class TBackupConnKind { Backup, Log };

// Asks a storage computer to connect back to this one for a backup
// (NetworkBackConnEvent).
class TNetworkBackConnEvent {
public:
  virtual ~TNetworkBackConnEvent() = default;
  virtual void AddItem(const std::string &PcID) = 0;
};

// Where a backup job's storage computer is reported busy or unreachable
// (BackupItemAppApi.SetIsDesBusy, DesItemAppApi.SetIsConnected).
class TBackupDesConnReporter {
public:
  virtual ~TBackupDesConnReporter() = default;
  virtual void SetIsDesBusy(const std::string &DesItemID, const std::string &SourcePath) = 0;
  virtual void SetNotConnected(const std::string &DesItemID) = 0;
};

// The states of the backup-log window for a storage computer that is busy
// or cannot be reached (BackupLogAppApi.CloudPcBusy, CloudPcNotConn).
class TBackupLogAppStates {
public:
  virtual ~TBackupLogAppStates() = default;
  virtual void CloudPcBusy() = 0;
  virtual void CloudPcNotConn() = 0;
};

// One idle connection of the pool.
struct TBackupFileSocketInfo {
  std::string DesPcID;
  std::unique_ptr<TTcpSocket> TcpSocket;
  TClock::TMonotonic LastTime;

  // Ends the connection with "-1" and frees it; errors are ignored.
  void CloseSocket();
};

// What one computer's handler works with.
struct TBackupFileConnectParts {
  // The computer model (addresses, reachability) and its operations.
  TNetworkOps &Ops;
  // Sockets and their timings.
  const TSocketSetup &SocketSetup;
  // This computer's PC ID, read at each request.
  const TSharedText &MyPcID;
  TNetworkBackConnEvent &BackConnEvent;
  // Whether the backup may go on (TMyBackupHandler.getIsRun); a wait for a
  // connection back ends when it turns false.
  std::function<bool()> IsBackupRun;
  TBackupDesConnReporter &DesReporter;
  TBackupLogAppStates &LogStates;
  // The age of idle connections.
  const TClock &Clock = TClock::System();
};

class TMyBackupFileConnectHandler final : public TBackConnAnswerReceiver {
public:
  static constexpr size_t MaxIdleConnCount = 10;

  explicit TMyBackupFileConnectHandler(TBackupFileConnectParts Parts);
  ~TMyBackupFileConnectHandler() override;
  TMyBackupFileConnectHandler(const TMyBackupFileConnectHandler &) = delete;
  TMyBackupFileConnectHandler &operator=(const TMyBackupFileConnectHandler &) = delete;

  // A connection to the storage computer of the destination on which the
  // header has been sent, or nothing (a busy or unreachable computer has
  // then been reported, an offline one not).
  std::unique_ptr<TTcpSocket> getBackupPcConn(const std::string &DesItemID,
                                              const std::string &SourcePath,
                                              TBackupConnKind BackupConn);
  // Gives a connection back after its exchange: it ends the exchange with
  // "-1" and joins the pool, whose oldest is closed when it is full. One
  // that is no longer connected is freed.
  void AddLastConn(const std::string &LastDesItemID, std::unique_ptr<TTcpSocket> TcpSocket);
  // From the acceptor, for connection type "Backup": a storage computer
  // connected back from RemoteIp.
  void AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket, const std::string &RemoteIp);
  // The storage computer's answers to a request to connect back.
  void BackConnBusy(const std::string &PcID) override;
  void BackConnError(const std::string &PcID) override;
  // Shut-down: a request under way ends, the idle connections are closed
  // and nothing is pooled or accepted any more.
  void StopRun();

  size_t getIdleConnCount();

private:
  struct TConnRequest {
    std::string DesItemID;
    std::string SourcePath;
    std::string DesPcID;
    TBackupConnKind BackupConn;
  };
  enum class TDirectConn { Connected, Busy, Failed };
  enum class TBackConnResult { Connected, Busy, Error, NoAnswer };

  std::unique_ptr<TTcpSocket> getConnSocket(const TConnRequest &Request);
  std::unique_ptr<TTcpSocket> getLastConnSocket(const std::string &DesPcID);
  // Connects and reads whether the storage computer is busy.
  TDirectConn ConnectDirect(TTcpSocket &Socket, const std::string &Ip, const std::string &Port);
  std::unique_ptr<TTcpSocket> getBackConnSocket(const TConnRequest &Request,
                                                const std::string &Ip);
  TBackConnResult WaitBackConn(const std::string &DesPcID, const std::string &Ip,
                               std::unique_ptr<TTcpSocket> &Socket);
  bool SendHeader(TTcpSocket &Socket, const TConnRequest &Request);
  void DesBusyHandle(const TConnRequest &Request);
  void DesNotConnHandle(const TConnRequest &Request);
  // Sets the flag of the pending request when it is for PcID.
  void SetBackConnAnswer(const std::string &PcID, bool &Flag, const std::string &What);
  // Answers "-1", closes and logs why.
  void RefuseBackConn(std::unique_ptr<TTcpSocket> Socket, const std::string &Why);

  // A socket a request is connecting or probing on, so StopRun can end it.
  class TActiveSocket;
  void AddActive(TTcpSocket &Socket);
  void RemoveActive(TTcpSocket &Socket);

  TBackupFileConnectParts Parts;
  std::atomic<bool> IsStopped{false};

  std::mutex SocketLock;
  std::deque<TBackupFileSocketInfo> BackupFileSocketList;

  std::mutex ActiveLock;
  std::vector<TTcpSocket *> ActiveSockets;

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

// Hands the connections of type "Backup" that the dispatch accepts to the
// handler.
void RegisterBackupBackConn(TConnDispatch &Dispatch, TMyBackupFileConnectHandler &Handler);

} // namespace vm
