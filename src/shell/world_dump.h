// The world in words: as JSON, to compare two builds field by field, and as a
// list of the fields in which two worlds differ.
#pragma once

#include <string>
#include <vector>

#include "game/world.h"

namespace escadrille {

std::string WorldJson(const World& state);

// "players[2].shots[7].x: 118 / 121" for each field that differs, in the
// world's own order; empty when the worlds are the same.
std::vector<std::string> WorldDifferences(const World& first, const World& second);

}  // namespace escadrille
