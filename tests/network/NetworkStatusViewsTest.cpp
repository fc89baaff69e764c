// The network's status views without widgets, driven by the changes the
// status operations post: the computer tree with its failed addresses,
// this computer's own rows, the warning board, the edition list and the
// status-bar panes.

#include "network/NetworkStatusViews.h"

#include "network/MyNetPcInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace vm {
namespace {

// Posts straight into the views, as the UI queue does later on the UI
// thread.
class TDirectPost final : public TNetworkFacePost {
public:
  // The views are held by reference and must outlive this post.
  explicit TDirectPost(TNetworkStatusViews &Views) : Views(Views) {}
  // Apply returns false for a face it does not know, which fails the test with the face's name.
  // ASSERT_TRUE leaves just this method, so the test itself runs on.
  void Post(TNetworkFace Face) override { ASSERT_TRUE(Views.Apply(Face)) << Face.Name; }

private:
  TNetworkStatusViews &Views;
};

// The members are declared in the order they depend on each other: Post needs Views, and Apis
// needs Post and NetPcInfo. A change made through Apis is therefore in the views as soon as the
// call returns.
class NetworkStatusViews : public ::testing::Test {
protected:
  // The columns of the computer tree are 0 for the name, 1 for the address, 2 for the port, 3 for
  // LAN or Internet, 4 for whether it can connect and 5 for the status.
  std::string Cell(const TViewNode *Node, int Column) const {
    return Views.Window.VstNetworkStatus.Cell(Node, Column).Text;
  }
  int Image(const TViewNode *Node, int Column) const {
    return Views.Window.VstNetworkStatus.Cell(Node, Column).ImageIndex;
  }
  // Gives null when the computer has no row.
  TViewNode *Pc(const std::string &PcID) const { return Views.Window.FindPc(PcID); }

  TNetworkStatusViews Views;
  TDirectPost Post{Views};
  TMyNetPcInfo NetPcInfo;
  TNetworkStatusApis Apis{Post, NetPcInfo};
};

// ---- computers -------------------------------------------------------------------

TEST_F(NetworkStatusViews, FailedAddressesBecomeChildRowsUntilOneAnswers) {
  // The steps run on one computer, so each expected row is the result of all steps up to it.
  struct TStep {
    const char *Ip;
    const char *Port;
    bool IsConnect;
    // What the computer row and its children then show.
    const char *RowIp;
    const char *RowPort;
    const char *CanConnect;
    std::vector<std::string> ChildIps;
  };
  const TStep steps[] = {
      {"192.0.2.2", "9595", false, "192.0.2.2", "9595", "No", {}},
      // The same address again stays on the computer row.
      {"192.0.2.2", "9595", false, "192.0.2.2", "9595", "No", {}},
      {"198.51.100.4", "9595", false, "192.0.2.2", "9595", "No", {"198.51.100.4"}},
      // Another port of the same host is another address.
      {"192.0.2.2", "9600", false, "192.0.2.2", "9595", "No", {"198.51.100.4", "192.0.2.2"}},
      {"198.51.100.4", "9595", false, "192.0.2.2", "9595", "No", {"198.51.100.4", "192.0.2.2"}},
      {"192.168.1.7", "9595", true, "192.168.1.7", "9595", "Yes", {}},
      // The first confirmed address stays until the computer goes offline.
      {"10.9.9.9", "1", false, "192.168.1.7", "9595", "Yes", {}},
      {"10.9.9.9", "1", true, "192.168.1.7", "9595", "Yes", {}},
  };
  std::vector<const TViewNode *> expanded;
  // The callback notes each row the window asks to expand. Three are expected in the end, as many
  // as there are steps that leave the row with children.
  Views.Window.OnExpand = [&](const TViewNode *Row) { expanded.push_back(Row); };
  Apis.Status.AddItem("B2", "Bob");
  for (const auto &step : steps) {
    SCOPED_TRACE(std::string(step.Ip) + ":" + step.Port);
    // The first flag chooses between "LAN" and "Internet" in column 3, and the second says whether
    // the address answered.
    Apis.Status.SetConnInfo("B2", step.Ip, true, step.IsConnect, step.Port);
    TViewNode *row = Pc("B2");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Cell(row, 1), step.RowIp);
    EXPECT_EQ(Cell(row, 2), step.RowPort);
    EXPECT_EQ(Cell(row, 3), "LAN");
    EXPECT_EQ(Cell(row, 4), step.CanConnect);
    // The image follows the text, 9 for "Yes" and 7 for "No". The step's own flag is not enough,
    // because a failure after the confirmed address leaves the row at "Yes".
    EXPECT_EQ(Image(row, 4), step.IsConnect || Cell(row, 4) == "Yes" ? 9 : 7);
    // The count must match before the loop uses it as an index into ChildIps.
    ASSERT_EQ(row->ChildCount(), static_cast<int>(step.ChildIps.size()));
    for (int i = 0; i < row->ChildCount(); ++i) {
      const TViewNode *child = row->Child(i);
      // A child shows a failed address and nothing of the computer itself, so its name and status
      // cells stay empty.
      EXPECT_EQ(Cell(child, 1), step.ChildIps[i]);
      EXPECT_EQ(Cell(child, 4), "No");
      EXPECT_EQ(Cell(child, 0), "");
      EXPECT_EQ(Cell(child, 5), "");
    }
  }
  EXPECT_EQ(expanded.size(), 3u);
}

