// The screens around the game: the intro and its command line, the setup
// screen, the score table and the pause.
#pragma once

#include <cstdint>
#include <span>

#include "common/one_based.h"

namespace escadrille {

// The palette index of each player's texts, bars and shots, given by the intro.
inline constexpr OneBased<std::uint8_t, 4> kPlayerColours = {{40, 50, 60, 30}};

// Once at program start: switches, colours, graphics, splash, title,
// starfield, sprite sheet, setup screen, keyboard handler, random seed.
void IntroSequence(std::span<const char* const> arguments);

// The command-line switches: each argument compared whole and case-sensitively
// with "/strong", "/tanker", "/bigger" and their capitals; others are ignored.
void ReadSwitches(std::span<const char* const> arguments);

// The splash picture with its flames, pass after pass until Escape.
void FireSplash();
// One burning pass over one region of the Screen: each pixel heats or cools
// by its four neighbours and moves up a row, and the bottom row is seeded.
void FlameStep(std::uint16_t xFirst, std::uint16_t xLast, std::uint16_t yTop,
               std::uint16_t yBottom);
// The seed of column x of a region's bottom row, a = xFirst, b = xLast - 1:
// 80..84 in the middle, falling linearly towards the edges.
std::uint8_t FlameSeed(std::uint16_t a, std::uint16_t b, std::uint16_t x);

// What the intro leaves ready for the first game, without its pictures, its
// setup screen and its keyboard handler: the players' colours, the graphics
// mode, the starfield and the sprite sheet. Demos start from here.
void PrepareWithoutIntro();

// The starfield in the BackgroundBuffer, drawn from the generator as it
// stands: machines playing together draw it from the same state.
void MakeStarfield();

// Names and ship types, over the scrolling starfield, until Escape.
void SetupScreen();

// Online, the setup screen is shared between machines: each types its own
// players' names and ship types, the others' appear as they are typed, and
// the screen ends when `finished` says so rather than at the local Escape.
struct SharedSetup {
  void* context;
  // Bit p - 1: player p is typed on this machine (it may change as the machine joins).
  std::uint8_t (*localPlayers)(void* context);
  // Every frame, with the player whose line changed here (0: none): sends it,
  // and puts the other machines' lines into the world.
  void (*exchange)(void* context, std::uint8_t changedPlayer);
  bool (*finished)(void* context, bool escapeHeld);
};
// nullptr: the setup screen of one machine.
void ShareSetupScreen(const SharedSetup* shared);

// Every frame while no craft flies: the table, over the running game.
void DrawScoreTable();

// The pause's picture: the backdrop "imageN.pcx" with its two lines, shown
// once the F2 that began the pause is up.
void ShowPauseScreen(std::uint8_t backdrop);
// The pause over: the Screen blank and the game's colours back.
void EndPauseScreen();

}  // namespace escadrille
