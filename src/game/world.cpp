#include "game/world.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "game/world_fields.h"

namespace escadrille {

World world;

void SaveWorld(World& copy) { copy = world; }
void LoadWorld(const World& copy) { world = copy; }
void ResetWorld() { world = World{}; }

void ResetGame() {
  for (std::uint8_t player = 1; player <= 4; ++player) {
    PlayerCraft& craft = world.players[player];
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
  for (Enemy& enemy : world.enemies) {
    enemy.active = 0;
    for (Shot& shot : enemy.shots) shot.active = 0;
  }
  world.scoresSaved = 0;
}

namespace {

// Each field as one 64-bit word, multiplied in and folded back, so that a
// change in any bit of any field moves the whole hash. Field by field, so
// that padding never counts.
class StateHash {
 public:
  template <typename T>
  void Field(const char*, T value) {
    std::uint64_t bits;
    if constexpr (std::is_same_v<T, double>) {
      std::memcpy(&bits, &value, sizeof bits);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
      Field("", value.size());
      for (char character : value) Field("", static_cast<std::uint8_t>(character));
      return;
    } else {
      bits = static_cast<std::uint64_t>(value);
    }
    hash_ = (hash_ ^ bits) * 0x100000001B3ull;
    hash_ ^= hash_ >> 29;
  }
  void Enter(const char*, std::size_t) {}
  void Leave() {}
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t GameStateHash(const World& copy) {
  StateHash hash;
  VisitWorld(copy, hash);
  return hash.Value();
}

std::uint64_t GameStateHash() { return GameStateHash(world); }

std::uint32_t FrameHash() {
  const std::uint64_t hash = GameStateHash();
  return static_cast<std::uint32_t>(hash ^ hash >> 32);
}

void StartPulse() {
  world.pulse.colour = 40;
  world.pulse.step = 1;
}

void StepPulse() {
  Pulse& pulse = world.pulse;
  pulse.colour = static_cast<std::uint8_t>(pulse.colour + pulse.step);
  // Turned only after the step, so 39 and 51 are shown once each turn.
  if (pulse.colour < 40 || pulse.colour > 50) pulse.step = static_cast<std::int8_t>(-pulse.step);
}

}  // namespace escadrille
