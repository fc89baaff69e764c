/*
 * Finds the computers of a named group through a directory asked over HTTP. Update logs in, reads
 * the computer list from the login answer, queues pings and starts the heartbeat thread, which
 * keeps reporting and, on a lone server, watches the directory's server number. Requests give back
 * plain answer text, with ConnError standing for a failure. SetGroupInfo must come before Update,
 * since the login and the thread use its values. The destructor stops the thread before it logs
 * out.
 */
#include "network/GroupSearchServer.h"

#include "foundation/DebugLock.h"
#include "foundation/MyString.h"
#include "network/Addresses.h"
#include "network/HttpClient.h"
#include "network/TcpConn.h"

#include <algorithm>
#include <charconv>

namespace vm {

namespace {

constexpr const char *IosDevice = "ios";
constexpr size_t MaxIDLength = 64;

// The list comes from outside, so the ID's length and both addresses and ports are checked before
// a ping is queued. The name and device type are not checked.
bool IsWellFormed(const TStandardPcInfo &Pc) {
  return !Pc.PcID.empty() && Pc.PcID.size() <= MaxIDLength && MyParseHost::IsIpStr(Pc.LanIp) &&
         MyParseHost::IsPortStr(Pc.LanPort) && MyParseHost::IsIpStr(Pc.InternetIp) &&
         MyParseHost::IsPortStr(Pc.InternetPort);
}

// One directory request of a group's account, which ends early when the
// stop test says so.
std::string StandardRequest(const TModeDiscoverySetup &Setup, const std::string &GroupName,
                            const std::string &Password, const std::string &Cmd,
                            std::function<bool()> IsStopped) {
  TFindStandardNetworkHttp http(Setup, GroupName, Password);
  http.SetCmd(Cmd);
  http.SetStopTest(std::move(IsStopped));
  return http.get();
}

} // namespace

// ---- one request ------------------------------------------------------------

std::string TFindStandardNetworkHttp::get() {
  // Without a directory the caller sees the same answer as for a failed request, so it needs no
  // case of its own.
  if (Setup.DirectoryUrl.empty())
    return StandardAnswer::ConnError;
  const TPcInfo &pc = Setup.Model.PcInfo;
  // The same fields go with each command; only cmd in the URL tells the requests apart.
  const THttpFields fields = {
      {"CompanyName", CompanyName},
      {"Password", Password},
      {"PcID", pc.PcID.get()},
      {"PcName", pc.PcName.get()},
      {"LanIp", pc.LanIp.get()},
      {"LanPort", pc.LanPort.get()},
      {"InternetIp", pc.InternetIp.get()},
      {"InternetPort", pc.InternetPort.get()},
      {"CloudIDNumber", Setup.Run.getCloudIDNumMD5()},
      {"EditionNumber", std::to_string(ProtocolEdition)},
      {"DeviceType", "pc"},
  };
  const std::string url = Setup.DirectoryUrl + "?cmd=" + Cmd;
  THttpRequest request = THttpClient::FormRequest(url, fields);
  // One value limits both connecting and reading: the one from SetTimeout if given, else the
  // general request timeout.
  request.ConnectTimeout = request.ReadTimeout = Timeout.value_or(Setup.Timings.DirectoryRequestTimeout);
  request.IsStopped = IsStopped;
  const THttpResponse answer = THttpClient::Perform(request);
  if (!answer.IsOK) {
    if (Setup.DayLog)
      Setup.DayLog("directory request " + Cmd + " failed: " + answer.Error);
    return StandardAnswer::ConnError;
  }
  if (Setup.DayLog) {
    // The group password and the security digest stay out of the log.
    std::string params;
    for (const auto &[name, value] : fields) {
      const bool isSecret = name == "Password" || name == "CloudIDNumber";
      params += " " + name + "=" + (isSecret ? std::string() : value);
    }
    Setup.DayLog("UrlStr: " + url);
    Setup.DayLog("Params:" + params);
  }
  return answer.Body;
}

// ---- answers ----------------------------------------------------------------

std::vector<TStandardPcInfo> StandardPcListUtil::ReadPcList(const std::string &PcListMsg) {
  std::vector<TStandardPcInfo> list;
  size_t seen = 0;
  for (const std::string &entry : MySplitStr::getList(PcListMsg, StandardAnswer::PcSplit)) {
    // Counts bad and repeated entries too, so an overlong answer costs at most MaxPcCount rounds
    // however little of it is usable.
    if (++seen > MaxPcCount)
      break;
    const auto fields = MySplitStr::getList(entry, StandardAnswer::PcProSplit);
    // Index 7 is the highest one used, so eight fields are needed. Field 6 is passed over, and
    // fields after 7 are ignored.
    if (fields.size() <= 7)
      continue;
    TStandardPcInfo pc{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[7]};
    if (!IsWellFormed(pc))
      continue;
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const TStandardPcInfo &known) { return known.PcID == pc.PcID; });
    // A repeated PcID replaces the earlier entry in its place: each computer is pinged once, at
    // the address listed last.
    if (same != list.end())
      *same = std::move(pc);
    else
      list.push_back(std::move(pc));
  }
  return list;
}

