#include "app/Vaultmoor.h"

#include "foundation/MyIniFile.h"
#include "foundation/MyXmlUtil.h"

namespace vm {

// The hooks of the XML store ("MyInfo.dat") and the INI file
// ("MyConfig.dat"). The XML store is the one that start-up made and
// installed; its saves may overlap (the exit path's first save and a
// running timer save): TXmlStore::SaveNow takes its snapshot under the XML
// lock and writes snapshots in order, so an older one never replaces a
// newer one. The INI file holds no state in memory: each save re-reads the
// file and rewrites it atomically, owner only, so the keys that the
// windows wrote through their own settings objects are kept.
TVaultmoorStores TVaultmoorStores::Program() {
  TVaultmoorStores stores;
  stores.LoadXml = [] {
    if (TXmlStore *store = TXmlStore::Installed())
      store->Load();
  };
  stores.IsNewXml = [] {
    TXmlStore *store = TXmlStore::Installed();
    return store && store->getIsActive() && store->getIsNewStore();
  };
  stores.SaveXmlNow = [] { MyXmlSaveAutoApi::SaveNow(); };
  stores.SaveXmlSoon = [] { MyXmlSaveAutoApi::SaveIfRequested(); };
  stores.LastSaveXml = [] { MyXmlUtil::LastSaveXml(); };
  stores.SaveIni = [] { TMyIniFile().UpdateFile(); };
  return stores;
}

} // namespace vm
