/*
 * Removes a thread's power to bypass file permission bits, either for an object's life or for good
 * on a short-lived thread. The object clears bits in the effective set and restores them from
 * Saved, so it must be destroyed on the thread that made it. StartHeldToPermissions shrinks the
 * bounding set instead, which also binds programs started from there.
 */
#include "tests/support/AccessRights.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace vm::test {

namespace {
// Both capabilities have numbers below 32 (1 and 2, giving mask 6), so testing data[0] is enough.
constexpr unsigned OverrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool Read(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool Write(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

TWithoutAccessOverride::TWithoutAccessOverride() {
  __user_cap_data_struct data[2]{};
  if (!Read(data))
    return;
  Saved[0] = data[0].effective;
  Saved[1] = data[1].effective;
  if ((data[0].effective & OverrideBits) == 0) {
    Held = true;
    return;
  }
  // The permitted set keeps the bits, which is what lets the destructor raise them again.
  data[0].effective &= ~OverrideBits;
  Dropped = Held = Write(data);
}

TWithoutAccessOverride::~TWithoutAccessOverride() {
  if (!Dropped)
    return;
  __user_cap_data_struct data[2]{};
  if (!Read(data))
    return;
  data[0].effective = Saved[0];
  data[1].effective = Saved[1];
  Write(data);
}

bool StartHeldToPermissions(const std::function<void()> &Start) {
  __user_cap_data_struct data[2]{};
  if (!Read(data))
    return false;
  if ((data[0].permitted & OverrideBits) == 0 && ::geteuid() != 0) {
    Start();
    return true;
  }
  // The bounding set is the thread's own and cannot be raised again: a
  // thread that ends after the start carries it.
  bool isDropped = false;
  std::thread starter([&] {
    isDropped = ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
    if (isDropped)
      Start();
  });
  starter.join();
  return isDropped;
}

} // namespace vm::test
