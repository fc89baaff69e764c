/*
 * Runs this computer's network as a loop on the master thread, where each pass builds the network
 * up, settles it as server or client, sleeps, and takes it down. RunNetworkStatus, set by the
 * discovery, steers the later steps: after a failure they return early and the loop goes to sleep.
 * A restart or a stop only sets flags under Lock, disconnects the registered socket and notifies
 * Changed; the loop acts on the flags at its next look. Router has a lock of its own, because a
 * timer job uses it as well.
 */
#include "network/SearchMasterHandler.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "network/ConnToPcSearchServer.h"
#include "network/GroupSearchServer.h"
#include "network/MyPcInfoApi.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

namespace vm {

TMasterThread::TMasterThread(TMySearchMasterHandler &Handler)
    : TDebugThread("Search Master"), Handler(Handler) {}

TMasterThread::~TMasterThread() { Stop(); }

void TMasterThread::Execute() { Handler.Execute(); }

// The thread object gets this handler before the constructor ends. That works because it starts
// only in StartRun and is the last member, so the members it uses are set up before it.
TMySearchMasterHandler::TMySearchMasterHandler(TParts Parts)
    : Parts(std::move(Parts)), MasterThread(std::make_unique<TMasterThread>(*this)) {}

TMySearchMasterHandler::~TMySearchMasterHandler() { StopRun(); }

void TMySearchMasterHandler::StartRun() { MasterThread->Start(); }

// Sets two flags for two kinds of waiting: IsConnecting false makes getIsRun fail, which ends
// WaitNetwork, while IsRestartRequested wakes Suspend and stays set until RunNetwork clears it.
// After StopRun it does nothing.
void TMySearchMasterHandler::RestartNetwork() {
  {
    std::lock_guard guard(Lock);
    if (!IsRun)
      return;
    IsConnecting = false;
    IsRestartRequested = true;
    if (JoiningSocket)
      JoiningSocket->Disconnect();
  }
  Changed.notify_all();
  Parts.Status.ErrorStatus.HideError();
  Parts.Status.ConnStatusShow.SetNotChangeNetwork();
}

void TMySearchMasterHandler::StopRun() {
  {
    std::lock_guard guard(Lock);
    IsRun = false;
    if (JoiningSocket)
      JoiningSocket->Disconnect();
  }
  Changed.notify_all();
  // Lock is released by now: the loop needs it to read IsRun, so waiting for the thread with the
  // lock held would never end. Nothing sets IsRun back to true, so a stop is final.
  if (MasterThread)
    MasterThread->Stop();
}

// RestartNetwork and StopRun can disconnect only a socket registered before they ran, so one
// handed in after them is disconnected here. A null Socket unregisters the last one, which must
// happen before that socket is freed.
void TMySearchMasterHandler::SetSocketUnderWay(TTcpSocket *Socket) {
  std::lock_guard guard(Lock);
  JoiningSocket = Socket;
  if (Socket && !(IsRun && IsConnecting))
    Socket->Disconnect();
}

bool TMySearchMasterHandler::getIsRun() {
  std::lock_guard guard(Lock);
  return IsRun && IsConnecting;
}

bool TMySearchMasterHandler::IsStopping() {
  std::lock_guard guard(Lock);
  return !IsRun;
}

int TMySearchMasterHandler::getCycleCount() {
  std::lock_guard guard(Lock);
  return CycleCount;
}

std::string TMySearchMasterHandler::getStage() {
  std::lock_guard guard(Lock);
  return Stage;
}

void TMySearchMasterHandler::SetStage(const char *Value) {
  std::lock_guard guard(Lock);
  Stage = Value;
}

// ConnServer returns true for a cycle that is to rest and false for one to be run again at once.
// IsStopping is looked at only between cycles, so a stop in the middle of one still passes through
// StopNetwork.
void TMySearchMasterHandler::Execute() {
  while (!IsStopping()) {
    ResetNetwork();
    RunNetwork();
    WaitNetwork(Parts.Timings.BeServerWait);
    BeServerHandle();
    WaitNetwork(Parts.Timings.JoinServerWait);
    if (ConnServer())
      Suspend();
    StopNetwork();
  }
  SetStage("Stopped");
}

void TMySearchMasterHandler::ResetNetwork() {
  TNetworkPcResetHandle(Parts.Ops).Update();
  Parts.Model.MasterInfo.ResetMasterPc();
}

void TMySearchMasterHandler::RunNetwork() {
  TDebugLock::Global().Debug("Run Network");
  {
    // A restart asked for before this point is the cycle that starts now.
    std::lock_guard guard(Lock);
    IsConnecting = IsRun;
    IsRestartRequested = false;
    ++CycleCount;
    Stage = "Run";
  }
  Parts.Status.ConnStatusShow.SetConnecting();
  Parts.Status.ConnStatusShow.SetCanChangeNetwork();

  TPcInfo &pc = Parts.Model.PcInfo;
  {
    std::lock_guard guard(RouterLock);
    // Without a NewRouter a TRouterNotFound takes its place, so that *Router below has an object
    // to refer to.
    Router = Parts.NewRouter ? Parts.NewRouter() : std::make_unique<TRouterNotFound>();
  }
  TConfirmNetworkInfoHandle::TParts confirm{Parts.Ops,
                                            Parts.Environment,
                                            *Router,
                                            Parts.IpLookup,
                                            MyTcpUtil::getPortAvaialble,
                                            Parts.Timings.AddressLookupPause,
                                            Parts.Settings.ListenAddress};
  TConfirmNetworkInfoHandle(confirm).Update();
  MapPortAgain();
  Parts.Run.AddTimerJob(PortMappingJob, Parts.Timings.PortMappingInterval,
                        [this] { MapPortAgain(); });

  Parts.Listener.StartListenLan(pc.LanPort.get());
  Parts.Listener.StartListenInternet(pc.InternetPort.get());
  // A port of 0 is the one the listener got.
  if (pc.LanPort.get() == TConfirmNetworkInfoHandle::AnyPort && Parts.Listener.getLanPort())
    MyPcInfoApi::SetLanPort(Parts.Ops, std::to_string(Parts.Listener.getLanPort()));
  if (pc.InternetPort.get() == TConfirmNetworkInfoHandle::AnyPort &&
      Parts.Listener.getInternetPort())
    MyPcInfoApi::SetInternetPort(Parts.Ops, std::to_string(Parts.Listener.getInternetPort()));
  if (Parts.Trace && Parts.Listener.getLanPort())
    Parts.Trace("listening on " + Parts.Settings.ListenAddress + ":" +
                std::to_string(Parts.Listener.getLanPort()));
  // Read after the ports are written back above: with a configured port of 0 and a listener on
  // 50123, the status and this computer's own entry get 50123 and not 0.
  Parts.Status.MyStatus.SetLanSocket(pc.LanIp.get(), pc.LanPort.get());
  Parts.Status.MyStatus.SetInternetSocket(pc.InternetIp.get(), pc.InternetPort.get());

  // This computer is one of the computers of its own group: its own link
  // joins its own server when it is elected.
  NetworkPcApi::AddItem(Parts.Ops, pc.PcID.get(), pc.PcName.get());
  NetworkPcApi::SetSocketInfo(Parts.Ops, pc.PcID.get(), pc.LanIp.get(), true, pc.LanPort.get());

  SearchServerRun = CreateSearchServer();
  SearchServerRun->Update();
  RunNetworkStatus = SearchServerRun->getRunNetworkStatus();
  Parts.Run.AddTimerJob(RestartNetworkJob, Parts.Timings.RestartNetworkInterval,
                        [this] { RestartLoneServer(); });
}

// Dereferences ModeEvents, so it may be called only when that is set, as CreateSearchServer
// checks. The callbacks capture this handler and must not outlive it.
TModeDiscoverySetup TMySearchMasterHandler::ModeSetup() {
  return TModeDiscoverySetup{Parts.Model,
                             Parts.Timings,
                             Parts.Environment,
                             Parts.Run,
                             Parts.Status,
                             *Parts.ModeEvents,
                             [this] { return getIsRun(); },
                             Parts.DirectoryUrl,
                             [](const std::string &Line) { MyDayLog::WritePeerLine(Line); },
                             [this](TTcpSocket *Socket) { SetSocketUnderWay(Socket); }};
}

std::unique_ptr<TSearchServerRun> TMySearchMasterHandler::CreateSearchServer() {
  const TNetworkModeInfo mode = NetworkModeInfoReadUtil::ReadNetworkMode(Parts.Model.NetworkConnInfo);
  if (Parts.ModeEvents && mode.SelectType == NetworkSelectType::Group) {
    auto group = std::make_unique<TGroupSearchServer>(ModeSetup());
    group->SetGroupInfo(mode.SelectValue1, NetworkGroupInfoReadUtil::ReadPassword(
                                               Parts.Model.NetworkConnInfo, mode.SelectValue1));
    return group;
  }
  if (Parts.ModeEvents && mode.SelectType == NetworkSelectType::ConnPc) {
    auto direct = std::make_unique<TConnToPcSearchServer>(ModeSetup(), Parts.SocketSetup);
    direct->SetConnPcInfo(mode.SelectValue1, mode.SelectValue2);
    return direct;
  }
  // The two callbacks ask Run at the time of use, since the server role can change after this
  // object is made: BeServerHandle takes it later in the same cycle.
  return std::make_unique<TLanSearchServer>(TLanDiscoverySetup{
      Parts.Model, Parts.Settings, Parts.Timings, Parts.Environment, Parts.BroadcastQueue,
      Parts.Status, [this] { return Parts.Run.getIsBeServer(); },
      [this] { return Parts.Run.getCloudIDNumMD5(); }});
}

// Returns at once after a failed discovery, and early on a restart, a stop or a link to a server.
// With a Wait of 2 s and an overrun of 10 s, quiet contacts end it at the first look from 2 s on,
// busy ones at the first look from 12 s on.
void TMySearchMasterHandler::WaitNetwork(std::chrono::milliseconds Wait) {
  if (!IsStatusOK())
    return;
  SetStage("Wait");
  const auto start = std::chrono::steady_clock::now();
  const auto due = start + Wait;
  const auto latest = due + Parts.Timings.RunLoopWaitOverrun;
  for (int step = 1;; ++step) {
    if (!getIsRun() || Parts.Run.getIsConnServer())
      return;
    const auto now = std::chrono::steady_clock::now();
    const bool isBusy = Parts.Run.getIsContactRunning() || Parts.BroadcastQueue.getIsBusy();
    if ((now >= due && !isBusy) || now >= latest)
      return;
    {
      std::unique_lock lock(Lock);
      // The predicate reads the flags directly, because Lock is held here and getIsRun would lock
      // it a second time. The step is needed since contacts that finish do not notify Changed.
      Changed.wait_for(lock, Parts.Timings.RunLoopStep, [this] { return !IsRun || !IsConnecting; });
    }
    if (step % 10 == 0)
      Parts.Status.ConnStatusShow.SetConnecting();
  }
}

// Goes on only when the election names this computer and no link to a server stands yet. An active
// list of one or none counts as being alone, unless a local backup exists.
void TMySearchMasterHandler::BeServerHandle() {
  const std::string ownID = Parts.Model.PcInfo.PcID.get();
  if (!IsStatusOK() || !getIsRun() || Parts.Run.getIsConnServer() ||
      Parts.Model.MasterInfo.getMaxPcID() != ownID)
    return;
  TDebugLock::Global().Debug("Be Server");
  Parts.Run.BeServer();
  const std::vector<std::string> active = MyNetPcInfoReadUtil::ReadActivatePcList(Parts.Model.NetPcInfo);
  for (const std::string &pcID : active)
    Parts.Run.QueueConnectClient(pcID);
  if (active.size() <= 1 && !Parts.Run.getIsExistLocalBackup())
    Parts.Status.ErrorStatus.ShowNoPc();
  // On the LAN the new server is announced to mobile devices; with the
  // group directory it registers as the group's server there.
  SearchServerRun->BeServer();
}

bool TMySearchMasterHandler::ConnServer() {
  TDebugLock::Global().Debug("Conn Server");
  if (!getIsRun())
    return false;
  // WaitNetwork does not wait after a failed discovery, so returning false here would start cycles
  // back to back; true sends the loop to sleep instead.
  if (!IsStatusOK()) {
    Parts.Status.ConnStatusShow.SetNotConnected();
    return true;
  }
  if (!Parts.Run.getIsConnServer()) {
    SetStage("Join");
    JoinServer();
  }
  if (!Parts.Run.getIsConnServer()) {
    if (Parts.Trace && getIsRun())
      Parts.Trace("network not settled: " + Parts.Model.PcInfo.PcID.get() +
                  " could not join " + Parts.Model.MasterInfo.getMaxPcID() + ", starting over");
    return false;
  }
  Parts.Status.ConnStatusShow.SetConnected();
  return getIsRun();
}

void TMySearchMasterHandler::JoinServer() {
  // The elected server, at the address the computer model has for it.
  const std::string serverID = Parts.Model.MasterInfo.getMaxPcID();
  const std::string ip = MyNetPcInfoReadUtil::ReadIp(Parts.Model.NetPcInfo, serverID);
  const std::string port = MyNetPcInfoReadUtil::ReadPort(Parts.Model.NetPcInfo, serverID);
  if (ip.empty() || port.empty())
    return;
  auto socket = std::make_unique<TTcpSocket>(Parts.SocketSetup);
  {
    // A stop that comes during the join ends its connection at once.
    std::lock_guard guard(Lock);
    if (!IsRun)
      return;
    JoiningSocket = socket.get();
  }
  // On success the link owns the socket. After a failure the socket is freed at the end of this
  // method, once JoiningSocket no longer points to it.
  TConnServerHandle(Parts.Run, ip, port).Update(socket);
  std::lock_guard guard(Lock);
  JoiningSocket = nullptr;
}

bool TConnServerHandle::Update(std::unique_ptr<TTcpSocket> &TcpSocket) {
  TMyTcpConn conn(*TcpSocket);
  conn.SetConnSocket(ServerIp, ServerPort);
  conn.SetConnType(ConnType::Server);
  return conn.Conn() && Run.ConnectServer(TcpSocket);
}

// The trace goes out before Lock is taken, so a Trace callback may call getStage or getCycleCount
// without blocking. The wait checks its condition before it sleeps, so a request made in between
// ends it at once.
void TMySearchMasterHandler::Suspend() {
  SetStage("Settled");
  if (Parts.Trace)
    Parts.Trace("network settled: " + Parts.Model.PcInfo.PcID.get() + " " + getSettledText());
  std::unique_lock lock(Lock);
  Changed.wait(lock, [this] { return !IsRun || IsRestartRequested; });
}

std::string TMySearchMasterHandler::getSettledText() {
  // A discovery that failed settles without a link, until the user acts
  // or its own restart comes.
  if (!IsStatusOK())
    return "failed: " + RunNetworkStatus;
  const size_t count = MyNetPcInfoReadUtil::ReadActivatePcList(Parts.Model.NetPcInfo).size();
  const std::string computers = ", " + std::to_string(count) + " computers";
  if (Parts.Run.getIsBeServer())
    return "server" + computers;
  // The server this computer is linked to; a server that linked to this
  // computer first need not be the best candidate this one has met.
  return "joined " + MyNetPcInfoReadUtil::ReadServerPcID(Parts.Model.NetPcInfo) + computers;
}

void TMySearchMasterHandler::StopNetwork() {
  TDebugLock::Global().Debug("Stop Network");
  Parts.Run.ClientLostConn();
  Parts.Run.ServerLostConn();
  Parts.Run.RemoveTimerJob(RestartNetworkJob);
  SearchServerRun.reset();
  Parts.Listener.StopListen();
  // The repeating job goes first so that it cannot map the port again. A MapPortAgain still under
  // way has either finished when RouterLock is taken below or finds Router empty afterwards.
  Parts.Run.RemoveTimerJob(PortMappingJob);
  {
    std::lock_guard guard(RouterLock);
    if (Router)
      Router->RemoveMapping(Parts.Model.PcInfo.InternetPort.get());
    Router.reset();
  }
  Parts.Status.ConnStatusShow.SetNotConnected();
}

void TMySearchMasterHandler::MapPortAgain() {
  if (IsStopping())
    return;
  std::lock_guard guard(RouterLock);
  if (Router && Router->getIsPortMapable())
    Router->AddMapping(Parts.Model.PcInfo.LanIp.get(), Parts.Model.PcInfo.InternetPort.get());
}

// The server's own link counts as a client, so a count of 1 means that nobody else has joined, and
// 2 prevents the restart. This only places the request; the teardown runs on the master thread.
void TMySearchMasterHandler::RestartLoneServer() {
  // A lone server looks again every ten minutes for a group formed
  // meanwhile.
  if (IsStopping() || !Parts.Run.getIsBeServer() || Parts.Run.getClientCount() > 1 ||
      Parts.Run.getIsExistLocalBackup())
    return;
  RestartNetwork();
}

} // namespace vm
