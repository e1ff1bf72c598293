#include "shell/shell.h"

#include "game/step.h"
#include "input/keyboard.h"
#include "platform/platform.h"
#include "screens/score_table.h"
#include "screens/screens.h"
#include "shell/demo_runs.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {

namespace {

constexpr std::uint16_t kFrameMs = 30;

// What the Screen shows of the pause; the world's phase says what it should.
bool pauseOnScreen = false;

void PlayCues(const FrameCues& cues) {
  for (std::uint8_t i = 0; i < cues.count; ++i) {
    const SoundCue& cue = cues.cues[i];
    if (cue.frequency == 0) {
      Delay(cue.milliseconds);
    } else {
      Beep(cue.frequency, cue.milliseconds);
    }
  }
}

}  // namespace

void StartGames() {
  // The pulse starts afresh at every game over: what the setup screen left of
  // it is of no account.
  world.pulse = {};
  world.phase = FramePhase::playing;
  pauseOnScreen = false;
  ResetGame();
}

void ShowStep(const StepOutcome& outcome) {
  PresentStep(outcome, true);
  if (outcome.ranRules) Delay(kFrameMs);
}

void PresentStep(const StepOutcome& outcome, bool mergeScores, std::string_view news) {
  PlayCues(outcome.cues);
  if (PauseShown(world.phase) != pauseOnScreen) {
    pauseOnScreen = !pauseOnScreen;
    if (pauseOnScreen) {
      ShowPauseScreen(world.pauseBackdrop);
    } else {
      EndPauseScreen();
    }
  }
  if (!outcome.ranRules) return;
  DrawHud();
  if (NoCraftAlive()) {
    if (outcome.gameOver && mergeScores) SaveScores();
    DrawScoreTable();
  }
  if (!news.empty()) DrawText(4, 180, news, 15);
  Present();
}

void FrameLoop() {
  for (;;) {
    const FrameKeys keys = HeldFrameKeys();
    const StepOutcome outcome = StepWorld(keys, StepMode::live);
    RecordFrame(keys, outcome);
    ShowStep(outcome);
    if (world.phase == FramePhase::over) return;
    // Waiting on a control key (F1 up, F2 up or down) nothing moves: the
    // next frame comes as soon as a key changes.
    if (WaitingOnAKey(world.phase)) {
      while (HeldFrameKeys() == keys) Idle();
    }
  }
}

void Shutdown() {
  ClearBuffer(Screen());
  LoadPcx("thanks.pcx", Screen());
  // The Esc that ended the loop is not enough: it must come up and go down anew.
  while (keyState.esc) Idle();
  while (!keyState.esc) Idle();
  RestoreKeyboard();
  CloseGraphics();
}

int RunEscadrille(std::span<const char* const> arguments, std::optional<std::uint32_t> seed) {
  try {
    IntroSequence(arguments);
    if (seed) world.randomState = *seed;
    StartDemoRecording();
    StartGames();
    FrameLoop();
    FinishDemoRecording();
    Shutdown();
    return 0;
  } catch (const ProgramEnd& end) {
    FinishDemoRecording();
    RestoreKeyboard();
    CloseGraphics();
    return end.exitCode;
  }
}

}  // namespace escadrille
