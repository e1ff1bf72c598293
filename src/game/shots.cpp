// Shots: single pixels that fly faster every frame, and the damage they and
// the enemies do to craft.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/collisions.h"
#include "game/gameplay.h"
#include "game/hit_areas.h"
#include "video/blitter.h"

namespace escadrille {

namespace {

constexpr double kVelocityStep = 0.2;
constexpr std::uint8_t kEnemyShotColour = 44;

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
