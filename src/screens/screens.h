// The screens around the game: the intro and its command line, the setup
// screen, the score table and the pause.
#pragma once

#include <span>

namespace escadrille {

// Once at program start: switches, colours, graphics, splash, title,
// starfield, sprite sheet, setup screen, keyboard handler, random seed.
void IntroSequence(std::span<const char* const> arguments);

// Names and ship types, over the scrolling starfield, until Escape.
void SetupScreen();

// Every frame while no craft flies: merges and saves the scores once a game,
// then draws the table.
void DrawScoreTable();

// F2: a backdrop until F2 is pressed and released again.
void PauseScreen();

}  // namespace escadrille
