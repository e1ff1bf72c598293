#include "game/step.h"

#include <algorithm>

#include "game/gameplay.h"
#include "game/random.h"
#include "video/frame_buffers.h"

namespace escadrille {

namespace {

constexpr std::uint16_t kPauseBackdrops = 3;

// The cues of the step under way; none outside a step.
FrameCues* frameCues = nullptr;

void AddCue(SoundCue cue) {
  if (frameCues == nullptr) return;
  FrameCues& list = *frameCues;
  // A full list keeps the latest beep in its last place: a beep cuts off the
  // one before it, so the last is the one that is heard.
  if (list.count == FrameCues::kMost) --list.count;
  list.cues[list.count++] = cue;
}

// The frame's Escape: the frames are over.
bool TestEscape(FrameKeys keys) {
  if (!Held(keys, kEscapeBit)) return true;
  world.phase = FramePhase::over;
  return false;
}

// The machine, 1..4, whose F2 begins a pause: the first of those held.
std::uint8_t FirstMachineOnF2(FrameKeys keys) {
  for (std::uint8_t machine = 1; machine < 4; ++machine) {
    if ((keys & MachineF2(machine)) != 0) return machine;
  }
  return 4;
}

}  // namespace

void CollectCues(FrameCues* cues) { frameCues = cues; }

void CueSound(std::uint16_t frequency, std::uint16_t milliseconds) {
  AddCue({frequency, milliseconds});
}

void CueWait(std::uint16_t milliseconds) { AddCue({0, milliseconds}); }

void ScrollBackground(StepMode mode) {
  ++world.scrollOffset;
  if (world.scrollOffset > 319) world.scrollOffset = 0;
  if (mode == StepMode::live) CopyScrolled(BackgroundBuffer(), BackBuffer(), world.scrollOffset);
}

bool NoCraftAlive() {
  for (const PlayerCraft& craft : world.players) {
    if (craft.alive) return false;
  }
  return true;
}

// The keys are levels, seen once a frame: a key pressed and released between
// two frames is not seen. The order is the frame loop's: F1, then F2, then
// Escape, each a wait of its own. Online, any machine's F2 begins a pause and
// only the F2 of the machine that began it ends it.
bool ApplyControlKeys(FrameKeys keys, StepOutcome& outcome) {
  // The host's Escape ends an online game even in another machine's pause,
  // which only that machine could end.
  if (world.pausingMachine > 1 && WaitingOnAKey(world.phase) && Held(keys, kEscapeBit)) {
    world.phase = FramePhase::over;
    return false;
  }
  const bool f1 = Held(keys, kF1Bit);
  const bool f2 = (keys & MachineF2(std::max<std::uint8_t>(world.pausingMachine, 1))) != 0;
  switch (world.phase) {
    case FramePhase::playing:
      if (f1) {
        outcome.newGame = true;
        outcome.hashBeforeNewGame = GameStateHash();
        ResetGame();
        world.phase = FramePhase::newGameHeld;
        return false;
      }
      break;
    case FramePhase::newGameHeld:
      if (f1) return false;
      world.phase = FramePhase::playing;
      break;
    case FramePhase::pauseHeld:
      if (!f2) world.phase = FramePhase::paused;
      return false;
    case FramePhase::paused:
      if (f2) world.phase = FramePhase::pauseEnding;
      return false;
    case FramePhase::pauseEnding:
      // Only a whole press and release of F2 ends the pause; Escape held
      // meanwhile counts once it is over.
      if (f2) return false;
      world.phase = FramePhase::playing;
      world.pausingMachine = 0;
      return TestEscape(keys);
    case FramePhase::over: return false;
  }
  if ((keys & kEveryF2) != 0) {
    world.pauseBackdrop = static_cast<std::uint8_t>(1 + Random(kPauseBackdrops));
    world.phase = FramePhase::pauseHeld;
    // Machine 1 is left 0, as in a local game.
    if (const std::uint8_t machine = FirstMachineOnF2(keys); machine > 1) {
      world.pausingMachine = machine;
    }
    return false;
  }
  return TestEscape(keys);
}

void RunRules(FrameKeys keys, StepMode mode, StepOutcome& outcome) {
  FrameCues* const outerCues = frameCues;
  frameCues = &outcome.cues;
  ScrollBackground(mode);
  for (std::uint8_t player = 1; player <= 4; ++player) UpdatePlayer(player, keys);
  // Slot by slot, so an enemy spawned in slot i moves and draws this frame.
  for (std::uint8_t slot = 1; slot <= 10; ++slot) {
    SpawnEnemy(slot);
    UpdateEnemy(slot);
  }
  outcome.gameOver = UpdateGameOver();
  outcome.ranRules = true;
  frameCues = outerCues;
}

bool UpdateGameOver() {
  // Tested in every frame: the table shows over the running game until F1.
  if (!NoCraftAlive()) return false;
  const bool endsNow = !world.scoresSaved;
  if (endsNow) {
    world.scoresSaved = 1;
    StartPulse();
  }
  StepPulse();
  return endsNow;
}

StepOutcome StepWorld(FrameKeys keys, StepMode mode) {
  StepOutcome outcome{};
  if (ApplyControlKeys(keys, outcome)) RunRules(keys, mode, outcome);
  return outcome;
}

}  // namespace escadrille
