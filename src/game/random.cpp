/*
 * Random numbers come from TakeScriptedRandom when it yields one, otherwise from a linear
 * congruential state kept in the world.
 */
#include "game/random.h"

#include "game/world.h"
#include "platform/platform.h"

namespace escadrille {

std::uint16_t Random(std::uint16_t n) {
  std::uint16_t scripted = 0;
  if (TakeScriptedRandom(scripted)) return static_cast<std::uint16_t>(n == 0 ? 0 : scripted % n);
  world.randomState = world.randomState * 134775813u + 1u;
  // The top 32 bits of state times n land in 0..n-1, so state 2^31 with n 10 gives 5.
  return static_cast<std::uint16_t>((std::uint64_t{world.randomState} * n) >> 32);
}

void Randomize() { world.randomState = TimeOfDay(); }

}  // namespace escadrille