// The whole text, apart from surrounding space, must be one number that fits: "12" gives 12, while
// "12x" stops at the x and fails. Number may be overwritten even then, so use it only after true.
bool StandardPcListUtil::ReadServerNumber(const std::string &Answer, int64_t &Number) {
  const std::string_view text = MyString::TrimSpace(Answer);
  if (text.empty())
    return false;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, Number);
  return error == std::errc() && stop == end;
}

// ---- the heartbeat ------------------------------------------------------------

TStandardHearBetThread::TStandardHearBetThread(const TModeDiscoverySetup &Setup)
    : TDebugThread("Standard HeartBeat"), Setup(Setup) {}

// Stopped here because the thread uses this class's members, which are gone by the time the base
// destructor runs.
TStandardHearBetThread::~TStandardHearBetThread() { Stop(); }

// Call it before the thread starts: Request reads both strings without a lock.
void TStandardHearBetThread::SetAccountInfo(std::string Name, std::string Value) {
  AccountName = std::move(Name);
  Password = std::move(Value);
}

std::string TStandardHearBetThread::Request(const std::string &Cmd) {
  // The stop test lets a stop of the thread end a running request too, instead of waiting for its
  // timeout.
  return StandardRequest(Setup, AccountName, Password, Cmd, [this] { return Terminated(); });
}

void TStandardHearBetThread::Execute() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // Counting from the start puts the first heartbeat one interval after the thread begins.
  auto lastHeartBeat = start;
  auto lastCheck = start;
  bool isChecked = false;
  while (!Terminated()) {
    const auto now = Clock::now();
    if (now - lastHeartBeat >= Setup.Timings.DirectoryHeartBeatInterval) {
      Request(StandardCmd::HeartBeat);
      // The clock is read again after the request, so the interval runs from its end and a slow
      // directory is not asked back to back.
      lastHeartBeat = Clock::now();
    }
    // The first check at once, then every interval; a failed request
    // waits the interval too, so a directory that is down is not asked
    // at every step.
    if (!isChecked || now - lastCheck >= Setup.Timings.DirectoryServerNumberInterval) {
      CheckServerNumber();
      ++CheckCount;
      isChecked = true;
      lastCheck = Clock::now();
    }
    WaitWake(Setup.Timings.RunLoopStep);
  }
}

void TStandardHearBetThread::CheckServerNumber() {
  // Only a lone server watches for another server of its group.
  if (!Setup.Run.getIsBeServer() || Setup.Run.getClientCount() > 1)
    return;
  // -1 means that no number is stored yet. The first good answer, say 5, is only stored. Later
  // answers are compared with it: another 5 changes nothing, a 6 restarts the network.
  const int64_t last = LastServerNumber.load();
  int64_t number = 0;
  const std::string answer =
      Request(last == -1 ? StandardCmd::AddServerNumber : StandardCmd::ReadServerNumber);
  // An unreadable answer changes nothing. If no number was stored yet, the next check asks with
  // AddServerNumber again.
  if (!StandardPcListUtil::ReadServerNumber(answer, number))
    return;
  if (last == -1) {
    LastServerNumber.store(number);
    return;
  }
  // An answer that arrives while the thread is being stopped must not restart the network.
  if (number != last && !Terminated())
    Setup.Events.RestartNetwork();
}

// ---- the discovery ------------------------------------------------------------