TEST_F(NetworkStatusViews, ComputerRowsShowTheirStateAndGoingOfflineClearsTheAddress) {
  Apis.Status.SetConnInfo("XX", "192.0.2.9", true, true, "9595"); // no row: nothing
  EXPECT_EQ(Pc("XX"), nullptr);
  Apis.Status.AddItem("B2", "Bob");
  // The node is looked up once and used through all cases, so a repeated AddItem must rename this
  // row and not put another in its place.
  TViewNode *row = Pc("B2");
  ASSERT_NE(row, nullptr);
  struct TCase {
    std::function<void()> Change;
    const char *Name, *Ip, *Mode, *CanConnect, *Status;
    int Image;
  };
  // The changes add up from case to case. "Server" with image 2 takes precedence over "Online"
  // with image 1. Going offline empties address, mode and connection but keeps the name. The last
  // case shows that a confirmed address alone does not make the computer online.
  const TCase cases[] = {
      {[] {}, "Bob", "", "", "", "Offline", 0},
      {[&] { Apis.Status.AddItem("B2", "Bobby"); }, "Bobby", "", "", "", "Offline", 0},
      {[&] { Apis.Status.SetIsOnline("B2", true); }, "Bobby", "", "", "", "Online", 1},
      {[&] { Apis.Status.SetConnInfo("B2", "8.8.8.8", false, true, "9595"); }, "Bobby", "8.8.8.8",
       "Internet", "Yes", "Online", 1},
      {[&] { Apis.Status.SetIsServer("B2", true); }, "Bobby", "8.8.8.8", "Internet", "Yes",
       "Server", 2},
      {[&] { Apis.Status.SetIsOnline("B2", false); }, "Bobby", "", "", "", "Offline", 0},
      // After going offline a new address is taken again.
      {[&] { Apis.Status.SetConnInfo("B2", "192.0.2.3", true, true, "9600"); }, "Bobby", "192.0.2.3",
       "LAN", "Yes", "Offline", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    cases[i].Change();
    EXPECT_EQ(Cell(row, 0), cases[i].Name);
    EXPECT_EQ(Cell(row, 1), cases[i].Ip);
    EXPECT_EQ(Cell(row, 3), cases[i].Mode);
    EXPECT_EQ(Cell(row, 4), cases[i].CanConnect);
    EXPECT_EQ(Cell(row, 5), cases[i].Status);
    EXPECT_EQ(Image(row, 0), cases[i].Image);
  }
  // Going offline also dropped the server flag set two cases before, so the computer would not
  // come back as a server by itself.
  EXPECT_EQ(Views.Window.VstNetworkStatus.Data(row)->IsServer, false);
  Apis.Status.ClearItem();
  EXPECT_EQ(Views.Window.VstNetworkStatus.Root()->ChildCount(), 0);
}

// ---- this computer's rows ----------------------------------------------------------

TEST_F(NetworkStatusViews, OwnRowsHaveTheirCaptionsAndSpacers) {
  const auto &window = Views.Window;
  // The rows are read by fixed numbers below, so their count has to be right first.
  ASSERT_EQ(window.LvMyNetworkStatus.Root()->ChildCount(), 15);
  EXPECT_EQ(window.MyStatus(0)->Description, "Network Connections");
  EXPECT_EQ(window.MyStatus(3)->Description, "Broadcast Revceive");
  EXPECT_EQ(window.MyStatus(11)->Description, "nternet Socket Accept");
  EXPECT_EQ(window.MyStatus(14)->Description, "Upnp Port Mapping");
  // These rows are empty lines between the groups and carry no caption.
  for (int spacer : {1, 4, 8, 12})
    EXPECT_EQ(window.MyStatus(spacer)->Description, "") << spacer;
  for (int row = 0; row < 15; ++row)
    EXPECT_EQ(window.getErrorPage(row), -1) << row;
}

TEST_F(NetworkStatusViews, OwnRowsFollowTheirChanges) {
  // Row is the row where the change shows up. ErrorPage is the help page that belongs to its
  // state, with -1 for none.
  struct TCase {
    std::function<void()> Change;
    int Row;
    const char *Status;
    int Image;
    int ErrorPage;
  };
  // The second value of SetBroadcastPort is an error text: when it is empty the row shows
  // "Success" with image 4, otherwise the text itself with image 3. Each socket row first waits
  // for a connection, with image 2 and an error page, and the matching success call clears the
  // page again.
  const TCase cases[] = {
      {[&] { Apis.MyStatus.LanConnections(); }, 0, "LAN", 5, -1},
      {[&] { Apis.MyStatus.GroupConnections("family"); }, 0, "Group: family", 6, -1},
      {[&] { Apis.MyStatus.ConnToPcConnections("nas.local:9595"); }, 0,
       "Connect to pc: nas.local:9595", 7, -1},
      {[&] { Apis.MyStatus.SetBroadcastDisable(); }, 3, "N/A", 4, 0},
      {[&] { Apis.MyStatus.SetBroadcastPort("6542", ""); }, 3, "Success", 4, -1},
      {[&] { Apis.MyStatus.SetBroadcastPort("6542", "Address in use"); }, 3, "Address in use", 3,
       1},
      {[&] { Apis.MyStatus.SetLanSocket("192.168.1.5", "9595"); }, 7,
       "have not accept any connections from other LAN computers", 2, 2},
      {[&] { Apis.MyStatus.SetLanSocketSuccess(); }, 7, "Success", 4, -1},
      {[&] { Apis.MyStatus.SetInternetSocket("203.0.113.4", "9595"); }, 11,
       "have not accept any connections from other Internet computers", 2, 3},
      {[&] { Apis.MyStatus.SetInternetSocketSuccess(); }, 11, "Success", 4, -1},
      {[&] { Apis.MyStatus.SetIsExistUpnp(true, "http://127.0.0.1:5000/ctl"); }, 13,
       "Yes. Control Url: http://127.0.0.1:5000/ctl", -1, -1},
      {[&] { Apis.MyStatus.SetIsExistUpnp(false, ""); }, 13, "No.", -1, -1},
      {[&] { Apis.MyStatus.SetIsPortMapCompleted(true); }, 14, "Success", -1, -1},
      {[&] { Apis.MyStatus.SetIsPortMapCompleted(false); }, 14, "Failure", -1, -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    cases[i].Change();
    const TMyPcStatusData *row = Views.Window.MyStatus(cases[i].Row);
    EXPECT_EQ(row->Status, cases[i].Status);
    EXPECT_EQ(row->ImageIndex, cases[i].Image);
    EXPECT_EQ(Views.Window.getErrorPage(cases[i].Row), cases[i].ErrorPage);
  }
  // One call can fill several rows. SetBroadcastPort also wrote the port to row 2, and
  // SetLanSocket the address to row 5.
  EXPECT_EQ(Views.Window.MyStatus(2)->Status, "6542");
  EXPECT_EQ(Views.Window.MyStatus(5)->Status, "192.168.1.5");
  EXPECT_EQ(Views.Window.MyStatus(10)->Status, "9595");
}

// ---- the board ---------------------------------------------------------------------

TEST_F(NetworkStatusViews, BoardPagesTheirTextsAndWhichWarningWins) {
  using P = TBoardPage;
  using R = TRemoteWarningPage;
  // The cases build on each other. Page is what the board shows at the top level, and Remote is
  // the warning chosen within the page for failed connections. Remote is kept while the edition
  // warning covers it.
  struct TCase {
    std::function<void()> Change;
    bool IsVisible;
    P Page;
    R Remote;
  };
  auto &board = Views.Board;
  auto &error = Apis.ErrorStatus;
  // Hiding leaves Page as it was, so IsVisible alone tells whether a warning is up. HideNoPcError
  // does nothing while the edition warning is shown, whereas HideError in the last case hides the
  // board.
  const TCase cases[] = {
      // "no computer" only on a hidden board
      {[&] { error.ShowNoPc(); }, true, P::NoPc, R::NotConnPc},
      {[&] { error.ShowCannotConn("nas.local", "9595"); }, true, P::NotConn, R::NotConnPc},
      {[&] { error.ShowNoPc(); }, true, P::NotConn, R::NotConnPc},
      {[&] { error.HideNoPcError(); }, false, P::NotConn, R::NotConnPc},
      {[&] { error.ShowExistOldEdition("192.0.2.8", false); }, true, P::EditionNotMatch,
       R::NotConnPc},
      // a "cannot connect" does not replace the edition warning ...
      {[&] { error.ShowCannotConn("other", "1"); }, true, P::EditionNotMatch, R::NotConnPc},
      {[&] { error.HideNoPcError(); }, true, P::EditionNotMatch, R::NotConnPc},
      // ... group and address errors do
      {[&] { error.ShowGroupNotExist("family"); }, true, P::NotConn, R::GroupNotExist},
      {[&] { error.ShowExistOldEdition("192.0.2.8", true); }, true, P::EditionNotMatch,
       R::GroupNotExist},
      {[&] { error.ShowIpError("no such host", "9595"); }, true, P::NotConn, R::IpError},
      {[&] { error.ShowExistOldEdition("192.0.2.9", false); }, true, P::EditionNotMatch, R::IpError},
      {[&] { error.ShowSecurityError("nas", "9595", "MySet"); }, true, P::NotConn,
       R::SecurityIDError},
      {[&] { error.ShowExistOldEdition("192.0.2.9", true); }, true, P::EditionNotMatch,
       R::SecurityIDError},
      {[&] { error.ShowGroupPasswordError("work"); }, true, P::NotConn, R::GroupPasswordError},
      {[&] { error.HideError(); }, false, P::NotConn, R::GroupPasswordError},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    cases[i].Change();
    EXPECT_EQ(board.IsVisible, cases[i].IsVisible);
    EXPECT_EQ(board.Page, cases[i].Page);
    EXPECT_EQ(board.RemotePage, cases[i].Remote);
  }
  // The title still names the first computer. The later ShowCannotConn("other", "1") came while
  // the edition warning was up, and a warning that is turned away must leave the texts alone too.
  EXPECT_EQ(board.NotConnPcTitle, "Remote computer \"nas.local:9595\" cannot connect.");
  EXPECT_EQ(board.IpError, "Can not parse \"no such host\" to ip address.");
  EXPECT_EQ(board.GroupNotExist, "Group \"family\" does not exist.");
  EXPECT_EQ(board.GroupPassword, "Group \"work\" password is incorrect.");
  EXPECT_EQ(board.ConnPcSecurityID, "You set up Security ID Number but nas:9595 did not");
  // Both group errors write this field, so it holds the later group "work", while the text for the
  // missing group above still says "family".
  EXPECT_EQ(board.RemoteGroupName, "work");
  // Domain and port come from the last error that carried them, the security error for "nas".
  EXPECT_EQ(board.RemoteDomain, "nas");
  EXPECT_EQ(board.RemotePort, "9595");
  // The last edition warning was posted with true, which chooses this page.
  EXPECT_EQ(board.EditionPage, TEditionPage::OldEdition);
}

TEST_F(NetworkStatusViews, SecurityTextsAndTheTimeUntilTheNextTry) {
  // "MySet" and "OtherSet" say which side has set a number. An unknown or empty type falls back to
  // the text for numbers that do not match.
  struct TCase {
    const char *ErrorType, *Text;
  };
  const TCase cases[] = {
      {"MySet", "You set up Security ID Number but nas:1 did not"},
      {"OtherSet", "nas:1 set up Security ID Number but You did not"},
      {"NotMatch", "Your Security ID Number and nas:1 Security ID Number are not matched"},
      {"", "Your Security ID Number and nas:1 Security ID Number are not matched"},
  };
  for (const auto &c : cases) {
    Apis.ErrorStatus.ShowSecurityError("nas", "1", c.ErrorType);
    EXPECT_EQ(Views.Board.ConnPcSecurityID, c.Text) << c.ErrorType;
  }
  Apis.ErrorStatus.ShowConnAgainRemain(59);
  EXPECT_EQ(Views.Board.NetworkConn, "It will connect again after 59 Seconds or you can ");
  // The page for address errors shows the same countdown, so one change must update both texts.
  EXPECT_EQ(Views.Board.IpErrorTime, Views.Board.NetworkConn);
  // A damaged value never breaks the board.
  for (const char *bad : {"", "abc", "-5", "99999999999999999999"}) {
    // The face is applied directly because ShowConnAgainRemain takes a number and could not post
    // such texts. No digits, a minus sign and a value too large for 64 bits all count as 0
    // seconds.
    ASSERT_TRUE(Views.Apply({"TPlNetworkConnRemainInfo", {bad}}));
    EXPECT_EQ(Views.Board.NetworkConn, "It will connect again after 0 Seconds or you can ") << bad;
  }
  // A security error without its three values must still be accepted and must not read past the
  // end of the empty list.
  ASSERT_TRUE(Views.Apply({"TPlNetworkConnPcSecurityNumberError", {}}));
}

// The edition list and the board are linked: when the list becomes empty, the board is hidden, but
// just if it is showing the edition page at that moment.
TEST_F(NetworkStatusViews, RemovingTheLastEditionRowHidesOnlyTheEditionPage) {
  struct TCase {
    bool ShowEditionLast; // else a group warning is on the board
    bool IsVisibleAfter;
  };
  for (const TCase c : {TCase{true, false}, TCase{false, true}}) {
    SCOPED_TRACE(c.ShowEditionLast);
    // Each case needs an empty list and a hidden board, so it gets views of its own instead of
    // those of the fixture.
    TNetworkStatusViews views;
    TDirectPost post(views);
    TNetworkStatusApis apis(post, NetPcInfo);
    apis.ErrorStatus.ShowExistOldEdition("192.0.2.8", false);
    apis.ErrorStatus.ShowExistOldEdition("192.0.2.9", false);
    apis.ErrorStatus.ShowExistOldEdition("192.0.2.9", false);
    // The third call repeats an address already in the list, so there are two rows and not three.
    ASSERT_EQ(views.LvComputer.Root()->ChildCount(), 2);
    EXPECT_EQ(views.LvComputer.Cell(views.LvComputer.Root()->Child(1), 0).Text, "192.0.2.9");
    EXPECT_EQ(views.LvComputer.Cell(views.LvComputer.Root()->Child(1), 0).ImageIndex, 1);
    // The group warning takes the board over from the edition warning, while the rows stay in the
    // list.
    if (!c.ShowEditionLast)
      apis.ErrorStatus.ShowGroupNotExist("family");
    apis.EditionError.RemoveItem("192.0.2.8");
    // One row is left, so the board must stay.
    EXPECT_TRUE(views.Board.IsVisible);
    apis.EditionError.RemoveItem("192.0.2.7"); // not there: nothing
    EXPECT_TRUE(views.Board.IsVisible);
    apis.EditionError.RemoveItem("192.0.2.9");
    EXPECT_EQ(views.LvComputer.Root()->ChildCount(), 0);
    // Now the list is empty. The edition page goes with it, but the group warning still applies
    // and remains visible.
    EXPECT_EQ(views.Board.IsVisible, c.IsVisibleAfter);
  }
  // ClearItem is tried on the views of the fixture, which the cases above did not touch.
  Apis.EditionError.AddItem("192.0.2.1", "Ann");
  Apis.EditionError.ClearItem();
  EXPECT_EQ(Views.LvComputer.Root()->ChildCount(), 0);
}

// ---- the status bar ------------------------------------------------------------------

TEST_F(NetworkStatusViews, MyStatusBlinksWhileConnecting) {
  // The steps run on one status bar. Blink is the number of SetConnecting calls since the last
  // settled state.
  struct TStep {
    std::function<void()> Change;
    const char *Caption;
    int Image;
    int Blink;
  };
  auto &show = Apis.ConnStatusShow;
  auto conning = [&] { show.SetConnecting(); };
  // The number of dots is the count modulo 4, so the fourth call shows none and the fifth shows
  // one again. Odd counts have image 7 and even ones image 6, which makes the icon blink.
  // SetConnected and SetNotConnected set the count to 0, so the next attempt starts with one dot.
  const TStep steps[] = {
      {conning, "Connecting.", 7, 1},   {conning, "Connecting..", 6, 2},
      {conning, "Connecting...", 7, 3}, {conning, "Connecting", 6, 4},
      {conning, "Connecting.", 7, 5},   {[&] { show.SetConnected(); }, "Connected", 7, 0},
      {conning, "Connecting.", 7, 1},   {[&] { show.SetNotConnected(); }, "Not Connected", 6, 0},
      {conning, "Connecting.", 7, 1},
  };
  // This is the state before any change has been posted.
  EXPECT_EQ(Views.StatusBar.MyStatus, "Not Connected");
  int told = 0;
  // The callback must be told exactly once for each change, also when the caption stays close to
  // the last one. The count is compared before the two calls below, which are not part of it.
  Views.OnStatusBarChanged = [&] { ++told; };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i].Change();
    EXPECT_EQ(Views.StatusBar.MyStatus, steps[i].Caption);
    EXPECT_EQ(Views.StatusBar.MyStatusImage, steps[i].Image);
    EXPECT_EQ(Views.StatusBar.BlinkCount, steps[i].Blink);
  }
  EXPECT_EQ(told, static_cast<int>(std::size(steps)));
  // The next two calls lock and unlock the choice of the network.
  show.SetNotChangeNetwork();
  EXPECT_FALSE(Views.StatusBar.IsNetworkEnabled);
  show.SetCanChangeNetwork();
  EXPECT_TRUE(Views.StatusBar.IsNetworkEnabled);
}

