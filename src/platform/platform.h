// The machine, as the game sees it: the video mode and the Screen memory, the
// colour table, the raw keyboard and the system's key buffer, the clock, the
// heap and the way out. Nothing else in the game talks to the operating
// system or to SDL; two backends (the desktop window and the
// headless test machine) provide these same routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/one_based.h"

namespace escadrille {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = 64000;

// The run-time environment's start, once, first thing in the program entry.
void StartPlatform();
// Its end, last thing in the program entry: returns the exit code for main to
// return. In the browser, where main has long returned to the page by then,
// the run ends here with that code.
int StopPlatform(int exitCode);

// How the desktop shows and hears the game. None of it changes the game: the
// defaults are what a player gets without options, and the headless machine
// takes no notice of them.
enum class Aspect : std::uint8_t {
  fourThree,  // each pixel 1.2 times as tall as wide, as on the screens of the time
  square,
};
struct DesktopSettings {
  Aspect aspect = Aspect::fourThree;
  int scale = 0;                // window width in multiples of 320; 0: the default size
  bool integerScaling = false;  // whole factors only, with black bars
  bool fullscreen = false;      // desktop fullscreen from the start
  bool focusPause = true;       // time stands still while the window has lost the focus
  bool sound = false;           // the beeps played as the PC speaker did
  const char* screenshotDirectory = nullptr;  // F12's PNGs; nullptr: the current directory
  // No window and no waiting at all: demos verified or timed as fast as the
  // machine goes.
  bool windowless = false;
};
// Before the graphics mode is first set.
void ConfigureDesktop(const DesktopSettings& settings);

// ---- Video ----------------------------------------------------------------

// Mode 13h: shows the Screen (opening the window on the desktop), blanks it
// and loads the adapter's default colour table.
void SetGraphicsMode();
// Mode 3: the text console again (the window closes on the desktop).
void SetTextMode();
bool GraphicsModeOn();

// The visible Screen: 320 x 200 palette indices, row by row. Always valid.
// Whatever is written here is shown without any further step.
std::uint8_t* ScreenMemory();

// One entry of the colour table, 6 bits per component (0..63) as the VGA DAC
// takes them; larger values are cut to 6 bits.
void SetDacColour(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
struct DacColour {
  std::uint8_t red, green, blue;  // 0..63
};
DacColour GetDacColour(std::uint8_t index);

// A 6-bit DAC level as an 8-bit colour component, so that 63 becomes 255.
constexpr std::uint8_t EightBitLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

// ---- Heap -----------------------------------------------------------------

// A block of the given size, or nullptr when the heap cannot supply it.
std::uint8_t* AllocateBlock(std::size_t bytes);
void FreeBlock(std::uint8_t* block);

// ---- Keyboard ---------------------------------------------------------------
//
// Keys arrive as scan-code set 1 bytes (make code, break code = make + 128,
// grey keys preceded by E0h), one byte at a time, as from the keyboard
// controller. Each byte is latched in the data port and handed to the
// keyboard vector: the game's own handler once it is installed, otherwise the
// system's handler, which fills the system key buffer.

using KeyboardHandler = void (*)();

// nullptr stands for the system's own handler.
KeyboardHandler GetKeyboardVector();
void SetKeyboardVector(KeyboardHandler handler);

// The last byte the keyboard sent. Reading it consumes nothing; handlers
// read it exactly once per byte.
std::uint8_t KeyboardDataPort();

// The system key buffer, filled only while the system's handler is in place:
// characters 1..255 as typed, Backspace 8, Tab 9, Enter 13, Escape 27, and
// other keys as 0 followed by their scan code.
bool KeyWaiting();
std::uint8_t ReadKey();  // waits (sleeping) while the buffer is empty

// The Escape test made before the game's handler is installed: true exactly
// while the last key event seen is the press of Escape. Lets pending key
// events arrive first; consumes nothing. On the desktop a Screen that has
// changed since it was last shown is shown first, at the next display
// refresh: the flame splash, which tests Escape after every pass, burns at
// one pass a refresh.
bool EscapeTest();

// ---- Gamepads ----------------------------------------------------------------
//
// Pads stand in for keys. Each pad connected takes the next free player slot
// 1..4 and holds that player's flags; Back and Start of any pad hold F1 and
// F2. What the pads hold goes to the gamepad vector from inside the pumps,
// each time it changes, as key bytes go to the keyboard vector.
struct GamepadFlags {
  std::uint8_t f1;
  std::uint8_t f2;
  OneBased<std::uint8_t, 4> up;
  OneBased<std::uint8_t, 4> left;
  OneBased<std::uint8_t, 4> down;
  OneBased<std::uint8_t, 4> right;
  OneBased<std::uint8_t, 4> fire;
};
using GamepadHandler = void (*)(const GamepadFlags& held);

// The players' flags as bits, laid out as a frame's keys (input/frame_keys.h):
// up of players 1..4 in bits 0..3, then left, down, right and fire four bits
// each, then F1 (20), F2 (21) and Escape (22).
using ActionBits = std::uint32_t;

// A pad's buttons, by the names SDL's game controllers give them.
enum class PadButton : std::uint8_t {
  a,
  b,
  x,
  y,
  back,
  guide,
  start,
  leftStick,
  rightStick,
  leftShoulder,
  rightShoulder,
  dpadUp,
  dpadDown,
  dpadLeft,
  dpadRight,
};
inline constexpr std::size_t kPadButtons = 15;

// Buttons the player gave flags of their own, for the pad in each slot 1..4.
// A button not chosen keeps its own role: the directions and fire of its
// pad's player, Back F1 and Start F2. The stick always steers its pad's player.
struct PadButtonMap {
  OneBased<bool[kPadButtons], 4> chosen;
  OneBased<ActionBits[kPadButtons], 4> flags;
};
// Before the graphics mode is first set; every button keeps its role until then.
void SetPadButtonMap(const PadButtonMap& map);

// nullptr: nobody reads the pads.
GamepadHandler GetGamepadVector();
void SetGamepadVector(GamepadHandler handler);

// ---- Sound ------------------------------------------------------------------

// The PC speaker: a tone of `frequency` Hz for `milliseconds`, in place of
// any tone still sounding. Returns at once: the game goes on while it sounds.
// Silent unless the desktop's sound is on.
void Beep(std::uint16_t frequency, std::uint16_t milliseconds);

// ---- Time -------------------------------------------------------------------

// Waits about the given number of milliseconds, sleeping, while key events
// are delivered and the Screen is shown.
void Delay(std::uint16_t milliseconds);

// One pass of a wait loop on a key flag: lets a little time pass (sleeping),
// delivers the key events that arrive meanwhile and shows the Screen.
void Idle();

struct Date {
  std::uint16_t year;
  std::uint8_t month;  // 1..12
  std::uint8_t day;    // 1..31
};
Date Today();

// Hundredths of a second since midnight, the seed of the random generator.
std::uint32_t TimeOfDay();

// ---- Scripted chance -----------------------------------------------------------

// Tests: a value scripted on the headless machine for the game's generator to
// give in place of its own next number; false when none is waiting (always,
// on the desktop).
bool TakeScriptedRandom(std::uint16_t& value);

// ---- The way out ------------------------------------------------------------

// Thrown to end the program: by the error stop, by the window's close button
// and by SIGINT or SIGTERM. The program entry catches it, gives the keyboard
// back, frees the buffers, closes the window and returns exitCode.
struct ProgramEnd {
  int exitCode;
};

// The exit code of a game started where no display can be opened at all (no
// X server, no Wayland): it says so and ends rather than run unseen.
inline constexpr int kNoDisplayExitCode = 3;

// The one error path: writes "Runtime error N at LOCATION." and a line break
// on standard error, gives the keyboard back, closes the window and ends the
// program with exit code N.
[[noreturn]] void RuntimeError(int number, std::string_view location);

}  // namespace escadrille
