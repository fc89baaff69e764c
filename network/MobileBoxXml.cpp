/*
 * Keeps the shared paths in the XML store and reads them back at start-up. The writers reach their
 * item through FindMobileBoxNode, which creates a missing section on the way, so even removing an
 * unknown path can leave an empty list behind. The reader only looks the section up and passes
 * each item to the handle that a user's add is built on.
 */
#include "network/MobileBoxXml.h"

namespace vm {

namespace X = MobileBoxXml;

namespace {

TXmlNode StoreRoot() {
  TXmlStore *store = TXmlStore::Installed();
  return store ? store->getRoot() : TXmlNode();
}

} // namespace

bool TMobileBoxChangeXml::FindMobileBoxList() {
  TXmlNode root = StoreRoot();
  if (!root)
    return false;
  MyMobileBox = MyXmlUtil::AddChild(root, X::Section);
  MobileBoxNodeList = MyXmlUtil::AddChild(MyMobileBox, X::MobileBoxList);
  return bool(MobileBoxNodeList);
}

bool TMobileBoxWriteXml::FindMobileBoxNode() {
  MobileBoxIndex = -1;
  MobileBoxNode = TXmlNode();
  if (!FindMobileBoxList())
    return false;
  int index = 0;
  for (TXmlNode item : MobileBoxNodeList.children(MyXmlUtil::ListChildName)) {
    // The first match ends the search, so if a store holds a path twice, one remove takes out only
    // the earlier item.
    if (MyXmlUtil::GetChildValue(item, X::Path) == Path) {
      MobileBoxIndex = index;
      MobileBoxNode = item;
      return true;
    }
    ++index;
  }
  return false;
}

void TMobileBoxAddXml::Update() {
  // The search also returns false without a store; the empty list node tells that case from a path
  // not yet listed.
  if (FindMobileBoxNode() || !MobileBoxNodeList)
    return;
  MobileBoxNode = MyXmlUtil::AddListChild(MobileBoxNodeList);
  MyXmlUtil::AddChild(MobileBoxNode, X::Path, Path);
  MyXmlUtil::AddChild(MobileBoxNode, X::IsFile, IsFile);
}

void TMobileBoxRemoveXml::Update() {
  if (FindMobileBoxNode())
    MobileBoxNodeList.remove_child(MobileBoxNode);
}

void TMobileBoxReadXml::Update() {
  const std::string path = MyXmlUtil::GetChildValue(MobileBoxNode, X::Path);
  if (path.empty())
    return;
  TMobileBoxReadHandle read(Parts, path);
  read.SetIsFile(MyXmlUtil::GetChildBoolValue(MobileBoxNode, X::IsFile));
  read.Update();
}

void TMoblieBoxXmlReader::Update() {
  TXmlNode root = StoreRoot();
  TXmlNode list = root ? root.child(X::Section).child(X::MobileBoxList) : TXmlNode();
  for (TXmlNode item : list.children(MyXmlUtil::ListChildName))
    TMobileBoxReadXml(Parts, item).Update();
}

} // namespace vm
