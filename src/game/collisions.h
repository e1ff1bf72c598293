// The two contact tests of the game: a shot's pixel against a rectangle with
// both ends included, and two rectangles sharing at least one pixel.
#pragma once

#include "game/world.h"

namespace escadrille {

// Both ends included, so the hit area is one pixel wider and taller than the
// picture.
// Evaluated whole, without early exits: shots miss far more often than they
// hit, and the branches of a chain of tests would be mispredicted.
template <typename Target>
bool ShotHits(const Shot& shot, const Target& target) {
  return (target.x <= shot.x) & (shot.x <= target.x + target.width) & (target.y <= shot.y) &
         (shot.y <= target.y + target.height);
}

// Strict: rectangles that only touch do not collide.
template <typename A, typename B>
bool Overlap(const A& a, const B& b) {
  return a.x + a.width > b.x && b.x + b.width > a.x && a.y + a.height > b.y && b.y + b.height > a.y;
}

}  // namespace escadrille
