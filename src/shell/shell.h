// The program: start-up, the frame loop, shutdown and the head-up display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/step.h"

namespace escadrille {

// The whole run; returns the exit code. With a seed, the first game starts
// from that generator state instead of the time of day.
int RunEscadrille(std::span<const char* const> arguments,
                  std::optional<std::uint32_t> seed = std::nullopt);

// The first game of a run: the frame loop's phase and the pulse from their
// start, then ResetGame.
void StartGames();

// What the player sees and hears of a step: its beeps and the game's waits
// between them, the pause's picture when the pause begins or ends, and after
// a frame of the rules the head-up display, the score table while no craft
// flies (the scores merged on the frame that ended the game), Present and
// the frame's 30 ms wait.
void ShowStep(const StepOutcome& outcome);
// The same without the frame's wait; online the scores are merged only on a
// confirmed frame, so mergeScores leaves them to the caller, and a line of
// news from the other machines (empty: none) stands at the foot of the picture.
void PresentStep(const StepOutcome& outcome, bool mergeScores, std::string_view news = {});

// Frames from the keys held until Escape; F1 and F2 as frame keys in between.
void FrameLoop();

// The closing picture, held until Escape is released and pressed anew; then
// the keyboard goes back to the system and the buffers are freed.
void Shutdown();

// The names, scores and bars in the four corners.
void DrawHud();

}  // namespace escadrille
