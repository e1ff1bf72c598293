// Shots: single pixels that fly faster every frame, and the damage they and
// the enemies do to craft.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/collisions.h"
#include "game/gameplay.h"
#include "video/blitter.h"

namespace escadrille {

namespace {

constexpr double kVelocityStep = 0.2;
constexpr std::uint8_t kEnemyShotColour = 44;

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

// A shot in an active enemy slot (not a bonus) takes a hit point from it.
// Every slot is tested first and the hits are dealt after: a hit changes only
// the slot it hits, so this is the same as testing and hitting slot by slot.
void HitEnemies(Shot& shot, std::uint8_t credited, HitAreas& areas) {
  std::uint32_t hits = areas.Containing(shot.x, shot.y);
  // A hit does not stop the loop: one shot can hit several enemies.
  for (std::uint8_t slot = 1; hits != 0; ++slot, hits >>= 1) {
    if ((hits & 1) == 0) continue;
    Enemy& enemy = world.enemies[slot];
    shot.active = 0;
    --enemy.hitPoints;
    if (enemy.hitPoints == 0) DestroyEnemy(slot, credited);
    areas.Take(slot);
  }
}

}  // namespace

void AdvanceShot(Shot& shot, std::uint8_t colour) {
  shot.velocity += shot.velocity <= 0 ? -kVelocityStep : kVelocityStep;
  // Always an integer plus a multiple of 0.2, so rounding never meets a half.
  const double half = shot.velocity < 0 ? -0.5 : 0.5;
  shot.x = static_cast<std::int16_t>(shot.x + static_cast<int>(shot.velocity + half));
  if (shot.x < 0 || shot.x >= kScreenWidth) {
    shot.active = 0;
    return;
  }
  PutPixel(shot.x, shot.y, colour);
}

void UpdatePlayerShots(std::uint8_t player) {
  PlayerCraft& craft = world.players[player];
  HitAreas areas;
  for (Shot& shot : craft.shots) {
    if (!shot.active) continue;
    AdvanceShot(shot, craft.colour);
    // Tested even when it has just left the screen: it still hits an enemy
    // that reaches past the edge. A dead craft's shots still kill, unpaid.
    HitEnemies(shot, craft.alive ? player : kNobody, areas);
  }
}

void UpdateEnemyShots(std::uint8_t slot) {
  // The shots belong to the slot: they fly on whatever happens to its enemy.
  HitAreas areas;
  for (Shot& shot : world.enemies[slot].shots) {
    if (!shot.active) continue;
    AdvanceShot(shot, kEnemyShotColour);
    for (std::uint8_t player = 1; player <= world.players.size(); ++player) {
      const PlayerCraft& craft = world.players[player];
      if (!craft.alive || !ShotHits(shot, craft)) continue;
      shot.active = 0;
      DamageCraft(player);
    }
    // Enemy shots hit enemies too, the slot's own included; nobody scores.
    HitEnemies(shot, kNobody, areas);
  }
}

void DamageCraft(std::uint8_t player) {
  PlayerCraft& craft = world.players[player];
  if (!world.strongMode) --craft.shield;
  if (craft.shield == 0) {
    craft.alive = 0;
    Explode(static_cast<std::int16_t>(craft.x + craft.width / 2 - 7),
                  static_cast<std::int16_t>(craft.y + craft.height / 2 - 7));
  }
}

}  // namespace escadrille
