// The enemy slots: new enemies entering at the right edge, their flight and
// bounces, their pictures, their contacts with craft and with one another,
// and their fire.
#include "game/collisions.h"
#include "game/gameplay.h"
#include "game/random.h"
#include "video/blitter.h"

namespace escadrille {

namespace {

struct SpawnRow {
  std::uint16_t lastRoll;  // rows cover the rolls 0..1999 in order
  std::uint8_t kind;
  std::uint8_t hitPoints;
  std::int8_t dx;
  std::uint8_t dyMultiplier;
  std::uint8_t width;
  std::uint8_t height;
};
// clang-format off
inline constexpr SpawnRow kSpawnTable[] = {
    // rolls up to  kind  hitPoints  dx  m  width  height
    {      0,        8,     200,    -3,  3,  160,    35},
    {      5,        6,     100,    -2,  2,   47,    25},
    {     15,        7,     150,    -2,  2,  104,    37},
    {    500,        1,       1,    -3,  3,   16,     9},
    {   1000,        2,       2,    -2,  2,   16,    11},
    {   1300,        3,       3,    -3,  3,   16,     8},
    {   1700,        4,       5,    -2,  2,   16,    11},
    {   1999,        5,      10,    -1,  1,   11,    11},
};
// clang-format on

constexpr std::uint16_t kSpawnChance = 30;  // a free slot fills one frame in 30
constexpr std::uint16_t kSpawnRolls = 2000;
constexpr std::uint16_t kFireChance = 10;
constexpr std::uint8_t kKindThatNeverFires = 5;

const SpawnRow& SpawnRowFor(std::uint16_t roll) {
  for (const SpawnRow& row : kSpawnTable) {
    if (roll <= row.lastRoll) return row;
  }
  return kSpawnTable[std::size(kSpawnTable) - 1];
}

bool IsEnemy(const Enemy& enemy) { return enemy.kind < kFirstBonusKind; }

void Bounce(Enemy& enemy) {
  // Not put back inside: the next move does that.
  if (enemy.y < kPlayAreaTop || enemy.y > kPlayAreaBottomEdge - enemy.height) {
    enemy.dy = static_cast<std::int8_t>(-enemy.dy);
  }
  // The right edge counts only while moving right, so an enemy entering at
  // x = 320 is not turned back.
  if (enemy.x < kPlayAreaLeft || (enemy.x > kPlayAreaRightEdge - enemy.width && enemy.dx > 0)) {
    if (IsEnemy(enemy)) {
      enemy.dx = static_cast<std::int8_t>(-enemy.dx);
    } else {
      enemy.active = 0;  // a bonus leaves at the left edge
    }
  }
}

void DrawEnemy(const Enemy& enemy) {
  const int visibleColumns = kScreenWidth - enemy.x;
  const bool cut = enemy.x > kScreenWidth - enemy.width;
  SpriteRect sprite = kNoSprite;
  if (IsEnemy(enemy)) {
    // Entering at the right edge, an enemy always shows its leftward image.
    const bool rightward = !cut && enemy.dx > 0;
    sprite = EnemySprite(enemy.kind, rightward ? Facing::rightward : Facing::leftward);
  } else {
    sprite = BonusSprite(enemy.kind);
  }
  if (sprite == kNoSprite || visibleColumns <= 0) return;
  const int columns = cut ? visibleColumns : enemy.width;
  Blit(static_cast<std::uint16_t>(columns), enemy.height, SpriteSheet(),
       static_cast<std::int16_t>(sprite.sx), static_cast<std::int16_t>(sprite.sy), BackBuffer(),
       enemy.x, enemy.y, BlitMode::transparent);
}

void TouchCraft(std::uint8_t slot) {
  Enemy& enemy = world.enemies[slot];
  for (std::uint8_t player = 1; player <= world.players.size(); ++player) {
    const PlayerCraft& craft = world.players[player];
    // The slot's fields are read afresh for every craft: a kill that left a
    // bonus here is picked up at once by a later craft that overlaps it.
    if (!craft.alive || !Overlap(craft, enemy)) continue;
    if (IsEnemy(enemy)) {
      // A slot freed by an earlier craft's kill still hurts later craft, and
      // its hit points wrap from 0 to 255, so it is not destroyed twice.
      --enemy.hitPoints;
      if (enemy.hitPoints == 0) DestroyEnemy(slot, player);
      DamageCraft(player);
    } else {
      // A bonus already picked up by an earlier craft is given again.
      ApplyBonus(player, slot);
    }
  }
}

void TouchEnemies(std::uint8_t slot) {
  Enemy& enemy = world.enemies[slot];
  for (std::uint8_t otherSlot = 1; otherSlot <= world.enemies.size(); ++otherSlot) {
    if (otherSlot == slot) continue;
    Enemy& other = world.enemies[otherSlot];
    if (!IsEnemy(enemy) || !IsEnemy(other) || !other.active || !Overlap(enemy, other)) continue;
    --enemy.hitPoints;
    if (enemy.hitPoints == 0) DestroyEnemy(slot, kNobody);
    --other.hitPoints;
    if (other.hitPoints == 0) DestroyEnemy(otherSlot, kNobody);
  }
}

void Fire(Enemy& enemy) {
  if (!IsEnemy(enemy) || enemy.kind == kKindThatNeverFires) return;
  // The number is drawn only for a kind that may fire.
  if (Random(kFireChance) != 0) return;
  for (Shot& shot : enemy.shots) {
    if (shot.active) continue;
    shot.active = 1;
    shot.x = enemy.dx > 0 ? static_cast<std::int16_t>(enemy.x + enemy.width) : enemy.x;
    shot.y = static_cast<std::int16_t>(enemy.y + enemy.height / 2);
    shot.velocity = enemy.dx;
    return;
  }
}

}  // namespace

void SpawnEnemy(std::uint8_t slot) {
  Enemy& enemy = world.enemies[slot];
  if (enemy.active) return;
  if (Random(kSpawnChance) != 0) return;
  const SpawnRow& row = SpawnRowFor(Random(kSpawnRolls));
  enemy.kind = row.kind;
  enemy.hitPoints = row.hitPoints;
  enemy.dx = row.dx;
  enemy.width = row.width;
  enemy.height = row.height;
  const int tilt = Random(3) - 1;
  enemy.dy = static_cast<std::int8_t>(row.dyMultiplier * tilt);
  enemy.active = 1;
  enemy.x = kScreenWidth;
  // y in 7..192 - height.
  enemy.y = static_cast<std::int16_t>(kPlayAreaTop + Random(186 - enemy.height));
  // The slot's shots fly on as they are.
}

void UpdateEnemy(std::uint8_t slot) {
  Enemy& enemy = world.enemies[slot];
  if (enemy.active) {
    enemy.x = static_cast<std::int16_t>(enemy.x + enemy.dx);
    enemy.y = static_cast<std::int16_t>(enemy.y + enemy.dy);
    Bounce(enemy);
    // The rest runs to the end even once the slot is freed or has turned into
    // a bonus: a bonus removed at the edge is still drawn and can still be
    // picked up this frame, and a freed slot may still fire.
    DrawEnemy(enemy);
    TouchCraft(slot);
    TouchEnemies(slot);
    Fire(enemy);
  }
  UpdateEnemyShots(slot);
}

}  // namespace escadrille
