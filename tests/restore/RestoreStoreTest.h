#pragma once
// A fixture with a store in a temporary folder, installed as the process's
// store for the test's life, and a restart that saves and loads it again.

#include "foundation/MyXmlUtil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace vm::test {

class TRestoreStoreTest : public ::testing::Test {
protected:
  TRestoreStoreTest() { Open(); }
  ~TRestoreStoreTest() override { TXmlStore::Install(nullptr); }

  void Open() {
    TXmlStore::Install(nullptr);
    Store.emplace();
    Store->LoadFrom(Folder / "MyInfo.dat");
    TXmlStore::Install(&*Store);
  }
  // Saves and loads the store again, as a restart does.
  void Restart() {
    ASSERT_TRUE(Store->SaveNow());
    Open();
  }

  TTempFolder Folder;
  std::optional<TXmlStore> Store;
};

} // namespace vm::test
