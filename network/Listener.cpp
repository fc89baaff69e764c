/*
 * Accepts TCP connections and carries each one from the listening socket to the handler of its
 * connection type. A listening thread blocks in accept and passes the socket to AddTcpAccept,
 * which queues it and may start a handler thread. Handler threads pull sockets with getTcpAccept,
 * run the handshake in HandleAccept and give the socket to ConnThreads, where DispatchConn calls
 * the registered handler. The queue, the handler list and the running count share DataLock, while
 * ListenLock guards the two listening threads. Shutdown ends listening first and serving second.
 */
#include "network/Listener.h"

#include "foundation/DayLog.h"
#include "network/TcpConn.h"

#include <exception>

namespace vm {

using namespace std::chrono_literals;

namespace {

void LogFailure(const std::string &what, const char *reason) {
  MyDayLog::WriteErrorLine("a connection was ended because " + what + " failed: " + reason);
}

} // namespace

// ---- dispatch ------------------------------------------------------------------

void TConnDispatch::Register(const std::string &ConnType, THandler Handler) {
  std::lock_guard guard(Lock);
  Handlers[ConnType] = std::move(Handler);
}

bool TConnDispatch::DispatchConn(const std::string &ConnType, std::unique_ptr<TTcpSocket> Socket) {
  // The handler is copied under the lock and called after its release, so a long-running handler
  // holds up neither Register nor other connections. It stays empty for an unregistered type.
  THandler handler;
  {
    std::lock_guard guard(Lock);
    auto found = Handlers.find(ConnType);
    if (found != Handlers.end())
      handler = found->second;
  }
  if (!handler)
    return false;
  // Read before the call, because the move leaves Socket empty and the order in which arguments
  // are evaluated is not fixed.
  const std::string remoteIp = Socket->getRemoteIp();
  handler(std::move(Socket), remoteIp);
  return true;
}

// ---- listening threads ------------------------------------------------------------

TListenThread::TListenThread(TMyListener &Listener)
    : TDebugThread("TListenThread"), Listener(Listener) {}

TListenThread::~TListenThread() { StopListen(); }

bool TListenThread::Open(const std::string &Address, const std::string &Port) {
  return ListenSocket.Open(Address, Port);
}

void TListenThread::StopListen() {
  // The order matters: the flag is set first so that Execute leaves its loop once Shutdown has
  // ended the accept, and the descriptor is closed only after Stop has waited for the thread,
  // which may use it until then.
  Terminate();
  ListenSocket.Shutdown();
  Stop();
  ListenSocket.Close();
}

void TListenThread::Execute() {
  while (!Terminated()) {
    int fd = ListenSocket.Accept();
    if (fd >= 0) {
      Listener.AddTcpAccept(std::make_unique<TTcpSocket>(Listener.Setup(), fd));
      continue;
    }
    // Out of descriptors or a connection reset before it was taken: try
    // again shortly.
    if (!Terminated())
      WaitWake(100ms);
  }
}

// ---- accept handlers --------------------------------------------------------------

THandleListenThread::THandleListenThread(TMyListener &Listener)
    : TDebugThread("THandleListenThread"), Listener(Listener) {}

THandleListenThread::~THandleListenThread() { Stop(); }

void THandleListenThread::Execute() {
  while (auto socket = Listener.getTcpAccept(*this))
    Listener.HandleAccept(*this, std::move(socket));
}

// ---- the listener -------------------------------------------------------------------

TMyListener::TMyListener(const TSocketSetup &Setup, TConnDispatch &Dispatch)
    : MySetup(Setup), Dispatch(Dispatch) {}

TMyListener::~TMyListener() {
  // Listening threads call AddTcpAccept on this object, so they must be gone before the queue is
  // taken down.
  StopListen();
  StopRun();
}

bool TMyListener::StartListen(std::unique_ptr<TListenThread> &Thread, const std::string &Port,
                              const char *Name) {
  std::lock_guard guard(ListenLock);
  // The old thread goes first, which frees its port for a new bind to the same number. If Open
  // then fails, the slot stays empty and the port getter returns 0.
  Thread.reset();
  auto thread = std::make_unique<TListenThread>(*this);
  if (!thread->Open(MySetup.Settings.ListenAddress, Port)) {
    MyDayLog::WriteErrorLine(std::string("the ") + Name + " listener cannot listen on " +
                             MySetup.Settings.ListenAddress + ":" + Port + ": " +
                             thread->getError());
    return false;
  }
  thread->Start();
  Thread = std::move(thread);
  return true;
}

bool TMyListener::StartListenLan(const std::string &Port) {
  return StartListen(ListenLanThread, Port, "LAN");
}

bool TMyListener::StartListenInternet(const std::string &Port) {
  return StartListen(ListenInternetThread, Port, "Internet");
}

uint16_t TMyListener::getLanPort() {
  std::lock_guard guard(ListenLock);
  return ListenLanThread ? ListenLanThread->getPort() : 0;
}

uint16_t TMyListener::getInternetPort() {
  std::lock_guard guard(ListenLock);
  return ListenInternetThread ? ListenInternetThread->getPort() : 0;
}

void TMyListener::StopListen() {
  std::lock_guard guard(ListenLock);
  ListenLanThread.reset();
  ListenInternetThread.reset();
}

// The caller holds DataLock. Waiting for a thread under it works because IsEnded is set under the
// same lock in getTcpAccept, after which that thread does not take the lock again.
void TMyListener::FreeEndedHandlers() {
  for (auto entry = HandleListenThreadList.begin(); entry != HandleListenThreadList.end();) {
    if (entry->IsEnded) {
      // It has left its last look at the queue and is returning.
      entry->Thread->WaitFor();
      entry = HandleListenThreadList.erase(entry);
    } else {
      ++entry;
    }
  }
}

void TMyListener::AddTcpAccept(std::unique_ptr<TTcpSocket> Socket) {
  std::unique_ptr<TTcpSocket> refused;
  {
    std::lock_guard guard(DataLock);
    // An address with 3 sockets queued and 2 in their handshake has reached 5, so its next one is
    // refused even when the queue is nearly empty.
    if (!IsRun || TcpAcceptList.size() >= MaxQueued ||
        OpeningCount(Socket->getRemoteIp()) >= MaxOpeningPerAddress) {
      refused = std::move(Socket);
    } else {
      TcpAcceptList.push_back(std::move(Socket));
      // RunningCount is compared, not the list size, since ended handlers stay listed until they
      // are freed here. With 10 running, the socket just waits: a running handler looks at the
      // queue again before it ends.
      if (RunningCount < MaxHandlers) {
        FreeEndedHandlers();
        auto &entry = HandleListenThreadList.emplace_back();
        entry.Thread = std::make_unique<THandleListenThread>(*this);
        ++RunningCount;
        // DataLock is still held, so the new thread cannot look itself up in getTcpAccept before
        // its entry is complete and counted.
        entry.Thread->Start();
      }
    }
  }
  // Closed outside the lock.
  refused.reset();
}

// The caller holds DataLock, which also keeps the Current pointers valid: HandleAccept clears them
// under it before the socket is passed on or freed.
size_t TMyListener::OpeningCount(const std::string &RemoteIp) const {
  size_t count = 0;
  for (const auto &socket : TcpAcceptList)
    count += socket->getRemoteIp() == RemoteIp;
  for (const auto &entry : HandleListenThreadList)
    count += entry.Current && entry.Current->getRemoteIp() == RemoteIp;
  return count;
}

// The caller holds DataLock. The list keeps its elements in place, so the returned pointer
// outlasts the adding or erasing of other entries.
TMyListener::THandlerEntry *TMyListener::FindEntry(THandleListenThread &Handler) {
  for (auto &entry : HandleListenThreadList)
    if (entry.Thread.get() == &Handler)
      return &entry;
  return nullptr;
}

std::unique_ptr<TTcpSocket> TMyListener::getTcpAccept(THandleListenThread &Handler) {
  std::lock_guard guard(DataLock);
  THandlerEntry *entry = FindEntry(Handler);
  if (!IsRun || TcpAcceptList.empty() || Handler.Terminated()) {
    entry->Current = nullptr;
    entry->IsEnded = true;
    --RunningCount;
    return nullptr;
  }
  auto socket = std::move(TcpAcceptList.front());
  TcpAcceptList.pop_front();
  // Set in the same locked step that takes the socket off the queue, so StopRun and OpeningCount
  // find it in one place or the other.
  entry->Current = socket.get();
  return socket;
}

void TMyListener::HandleAccept(THandleListenThread &Handler, std::unique_ptr<TTcpSocket> Socket) {
  // A handshake or a handler that fails ends its own connection only: the
  // thread goes on serving the queue and keeps its place in the count.
  TAcceptSocketHandle handle(*Socket);
  // Stays false when Update throws, so a failed handshake and a different edition both end in the
  // early return below, which frees the socket.
  bool isSameEdition = false;
  try {
    isSameEdition = handle.Update();
  } catch (const std::exception &error) {
    LogFailure("the opening handshake", error.what());
  }
  {
    // StopRun no longer reaches the socket once it leaves the handshake.
    std::lock_guard guard(DataLock);
    FindEntry(Handler)->Current = nullptr;
  }
  if (!isSameEdition)
    return;
  // The handler goes on on a thread of the connection's own.
  ConnThreads.Start(std::move(Socket),
                    [this, type = handle.getConnType()](std::unique_ptr<TTcpSocket> socket) {
                      // The type is the lambda's own copy, as the handshake object is gone once
                      // HandleAccept returns.
                      try {
                        Dispatch.DispatchConn(type, std::move(socket));
                      } catch (const std::exception &error) {
                        LogFailure("the handler of \"" + type + "\"", error.what());
                      }
                    });
}

void TMyListener::StopRun() {
  std::deque<std::unique_ptr<TTcpSocket>> queued;
  {
    std::lock_guard guard(DataLock);
    IsRun = false;
    queued.swap(TcpAcceptList);
    // The handler threads own these sockets, so they are disconnected here and not freed, which
    // ends a handshake that is still waiting.
    for (auto &entry : HandleListenThreadList)
      if (entry.Current)
        entry.Current->Disconnect();
  }
  // Freed outside DataLock. The lock must also be free for the loop below, since each handler
  // takes it once more in getTcpAccept before its thread can end.
  queued.clear();
  // Nothing is added to the list any more; each handler ends at its next
  // look at the queue.
  for (auto &entry : HandleListenThreadList)
    entry.Thread->Stop();
  {
    std::lock_guard guard(DataLock);
    HandleListenThreadList.clear();
    RunningCount = 0;
  }
  // The owners of the connections' handlers have stopped them by now.
  ConnThreads.StopRun();
}

size_t TMyListener::getQueuedCount() {
  std::lock_guard guard(DataLock);
  // Counts waiting sockets alone; those in their handshake have already left the queue.
  return TcpAcceptList.size();
}

size_t TMyListener::getHandlerCount() {
  std::lock_guard guard(DataLock);
  return RunningCount;
}

} // namespace vm
