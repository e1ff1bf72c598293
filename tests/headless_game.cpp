#include "headless_game.h"

#include <cstring>

#include "game/step.h"
#include "game/world.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {

namespace {

constexpr KeyAction kFlightKeys[5] = {KeyAction::up, KeyAction::down, KeyAction::left,
                                      KeyAction::right, KeyAction::fire};

}  // namespace

std::uint8_t MakeCodeOf(KeyAction action, std::uint8_t player) {
  for (const KeyBinding& binding : kKeyMap) {
    if (binding.action == action && binding.player == player) return binding.makeCode;
  }
  return 0;
}

void StartHeadlessGame(const LineUp& lineUp, Switches switches, std::uint32_t seed) {
  headless::Reset();
  keyState = {};
  ResetWorld();
  world.strongMode = switches.strongMode;
  world.tankerMode = switches.tankerMode;
  world.biggerMode = switches.biggerMode;
  for (std::uint8_t player = 1; player <= 4; ++player) {
    PlayerCraft& craft = world.players[player];
    const Pilot& pilot = lineUp[player - 1U];
    craft.colour = kPlayerColours[player];
    craft.name.length = static_cast<std::uint8_t>(pilot.name.size());
    std::memcpy(craft.name.characters, pilot.name.data(), pilot.name.size());
    craft.shipType = pilot.shipType;
  }
  OpenGraphics();
  std::memset(BackgroundBuffer(), 0, kBackgroundBytes);
  LoadPcx("vq.pcx", SpriteSheet());
  InstallKeyboard();
  world.randomState = seed;
  StartGames();
}

void EndHeadlessGame() {
  RestoreKeyboard();
  CloseGraphics();
}

void RunFrame() { ShowStep(StepWorld(HeldFrameKeys() & ~kControlKeys, StepMode::live)); }

bool AnswerF1() {
  if (!keyState.f1) return false;
  StepOutcome outcome = StepWorld(KeyBit(kF1Bit), StepMode::live);
  while (keyState.f1) Idle();
  ApplyControlKeys(0, outcome);
  return true;
}

void PlayPass() {
  RunFrame();
  AnswerF1();
}

RandomHands::RandomHands(std::uint32_t seed, std::uint32_t f1Chance)
    : generator_(seed), f1Chance_(f1Chance) {}

// The engine's raw output, which the standard fixes, rather than a
// distribution, whose results differ between libraries.
bool RandomHands::Chance(std::uint32_t oneIn) { return generator_() % oneIn == 0; }

void RandomHands::Schedule(std::uint32_t atMs) {
  for (std::uint8_t player = 1; player <= 4; ++player) {
    for (std::size_t key = 0; key < 5; ++key) {
      bool& held = held_[player - 1U][key];
      const bool fire = kFlightKeys[key] == KeyAction::fire;
      // Fire is held most of the time, so the shot slots run full; a
      // direction is held for a few frames at a time.
      const bool change = held ? Chance(fire ? 20 : 6) : Chance(fire ? 3 : 12);
      if (!change) continue;
      held = !held;
      const std::uint8_t make = MakeCodeOf(kFlightKeys[key], player);
      if (held) {
        headless::SchedulePress(atMs, make);
      } else {
        headless::ScheduleRelease(atMs, make);
      }
    }
  }
  // F1 held across the frame's closing test, then let go, as a player taps it.
  if (f1Chance_ != 0 && Chance(f1Chance_)) headless::ScheduleTap(atMs, kF1Make, 45);
}

FrameKeys RandomFrameKeys::Next() {
  for (std::uint8_t bit = 0; bit < kF1Bit; ++bit) {
    const bool fire = bit >= kFireBit;
    const bool held = (held_ >> bit & 1) != 0;
    if (held ? Chance(fire ? 20 : 6) : Chance(fire ? 3 : 12)) held_ ^= FrameKeys{1} << bit;
  }
  if (Held(held_, kF1Bit) ? Chance(4) : Chance(900)) held_ ^= KeyBit(kF1Bit);
  // The second press of F2, which ends a pause, comes soon after the first.
  if (Held(held_, kF2Bit) ? Chance(4) : Chance(f2Presses_ % 2 == 1 ? 20 : 400)) {
    held_ ^= KeyBit(kF2Bit);
    if (Held(held_, kF2Bit)) ++f2Presses_;
  }
  return held_;
}

}  // namespace escadrille
