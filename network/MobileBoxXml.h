#pragma once
// The mobile box's section of the XML store, "mmb" under the document
// element: the list "mbl" of the shared paths in the order added, each item
// with its path "p" and "if" ("-1" for a file, "0" for a folder). The
// writers are XML changes, run on the XML thread under the XML lock; the
// start-up reader fills the model, the Mobile page's rows and the Mobile
// button's flag, and never writes back.

#include "foundation/ChangeInfo.h"
#include "foundation/MyXmlUtil.h"
#include "network/MobileBoxApi.h"

#include <string>

namespace vm {

namespace MobileBoxXml {
inline constexpr const char *Section = "mmb";
inline constexpr const char *MobileBoxList = "mbl";
inline constexpr const char *Path = "p";
inline constexpr const char *IsFile = "if";
} // namespace MobileBoxXml

class TMobileBoxChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mmb" and its "mbl"; false without a store.
  bool FindMobileBoxList();
  TXmlNode MyMobileBox, MobileBoxNodeList;
};

class TMobileBoxWriteXml : public TMobileBoxChangeXml {
public:
  explicit TMobileBoxWriteXml(std::string Path) : Path(std::move(Path)) {}

protected:
  // The first item whose "p" equals the path; false when there is none
  // (MobileBoxIndex is then -1).
  bool FindMobileBoxNode();
  std::string Path;
  int MobileBoxIndex = -1;
  TXmlNode MobileBoxNode;
};

// Appends the item when the path has none yet.
class TMobileBoxAddXml final : public TMobileBoxWriteXml {
public:
  using TMobileBoxWriteXml::TMobileBoxWriteXml;
  void SetIsFile(bool Value) { IsFile = Value; }
  void Update() override;

private:
  bool IsFile = false;
};

class TMobileBoxRemoveXml final : public TMobileBoxWriteXml {
public:
  using TMobileBoxWriteXml::TMobileBoxWriteXml;
  void Update() override;
};

// One stored item into the model, the row and the flag.
class TMobileBoxReadXml {
public:
  TMobileBoxReadXml(TMobileBoxParts &Parts, TXmlNode MobileBoxNode)
      : Parts(Parts), MobileBoxNode(MobileBoxNode) {}
  void Update();

private:
  TMobileBoxParts &Parts;
  TXmlNode MobileBoxNode;
};

// The start-up read of "mmb" from the installed store (the caller holds
// the XML lock): every item in order; an item without a path is skipped,
// one without "if" is a folder.
class TMoblieBoxXmlReader {
public:
  explicit TMoblieBoxXmlReader(TMobileBoxParts &Parts) : Parts(Parts) {}
  void Update();

private:
  TMobileBoxParts &Parts;
};

} // namespace vm
