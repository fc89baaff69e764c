/*
 * Turns named, string-valued change messages into edits of widget-free view state: two status
 * trees, a host list, a warning board and status-bar panes. A post looks up the message name in
 * one table; a known name is wrapped and queued, any other goes on to the next post. When the
 * queue runs the wrapper, the same table picks a handler, which reads its values by position and
 * edits the state. Board and status-bar listeners are called after the edit, so they read the new
 * state. Handlers take no lock, so the queue has to run them one at a time, on the thread that
 * reads the views.
 */
#include "network/NetworkStatusViews.h"

#include "foundation/MySize.h"

#include <array>
#include <charconv>
#include <map>
#include <unordered_map>

namespace vm {

namespace {

// The key is the list together with the number, because numbers repeat: 7 is ConnectFailed among
// Computers, ModeConnToPc in MyStatus and Connecting in StatusBar.
struct TImageEntry {
  TNetworkImageList List;
  int ImageIndex;
  TNetworkStatusIcon Icon;
};

using L = TNetworkImageList;
using I = TNetworkStatusIcon;

// The array size has to follow the rows. One row too many does not compile; one too few leaves a
// zeroed entry with icon None, which getIcon skips.
constexpr std::array<TImageEntry, 16> ImageTable = {{
    {L::Computers, 0, I::PcOffline},
    {L::Computers, 1, I::PcOnline},
    {L::Computers, 2, I::PcServer},
    {L::Computers, 7, I::ConnectFailed},
    {L::Computers, 9, I::Connected},
    {L::MyStatus, 2, I::Waiting},
    {L::MyStatus, 3, I::Failure},
    {L::MyStatus, 4, I::Success},
    {L::MyStatus, 5, I::ModeLan},
    {L::MyStatus, 6, I::ModeGroup},
    {L::MyStatus, 7, I::ModeConnToPc},
    // The mode pane: the local network, or a group or a computer.
    {L::StatusBar, 1, I::ModeLan},
    {L::StatusBar, 8, I::PcOnline},
    {L::StatusBar, 6, I::NotConnected},
    {L::StatusBar, 7, I::Connecting},
    {L::EditionList, 1, I::EditionPc},
}};

// These numbers index the Computers list and must agree with its rows in ImageTable; a number
// without a row gets icon None.
constexpr int ImageOffline = 0, ImageOnline = 1, ImageServer = 2, ImageFailed = 7,
              ImageConnected = 9;
// Numbers of the MyStatus list, as are the three mode images that follow.
constexpr int ImageWaiting = 2, ImageFailure = 3, ImageSuccess = 4;
constexpr int ImageLan = 5, ImageGroup = 6, ImageConnToPc = 7;
// Numbers of the StatusBar list; 6 and 7 here are unrelated to ImageGroup and ImageConnToPc, which
// have the same values.
constexpr int ImageNotConnected = 6, ImageConnecting = 7;
constexpr int ImageEditionPc = 1;

// The match is exact: "True", "1" and a missing value, which At gives as empty, all count as
// false.
bool IsTrue(const std::string &Value) { return Value == "true"; }

// The value at a position; empty past the end, so a short change never
// reads out of bounds.
const std::string &At(const TNetworkFace &Face, size_t Index) {
  // Static because the function returns a reference; a local string would be gone before the
  // caller could read it.
  static const std::string Empty;
  return Index < Face.Values.size() ? Face.Values[Index] : Empty;
}

// Replaces the first %s and does not scan the inserted value, so a host or group name that itself
// contains %s is shown literally. This is plain text replacement, not printf formatting.
std::string Quoted(const char *Format, const std::string &Value) {
  std::string text = Format;
  if (auto at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, Value);
  return text;
}

} // namespace

// A linear search over the table. An image number of -1, used by cells without a picture, matches
// no row and so gives None.
TNetworkStatusIcon NetworkStatusImages::getIcon(TNetworkImageList List, int ImageIndex) {
  for (const auto &entry : ImageTable)
    if (entry.List == List && entry.ImageIndex == ImageIndex && entry.Icon != I::None)
      return entry.Icon;
  return I::None;
}

// ---- the status window -----------------------------------------------------------

TNetworkStatusWindowInfo::TNetworkStatusWindowInfo()
    : VstNetworkStatus({
          {"Computer Name",
           [](const TNetworkStatusData &d) -> TViewCell {
             // Address rows below a computer are created without a PC ID, so this column stays
             // blank for them and the name is not repeated.
             if (d.PcID.empty())
               return {};
             // Server wins over online: a row with IsServer set shows the server image whatever
             // IsOnline says. The Status column uses the same order, so picture and text agree.
             int image = d.IsServer ? ImageServer : d.IsOnline ? ImageOnline : ImageOffline;
             return {d.PcName, image, {}};
           }},
          {"IP",
           [](const TNetworkStatusData &d) -> TViewCell {
             return {d.Ip, -1, {}};
           }},
          {"Port",
           [](const TNetworkStatusData &d) -> TViewCell {
             return {d.Port, -1, {}};
           }},
          {"Mode",
           [](const TNetworkStatusData &d) -> TViewCell {
             // Without an address IsLanConn has no meaning. It may still hold an old value after
             // the computer went offline, and this test hides it.
             if (d.Ip.empty())
               return {};
             return {d.IsLanConn ? "LAN" : "Internet", -1, {}};
           }},
          {"Can Connect",
           [](const TNetworkStatusData &d) -> TViewCell {
             // Three outcomes: connected gives Yes; an address without a connection means a failed
             // attempt and gives No; no address means nothing was tried, so the cell is blank.
             if (d.IsConnect)
               return {"Yes", ImageConnected, {}};
             if (!d.Ip.empty())
               return {"No", ImageFailed, {}};
             return {};
           }},
          {"Status",
           [](const TNetworkStatusData &d) -> TViewCell {
             if (d.PcID.empty())
               return {};
             return {d.IsServer ? "Server" : d.IsOnline ? "Online" : "Offline", -1, {}};
           }},
      }),
      LvMyNetworkStatus({
          {"Description",
           [](const TMyPcStatusData &d) -> TViewCell {
             // The image comes from the row's data and starts at -1, so a row has no picture until
             // a handler sets one.
             return {d.Description, d.ImageIndex, {}};
           }},
          {"Status",
           [](const TMyPcStatusData &d) -> TViewCell {
             return {d.Status, -1, {}};
           }},
      }) {
  // Rows 1, 4, 8 and 12 have no caption on purpose of the lookup below: they remain blank lines
  // between the groups.
  static const std::map<int, const char *> Captions = {
      {MyPcStatusRow::NetworkMode, "Network Connections"},
      {MyPcStatusRow::BroadcastPort, "Broadcast Port ( UDP )"},
      {MyPcStatusRow::BroadcastRev, "Broadcast Revceive"},
      {MyPcStatusRow::LanIp, "LAN IP"},
      {MyPcStatusRow::LanPort, "LAN Port ( TCP )"},
      {MyPcStatusRow::LanAccept, "LAN Socket Accept"},
      {MyPcStatusRow::InternetIp, "Internet IP"},
      {MyPcStatusRow::InternetPort, "Internet Port ( TCP )"},
      {MyPcStatusRow::InternetAccept, "nternet Socket Accept"},
      {MyPcStatusRow::UpnpServer, "Upnp Route"},
      {MyPcStatusRow::UpnpPortMap, "Upnp Port Mapping"},
  };
  // Every number from 0 to Count - 1 gets a row, blank ones included, so that a row's position
  // equals its MyPcStatusRow constant. The decimal text of the number is the key that MyStatusRow
  // searches for.
  for (int row = 0; row < MyPcStatusRow::Count; ++row) {
    TMyPcStatusData data;
    if (auto found = Captions.find(row); found != Captions.end())
      data.Description = found->second;
    LvMyNetworkStatus.Add(LvMyNetworkStatus.Root(), std::to_string(row), std::move(data));
  }
}

TViewNode *TNetworkStatusWindowInfo::FindPc(const std::string &PcID) const {
  return VstNetworkStatus.FindChild(VstNetworkStatus.Root(), PcID);
}

TViewNode *TNetworkStatusWindowInfo::MyStatusRow(int Row) const {
  return LvMyNetworkStatus.FindChild(LvMyNetworkStatus.Root(), std::to_string(Row));
}

// The result can be null for a row number outside the table, so callers test it before use, as
// getErrorPage does.
const TMyPcStatusData *TNetworkStatusWindowInfo::MyStatus(int Row) const {
  return LvMyNetworkStatus.Data(MyStatusRow(Row));
}

int TNetworkStatusWindowInfo::getErrorPage(int Row) const {
  const TMyPcStatusData *data = MyStatus(Row);
  // IsShowError has to be tested first, because ErrorIndex keeps its last page after the error is
  // gone and is 0, a valid page, from the start.
  return data && data->IsShowError ? data->ErrorIndex : -1;
}

std::string TNetworkStatusWindowInfo::getAddressKey(const std::string &Ip,
                                                    const std::string &Port) {
  // The length prefix keeps keys distinct when the parts contain colons. Ip "a:1" with port "2"
  // gives "3:a:1:2", while ip "a" with port "1:2" gives "1:a:1:2"; without the prefix both would
  // be "a:1:2".
  return std::to_string(Ip.size()) + ":" + Ip + ":" + Port;
}

const char *TNetworkStatusWindowInfo::getErrorText(int ErrorIndex) {
  // The cases are the page numbers that the row handlers pass to SetResult: 0 and 1 for broadcast,
  // 2 for LAN, 3 for Internet. The -1 of getErrorPage falls to the default and gives an empty
  // text.
  switch (ErrorIndex) {
  case 0:
    return "Broadcast message only for LAN network connections to search LAN computers";
  case 1:
    return "Broadcast port is occupied by other application.";
  case 2:
    return "If other LAN computers cannot connect to your computers, please check your firewall. ";
  case 3:
    return "If other Internet computers cannot connect to your computers, please make sure your "
           "router internet port number is mapping to your computer port number";
  default:
    return "";
  }
}

// ---- texts ---------------------------------------------------------------------------

std::string NetworkBoardText::getSecurityText(const std::string &ErrorType,
                                              const std::string &Host) {
  if (ErrorType == NetworkErrorStatusApi::SecurityMySet)
    return Quoted("You set up Security ID Number but %s did not", Host);
  if (ErrorType == NetworkErrorStatusApi::SecurityOtherSet)
    return Quoted("%s set up Security ID Number but You did not", Host);
  // Any error type other than the two above ends here, an empty one included.
  return Quoted("Your Security ID Number and %s Security ID Number are not matched", Host);
}

std::string NetworkBoardText::getRemainText(int64_t Seconds) {
  return Quoted("It will connect again after %s or you can ",
                TimeTypeUtil::getSecondShowStr(Seconds));
}

std::string NetworkSecurityMark::Apply(const std::string &Caption, bool IsSecurity) {
  // Applying the same state twice changes nothing: "LAN" becomes "LAN ( Security )" once and is
  // then returned as it is. Removal cuts from the first mark to the end, so text after the mark
  // would be lost with it.
  const auto at = Caption.find(Mark);
  if (IsSecurity)
    return at == std::string::npos ? Caption + Mark : Caption;
  return at == std::string::npos ? Caption : Caption.substr(0, at);
}

// ---- the changes -----------------------------------------------------------------------

namespace {

using TApply = void (*)(TNetworkStatusViews &, const TNetworkFace &);

// ---- computers

void AddPc(TNetworkStatusViews &V, const TNetworkFace &F) {
  auto &tree = V.Window.VstNetworkStatus;
  // A reference into the message or to At's static empty string; both outlive this call.
  const std::string &pcID = At(F, 0);
  // An empty ID is refused because the columns take an empty PcID as the sign of an address row.
  if (pcID.empty())
    return;
  // A known computer just gets its name replaced; its address and its online, server and connected
  // flags stay.
  if (tree.Change(tree.Root(), pcID, [&](TNetworkStatusData &d) { d.PcName = At(F, 1); }))
    return;
  TNetworkStatusData data;
  data.PcID = pcID;
  data.PcName = At(F, 1);
  tree.Add(tree.Root(), pcID, std::move(data));
}

// Values: PC ID, IP, port, LAN, connected.
void SetPcConnInfo(TNetworkStatusViews &V, const TNetworkFace &F) {
  auto &tree = V.Window.VstNetworkStatus;
  TViewNode *pc = V.Window.FindPc(At(F, 0));
  const TNetworkStatusData *data = tree.Data(pc);
  // Covers an unknown computer and one already connected. Once an address has answered, later
  // reports for other addresses are ignored until SetPcOnline marks the computer offline and
  // resets IsConnect.
  if (!data || data->IsConnect)
    return;
  const std::string &ip = At(F, 1), &port = At(F, 2);
  const bool isLan = IsTrue(At(F, 3)), isConnect = IsTrue(At(F, 4));
  // Shared by the three outcomes below, so the computer's own row and an address row store an
  // attempt in the same way.
  auto record = [&](TNetworkStatusData &d) {
    d.Ip = ip;
    d.Port = port;
    d.IsConnect = isConnect;
    d.IsLanConn = isLan;
  };
  if (isConnect) {
    // A working address makes the failed ones irrelevant, so their rows go and the computer's row
    // takes the address that answered.
    tree.ClearChildren(pc);
    tree.Edit(pc, record);
    return;
  }
  // The first failure is kept on the computer's own row, failures at other addresses below it. For
  // example, failures at a:1, b:2 and again b:2 leave a:1 on the row and one child with key
  // "1:b:2". A repeat of a:1 takes the last line instead.
  if (!data->Ip.empty() && (data->Ip != ip || data->Port != port)) {
    const std::string key = TNetworkStatusWindowInfo::getAddressKey(ip, port);
    TViewNode *child = tree.FindChild(pc, key);
    // An address that failed before is found by its key and edited again, so repeated attempts do
    // not pile up rows.
    if (!child)
      child = tree.Add(pc, key, {});
    tree.Edit(child, record);
    // An empty std::function throws when called, so the listener is tested first. It is called for
    // a repeated failure too, not just for a new child.
    if (V.Window.OnExpand)
      V.Window.OnExpand(pc);
    return;
  }
  tree.Edit(pc, record);
}

void SetPcOnline(TNetworkStatusViews &V, const TNetworkFace &F) {
  const bool isOnline = IsTrue(At(F, 1));
  V.Window.VstNetworkStatus.Change(V.Window.VstNetworkStatus.Root(), At(F, 0),
                                   [&](TNetworkStatusData &d) {
                                     // Going online sets just this flag; the address arrives in a
                                     // separate change.
                                     d.IsOnline = isOnline;
                                     if (isOnline)
                                       return;
                                     // Going offline forgets the connection, which also lets
                                     // SetPcConnInfo accept reports again. IsLanConn can stay as
                                     // it is because the Mode column is blank without an address.
                                     // Failed-address children are not removed here.
                                     d.IsConnect = false;
                                     d.Ip.clear();
                                     d.Port.clear();
                                     d.IsServer = false;
                                   });
}

void SetPcServer(TNetworkStatusViews &V, const TNetworkFace &F) {
  V.Window.VstNetworkStatus.Change(V.Window.VstNetworkStatus.Root(), At(F, 0),
                                   [&](TNetworkStatusData &d) { d.IsServer = IsTrue(At(F, 1)); });
}

// Removes the computers together with the address rows below them; the root stays and can be
// filled again.
void ClearPcs(TNetworkStatusViews &V, const TNetworkFace &) {
  V.Window.VstNetworkStatus.ClearChildren(V.Window.VstNetworkStatus.Root());
}

// ---- this computer's rows

void EditRow(TNetworkStatusViews &V, int Row, const std::function<void(TMyPcStatusData &)> &Edit) {
  V.Window.LvMyNetworkStatus.Edit(V.Window.MyStatusRow(Row), Edit);
}

void SetStatus(TNetworkStatusViews &V, int Row, const std::string &Status) {
  EditRow(V, Row, [&](TMyPcStatusData &d) { d.Status = Status; });
}

// Status, image and explanation page (-1: none) of a row.
void SetResult(TNetworkStatusViews &V, int Row, const std::string &Status, int Image,
               int ErrorPage) {
  EditRow(V, Row, [&](TMyPcStatusData &d) {
    d.Status = Status;
    d.ImageIndex = Image;
    // A page of -1 turns the explanation off and leaves ErrorIndex unchanged; readers have to go
    // through IsShowError.
    d.IsShowError = ErrorPage >= 0;
    if (ErrorPage >= 0)
      d.ErrorIndex = ErrorPage;
  });
}

// The second value is used by two modes: "Group" with "Work" shows "Group: Work" and image 6. Any
// other mode is shown as it came, with the LAN image.
void SetNetworkMode(TNetworkStatusViews &V, const TNetworkFace &F) {
  const std::string &mode = At(F, 0);
  int image = ImageLan;
  std::string text = mode;
  if (mode == "Group" || mode == "Connect to pc") {
    image = mode == "Group" ? ImageGroup : ImageConnToPc;
    text += ": " + At(F, 1);
  }
  EditRow(V, MyPcStatusRow::NetworkMode, [&](TMyPcStatusData &d) {
    d.Status = text;
    d.ImageIndex = image;
  });
}

void BroadcastDisable(TNetworkStatusViews &V, const TNetworkFace &) {
  SetStatus(V, MyPcStatusRow::BroadcastPort, "N/A");
  // Being switched off is not a failure, hence the success image, but page 0 still explains why
  // there is no result.
  SetResult(V, MyPcStatusRow::BroadcastRev, "N/A", ImageSuccess, 0);
}

void BroadcastSetPort(TNetworkStatusViews &V, const TNetworkFace &F) {
  SetStatus(V, MyPcStatusRow::BroadcastPort, At(F, 0));
  // The second value carries the outcome: empty or absent means success, anything else is the
  // error text, shown as the status with page 1.
  const std::string &error = At(F, 1);
  if (error.empty())
    SetResult(V, MyPcStatusRow::BroadcastRev, "Success", ImageSuccess, -1);
  else
    SetResult(V, MyPcStatusRow::BroadcastRev, error, ImageFailure, 1);
}

void LanSetSocket(TNetworkStatusViews &V, const TNetworkFace &F) {
  SetStatus(V, MyPcStatusRow::LanIp, At(F, 0));
  SetStatus(V, MyPcStatusRow::LanPort, At(F, 1));
  // A new socket has accepted nothing yet, so this overwrites an earlier success. The row waits,
  // with page 2 explaining, until LanSuccess arrives.
  SetResult(V, MyPcStatusRow::LanAccept, "have not accept any connections from other LAN computers",
            ImageWaiting, 2);
}

void LanSuccess(TNetworkStatusViews &V, const TNetworkFace &) {
  SetResult(V, MyPcStatusRow::LanAccept, "Success", ImageSuccess, -1);
}

void InternetSetSocket(TNetworkStatusViews &V, const TNetworkFace &F) {
  SetStatus(V, MyPcStatusRow::InternetIp, At(F, 0));
  SetStatus(V, MyPcStatusRow::InternetPort, At(F, 1));
  // Same waiting state as for the LAN, with its own page 3; InternetSuccess ends it.
  SetResult(V, MyPcStatusRow::InternetAccept,
            "have not accept any connections from other Internet computers", ImageWaiting, 3);
}

void InternetSuccess(TNetworkStatusViews &V, const TNetworkFace &) {
  SetResult(V, MyPcStatusRow::InternetAccept, "Success", ImageSuccess, -1);
}

void UpnpServer(TNetworkStatusViews &V, const TNetworkFace &F) {
  // The control address in the second value is shown just for a found route; otherwise it is
  // ignored.
  SetStatus(V, MyPcStatusRow::UpnpServer,
            IsTrue(At(F, 0)) ? "Yes. Control Url: " + At(F, 1) : std::string("No."));
}

void UpnpPortMap(TNetworkStatusViews &V, const TNetworkFace &F) {
  SetStatus(V, MyPcStatusRow::UpnpPortMap, IsTrue(At(F, 0)) ? "Success" : "Failure");
}

// ---- the board

void ShowRemote(TNetworkStatusViews &V, TRemoteWarningPage Page) {
  // Callers fill in the text of the page first. This replaces whatever page the board was showing,
  // an edition warning included, unless the caller checked for that.
  V.Board.Page = TBoardPage::NotConn;
  V.Board.RemotePage = Page;
  V.Board.IsVisible = true;
}

// Stores the values that the board's buttons read. The group handlers do not call it, so after a
// group error the last host is still held.
void RememberHost(TNetworkStatusViews &V, const TNetworkFace &F) {
  V.Board.RemoteDomain = At(F, 0);
  V.Board.RemotePort = At(F, 1);
}

void PcError(TNetworkStatusViews &V, const TNetworkFace &F) {
  // A failed connection must not cover a visible edition warning. The return comes before
  // RememberHost, so the title and the stored host stay unchanged too.
  if (V.Board.IsShowingEdition())
    return;
  V.Board.NotConnPcTitle =
      Quoted("Remote computer \"%s\" cannot connect.", At(F, 0) + ":" + At(F, 1));
  RememberHost(V, F);
  ShowRemote(V, TRemoteWarningPage::NotConnPc);
}

void PcIpError(TNetworkStatusViews &V, const TNetworkFace &F) {
  V.Board.IpError = Quoted("Can not parse \"%s\" to ip address.", At(F, 0));
  RememberHost(V, F);
  ShowRemote(V, TRemoteWarningPage::IpError);
}

void PcSecurityError(TNetworkStatusViews &V, const TNetworkFace &F) {
  // The error type is the third value; the first two are joined as host:port for the message.
  V.Board.ConnPcSecurityID = NetworkBoardText::getSecurityText(At(F, 2), At(F, 0) + ":" + At(F, 1));
  RememberHost(V, F);
  ShowRemote(V, TRemoteWarningPage::SecurityIDError);
}

void GroupNotExist(TNetworkStatusViews &V, const TNetworkFace &F) {
  V.Board.GroupNotExist = Quoted("Group \"%s\" does not exist.", At(F, 0));
  // Kept apart from the sentence above, so a button can read the bare group name.
  V.Board.RemoteGroupName = At(F, 0);
  ShowRemote(V, TRemoteWarningPage::GroupNotExist);
}

void GroupPasswordError(TNetworkStatusViews &V, const TNetworkFace &F) {
  V.Board.GroupPassword = Quoted("Group \"%s\" password is incorrect.", At(F, 0));
  V.Board.RemoteGroupName = At(F, 0);
  ShowRemote(V, TRemoteWarningPage::GroupPasswordError);
}

void ConnRemain(TNetworkStatusViews &V, const TNetworkFace &F) {
  const std::string &text = At(F, 0);
  int64_t seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a non-negative number: "12" gives 12, while "12s", "-5", an empty text
  // and an overflowing number all give 0.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 0)
    seconds = 0;
  V.Board.NetworkConn = NetworkBoardText::getRemainText(seconds);
  // Two pages show the same countdown, so both texts are set. Page and visibility are left alone:
  // a tick does not open a hidden board.
  V.Board.IpErrorTime = V.Board.NetworkConn;
}

void NotPcShow(TNetworkStatusViews &V, const TNetworkFace &) {
  // This page has the lowest priority and appears just when the board is hidden, so it cannot
  // replace a warning.
  if (V.Board.IsVisible)
    return;
  V.Board.Page = TBoardPage::NoPc;
  V.Board.IsVisible = true;
}

void HideBoard(TNetworkStatusViews &V, const TNetworkFace &) { V.Board.IsVisible = false; }

// Unlike HideBoard, which hides any page, this leaves a visible edition warning standing.
void NoPcErrorHide(TNetworkStatusViews &V, const TNetworkFace &) {
  if (!V.Board.IsShowingEdition())
    V.Board.IsVisible = false;
}

void ShowEdition(TNetworkStatusViews &V, TEditionPage Page) {
  V.Board.Page = TBoardPage::EditionNotMatch;
  V.Board.EditionPage = Page;
  V.Board.IsVisible = true;
}

void OldEdition(TNetworkStatusViews &V, const TNetworkFace &) {
  ShowEdition(V, TEditionPage::NewEdition);
}

void NewEdition(TNetworkStatusViews &V, const TNetworkFace &) {
  ShowEdition(V, TEditionPage::OldEdition);
}

// ---- the edition list

void EditionAdd(TNetworkStatusViews &V, const TNetworkFace &F) {
  const std::string &ip = At(F, 0);
  // The IP is the key. A second report for the same IP is dropped, so the name given first stays.
  if (ip.empty() || V.LvComputer.FindChild(V.LvComputer.Root(), ip))
    return;
  V.LvComputer.Add(V.LvComputer.Root(), ip, {ip, At(F, 1)});
}

void EditionRemove(TNetworkStatusViews &V, const TNetworkFace &F) {
  // Returning when nothing was removed keeps the check below tied to a real removal; an unknown IP
  // does not hide the board.
  if (!V.LvComputer.RemoveChild(V.LvComputer.Root(), At(F, 0)))
    return;
  // The edition warning goes with the last listed host. Another page on the board stays visible.
  if (V.LvComputer.Root()->ChildCount() == 0 && V.Board.IsShowingEdition())
    V.Board.IsVisible = false;
}

void EditionClear(TNetworkStatusViews &V, const TNetworkFace &) {
  V.LvComputer.ClearChildren(V.LvComputer.Root());
}

// ---- the status bar

void NotConn(TNetworkStatusViews &V, const TNetworkFace &) {
  V.StatusBar.MyStatus = "Not Connected";
  V.StatusBar.MyStatusImage = ImageNotConnected;
  // Restarting the count makes the next attempt begin with one dot and image 7.
  V.StatusBar.BlinkCount = 0;
}

void Conning(TNetworkStatusViews &V, const TNetworkFace &) {
  auto &bar = V.StatusBar;
  // Wraps before it could overflow; the dots and the image keep their turn.
  bar.BlinkCount = bar.BlinkCount >= 1 << 30 ? 1 : bar.BlinkCount + 1;
  // One step per message: counts 1, 2, 3, 4 show one, two, three and no dots, with images 7, 6, 7,
  // 6. The wrap goes from 2^30, a multiple of 4, to 1, so the cycle continues without a jump.
  bar.MyStatus = "Connecting" + std::string(static_cast<size_t>(bar.BlinkCount % 4), '.');
  bar.MyStatusImage = bar.BlinkCount % 2 == 1 ? ImageConnecting : ImageNotConnected;
}

void Conn(TNetworkStatusViews &V, const TNetworkFace &) {
  V.StatusBar.MyStatus = "Connected";
  // The same image that Conning blinks with, now held steady.
  V.StatusBar.MyStatusImage = ImageConnecting;
  V.StatusBar.BlinkCount = 0;
}

void SecuritySet(TNetworkStatusViews &V, const TNetworkFace &F) {
  // Edits the caption already shown in the pane and adds or removes just the mark.
  V.StatusBar.NetworkMode = NetworkSecurityMark::Apply(V.StatusBar.NetworkMode, IsTrue(At(F, 0)));
}

void NetworkOpen(TNetworkStatusViews &V, const TNetworkFace &) {
  V.StatusBar.IsNetworkEnabled = true;
}
void NetworkClose(TNetworkStatusViews &V, const TNetworkFace &) {
  V.StatusBar.IsNetworkEnabled = false;
}

// Tells TNetworkStatusViews::Apply which listener to call after the handler. Window has no
// listener there.
enum class TTouches { Window, Board, StatusBar };

struct TFaceEntry {
  TApply Apply;
  TTouches Touches;
};

// The one list of known messages. Both IsStatusFace and Apply use it, so a message that is queued
// also finds its handler. A new message needs an entry here, or it is passed on to the next post.
const std::unordered_map<std::string, TFaceEntry> &Faces() {
  using T = TTouches;
  // Built on the first call; C++ makes that initialisation thread-safe, and the const map is not
  // changed afterwards, so lookups from several threads do not conflict.
  static const std::unordered_map<std::string, TFaceEntry> faces = {
      {"TNetworkStatusAddFace", {AddPc, T::Window}},
      {"TNetworkStatusSetConnectInfoFace", {SetPcConnInfo, T::Window}},
      {"TNetworkStatusSetIsOnlineFace", {SetPcOnline, T::Window}},
      {"TNetworkStatusSetIsServerFace", {SetPcServer, T::Window}},
      {"TNetworkStatusClearFace", {ClearPcs, T::Window}},
      {"TMyPcStatusNetworkModeSetFace", {SetNetworkMode, T::Window}},
      {"TMyPcStatusBroadcastDisableFace", {BroadcastDisable, T::Window}},
      {"TMyPcStatusBroadcastSetPortFace", {BroadcastSetPort, T::Window}},
      {"TMyPcStatusLanSetSocketFace", {LanSetSocket, T::Window}},
      {"TMyPcStatusLanSuccessFace", {LanSuccess, T::Window}},
      {"TMyPcStatusInternetSetSocketFace", {InternetSetSocket, T::Window}},
      {"TMyPcStatusInternetSuccessFace", {InternetSuccess, T::Window}},
      {"TMyPcStatusUpnpServerFace", {UpnpServer, T::Window}},
      {"TMyPcStatusUpnpPortMapFace", {UpnpPortMap, T::Window}},
      {"TPlNetworkConnPcError", {PcError, T::Board}},
      {"TPlNetworkConnPcIpError", {PcIpError, T::Board}},
      {"TPlNetworkConnPcSecurityNumberError", {PcSecurityError, T::Board}},
      {"TPlNetworkGroupNotExist", {GroupNotExist, T::Board}},
      {"TPlNetworkGroupPasswordError", {GroupPasswordError, T::Board}},
      {"TPlNetworkConnRemainInfo", {ConnRemain, T::Board}},
      {"TPlNetworkNotPcShowInfo", {NotPcShow, T::Board}},
      {"TPlNetworkConnHideInfo", {HideBoard, T::Board}},
      {"TPlNetworkNoPcErrorHindeInfo", {NoPcErrorHide, T::Board}},
      {"TPlNetworkPcExistOldEditionInfo", {OldEdition, T::Board}},
      {"TPlNetworkPcExistNewEditionInfo", {NewEdition, T::Board}},
      {"TConnEditionAddFace", {EditionAdd, T::Window}},
      {"TConnEditionRemoveFace", {EditionRemove, T::Board}},
      {"TConnEditionClearFace", {EditionClear, T::Window}},
      {"TSbMyStatusNotConnInfo", {NotConn, T::StatusBar}},
      {"TSbMyStatusConningInfo", {Conning, T::StatusBar}},
      {"TSbMyStatusConnInfo", {Conn, T::StatusBar}},
      {"TSbNetworkSecuritySetFace", {SecuritySet, T::StatusBar}},
      {"TPmNetworkOpenChangeInfo", {NetworkOpen, T::StatusBar}},
      {"TPmNetworkCloseChangeInfo", {NetworkClose, T::StatusBar}},
  };
  return faces;
}

// Carries one message to the UI thread. It owns the message, since the poster's copy may be gone
// by then, but holds the views by reference, so they must still exist when Update runs.
class TNetworkStatusFaceChange final : public TFaceChangeInfo {
public:
  TNetworkStatusFaceChange(TNetworkStatusViews &Views, TNetworkFace Face)
      : Views(Views), Face(std::move(Face)) {}
  void Update() override { Views.Apply(Face); }

private:
  TNetworkStatusViews &Views;
  TNetworkFace Face;
};

} // namespace

TNetworkStatusViews::TNetworkStatusViews()
    : LvComputer({
          {"Computer IP",
           [](const TConnEditonData &d) -> TViewCell {
             return {d.Ip, ImageEditionPc, {}};
           }},
          {"Computer Name",
           [](const TConnEditonData &d) -> TViewCell {
             return {d.PcName, -1, {}};
           }},
      }) {}

bool TNetworkStatusViews::IsStatusFace(const std::string &Name) { return Faces().count(Name) > 0; }

bool TNetworkStatusViews::Apply(const TNetworkFace &Face) {
  auto found = Faces().find(Face.Name);
  if (found == Faces().end())
    return false;
  // The handler returns nothing, so the listener below is called even when the handler left the
  // state unchanged, such as PcError during an edition warning.
  found->second.Apply(*this, Face);
  if (found->second.Touches == TTouches::Board && OnBoardChanged)
    OnBoardChanged();
  if (found->second.Touches == TTouches::StatusBar && OnStatusBarChanged)
    OnStatusBarChanged();
  return true;
}

TNetworkStatusFacePost::TNetworkStatusFacePost(TNetworkStatusViews &Views, TNetworkFacePost &Next,
                                               TQueue Queue)
    : Views(Views), Next(Next), Queue(std::move(Queue)) {}

// The name is tested before the message is moved, and each path moves it once. For a known name
// nothing changes in the views here; the edit happens when the queue runs Update.
void TNetworkStatusFacePost::Post(TNetworkFace Face) {
  if (!TNetworkStatusViews::IsStatusFace(Face.Name)) {
    Next.Post(std::move(Face));
    return;
  }
  Queue(std::make_unique<TNetworkStatusFaceChange>(Views, std::move(Face)));
}

} // namespace vm
