// The records of a game: four craft with their shots and ten enemy slots with
// theirs, in fixed tables that are zero at program start.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/one_based.h"

namespace escadrille {

// A length-prefixed string of at most Max characters.
template <std::size_t Max>
struct ShortString {
  std::uint8_t length;
  char characters[Max];

  std::string_view View() const { return {characters, length}; }
  bool Empty() const { return length == 0; }
};

struct Shot {
  std::int16_t x;
  std::int16_t y;
  std::uint8_t active;
  double velocity;  // pixels per frame along x, positive to the right
};

struct PlayerCraft {
  std::int16_t x;
  std::int16_t y;
  std::uint8_t alive;
  std::uint16_t score;
  std::int32_t fuelMax;
  std::int32_t fuel;
  std::uint16_t shieldMax;
  std::uint16_t shield;
  std::uint8_t shipType;
  std::uint8_t colour;
  std::uint8_t speed;
  std::uint8_t height;
  std::uint8_t width;
  std::uint8_t weapon;
  ShortString<8> name;
  OneBased<Shot, 20> shots;
};

struct Enemy {
  std::int16_t x;
  std::int16_t y;
  std::uint8_t active;
  std::int8_t dx;
  std::int8_t dy;
  std::uint8_t hitPoints;
  std::uint8_t kind;
  std::uint8_t height;
  std::uint8_t width;
  OneBased<Shot, 10> shots;
};

struct GameState {
  OneBased<PlayerCraft, 4> players;
  OneBased<Enemy, 10> enemies;
};

extern GameState game;

// A new game: every named craft alive at its start position, all shots and
// enemy slots free.
void ResetGame();

// One frame of craft p (1..4): move, fire, draw, then its shots.
void UpdatePlayer(std::uint8_t player);
// May fill free enemy slot e (1..10) with a new enemy.
void SpawnEnemy(std::uint8_t slot);
// One frame of enemy slot e (1..10): move, draw, collide, fire, then its shots.
void UpdateEnemy(std::uint8_t slot);

}  // namespace escadrille
