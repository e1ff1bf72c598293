// What a kill yields (points, explosions, sometimes a bonus) and what each
// bonus gives the craft that picks it up.
#include "game/gameplay.h"
#include "game/random.h"
#include "game/step.h"
#include "video/blitter.h"

namespace escadrille {

namespace {

// clang-format off
constexpr OneBased<std::uint8_t, 8> kPointsPerKind = {{
    // kind: 1   2   3   4   5    6    7    8
            10, 12, 25, 20, 15, 100, 150, 250}};
// clang-format on

constexpr std::uint16_t kBonusChance = 50;  // one kill in 50 leaves a bonus
constexpr std::uint16_t kBonusRolls = 52;
constexpr std::uint8_t kScreenBomb = 28;
constexpr std::uint8_t kFirstBigKind = 6;  // kinds 6..8 burst in several places
constexpr std::int16_t kExplosionHalf = 7;
constexpr std::uint16_t kExplosionFrequency = 1000;
constexpr std::uint16_t kExplosionMilliseconds = 20;

struct BonusRow {
  std::uint8_t lastRoll;  // rows cover the rolls 0..51 in order
  std::uint8_t kind;
};
// clang-format off
constexpr BonusRow kBonusTable[] = {
    // rolls up to  kind   effect
    { 0,            28},  // screen bomb
    { 5,            10},  // shield refill, step shieldMax div 16
    { 9,            11},  // shield refill, step shieldMax div 8
    {12,            12},  // shield refill, step shieldMax div 4
    {14,            13},  // half shield refill
    {15,            14},  // full shield
    {20,            15},  // fuel refill, step fuelMax div 16
    {24,            16},  // fuel refill, step fuelMax div 8
    {27,            17},  // fuel refill, step fuelMax div 4
    {29,            18},  // half fuel refill
    {30,            19},  // full fuel
    {35,            20},  // 25 points
    {39,            21},  // 50 points
    {42,            22},  // 100 points
    {44,            23},  // 200 points
    {45,            24},  // 400 points
    {48,            25},  // weapon 0
    {50,            26},  // weapon 1
    {51,            27},  // weapon 2
};
// clang-format on

std::uint8_t BonusKindFor(std::uint16_t roll) {
  for (const BonusRow& row : kBonusTable) {
    if (roll <= row.lastRoll) return row.kind;
  }
  return kBonusTable[std::size(kBonusTable) - 1].kind;
}

// Below the threshold the step is added; at or above it the value fills up,
// so a refill never passes the maximum.
template <typename T>
T Refill(T value, T maximum, T step, T threshold) {
  return threshold > value ? static_cast<T>(value + step) : maximum;
}

void AddPoints(PlayerCraft& craft, unsigned points) {
  craft.score = static_cast<std::uint16_t>(craft.score + points);  // wraps at 65536
}

void ApplyEffect(std::uint8_t player, std::uint8_t kind) {
  PlayerCraft& craft = world.players[player];
  const std::uint16_t shieldMax = craft.shieldMax;
  const std::int32_t fuelMax = craft.fuelMax;
  switch (kind) {
    case 10:
    case 11:
    case 12: {
      const auto step = static_cast<std::uint16_t>(shieldMax / (kind == 10   ? 16
                                                                : kind == 11 ? 8
                                                                             : 4));
      craft.shield = Refill<std::uint16_t>(craft.shield, shieldMax, step,
                                           static_cast<std::uint16_t>(shieldMax - step));
      break;
    }
    case 13: {
      // Compared with the step itself, not with shieldMax - step.
      const auto step = static_cast<std::uint16_t>(shieldMax / 2);
      craft.shield = Refill<std::uint16_t>(craft.shield, shieldMax, step, step);
      break;
    }
    case 14: craft.shield = shieldMax; break;
    case 15:
    case 16:
    case 17: {
      const std::int32_t step = fuelMax / (kind == 15 ? 16 : kind == 16 ? 8 : 4);
      craft.fuel = Refill(craft.fuel, fuelMax, step, fuelMax - step);
      break;
    }
    case 18: {
      const std::int32_t step = fuelMax / 2;
      craft.fuel = Refill(craft.fuel, fuelMax, step, step);
      break;
    }
    case 19: craft.fuel = fuelMax; break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
      AddPoints(craft, 25u << (kind - 20));  // 25, 50, 100, 200, 400
      break;
    case 25:
    case 26:
    case 27: craft.weapon = static_cast<std::uint8_t>(kind - 25); break;
    case kScreenBomb:
      // Whatever their strength: hit points are not consulted.
      for (std::uint8_t slot = 1; slot <= world.enemies.size(); ++slot) {
        const Enemy& enemy = world.enemies[slot];
        if (enemy.active && enemy.kind < kFirstBonusKind) DestroyEnemy(slot, player);
      }
      break;
    default: break;
  }
}

}  // namespace

void Explode(std::int16_t x, std::int16_t y) {
  DrawExplosion(x, y);
  CueSound(kExplosionFrequency, kExplosionMilliseconds);
}

std::uint8_t PointsFor(std::uint8_t kind) { return kPointsPerKind[kind]; }

void DestroyEnemy(std::uint8_t slot, std::uint8_t credited) {
  Enemy& enemy = world.enemies[slot];
  if (credited != kNobody) AddPoints(world.players[credited], PointsFor(enemy.kind));
  if (enemy.kind < kFirstBigKind) {
    Explode(static_cast<std::int16_t>(enemy.x + enemy.width / 2 - kExplosionHalf),
            static_cast<std::int16_t>(enemy.y + enemy.height / 2 - kExplosionHalf));
  } else {
    for (std::uint8_t burst = 0; burst < enemy.kind; ++burst) {
      // x is drawn before y.
      const int x = enemy.x + Random(enemy.width) - kExplosionHalf;
      const int y = enemy.y + Random(enemy.height) - kExplosionHalf;
      Explode(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    }
  }
  DropBonus(slot);
}

void DropBonus(std::uint8_t slot) {
  Enemy& enemy = world.enemies[slot];
  if (Random(kBonusChance) != 0) {
    enemy.active = 0;
    return;
  }
  // The bonus starts at the enemy's top-left corner and drifts left.
  enemy.dx = -1;
  enemy.dy = 0;
  enemy.kind = BonusKindFor(Random(kBonusRolls));
  const SpriteRect sprite = BonusSprite(enemy.kind);
  enemy.width = static_cast<std::uint8_t>(sprite.width);
  enemy.height = static_cast<std::uint8_t>(sprite.height);
}

void ApplyBonus(std::uint8_t player, std::uint8_t slot) {
  Enemy& bonus = world.enemies[slot];
  bonus.active = 0;
  ApplyEffect(player, bonus.kind);
  CueSound(2000, 10);
  CueWait(10);
  CueSound(3000, 10);
}

}  // namespace escadrille
