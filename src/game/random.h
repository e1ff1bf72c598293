// The game's pseudo-random generator. Its state is part of the world, so a
// saved world carries the numbers still to come.
#pragma once

#include <cstdint>

namespace escadrille {

// An integer from 0 to n - 1 with equal chance (0 when n is 0). The state
// starts from zero, so everything drawn before Randomize repeats from run to
// run: the splash's flames and the starfield.
std::uint16_t Random(std::uint16_t n);
// Seeds the generator from the time of day.
void Randomize();

}  // namespace escadrille
