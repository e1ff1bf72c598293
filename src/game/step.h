// One frame of the rules: the world advanced by one frame's keys. Drawing of
// the world into the BackBuffer happens in the step; what the player sees
// and hears around it (the head-up display, the score table, Present, the
// frame's wait, the beeps, the score file) is the shell's, from the outcome.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/world.h"
#include "input/frame_keys.h"

namespace escadrille {

enum class StepMode : std::uint8_t {
  live,   // the world drawn into the BackBuffer as it goes
  quiet,  // the world changed identically, without drawing the background
};

// A beep of the frame, or (frequency 0) a wait of the game between two beeps.
struct SoundCue {
  std::uint16_t frequency;
  std::uint16_t milliseconds;
};
struct FrameCues {
  static constexpr std::size_t kMost = 128;
  std::uint8_t count;
  SoundCue cues[kMost];
};

struct StepOutcome {
  bool ranRules;  // the frame's picture of the world is in the BackBuffer
  bool gameOver;  // this frame ended the game: its scores are due in the table
  bool newGame;   // the frame's F1 began a new game
  std::uint64_t hashBeforeNewGame;
  FrameCues cues;  // in the order the rules made them
};

// One frame: first the control keys, as the frame loop tests them between two
// frames (F1 a new game, F2 the pause and its end, Escape the end); then, if
// the world is playing, the rules: scroll, craft 1..4, enemy slots 1..10, the
// game-over test.
StepOutcome StepWorld(FrameKeys keys, StepMode mode);

// The step's two halves, for the recordings made before the step existed,
// whose frames ran the rules first and tested the control keys after them.
// The control keys of a frame; true when the world is playing on.
bool ApplyControlKeys(FrameKeys keys, StepOutcome& outcome);
void RunRules(FrameKeys keys, StepMode mode, StepOutcome& outcome);

// Where the cues of the rules go when they run outside a step (tests that
// call a rule on its own); nullptr: nowhere.
void CollectCues(FrameCues* cues);

// Where the rules beep, and where they wait between two beeps.
void CueSound(std::uint16_t frequency, std::uint16_t milliseconds);
void CueWait(std::uint16_t milliseconds);

// The first step of every game and setup frame: scrollOffset moves on by one
// (319 wraps to 0, never 320) and, unless quiet, the background shifted left
// by it fills the BackBuffer.
void ScrollBackground(StepMode mode = StepMode::live);

// True while no craft flies.
bool NoCraftAlive();
// The game-over test of a frame: while no craft flies the scores are due
// (true on the frame that ends the game, once) and the pulse steps.
bool UpdateGameOver();

// True while the frame loop waits on a control key.
constexpr bool WaitingOnAKey(FramePhase phase) {
  return phase != FramePhase::playing && phase != FramePhase::over;
}
// True while the pause's backdrop shows.
constexpr bool PauseShown(FramePhase phase) {
  return phase == FramePhase::paused || phase == FramePhase::pauseEnding;
}

}  // namespace escadrille
