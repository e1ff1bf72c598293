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
  // The switches, set once from the command line by the intro.
  std::uint8_t strongMode;  // craft lose no shield
  std::uint8_t tankerMode;  // moving spends no fuel
  std::uint8_t biggerMode;  // ship type 4 can be chosen
  // Set once the scores of a game are merged and saved; ResetGame clears it.
  std::uint8_t scoresSaved;
};

extern GameState game;

// The fixed properties of the four ship types.
struct ShipType {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t speed;
  std::uint16_t shieldMax;
  std::int32_t fuelMax;
  std::uint8_t weapon;
};
// clang-format off
inline constexpr OneBased<ShipType, 4> kShipTypes = {{
    // width height speed shieldMax fuelMax weapon
    {  35,    25,    1,     80,     3000,    2},  // 1
    {  16,    11,    2,     15,     2000,    1},  // 2
    {  16,     6,    3,      2,     1000,    0},  // 3
    { 160,    35,    3,     80,     3000,    2},  // 4, only with "/bigger"
}};
// clang-format on

// A new game: every named craft alive at its start position, all shots and
// enemy slots free, the scores to be saved again at the next game over.
void ResetGame();

// The whole state of the game (both tables, the switches, scrollOffset and
// the random generator) folded into 64 bits: two runs that end with the same
// hash played the same game.
std::uint64_t GameStateHash();

}  // namespace escadrille
