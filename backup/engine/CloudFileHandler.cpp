/*
 * Serves file exchanges with other computers, one thread per connection, with at most
 * MaxThreadCount running. A connection either comes in through the dispatcher or is opened back to
 * a named computer; after that both kinds run the same loop of exchange, wait and next exchange.
 * The thread list is shared by all callers and guarded by ThreadLock. Ended threads stay in it
 * until the next new connection clears them out or StopRun takes the list.
 */
#include "backup/engine/CloudFileHandler.h"

#include "foundation/DayLog.h"
#include "foundation/MyWebDebug.h"
#include "network/Listener.h"
#include "network/MyNetPcInfo.h"
#include "network/MySocketUtil.h"
#include "network/TcpConn.h"

namespace vm {

namespace {

constexpr const char *IsCloudBusyKey = "IsCloudBusy";
constexpr const char *KeepAlive = "<23>";
// Silent reads between exchanges beyond this end the connection.
constexpr int MaxSilentReads = 61;

} // namespace

// ---- one storage thread ---------------------------------------------------------

TCloudFileHandleThread::TCloudFileHandleThread(TMyCloudFileHandler &Handler,
                                               std::unique_ptr<TTcpSocket> Socket,
                                               std::string RemoteIp)
    : TDebugThread("Cloud File"), Handler(Handler), TcpSocket(std::move(Socket)),
      RemoteIp(std::move(RemoteIp)), IsConnnected(true) {}

// The socket starts unconnected, and IsConnnected being false makes Execute call ConnectBack
// before the first exchange.
TCloudFileHandleThread::TCloudFileHandleThread(TMyCloudFileHandler &Handler, std::string DesPcID,
                                               std::string BackConnType)
    : TDebugThread("Cloud File"), Handler(Handler),
      TcpSocket(std::make_unique<TTcpSocket>(Handler.Parts.SocketSetup)),
      DesPcID(std::move(DesPcID)), BackConnType(std::move(BackConnType)), IsConnnected(false) {}

// Disconnecting first lets a thread that waits on the socket come to its end; otherwise WaitFor
// could last as long as the peer stays connected. The wait must finish before the members go,
// since Execute uses them.
TCloudFileHandleThread::~TCloudFileHandleThread() {
  TcpSocket->Disconnect();
  WaitFor();
}

void TCloudFileHandleThread::Execute() {
  try {
    if (IsConnnected || ConnectBack()) {
      TCloudExchangeContext &context = Handler;
      // The first exchange starts without waiting for a request line; only later ones are
      // announced through WaitNextRequest.
      do {
        TCloudFileRequestHandle exchange(context, *TcpSocket, RemoteIp, DesPcID);
        if (!exchange.Update())
          break;
      } while (WaitNextRequest());
    }
  } catch (const std::exception &error) {
    MyWebDebug::AddItem(MyWebDebug::CloudFileError, error.what());
  } catch (...) {
    MyWebDebug::AddItem(MyWebDebug::CloudFileError, "unknown error");
  }
  TcpSocket->Disconnect();
  // Set as the last step, after errors were caught, because ReapEnded destroys a thread once this
  // is true and its destructor then waits only for the return from Execute.
  IsEnded.store(true);
}

bool TCloudFileHandleThread::ConnectBack() {
  MyDayLog::WriteDayLog("Back Conn Pc " + DesPcID);
  TMyNetPcInfo &pcInfo = Handler.Parts.NetPcInfo;
  RemoteIp = MyNetPcInfoReadUtil::ReadIp(pcInfo, DesPcID);
  const std::string port = MyNetPcInfoReadUtil::ReadPort(pcInfo, DesPcID);
  TMyTcpConn conn(*TcpSocket);
  conn.SetConnSocket(RemoteIp, port);
  conn.SetConnType(BackConnType);
  // Conn is tried last, so no connection is attempted without an address or after the service has
  // stopped. Each of these cases is reported as a connection error of the matching kind.
  if (!RemoteIp.empty() && Handler.getIsRun() && conn.Conn())
    return true;
  TCloudBackConnEvent &event = Handler.Parts.BackConnEvent;
  if (BackConnType == ConnType::Restore)
    event.RestoreConnError(DesPcID);
  else
    event.BackupConnError(DesPcID);
  return false;
}

bool TCloudFileHandleThread::WaitNextRequest() {
  const auto step = Handler.Parts.SocketSetup.Timings.NextRequestStep;
  // Any line other than the three known ones counts as silent, an empty read included. The count
  // goes from 0 to 61 over 61 such reads and the 62nd ends the connection; a keep-alive starts it
  // again from 0.
  int silentCount = 0;
  while (TcpSocket->IsConnected() && Handler.getIsRun()) {
    const std::string line = MySocketUtil::RevData(*TcpSocket, step);
    if (line == KeepAlive) {
      silentCount = 0;
      continue;
    }
    if (line == CloudFileReq::NextExchange)
      return MySocketUtil::SendData(*TcpSocket, CloudFileReq::NextExchange);
    if (line == CloudFileReq::EndExchange)
      return false;
    if (silentCount >= MaxSilentReads)
      return false;
    ++silentCount;
  }
  return false;
}

// ---- the service ------------------------------------------------------------------

TMyCloudFileHandler::TMyCloudFileHandler(TCloudFileHandlerParts Parts) : Parts(Parts) {}

TMyCloudFileHandler::~TMyCloudFileHandler() { StopRun(); }

void TMyCloudFileHandler::ReceiveConn(std::unique_ptr<TTcpSocket> TcpSocket,
                                      const std::string &RemoteIp) {
  if (!TcpSocket)
    return;
  if (!IsRun.load()) {
    TcpSocket->Disconnect();
    return;
  }
  std::lock_guard guard(ThreadLock);
  ReapEnded();
  // The peer is told in either case: true means busy and the socket is dropped on return, false
  // means an exchange follows. Ended threads were removed just before, under the same lock that
  // covers the count and the insertion, so two callers cannot both take the last place.
  if (RunningCount() >= MaxThreadCount) {
    MySocketUtil::SendJsonStr(*TcpSocket, IsCloudBusyKey, true);
    MyDayLog::WriteDayLog("A storage connection from " + RemoteIp + " was answered busy");
    return;
  }
  if (!MySocketUtil::SendJsonStr(*TcpSocket, IsCloudBusyKey, false))
    return;
  // The thread is put in the list before it starts, so StopRun can find and disconnect it.
  auto &thread = CloudFileThreadList.emplace_back(
      std::make_unique<TCloudFileHandleThread>(*this, std::move(TcpSocket), RemoteIp));
  thread->Start();
}

void TMyCloudFileHandler::ReceiveBackConnBackup(const std::string &DesPcID) {
  ReceiveBackConn(DesPcID, ConnType::Backup);
}

void TMyCloudFileHandler::ReceiveBackConnRestore(const std::string &DesPcID) {
  ReceiveBackConn(DesPcID, ConnType::Restore);
}

void TMyCloudFileHandler::ReceiveBackConn(const std::string &DesPcID,
                                          const std::string &BackConnType) {
  if (!IsRun.load())
    return;
  {
    std::lock_guard guard(ThreadLock);
    ReapEnded();
    if (RunningCount() < MaxThreadCount) {
      auto &thread = CloudFileThreadList.emplace_back(
          std::make_unique<TCloudFileHandleThread>(*this, DesPcID, BackConnType));
      thread->Start();
      return;
    }
  }
  // Raised after ThreadLock is released, so the event's receiver may call back into this handler
  // without blocking itself.
  if (BackConnType == ConnType::Restore)
    Parts.BackConnEvent.RestoreConnBusy(DesPcID);
  else
    Parts.BackConnEvent.BackupConnBusy(DesPcID);
}

void TMyCloudFileHandler::AddRemovePath(const std::string &OwnerFolder, const std::string &Path) {
  if (!IsRun.load())
    return;
  std::lock_guard guard(ThreadLock);
  RemoveFolderThread.AddRemovePath(OwnerFolder, Path);
}

void TMyCloudFileHandler::StopRun() {
  // Cleared first, so that running loops see it at their next check. All connections are then
  // disconnected before any thread is waited for, which lets them end side by side. The waiting
  // happens outside ThreadLock, because a thread that needs the lock to finish would otherwise
  // never end. A repeated call, such as the destructor's, finds the list empty.
  IsRun.store(false);
  std::list<std::unique_ptr<TCloudFileHandleThread>> threads;
  {
    std::lock_guard guard(ThreadLock);
    for (auto &thread : CloudFileThreadList)
      thread->Disconnect();
    threads.swap(CloudFileThreadList);
  }
  // Each thread is shut down and waited for as it goes.
  threads.clear();
  RemoveFolderThread.Stop();
}

size_t TMyCloudFileHandler::getThreadCount() {
  std::lock_guard guard(ThreadLock);
  return RunningCount();
}

void TMyCloudFileHandler::ReapEnded() {
  CloudFileThreadList.remove_if([](const auto &thread) { return thread->getIsEnded(); });
}

// The caller must hold ThreadLock. Threads that have ended but are still listed are left out, so
// they take no place under the limit.
size_t TMyCloudFileHandler::RunningCount() const {
  size_t count = 0;
  for (const auto &thread : CloudFileThreadList)
    count += thread->getIsEnded() ? 0 : 1;
  return count;
}

void RegisterCloudFileRequest(TConnDispatch &Dispatch, TMyCloudFileHandler &Handler) {
  // The handler is captured by reference, so it must outlive the registration in Dispatch.
  Dispatch.Register(ConnType::CloudFileRequest,
                    [&Handler](std::unique_ptr<TTcpSocket> Socket, const std::string &RemoteIp) {
                      Handler.ReceiveConn(std::move(Socket), RemoteIp);
                    });
}

} // namespace vm
