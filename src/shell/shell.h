// The program: start-up, the frame loop, shutdown and the head-up display.
#pragma once

#include <cstdint>
#include <span>

namespace escadrille {

// The whole run; returns the exit code.
int RunEscadrille(std::span<const char* const> arguments);

// One pass of the frame loop up to and including its 30 ms wait: scroll,
// craft, enemy slots, display, score table when no craft flies, Present.
void RunFrame();

// Frames until Escape is held at the end of a pass; F1 and F2 in between.
void FrameLoop();

// The closing picture, held until Escape is released and pressed anew; then
// the keyboard goes back to the system and the buffers are freed.
void Shutdown();

// The names, scores and bars in the four corners.
void DrawHud();

}  // namespace escadrille
