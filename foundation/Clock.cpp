#include "foundation/Clock.h"

namespace vm {

namespace {

class TSystemClock final : public TClock {
public:
  uint32_t getTickCount() const override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since);
    return static_cast<uint32_t>(ms.count());
  }
  TMonotonic getMonotonic() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point getSystemNow() const override {
    return std::chrono::system_clock::now();
  }
};

} // namespace

TClock &TClock::System() {
  static TSystemClock clock;
  return clock;
}

} // namespace vm
