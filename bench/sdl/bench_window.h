// A real window for the present benchmark, which draws into the window's own
// pixels as the game does on a display without a GPU. A plain interface, so
// that callers need no SDL header.
#pragma once

#include <cstdint>

#include "platform/sdl/present.h"

namespace escadrille::sdl {

struct BenchWindow;

// A width x height window on the display SDL finds, or in SDL's windowless
// driver where there is none; nullptr when SDL fails.
BenchWindow* OpenBenchWindow(int width, int height);
// The video driver the window is on ("x11", "dummy", ...).
const char* BenchWindowDriver();
// The least a present costs: the window's pixels cleared to black and shown.
void ClearAndPresent(BenchWindow* window);
// The game's present: the Screen sharp-scaled at 4:3 into the window and shown.
void ScaleAndPresent(BenchWindow* window, const std::uint8_t* screen, const ColourLookup& lookup);
// A game's present: `screen` sharp-scaled over the picture that the last
// present drew from `previous`, only what changed written and shown.
void ScaleAndPresentChanges(BenchWindow* window, const std::uint8_t* screen,
                            const std::uint8_t* previous, const ColourLookup& lookup);
void CloseBenchWindow(BenchWindow* window);

}  // namespace escadrille::sdl
