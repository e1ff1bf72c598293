// The hit rectangles of the ten enemy slots side by side, for the shots:
// each shot is tested against all ten at once in the vector unit. The
// benchmark ShotsAgainstSlots weighs it against testing slot after slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/world.h"
#include "video/sprite_atlas.h"

namespace escadrille {

// The hit rectangles of the ten slots side by side, both ends included, so
// that a shot is tested against all of them at once in the vector unit, eight
// slots to a vector. A free slot or a bonus gets a rectangle that nothing is
// inside. Taken afresh for each pass over a table of shots, and for a slot
// again whenever a hit changes it.
class HitAreas {
 public:
  HitAreas() {
    for (std::size_t lane = 0; lane < kLanes; ++lane) Clear(lane);
    for (std::uint8_t slot = 1; slot <= world.enemies.size(); ++slot) Take(slot);
  }

  void Take(std::uint8_t slot) {
    const Enemy& enemy = world.enemies[slot];
    const std::size_t lane = slot - 1u;
    if (!enemy.active || enemy.kind >= kFirstBonusKind) return Clear(lane);
    Set(left_, lane, enemy.x);
    Set(right_, lane, static_cast<std::int16_t>(enemy.x + enemy.width));
    Set(top_, lane, enemy.y);
    Set(bottom_, lane, static_cast<std::int16_t>(enemy.y + enemy.height));
  }

  // Bit slot - 1 for each slot the point is in.
  std::uint32_t Containing(std::int16_t x, std::int16_t y) const {
    Lanes in[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v) {
      in[v] = (left_[v] <= x) & (x <= right_[v]) & (top_[v] <= y) & (y <= bottom_[v]);
    }
    std::uint64_t words[kVectors * 2];
    std::memcpy(words, in, sizeof in);
    // Nearly every shot is in no rectangle at all.
    if ((words[0] | words[1] | words[2] | words[3]) == 0) return 0;
    std::uint32_t inside = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      inside |= static_cast<std::uint32_t>(in[lane / kPerVector][lane % kPerVector] != 0) << lane;
    }
    return inside;
  }

 private:
  static constexpr std::size_t kPerVector = 8;
  static constexpr std::size_t kVectors = 2;  // ten slots, rounded up
  static constexpr std::size_t kLanes = kPerVector * kVectors;
  using Lanes = std::int16_t __attribute__((vector_size(kPerVector * sizeof(std::int16_t))));

  static void Set(Lanes (&lanes)[kVectors], std::size_t lane, std::int16_t value) {
    lanes[lane / kPerVector][lane % kPerVector] = value;
  }
  void Clear(std::size_t lane) {
    Set(left_, lane, INT16_MAX);
    Set(top_, lane, INT16_MAX);
    Set(right_, lane, INT16_MIN);
    Set(bottom_, lane, INT16_MIN);
  }

  Lanes left_[kVectors], right_[kVectors], top_[kVectors], bottom_[kVectors];
};

}  // namespace escadrille
