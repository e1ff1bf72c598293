#include "shell/shell.h"

#include "game/gameplay.h"
#include "input/keyboard.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "shell/demo_runs.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {

namespace {

bool NoCraftAlive() {
  for (const PlayerCraft& craft : game.players) {
    if (craft.alive) return false;
  }
  return true;
}

}  // namespace

void RunFrame() {
  ScrollBackground();
  for (std::uint8_t player = 1; player <= 4; ++player) UpdatePlayer(player);
  // Slot by slot, so an enemy spawned in slot i moves and draws this frame.
  for (std::uint8_t slot = 1; slot <= 10; ++slot) {
    SpawnEnemy(slot);
    UpdateEnemy(slot);
  }
  DrawHud();
  if (NoCraftAlive()) DrawScoreTable();
  Present();
  Delay(30);
}

void FrameLoop() {
  for (;;) {
    BeginDemoFrame();
    RunFrame();
    // The flags are levels read once a pass: a key tapped and released
    // within the pass's wait is not seen.
    if (ControlKey(kF1Bit, keyState.f1)) {
      ResetGame();
      WaitForKeyUp(keyState.f1);  // the picture stays frozen until F1 is up
    }
    if (ControlKey(kF2Bit, keyState.f2)) PauseScreen();
    const bool escape = ControlKey(kEscapeBit, keyState.esc);
    if (EndDemoFrame() || escape) return;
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

int RunEscadrille(std::span<const char* const> arguments) {
  try {
    IntroSequence(arguments);
    StartDemoRecording();
    ResetGame();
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