TEST_F(NetworkStatusViews, TheSecurityMarkIsAddedOnceAndCutOff) {
  // The mark is a suffix of the caption itself, so Apply has to look for it before it adds or
  // cuts. That makes repeated calls harmless. An empty caption still gets the mark with its
  // leading blank.
  struct TCase {
    const char *Caption;
    bool IsSecurity;
    const char *After;
  };
  const TCase cases[] = {
      {"Local Network", true, "Local Network ( Security )"},
      {"Local Network ( Security )", true, "Local Network ( Security )"},
      {"Local Network ( Security )", false, "Local Network"},
      {"Local Network", false, "Local Network"},
      {"", true, " ( Security )"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NetworkSecurityMark::Apply(c.Caption, c.IsSecurity), c.After) << c.Caption;
  Views.StatusBar.NetworkMode = "Group: family";
  // The face may come more than once with the same value, for example from two resets, and must
  // not add a second mark.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(Views.Apply({"TSbNetworkSecuritySetFace", {"true"}}));
  EXPECT_EQ(Views.StatusBar.NetworkMode, "Group: family ( Security )");
  ASSERT_TRUE(Views.Apply({"TSbNetworkSecuritySetFace", {"false"}}));
  // Cutting the mark gives back the caption exactly, without a blank left at the end.
  EXPECT_EQ(Views.StatusBar.NetworkMode, "Group: family");
}

// ---- icons and the program's post ---------------------------------------------------

TEST(NetworkStatusImages, EveryImageNumberOfEveryListHasOneIcon) {
  using L = TNetworkImageList;
  using I = TNetworkStatusIcon;
  // A number has a meaning only together with its list: 7 is a failed connection among the
  // computers, the mode of connecting to a computer in the own rows, and the connecting icon in
  // the status bar.
  struct TCase {
    L List;
    int Image;
    I Icon;
  };
  // Numbers a list does not use give None, such as 3 for the computers, 0 for the edition list and
  // -1, which own rows without an image have.
  const TCase cases[] = {
      {L::Computers, 0, I::PcOffline},  {L::Computers, 1, I::PcOnline},
      {L::Computers, 2, I::PcServer},   {L::Computers, 7, I::ConnectFailed},
      {L::Computers, 9, I::Connected},  {L::Computers, 3, I::None},
      {L::MyStatus, 2, I::Waiting},     {L::MyStatus, 3, I::Failure},
      {L::MyStatus, 4, I::Success},     {L::MyStatus, 5, I::ModeLan},
      {L::MyStatus, 6, I::ModeGroup},   {L::MyStatus, 7, I::ModeConnToPc},
      {L::MyStatus, -1, I::None},       {L::StatusBar, 6, I::NotConnected},
      {L::StatusBar, 7, I::Connecting}, {L::EditionList, 1, I::EditionPc},
      {L::EditionList, 0, I::None},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NetworkStatusImages::getIcon(c.List, c.Image), c.Icon)
        << static_cast<int>(c.List) << " " << c.Image;
}

// Stands at the end of the chain and keeps what reaches it, in the order of arrival.
class TRecordingNext final : public TNetworkFacePost {
public:
  void Post(TNetworkFace Face) override { Faces.push_back(std::move(Face)); }
  std::vector<TNetworkFace> Faces;
};

// The post sorts by the face's name: a status change is wrapped and handed to the queue callback,
// and any other face goes to the next post at once. The views must not change on the posting
// thread, so nothing may show before the queue runs.
TEST(NetworkStatusFacePost, StatusChangesWaitForTheUiQueueAndOthersGoOn) {
  TNetworkStatusViews views;
  TRecordingNext next;
  std::vector<std::unique_ptr<TFaceChangeInfo>> queued;
  // The callback takes over ownership of each change. The vector keeps them alive until the test
  // runs them.
  TNetworkStatusFacePost post(
      views, next, [&](std::unique_ptr<TFaceChangeInfo> c) { queued.push_back(std::move(c)); });
  TMyNetPcInfo netPcInfo;
  TNetworkStatusApis apis(post, netPcInfo);
  apis.Status.AddItem("B2", "Bob");
  apis.ConnStatusShow.SetConnected();
  post.Post({"TPmGroupAddFace", {"family"}});
  // The group face has passed through without waiting, although two status changes posted before
  // it are still queued.
  ASSERT_EQ(next.Faces.size(), 1u);
  EXPECT_EQ(next.Faces[0].Name, "TPmGroupAddFace");
  ASSERT_EQ(queued.size(), 2u);
  // The change is queued but not applied, so the row must not exist yet.
  EXPECT_EQ(views.Window.FindPc("B2"), nullptr);
  // This plays the part of the UI queue, running the changes in the order they were posted.
  for (auto &change : queued)
    change->Update();
  EXPECT_NE(views.Window.FindPc("B2"), nullptr);
  EXPECT_EQ(views.StatusBar.MyStatus, "Connected");
}

// A status change that IsStatusFace did not know would go to the next post and never reach the
// views. The test therefore calls the status operations in turn and checks the names they post.
TEST(NetworkStatusFacePost, EveryChangeTheStatusOperationsPostIsKnown) {
  TRecordingNext record;
  TMyNetPcInfo netPcInfo;
  // The recorder takes the place of the views, so an unknown face is collected here instead of
  // failing in Apply.
  TNetworkStatusApis apis(record, netPcInfo);
  apis.ConnStatusShow.SetConnecting();
  apis.ConnStatusShow.SetConnected();
  apis.ConnStatusShow.SetNotConnected();
  apis.ConnStatusShow.SetCanChangeNetwork();
  apis.ConnStatusShow.SetNotChangeNetwork();
  apis.Status.AddItem("A", "a");
  apis.Status.SetConnInfo("A", "1", true, true, "2");
  apis.Status.SetIsOnline("A", true);
  apis.Status.SetIsServer("A", true);
  apis.Status.ClearItem();
  apis.MyStatus.LanConnections();
  apis.MyStatus.SetBroadcastPort("1", "");
  apis.MyStatus.SetBroadcastDisable();
  apis.MyStatus.SetLanSocket("1", "2");
  apis.MyStatus.SetLanSocketSuccess();
  apis.MyStatus.SetInternetSocket("1", "2");
  apis.MyStatus.SetInternetSocketSuccess();
  apis.MyStatus.SetIsExistUpnp(true, "u");
  apis.MyStatus.SetIsPortMapCompleted(true);
  apis.EditionError.AddItem("1", "a");
  apis.EditionError.RemoveItem("1");
  apis.EditionError.ClearItem();
  apis.ErrorStatus.HideError();
  apis.ErrorStatus.HideNoPcError();
  apis.ErrorStatus.ShowNoPc();
  apis.ErrorStatus.ShowCannotConn("d", "1");
  apis.ErrorStatus.ShowIpError("d", "1");
  apis.ErrorStatus.ShowSecurityError("d", "1", "MySet");
  apis.ErrorStatus.ShowConnAgainRemain(1);
  apis.ErrorStatus.ShowGroupNotExist("g");
  apis.ErrorStatus.ShowGroupPasswordError("g");
  // Both values of the flag are tried, since they choose different edition pages.
  apis.ErrorStatus.ShowExistOldEdition("1", true);
  apis.ErrorStatus.ShowExistOldEdition("1", false);
  // There are 33 calls above, so fewer faces would mean that some call posted nothing. An
  // operation may post more than one.
  ASSERT_GE(record.Faces.size(), 33u);
  for (const auto &face : record.Faces)
    EXPECT_TRUE(TNetworkStatusViews::IsStatusFace(face.Name)) << face.Name;
  // The mark of the status bar is posted by the network reset and not through apis, so its name is
  // checked separately.
  EXPECT_TRUE(TNetworkStatusViews::IsStatusFace("TSbNetworkSecuritySetFace"));
  // A face of another view must be refused, or the post would keep it from the next one.
  EXPECT_FALSE(TNetworkStatusViews::IsStatusFace("TPmGroupAddFace"));
}

} // namespace
} // namespace vm
