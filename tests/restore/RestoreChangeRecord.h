#pragma once
// The restore operations' posts, run at once on the posting thread: a UI
// change as the UI thread would run it, an XML change under the installed
// store's lock (or dropped when no store is installed, as the program's
// queue drops a change posted after shut-down). Counts each kind, so a
// test sees which steps an operation took.

#include "foundation/MyXmlUtil.h"
#include "restore/RestoreChangePost.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace vm::test {

class TRunningRestoreChanges final : public TRestoreChangePost {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    std::lock_guard guard(FaceLock);
    ++FaceCount;
    Change->Update();
  }
  void PostXml(std::unique_ptr<TXmlChangeInfo> Change) override {
    ++XmlCount;
    if (TXmlStore *store = TXmlStore::Installed()) {
      std::lock_guard guard(store->getXmlLock());
      Change->Update();
    }
  }
  void SaveXmlSoon() override { ++SaveCount; }
  bool SaveXmlNow(std::chrono::milliseconds) override {
    ++SaveNowCount;
    if (OnSaveNow)
      OnSaveNow();
    return true;
  }

  // Sees every save asked for at once, when it is asked for.
  std::function<void()> OnSaveNow;

  std::atomic<int> FaceCount{0};
  std::atomic<int> XmlCount{0};
  std::atomic<int> SaveCount{0};
  std::atomic<int> SaveNowCount{0};

private:
  // One UI thread: changes never run beside each other.
  std::mutex FaceLock;
};

} // namespace vm::test
