// A game on the headless machine as the intro leaves it, without the screens
// around it: the buffers, the sprite sheet, the keyboard handler, the players'
// names, ship types and colours and the generator's seed. Whole-game tests
// drive it one pass of the frame loop at a time, with keys of their own.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "input/keyboard.h"

namespace escadrille {

struct Pilot {
  std::string_view name;  // empty: the player takes no part
  std::uint8_t shipType;
};
using LineUp = std::array<Pilot, 4>;

struct Switches {
  std::uint8_t strongMode;
  std::uint8_t tankerMode;
  std::uint8_t biggerMode;
};

// Program start (every table zero), what the intro sets up, the generator at
// seed, then the first game. The current directory must hold "vq.pcx".
void StartHeadlessGame(const LineUp& lineUp, Switches switches, std::uint32_t seed);
// The keyboard given back and the buffers freed, as at the end of a run.
void EndHeadlessGame();

// One frame of the rules from the flight keys held now, shown as the frame
// loop shows it, with its 30 ms wait.
void RunFrame();
// The end of a pass of the frame loop: F1 held starts a new game and the
// picture holds until F1 is up. True when a new game started.
bool AnswerF1();
// One pass of the frame loop short of its F2 and Escape tests: RunFrame,
// then AnswerF1.
void PlayPass();

// Hands on the keyboard: each player's five keys pressed and released at
// random and F1 tapped now and then, chosen by a generator of the test's own,
// never the game's. The key bytes go through the game's keyboard handler.
class RandomHands {
 public:
  // f1Chance: F1 is pressed in one frame in this many; 0 never.
  RandomHands(std::uint32_t seed, std::uint32_t f1Chance);

  // Chooses one frame's presses and releases and schedules their key bytes
  // at atMs on the headless clock.
  void Schedule(std::uint32_t atMs);

 private:
  bool Chance(std::uint32_t oneIn);

  std::mt19937 generator_;
  std::uint32_t f1Chance_;
  std::array<std::array<bool, 5>, 4> held_{};
};

// A frame's keys at random, as many hands would give them: each flight key
// held for a few frames at a time, fire most of the time, and now and then
// F1 (a new game) or F2 (a pause, pressed and released twice), each held a
// few frames. Never Escape. From a generator of the test's own.
class RandomFrameKeys {
 public:
  explicit RandomFrameKeys(std::uint32_t seed) : generator_(seed) {}
  FrameKeys Next();

 private:
  bool Chance(std::uint32_t oneIn) { return generator_() % oneIn == 0; }

  std::mt19937 generator_;
  FrameKeys held_ = 0;
  std::uint32_t f2Presses_ = 0;
};

// The make code of a player's key in the key map.
std::uint8_t MakeCodeOf(KeyAction action, std::uint8_t player);

}  // namespace escadrille
