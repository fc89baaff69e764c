/*
 * Writes the network's settings into the XML store and reads them back at start-up. Each setter of
 * the store class packs its arguments into a change object and queues it; the object's Update
 * looks up its nodes only when it runs, through finder methods inherited from its base classes.
 * Those finders create missing containers but leave a missing list item to the caller. The readers
 * go through the same sections under the XML lock and pass the values to a target object. Without
 * an installed store, writers and readers do nothing.
 */
#include "network/NetworkXmlInfo.h"

#include "foundation/DayLog.h"
#include "foundation/MyEncrypt.h"
#include "foundation/ValueText.h"
#include "network/Addresses.h"
#include "network/ComputerID.h"
#include "network/ConfirmNetworkInfo.h"
#include "network/MyNetworkConnInfo.h"

#include <memory>
#include <mutex>

namespace vm {

namespace X = NetworkXml;

namespace {

// Takes no lock itself: the writers that call it count on the XML lock being held around their
// Update. A null node stands for a missing store, which is why each caller tests the result first.
TXmlNode StoreRoot() {
  TXmlStore *store = TXmlStore::Installed();
  return store ? store->getRoot() : TXmlNode();
}

// The first child element for which Test holds, and its position among
// all of the parent's children (the position DeleteListChild takes).
template <class TTest> TXmlNode FindListItem(TXmlNode parent, int &index, TTest test) {
  int position = 0;
  for (TXmlNode child : parent.children()) {
    if (child.type() == pugi::node_element && test(child)) {
      index = position;
      return child;
    }
    // Text and comment nodes are counted too, although they are never tested. With a comment, item
    // A and item B as children, B is at position 2, not 1.
    ++position;
  }
  // Overwrites whatever an earlier search left, so a failed search never leaves a usable position
  // behind.
  index = -1;
  return {};
}

template <class TRead> void ForEachElement(TXmlNode parent, TRead read) {
  for (TXmlNode child : parent.children())
    if (child.type() == pugi::node_element)
      read(child);
}

// The stored-secret text of a group password; false when the password
// cannot be stored (it ends in NUL), and then nothing may be written.
bool EncodePassword(const std::string &groupName, const std::string &password,
                    std::string &stored) {
  // The output is assigned only after the encoding succeeds. The log line names the group but
  // leaves out the password.
  try {
    stored = MyEncrypt::EncodeStr(password);
    return true;
  } catch (const EDesError &) {
    MyDayLog::WriteErrorLine("the password of group \"" + groupName + "\" cannot be stored");
    return false;
  }
}

// The start-up readers hold the XML lock while they read; the root is
// null without a store.
class TXmlReadLock {
public:
  // The lock lasts as long as this object, so a reader declares it first and keeps it until its
  // last node has been used. The mutex is recursive: code called during the read may take it again
  // on the same thread. Without a store the guard stays empty.
  TXmlReadLock() : Store(TXmlStore::Installed()) {
    if (Store)
      Guard = std::unique_lock(Store->getXmlLock());
  }
  TXmlNode Root() { return Store ? Store->getRoot() : TXmlNode(); }

private:
  TXmlStore *Store;
  std::unique_lock<std::recursive_mutex> Guard;
};

} // namespace

TMyPcInfoSetParams MyPcFirstInfo::get(const TAddressEnvironment &Environment,
                                      const std::string &LanPort) {
  TMyPcInfoSetParams params;
  params.PcID = MyComputerID::get();
  params.PcName = MyComputerName::get(Environment);
  params.LanIp = MyIp::get(Environment);
  params.LanPort = LanPort;
  // Needs LanIp from above, because the Internet port is derived from that address. The any-port
  // setting skips the derivation.
  params.InternetPort = LanPort == TConfirmNetworkInfoHandle::AnyPort
                            ? std::string(TConfirmNetworkInfoHandle::AnyPort)
                            : MyUpnpUtil::getUpnpPort(params.LanIp);
  return params;
}

// ---- "mpi" -------------------------------------------------------------------

bool TMyPcInfoWriteXml::FindMyPcNode() {
  TXmlNode root = StoreRoot();
  if (!root)
    return false;
  MyPcNode = MyXmlUtil::AddChild(root, X::MyPcSection);
  return true;
}

// Replaces all five values together. The ID matters most: the start-up reader takes the section as
// filled only when it is there.
void TMyPcInfoSetXml::Update() {
  if (!FindMyPcNode())
    return;
  MyXmlUtil::AddChild(MyPcNode, X::PcID, Params.PcID);
  MyXmlUtil::AddChild(MyPcNode, X::PcName, Params.PcName);
  MyXmlUtil::AddChild(MyPcNode, X::LanIp, Params.LanIp);
  MyXmlUtil::AddChild(MyPcNode, X::LanPort, Params.LanPort);
  MyXmlUtil::AddChild(MyPcNode, X::InternetPort, Params.InternetPort);
}

// Touches one value and leaves its neighbours alone. If the section had no ID, the port stored
// here does not make it count as filled at the next start.
void TMyPcInfoSetLanPortXml::Update() {
  if (FindMyPcNode())
    MyXmlUtil::AddChild(MyPcNode, X::LanPort, LanPort);
}

void TMyPcInfoSetInternetPortXml::Update() {
  if (FindMyPcNode())
    MyXmlUtil::AddChild(MyPcNode, X::InternetPort, InternetPort);
}

// ---- "mnpi" ------------------------------------------------------------------

bool TNetPcChangeXml::FindNetPcHash() {
  TXmlNode root = StoreRoot();
  if (!root)
    return false;
  MyNetPcInfoXml = MyXmlUtil::AddChild(root, X::NetPcSection);
  NetPcHashXml = MyXmlUtil::AddChild(MyNetPcInfoXml, X::NetPcHash);
  return true;
}

// False has two causes, which callers can tell apart by NetPcHashXml: it is null without a store,
// and set when only the item is missing.
bool TNetPcWriteXml::FindNetPcNode() {
  if (!FindNetPcHash())
    return false;
  NetPcNode = MyXmlUtil::FindListChild(NetPcHashXml, PcID);
  return bool(NetPcNode);
}

void TNetPcAddXml::Update() {
  if (!FindNetPcNode()) {
    // The list was not reached, so there is nowhere to add the item.
    if (!NetPcHashXml)
      return;
    NetPcNode = MyXmlUtil::AddListChild(NetPcHashXml, PcID);
    // The ID is stored as a child as well as being the item's key, since the start-up reader takes
    // it from the child and skips items that lack it.
    MyXmlUtil::AddChild(NetPcNode, X::PcID, PcID);
  }
  MyXmlUtil::AddChild(NetPcNode, X::PcName, PcName);
}

// An address for a computer not in the list is dropped, so the change that adds the computer has
// to run before this one.
void TNetPcSocketXml::Update() {
  if (!FindNetPcNode())
    return;
  MyXmlUtil::AddChild(NetPcNode, X::NetPcIp, Ip);
  MyXmlUtil::AddChild(NetPcNode, X::NetPcPort, Port);
  MyXmlUtil::AddChild(NetPcNode, X::IsLanConn, IsLanConn);
}

// The flag sits directly in the section, beside the computer list, and so applies to this
// computer's mapping and not to a single list item.
void TNetPortMapWriteXml::Update() {
  if (TXmlNode root = StoreRoot())
    MyXmlUtil::AddChild(MyXmlUtil::AddChild(root, X::NetPcSection), X::IsPortMap, IsPortMap);
}

// ---- "mnci": groups ------------------------------------------------------------

bool TNetworkGroupChangeXml::FindGroupList() {
  TXmlNode root = StoreRoot();
  if (!root)
    return false;
  MyNetworkConnNode = MyXmlUtil::AddChild(root, X::NetworkConnSection);
  NetworkGroupNodeList = MyXmlUtil::AddChild(MyNetworkConnNode, X::GroupList);
  return true;
}

bool TNetworkGroupWriteXml::FindGroupNode() {
  if (!FindGroupList())
    return false;
  // Stops at the first match and fills NetworkGroupIndex through the reference. The comparison is
  // exact, so names that differ only in case are different groups.
  NetworkGroupNode = FindListItem(NetworkGroupNodeList, NetworkGroupIndex, [this](TXmlNode item) {
    return MyXmlUtil::GetChildValue(item, X::GroupName) == GroupName;
  });
  return bool(NetworkGroupNode);
}

void TNetworkGroupAddXml::Update() {
  // The search must come first, as it also fills the list node tested after it. The first half
  // ends the update for a known group, the second for a missing store.
  if (FindGroupNode() || !NetworkGroupNodeList)
    return;
  std::string stored;
  // Encoded before the item is created, so that a password that cannot be stored leaves no
  // half-filled group in the list.
  if (!EncodePassword(GroupName, Password, stored))
    return;
  TXmlNode item = MyXmlUtil::AddListChild(NetworkGroupNodeList);
  MyXmlUtil::AddChild(item, X::GroupName, GroupName);
  MyXmlUtil::AddChild(item, X::Password, stored);
}

void TNetworkGroupSetPasswordXml::Update() {
  std::string stored;
  // The group is looked up first, so an unknown one is neither added nor causes a password error
  // in the log.
  if (FindGroupNode() && EncodePassword(GroupName, Password, stored))
    MyXmlUtil::AddChild(NetworkGroupNode, X::Password, stored);
}

void TNetworkGroupRemoveXml::Update() {
  // The position was found in this same update, so no other change can have shifted the list in
  // between.
  if (FindGroupNode())
    MyXmlUtil::DeleteListChild(NetworkGroupNodeList, NetworkGroupIndex);
}

// ---- "mnci": direct connections ------------------------------------------------

bool TNetworkPcConnChangeXml::FindPcConnList() {
  TXmlNode root = StoreRoot();
  if (!root)
    return false;
  MyNetworkConnNode = MyXmlUtil::AddChild(root, X::NetworkConnSection);
  NetworkPcConnNodeList = MyXmlUtil::AddChild(MyNetworkConnNode, X::PcConnList);
  return true;
}

bool TNetworkPcConnWriteXml::FindPcConnNode() {
  if (!FindPcConnList())
    return false;
  NetworkPcConnNode =
      FindListItem(NetworkPcConnNodeList, NetworkPcConnIndex, [this](TXmlNode item) {
        // Host and port together identify a connection, compared as text: one host with ports 9595
        // and 9596 makes two entries, and removing one keeps the other.
        return MyXmlUtil::GetChildValue(item, X::Domain) == Domain &&
               MyXmlUtil::GetChildValue(item, X::Port) == Port;
      });
  return bool(NetworkPcConnNode);
}

void TNetworkPcConnAddXml::Update() {
  // As with groups, the search has to run before the list node is tested. A pair already listed is
  // not added twice.
  if (FindPcConnNode() || !NetworkPcConnNodeList)
    return;
  TXmlNode item = MyXmlUtil::AddListChild(NetworkPcConnNodeList);
  MyXmlUtil::AddChild(item, X::Domain, Domain);
  MyXmlUtil::AddChild(item, X::Port, Port);
}

void TNetworkPcConnRemoveXml::Update() {
  if (FindPcConnNode())
    MyXmlUtil::DeleteListChild(NetworkPcConnNodeList, NetworkPcConnIndex);
}

// ---- "mnci": the mode ----------------------------------------------------------

void TNetworkModeChangeXml::Update() {
  TXmlNode root = StoreRoot();
  if (!root)
    return;
  TXmlNode section = MyXmlUtil::AddChild(root, X::NetworkConnSection);
  // All three are written each time, so values belonging to the previous mode do not linger beside
  // the new type.
  MyXmlUtil::AddChild(section, X::SelectType, SelectType);
  MyXmlUtil::AddChild(section, X::SelectValue1, SelectValue1);
  MyXmlUtil::AddChild(section, X::SelectValue2, SelectValue2);
}

// ---- the store ---------------------------------------------------------------

namespace {

// Ownership passes to the queue, so the caller must not use the change afterwards.
void AddChange(std::unique_ptr<TXmlChangeInfo> Change) {
  TXmlChangeInfo::AddChange(std::move(Change));
}

// A setting the user chose: stored on disk at the next second's save, not
// at the periodic one, so that a crash soon after does not take it back.
void AddSettingChange(std::unique_ptr<TXmlChangeInfo> Change) {
  // Queued before the save is requested; the other way round, the save could come before the
  // change is in the queue.
  AddChange(std::move(Change));
  MyXmlSaveAutoApi::SaveSoon();
}

} // namespace

void TNetworkXmlStore::SetMyPcInfo(const TMyPcInfoSetParams &Params) {
  AddSettingChange(std::make_unique<TMyPcInfoSetXml>(Params));
}

void TNetworkXmlStore::SetLanPort(const std::string &LanPort) {
  AddSettingChange(std::make_unique<TMyPcInfoSetLanPortXml>(LanPort));
}

void TNetworkXmlStore::SetInternetPort(const std::string &InternetPort) {
  AddSettingChange(std::make_unique<TMyPcInfoSetInternetPortXml>(InternetPort));
}

// Also serves to rename: for a computer already listed, only the name is written and its stored
// address stays.
void TNetworkXmlStore::AddNetPc(const std::string &PcID, const std::string &PcName) {
  auto change = std::make_unique<TNetPcAddXml>(PcID);
  change->SetPcName(PcName);
  AddChange(std::move(change));
}

// Has an effect only for a computer that AddNetPc has already put in the store.
void TNetworkXmlStore::SetNetPcSocket(const std::string &PcID, const std::string &Ip,
                                      const std::string &Port, bool IsLanConn) {
  auto change = std::make_unique<TNetPcSocketXml>(PcID);
  change->SetSocket(Ip, Port);
  change->SetIsLanConn(IsLanConn);
  AddChange(std::move(change));
}

void TNetworkXmlStore::SetPortMap(bool IsPortMap) {
  AddChange(std::make_unique<TNetPortMapWriteXml>(IsPortMap));
}

// Does not alter the password of a group already stored; SetGroupPassword does that, and in turn
// never creates a group.
void TNetworkXmlStore::AddGroup(const std::string &GroupName, const std::string &Password) {
  auto change = std::make_unique<TNetworkGroupAddXml>(GroupName);
  change->SetPassword(Password);
  AddSettingChange(std::move(change));
}

void TNetworkXmlStore::SetGroupPassword(const std::string &GroupName,
                                        const std::string &Password) {
  auto change = std::make_unique<TNetworkGroupSetPasswordXml>(GroupName);
  change->SetPassword(Password);
  AddSettingChange(std::move(change));
}

// Removes the list item only. The stored mode is left as it is, even if it refers to this group,
// until SetNetworkMode replaces it.
void TNetworkXmlStore::RemoveGroup(const std::string &GroupName) {
  AddSettingChange(std::make_unique<TNetworkGroupRemoveXml>(GroupName));
}

void TNetworkXmlStore::AddPcConn(const std::string &Domain, const std::string &Port) {
  AddSettingChange(std::make_unique<TNetworkPcConnAddXml>(Domain, Port));
}

void TNetworkXmlStore::RemovePcConn(const std::string &Domain, const std::string &Port) {
  AddSettingChange(std::make_unique<TNetworkPcConnRemoveXml>(Domain, Port));
}

void TNetworkXmlStore::SetNetworkMode(const std::string &SelectType,
                                      const std::string &SelectValue1,
                                      const std::string &SelectValue2) {
  AddSettingChange(
      std::make_unique<TNetworkModeChangeXml>(SelectType, SelectValue1, SelectValue2));
}

// ---- start-up readers ----------------------------------------------------------

void TMyPcXmlReadHandle::Update() {
  // Held to the end of the method, so FirstValues and the target's methods also run under the XML
  // lock.
  TXmlReadLock lock;
  TXmlNode root = lock.Root();
  if (!root)
    return;
  // Reading may create an empty section, so even this path modifies the tree and needs the lock.
  TXmlNode section = MyXmlUtil::AddChild(root, X::MyPcSection);
  TMyPcInfoSetParams params;
  params.PcID = MyXmlUtil::GetChildValue(section, X::PcID);
  params.PcName = MyXmlUtil::GetChildValue(section, X::PcName);
  params.LanIp = MyXmlUtil::GetChildValue(section, X::LanIp);
  params.LanPort = MyXmlUtil::GetChildValue(section, X::LanPort);
  params.InternetPort = MyXmlUtil::GetChildValue(section, X::InternetPort);
  // The ID alone decides. A section holding just a LAN port of 9600 still goes to FirstValues, and
  // that port is not passed on.
  if (!params.PcID.empty())
    Target.ReadMyPcInfo(params);
  else
    Target.FirstSetMyPcInfo(FirstValues());

  const std::string isPortMap =
      MyXmlUtil::GetChildValue(MyXmlUtil::AddChild(root, X::NetPcSection), X::IsPortMap);
  // With no stored flag the target is not called and keeps the value it has.
  if (!isPortMap.empty())
    Target.ReadIsPortMapOK(MyBoolean::ReadBool(isPortMap, true));
}

void TNetPcNodeReadHandle::Update() {
  PcID = MyXmlUtil::GetChildValue(PcNode, X::PcID);
  // An item without an identity names no computer.
  if (PcID.empty())
    return;
  PcName = MyXmlUtil::GetChildValue(PcNode, X::PcName);
  Ip = MyXmlUtil::GetChildValue(PcNode, X::NetPcIp);
  Port = MyXmlUtil::GetChildValue(PcNode, X::NetPcPort);
  IsLanConn = MyBoolean::ReadBool(MyXmlUtil::GetChildValue(PcNode, X::IsLanConn), true);
  // The computer is reported before its address, so the target knows the ID when the address
  // arrives.
  Target.ReadNetPc(PcID, PcName);
  Target.ReadNetPcSocket(PcID, Ip, Port, IsLanConn);
}

void TNetPcXmlRead::Update() {
  TXmlReadLock lock;
  TXmlNode root = lock.Root();
  if (!root)
    return;
  TXmlNode hash = MyXmlUtil::AddChild(MyXmlUtil::AddChild(root, X::NetPcSection), X::NetPcHash);
  // Each item gets a handler of its own, so no field carries over from one computer to the next.
  ForEachElement(hash, [this](TXmlNode item) { TNetPcNodeReadHandle(item, Target).Update(); });
}

void TNetworkGroupReadXml::Update() {
  const std::string groupName = MyXmlUtil::GetChildValue(NetworkGroupNode, X::GroupName);
  if (groupName.empty())
    return;
  // Undoes the encoding done when the group was stored, so the target receives the plain password.
  Target.ReadGroup(groupName,
                   MyEncrypt::DecodeStr(MyXmlUtil::GetChildValue(NetworkGroupNode, X::Password)));
}

void TNetworkPcConnReadXml::Update() {
  const std::string domain = MyXmlUtil::GetChildValue(NetworkPcConnNode, X::Domain);
  if (domain.empty())
    return;
  // Only the host is required; an entry without a port is still reported, with an empty one.
  Target.ReadPcConn(domain, MyXmlUtil::GetChildValue(NetworkPcConnNode, X::Port));
}

void TNetworkModeXmlRead::Update() {
  TXmlReadLock lock;
  TXmlNode root = lock.Root();
  if (!root)
    return;
  TXmlNode section = MyXmlUtil::AddChild(root, X::NetworkConnSection);
  ForEachElement(MyXmlUtil::AddChild(section, X::GroupList),
                 [this](TXmlNode item) { TNetworkGroupReadXml(item, Target).Update(); });
  ForEachElement(MyXmlUtil::AddChild(section, X::PcConnList),
                 [this](TXmlNode item) { TNetworkPcConnReadXml(item, Target).Update(); });
  const std::string selectType = MyXmlUtil::GetChildValue(section, X::SelectType);
  // Without a type, any stored select values are ignored and empty ones are passed. The target
  // thus receives exactly one mode whenever there is a root.
  if (selectType.empty())
    Target.ReadNetworkMode(NetworkSelectType::Local, "", "");
  else
    Target.ReadNetworkMode(selectType, MyXmlUtil::GetChildValue(section, X::SelectValue1),
                           MyXmlUtil::GetChildValue(section, X::SelectValue2));
}

} // namespace vm
