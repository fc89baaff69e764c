/*
 * Gives PcInfo a random number, with MaxRanNum itself included through the + 1, and the current
 * time.
 */
#include "network/NetworkModel.h"

#include "platform/SystemRandom.h"

namespace vm {

void TNetworkModel::SetStartSortInfo(const TClock &Clock) {
  auto ranNum = static_cast<int32_t>(MySystemRandom::getBelow(TPcInfo::MaxRanNum + 1));
  PcInfo.SetSortInfo(ranNum, TDateTime::Now(Clock));
}

} // namespace vm
