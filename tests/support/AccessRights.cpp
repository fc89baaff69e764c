#include "tests/support/AccessRights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vm::test {

namespace {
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

} // namespace vm::test
