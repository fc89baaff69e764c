#pragma once
// The network's state as the user reads it, without widgets: the known
// computers (a failed address of a computer is a child row below it), the
// fifteen rows of this computer's own facts, the list of hosts that run
// another protocol edition, the warning board of the backup page and the
// two status-bar panes. Only the view changes that the network's status
// operations post edit them, on the UI thread, in posting order; every
// change finds its row by its key and does nothing when it is missing.
//
// Image numbers are those of each view's own image list; the one table
// below turns them into status icons.

#include "foundation/ChangeInfo.h"
#include "foundation/ViewModel.h"
#include "network/NetworkStatusApi.h"

#include <functional>
#include <string>

namespace vm {

// ---- icons ---------------------------------------------------------------------

enum class TNetworkStatusIcon {
  None,
  PcOffline,
  PcOnline,
  PcServer,
  Connected,     // an address that answered
  ConnectFailed, // an address that did not
  Waiting,       // nothing accepted yet
  Failure,
  Success,
  ModeLan,
  ModeGroup,
  ModeConnToPc,
  NotConnected, // status bar
  Connecting,   // status bar, the other half of the blink
  EditionPc,
};

// Which image list an image number belongs to.
enum class TNetworkImageList { Computers, MyStatus, StatusBar, EditionList };

class NetworkStatusImages {
public:
  // None for a number the list does not have.
  static TNetworkStatusIcon getIcon(TNetworkImageList List, int ImageIndex);
};

// ---- the status window -----------------------------------------------------------

// A computer row, or below it an address at which an attempt failed.
struct TNetworkStatusData {
  std::string PcID;
  std::string PcName;
  std::string Ip;
  std::string Port;
  bool IsConnect = false;
  bool IsLanConn = false;
  bool IsOnline = false;
  bool IsServer = false;
};

// One of this computer's own rows.
struct TMyPcStatusData {
  std::string Description;
  std::string Status;
  int ImageIndex = -1;
  bool IsShowError = false;
  // Page of the explanation panel.
  int ErrorIndex = 0;
};

struct TConnEditonData {
  std::string Ip;
  std::string PcName;
};

namespace MyPcStatusRow {
inline constexpr int NetworkMode = 0;
inline constexpr int BroadcastPort = 2;
inline constexpr int BroadcastRev = 3;
inline constexpr int LanIp = 5;
inline constexpr int LanPort = 6;
inline constexpr int LanAccept = 7;
inline constexpr int InternetIp = 9;
inline constexpr int InternetPort = 10;
inline constexpr int InternetAccept = 11;
inline constexpr int UpnpServer = 13;
inline constexpr int UpnpPortMap = 14;
inline constexpr int Count = 15;
} // namespace MyPcStatusRow

class TNetworkStatusWindowInfo {
public:
  TNetworkStatusWindowInfo();

  TViewTree<TNetworkStatusData> VstNetworkStatus;
  TViewTree<TMyPcStatusData> LvMyNetworkStatus;

  // The computer row of the ID; null when there is none.
  TViewNode *FindPc(const std::string &PcID) const;
  TViewNode *MyStatusRow(int Row) const;
  const TMyPcStatusData *MyStatus(int Row) const;
  // The explanation page the row shows when selected; -1 for none.
  int getErrorPage(int Row) const;
  // A computer row asked to be opened (a failed address was added).
  std::function<void(const TViewNode *)> OnExpand;

  static std::string getAddressKey(const std::string &Ip, const std::string &Port);
  // The four explanation pages.
  static const char *getErrorText(int ErrorIndex);
};

// ---- the warning board -------------------------------------------------------------

enum class TBoardPage { NotConn, NoPc, EditionNotMatch };
enum class TRemoteWarningPage {
  GroupNotExist,
  GroupPasswordError,
  IpError,
  NotConnPc,
  SecurityIDError
};
enum class TEditionPage { NewEdition, OldEdition };

struct TNetworkBoardState {
  bool IsVisible = false;
  TBoardPage Page = TBoardPage::NotConn;
  TRemoteWarningPage RemotePage = TRemoteWarningPage::NotConnPc;
  TEditionPage EditionPage = TEditionPage::NewEdition;
  std::string NotConnPcTitle;   // lbNotConnPcTitle
  std::string IpError;          // lbIpError
  std::string ConnPcSecurityID; // lbConnPcSecurityID
  std::string GroupNotExist;    // lbGroupNotExist
  std::string GroupPassword;    // lbGroupPassword
  std::string NetworkConn;      // lbNetworkConn
  std::string IpErrorTime;      // lbIpErrorTime
  // What the board's buttons read: the last group, domain and port shown.
  std::string RemoteGroupName;
  std::string RemoteDomain;
  std::string RemotePort;

  bool IsShowingEdition() const { return IsVisible && Page == TBoardPage::EditionNotMatch; }
};

namespace NetworkBoardText {
inline constexpr const char *NewEditionTitle =
    "You must upgrade Vaultmoor old version programs running on all the computers.";
inline constexpr const char *NewEditionDetail =
    "A new version program is unable to back up files to an old version program.";
inline constexpr const char *OldEditionDetail =
    "A old version program is unable to back up files to an new version program.";
std::string getSecurityText(const std::string &ErrorType, const std::string &Host);
std::string getRemainText(int64_t Seconds);
} // namespace NetworkBoardText

// ---- the status bar ------------------------------------------------------------------

struct TStatusBarPanes {
  std::string MyStatus = "Not Connected";
  int MyStatusImage = 6;
  // The blink counter of "Connecting".
  int BlinkCount = 0;
  std::string NetworkMode = "LAN";
  // The network toolbar button may be used.
  bool IsNetworkEnabled = true;
};

namespace NetworkSecurityMark {
inline constexpr const char *Mark = " ( Security )";
std::string Apply(const std::string &Caption, bool IsSecurity);
} // namespace NetworkSecurityMark

// ---- all together --------------------------------------------------------------------

// What this computer's status views show; one per main window.
class TNetworkStatusViews {
public:
  TNetworkStatusWindowInfo Window;
  TViewTree<TConnEditonData> LvComputer;
  TNetworkBoardState Board;
  TStatusBarPanes StatusBar;
  // Told after a change of the board or the status bar.
  std::function<void()> OnBoardChanged;
  std::function<void()> OnStatusBarChanged;

  TNetworkStatusViews();

  // Runs one posted change; false for a change these views do not know.
  bool Apply(const TNetworkFace &Face);
  static bool IsStatusFace(const std::string &Name);
};

// The post of the status operations in the program: each change of these
// views becomes a UI change run on the UI thread; any other change goes on
// to the next post (the network mode's views).
class TNetworkStatusFacePost final : public TNetworkFacePost {
public:
  using TQueue = std::function<void(std::unique_ptr<TFaceChangeInfo>)>;
  // The views outlive the queue's last run.
  TNetworkStatusFacePost(TNetworkStatusViews &Views, TNetworkFacePost &Next, TQueue Queue);
  void Post(TNetworkFace Face) override;

private:
  TNetworkStatusViews &Views;
  TNetworkFacePost &Next;
  TQueue Queue;
};

} // namespace vm
