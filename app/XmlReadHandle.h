#pragma once
// The start-up read: the XML store's sections into their models (and so
// into the views), or, when the store is new, the first-run defaults: a
// local backup destination "Vaultmoor.Storage" at the root of the biggest
// fixed drive, made there when missing. A store that the user has saved
// once is not new, so a default the user removed does not come back.

#include <string>

namespace vm {

class TMyXmlReadHandle {
public:
  explicit TMyXmlReadHandle(bool IsNewStore) : IsNewStore(IsNewStore) {}
  void Update();

  // The folder of the first-run destination: getBiggestHardDisk +
  // "Vaultmoor.Storage".
  static std::string getFirstDesPath();

private:
  void ReadXml();
  void SetFirstRunDefaults();

  bool IsNewStore;
};

} // namespace vm