TGroupSearchServer::TGroupSearchServer(TModeDiscoverySetup Setup)
    : Setup(std::move(Setup)), StandardHearBetThread(this->Setup) {}

TGroupSearchServer::~TGroupSearchServer() {
  // Stopped first, so that no heartbeat can follow the logout.
  StandardHearBetThread.Stop();
  StandardPcList.clear();
  // Only a login that succeeded needs a logout.
  if (!IsLoggedIn)
    return;
  // The cycle is over: a directory that does not answer soon is not
  // waited for.
  TFindStandardNetworkHttp http(Setup, GroupName, Password);
  // Request is not used here, because its stop test would cut the logout off once IsRun is false.
  http.SetCmd(StandardCmd::Logout);
  http.SetTimeout(Setup.Timings.DirectoryLogoutTimeout);
  http.get();
}

void TGroupSearchServer::SetGroupInfo(std::string Name, std::string Value) {
  GroupName = std::move(Name);
  Password = std::move(Value);
}

std::string TGroupSearchServer::Request(const std::string &Cmd) {
  // Tied to the run, so ending it also ends a login that is still waiting for its answer.
  return StandardRequest(Setup, GroupName, Password, Cmd, [this] { return !Setup.IsRun(); });
}

void TGroupSearchServer::Update() {
  TDebugLock::Global().Debug("Group Search Server");
  Setup.StatusApis.MyStatus.GroupConnections(GroupName);
  Setup.StatusApis.MyStatus.SetBroadcastDisable();
  // Without a login there is no list to ping, and the heartbeat thread is not started.
  if (!Login())
    return;
  StandardPcList = StandardPcListUtil::ReadPcList(StandardPcMsg);
  PingGroupPc();
  // The account must be in place before Start, as the thread reads it from then on.
  StandardHearBetThread.SetAccountInfo(GroupName, Password);
  StandardHearBetThread.Start();
}

bool TGroupSearchServer::Login() {
  TDebugLock::Global().Debug("Login Group");
  const std::string answer = Request(StandardCmd::Login);
  if (Setup.DayLog)
    Setup.DayLog("HttpResult:" + answer);
  // Only the two account errors below change this status. A failed connection or an unknown answer
  // returns false and leaves it at StatusOK.
  RunNetworkStatus = StatusOK;
  if (answer == StandardAnswer::ConnError)
    return false;
  // An account error is told in three places: the error box, the event for the account and the
  // error status.
  if (answer == StandardAnswer::CompanyNotFind) {
    RunNetworkStatus = StatusGroupNotExist;
    Setup.Events.ShowErrorBox(MyString::FormatStr("Group name \"%s\" does not exist.", GroupName));
    Setup.Events.AccountNotExist(GroupName, Password);
    Setup.StatusApis.ErrorStatus.ShowGroupNotExist(GroupName);
    return false;
  }
  if (answer == StandardAnswer::PasswordError) {
    RunNetworkStatus = StatusGroupPassowrdError;
    Setup.Events.ShowErrorBox("Password is incorrect.Please input password again.");
    Setup.Events.PasswordError(GroupName);
    Setup.StatusApis.ErrorStatus.ShowGroupPasswordError(GroupName);
    return false;
  }
  // A good answer is "OK", then ResultSplit and the computer list. "OK" alone is a login too and
  // leaves StandardPcMsg as it was.
  const auto pieces = MySplitStr::getList(answer, StandardAnswer::ResultSplit);
  if (pieces.empty() || pieces[0] != "OK")
    return false;
  if (pieces.size() > 1)
    StandardPcMsg = pieces[1];
  // From here on the destructor sends a logout.
  IsLoggedIn = true;
  return true;
}

void TGroupSearchServer::PingGroupPc() {
  TDebugLock::Global().Debug("Ping Group Pc");
  for (const TStandardPcInfo &pc : StandardPcList) {
    // These devices are neither added to the computers nor pinged.
    if (pc.DeviceType == IosDevice)
      continue;
    Setup.Events.AddNetPc(pc.PcID, pc.PcName);
    Setup.Run.QueueInternetPing(pc.PcID, pc.LanIp, pc.LanPort, pc.InternetIp, pc.InternetPort);
  }
}

// The answer is not looked at, so a failed report is not repeated here.
void TGroupSearchServer::BeServer() { Request(StandardCmd::BeServer); }

} // namespace vm
