// Escadrille's step gone astray, for the test of machines that disagree: linked
// with --wrap around StepWorld, it gives player 1 a point more on every frame
// that leaves the background at scroll position 200, a frame in 320, the same
// frames whenever they are played (again). Nothing else differs from the game.
#include "game/step.h"

using escadrille::FrameKeys;
using escadrille::StepMode;
using escadrille::StepOutcome;

extern "C" StepOutcome __real__ZN10escadrille9StepWorldEjNS_8StepModeE(FrameKeys keys,
                                                                       StepMode mode);

extern "C" StepOutcome __wrap__ZN10escadrille9StepWorldEjNS_8StepModeE(FrameKeys keys,
                                                                       StepMode mode) {
  const StepOutcome outcome = __real__ZN10escadrille9StepWorldEjNS_8StepModeE(keys, mode);
  if (outcome.ranRules && escadrille::world.scrollOffset == 200)
    ++escadrille::world.players[1].score;
  return outcome;
}
