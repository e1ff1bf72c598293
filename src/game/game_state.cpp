#include "game/game_state.h"

#include <bit>

#include "video/frame_buffers.h"

namespace escadrille {

GameState game;

void ResetGame() {
  for (std::uint8_t player = 1; player <= 4; ++player) {
    PlayerCraft& craft = game.players[player];
    craft.x = 10;
    craft.y = static_cast<std::int16_t>(55 * player - 45);  // rows 10, 65, 120, 175
    // The setup screen gives every player a type; the table has no row for
    // any other value.
    if (craft.shipType >= 1 && craft.shipType <= 4) {
      const ShipType& type = kShipTypes[craft.shipType];
      craft.width = type.width;
      craft.height = type.height;
      craft.speed = type.speed;
      craft.shieldMax = type.shieldMax;
      craft.fuelMax = type.fuelMax;
      craft.weapon = type.weapon;
    }
    craft.shield = craft.shieldMax;
    craft.fuel = craft.fuelMax;
    // Nothing else ever sets alive, so a craft without a name never flies.
    if (!craft.name.Empty()) craft.alive = 1;
    craft.score = 0;
    for (Shot& shot : craft.shots) shot.active = 0;
  }
  // Only active is cleared: a free slot keeps its last occupant's fields.
  for (Enemy& enemy : game.enemies) {
    enemy.active = 0;
    for (Shot& shot : enemy.shots) shot.active = 0;
  }
  game.scoresSaved = 0;
}

namespace {

// FNV-1a over the fields one by one, so that padding never counts.
class StateHash {
 public:
  template <typename T>
  void Add(T value) {
    std::uint64_t bits;
    if constexpr (std::is_same_v<T, double>) {
      bits = std::bit_cast<std::uint64_t>(value);
    } else {
      bits = static_cast<std::uint64_t>(value);
    }
    for (int byte = 0; byte < 8; ++byte) {
      hash_ = (hash_ ^ (bits & 0xFF)) * 0x100000001B3ull;
      bits >>= 8;
    }
  }
  void Add(const Shot& shot) {
    Add(shot.x);
    Add(shot.y);
    Add(shot.active);
    Add(shot.velocity);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t GameStateHash() {
  StateHash hash;
  for (const PlayerCraft& craft : game.players) {
    hash.Add(craft.x);
    hash.Add(craft.y);
    hash.Add(craft.alive);
    hash.Add(craft.score);
    hash.Add(craft.fuelMax);
    hash.Add(craft.fuel);
    hash.Add(craft.shieldMax);
    hash.Add(craft.shield);
    hash.Add(craft.shipType);
    hash.Add(craft.colour);
    hash.Add(craft.speed);
    hash.Add(craft.height);
    hash.Add(craft.width);
    hash.Add(craft.weapon);
    hash.Add(craft.name.length);
    for (char character : craft.name.View()) hash.Add(static_cast<std::uint8_t>(character));
    for (const Shot& shot : craft.shots) hash.Add(shot);
  }
  for (const Enemy& enemy : game.enemies) {
    hash.Add(enemy.x);
    hash.Add(enemy.y);
    hash.Add(enemy.active);
    hash.Add(enemy.dx);
    hash.Add(enemy.dy);
    hash.Add(enemy.hitPoints);
    hash.Add(enemy.kind);
    hash.Add(enemy.height);
    hash.Add(enemy.width);
    for (const Shot& shot : enemy.shots) hash.Add(shot);
  }
  hash.Add(game.strongMode);
  hash.Add(game.tankerMode);
  hash.Add(game.biggerMode);
  hash.Add(game.scoresSaved);
  hash.Add(scrollOffset);
  hash.Add(RandomState());
  return hash.Value();
}

}  // namespace escadrille
