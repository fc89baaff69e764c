/*
 * Draws a challenge from the system's random source, at most 999999999.
 */
#include "network/ContactContext.h"

#include "platform/SystemRandom.h"

namespace vm {

uint32_t TContactContext::DrawChallenge() { return MySystemRandom::getBelow(ChallengeBound); }

} // namespace vm
