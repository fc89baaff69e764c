#pragma once
// The network's status displays: the status bar, the computer rows of the
// network status window, this computer's own rows, the error panel and the
// list of hosts that run another protocol edition. Each operation posts
// one named view change and does nothing else; the views apply them on the
// UI thread. A node holds one set, over the post of its program (a
// recording post in tests).

#include <string>
#include <vector>

namespace vm {

class TMyNetPcInfo;

// One change of a network view: the name of the change and its values in
// order (flags as "true"/"false").
struct TNetworkFace {
  std::string Name;
  std::vector<std::string> Values;
  bool operator==(const TNetworkFace &) const = default;
};

class TNetworkFacePost {
public:
  virtual ~TNetworkFacePost() = default;
  // From any thread; never waits for the view.
  virtual void Post(TNetworkFace Face) = 0;
};

namespace NetworkFace {
std::string Flag(bool Value);
}

// The status bar and whether the network mode may be changed now.
class NetworkConnStatusShowApi {
public:
  explicit NetworkConnStatusShowApi(TNetworkFacePost &Post) : Faces(Post) {}
  // One more "connecting" step.
  void SetConnecting();
  void SetConnected();
  void SetNotConnected();
  void SetCanChangeNetwork();
  void SetNotChangeNetwork();

private:
  TNetworkFacePost &Faces;
};

// The computer rows of the network status window.
class NetworkStatusApi {
public:
  explicit NetworkStatusApi(TNetworkFacePost &Post) : Faces(Post) {}
  void AddItem(const std::string &PcID, const std::string &PcName);
  void SetConnInfo(const std::string &PcID, const std::string &Ip, bool IsLanConn, bool IsConnect,
                   const std::string &Port);
  void SetIsOnline(const std::string &PcID, bool IsOnline);
  void SetIsServer(const std::string &PcID, bool IsServer);
  void ClearItem();

private:
  TNetworkFacePost &Faces;
};

// This computer's own rows: the network mode, discovery, its sockets and
// the router.
class MyNetworkStatusApi {
public:
  explicit MyNetworkStatusApi(TNetworkFacePost &Post) : Faces(Post) {}
  void LanConnections();
  void GroupConnections(const std::string &GroupName);
  // "host:port".
  void ConnToPcConnections(const std::string &PcSocketInfo);
  void SetBroadcastPort(const std::string &BroadcastPort, const std::string &ErrorStr);
  void SetBroadcastDisable();
  void SetLanSocket(const std::string &LanIp, const std::string &LanPort);
  void SetLanSocketSuccess();
  void SetInternetSocket(const std::string &InternetIp, const std::string &InternetPort);
  void SetInternetSocketSuccess();
  void SetIsExistUpnp(bool IsExist, const std::string &UpnpUrl);
  // The view change only; the stored flag is the store's step.
  void SetIsPortMapCompleted(bool IsCompleted);

private:
  TNetworkFacePost &Faces;
};

// The list of hosts that run another protocol edition.
class NetworkConnEditionErrorApi {
public:
  explicit NetworkConnEditionErrorApi(TNetworkFacePost &Post) : Faces(Post) {}
  void AddItem(const std::string &Ip, const std::string &PcName);
  void RemoveItem(const std::string &Ip);
  void ClearItem();

private:
  TNetworkFacePost &Faces;
};

// The error panel of the main window.
class NetworkErrorStatusApi {
public:
  // Security errors of a direct connection.
  static constexpr const char *SecurityMySet = "MySet";
  static constexpr const char *SecurityNotMatch = "NotMatch";
  static constexpr const char *SecurityOtherSet = "OtherSet";

  NetworkErrorStatusApi(TNetworkFacePost &Post, TMyNetPcInfo &NetPcInfo,
                        NetworkConnEditionErrorApi &EditionError)
      : Faces(Post), NetPcInfo(NetPcInfo), EditionError(EditionError) {}
  void HideError();
  void HideNoPcError();
  void ShowNoPc();
  void ShowCannotConn(const std::string &Domain, const std::string &Port);
  void ShowIpError(const std::string &Domain, const std::string &Port);
  void ShowSecurityError(const std::string &Domain, const std::string &Port,
                         const std::string &ErrorType);
  void ShowConnAgainRemain(int RemainSecond);
  void ShowGroupNotExist(const std::string &GroupName);
  void ShowGroupPasswordError(const std::string &GroupName);
  // A host that runs a newer edition, or an older one (which also joins
  // the edition list under the name the computer model has for it).
  void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition);

private:
  TNetworkFacePost &Faces;
  TMyNetPcInfo &NetPcInfo;
  NetworkConnEditionErrorApi &EditionError;
};

// One node's status displays.
struct TNetworkStatusApis {
  TNetworkStatusApis(TNetworkFacePost &Post, TMyNetPcInfo &NetPcInfo)
      : ConnStatusShow(Post), Status(Post), MyStatus(Post), EditionError(Post),
        ErrorStatus(Post, NetPcInfo, EditionError) {}
  NetworkConnStatusShowApi ConnStatusShow;
  NetworkStatusApi Status;
  MyNetworkStatusApi MyStatus;
  NetworkConnEditionErrorApi EditionError;
  NetworkErrorStatusApi ErrorStatus;
};

} // namespace vm
