// The world: everything that decides how the game goes on, in one plain
// record. The craft and their shots, the enemy slots and theirs, the switches,
// the background's scroll position, the random generator and the frame loop's
// own phase all live here and nowhere else, so that a copy of the world is a
// saved game: load it, give it the same keys, and the same frames follow.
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

// The pulsing text colour of the setup screen's header and the score table,
// palette indices 39..51.
struct Pulse {
  std::uint8_t colour;
  std::int8_t step;  // +1 or -1
};

// Where the frame loop stands between two frames. Only in `playing` does a
// frame run the rules; the others wait on a control key, which comes as
// frame input like every key, so that a recording or another machine can say
// on which frame a new game or a pause began and ended.
enum class FramePhase : std::uint8_t {
  playing,
  newGameHeld,  // a new game has begun; the picture holds until F1 is up
  pauseHeld,    // the pause has begun; its backdrop shows once F2 is up
  paused,       // the backdrop shows; waiting for F2 to go down
  pauseEnding,  // F2 is down again; the pause ends when it comes up
  over,         // Escape: the frames are over
};

struct World {
  OneBased<PlayerCraft, 4> players;
  OneBased<Enemy, 10> enemies;
  // The switches, set once from the command line by the intro.
  std::uint8_t strongMode;  // craft lose no shield
  std::uint8_t tankerMode;  // moving spends no fuel
  std::uint8_t biggerMode;  // ship type 4 can be chosen
  // Set once the game is over and its scores are due in the table; ResetGame
  // clears it.
  std::uint8_t scoresSaved;
  // The background's scroll position, 0..319; never reset. The setup screen
  // moves it too, so the first game starts from wherever it stopped.
  std::uint16_t scrollOffset;
  // The pseudo-random generator's whole state.
  std::uint32_t randomState;
  Pulse pulse;
  FramePhase phase;
  std::uint8_t pauseBackdrop;  // 1..3: "image1.pcx".."image3.pcx", drawn as the pause begins
  // Online, the machine (1..4) whose F2 began the pause: only its F2 ends it.
  // 0 outside a pause, and in a local game, where the keyboard's F2 is machine 1's.
  std::uint8_t pausingMachine;
};

// The one world of the running game. Zero at program start.
extern World world;

// A saved game: a copy of the world, taken or put back whole.
void SaveWorld(World& copy);
void LoadWorld(const World& copy);
// The world as at program start (tests start from here).
void ResetWorld();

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

// The whole world, field by field, folded into 64 bits: two runs that end
// with the same hash played the same game.
std::uint64_t GameStateHash();
std::uint64_t GameStateHash(const World& copy);
// The same, folded into 32 bits: what a recording keeps of every frame.
std::uint32_t FrameHash();

// The pulse: colour 40, climbing; then one step a frame, turning back once
// the colour leaves 40..50.
void StartPulse();
void StepPulse();

}  // namespace escadrille
