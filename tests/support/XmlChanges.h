#pragma once
// Waits in a test until the XML changes posted so far have run. The XML
// queue runs its changes in order on its one thread, so a marker posted
// last has run once they all have.

#include "foundation/ChangeInfo.h"

#include <chrono>
#include <future>
#include <memory>

namespace vm::test {

// False when the marker has not run within Limit (or no queue is there to
// run it: then nothing posted runs either).
inline bool WaitForXmlChanges(std::chrono::milliseconds Limit = std::chrono::seconds(30)) {
  class TMarker final : public TXmlChangeInfo {
  public:
    explicit TMarker(std::shared_ptr<std::promise<void>> Ran) : Ran(std::move(Ran)) {}
    void Update() override { Ran->set_value(); }

  private:
    std::shared_ptr<std::promise<void>> Ran;
  };
  if (!TMyXmlChange::Installed())
    return false;
  auto ran = std::make_shared<std::promise<void>>();
  std::future<void> done = ran->get_future();
  TXmlChangeInfo::AddChange(std::make_unique<TMarker>(ran));
  return done.wait_for(Limit) == std::future_status::ready;
}

} // namespace vm::test
