// The key flags the game reads, kept by the game's own keyboard handler from
// the raw scan codes: all four players can hold several keys at once.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "input/frame_keys.h"
#include "platform/platform.h"

namespace escadrille {

// One byte a flag: 1 while the key is held, 0 once it is up. Only the
// keyboard handler writes them, and the gamepad handler for a flag that a pad
// holds. Both run on the game's own thread, from inside the platform's pumps
// (Delay, Idle and the other polls), so a wait loop that calls a pump reads
// each flag afresh.
struct KeyState {
  std::uint8_t f1;
  std::uint8_t f2;
  std::uint8_t esc;
  OneBased<std::uint8_t, 4> up;
  OneBased<std::uint8_t, 4> left;
  OneBased<std::uint8_t, 4> down;
  OneBased<std::uint8_t, 4> right;
  OneBased<std::uint8_t, 4> fire;
};

extern KeyState keyState;

enum class KeyAction : std::uint8_t { f1, f2, esc, up, left, down, right, fire };

// One physical key of the map, by its scan-code set 1 make code; its break
// code is make + 128. Player 0 for the three control keys.
struct KeyBinding {
  std::uint8_t makeCode;
  KeyAction action;
  std::uint8_t player;
  const char* usLegend;
  const char* frenchLegend;
};

// clang-format off
inline constexpr KeyBinding kKeyMap[] = {
    // make  action              player  US legend                French legend
    {0x01, KeyAction::esc,   0, "Esc",                   "Échap"},
    {0x3B, KeyAction::f1,    0, "F1",                    "F1"},
    {0x3C, KeyAction::f2,    0, "F2",                    "F2"},
    {0x48, KeyAction::up,    1, "keypad 8 / Up arrow",    "keypad 8 / Up arrow"},
    {0x4B, KeyAction::left,  1, "keypad 4 / Left arrow",  "keypad 4 / Left arrow"},
    {0x50, KeyAction::down,  1, "keypad 2 / Down arrow",  "keypad 2 / Down arrow"},
    {0x4D, KeyAction::right, 1, "keypad 6 / Right arrow", "keypad 6 / Right arrow"},
    {0x52, KeyAction::fire,  1, "keypad 0 / Insert",      "keypad 0 / Inser"},
    {0x1A, KeyAction::up,    2, "[",                      "^"},
    {0x27, KeyAction::left,  2, ";",                      "M"},
    {0x28, KeyAction::down,  2, "'",                      "ù"},
    {0x2B, KeyAction::right, 2, "\\",                     "*"},
    {0x26, KeyAction::fire,  2, "L",                      "L"},
    {0x23, KeyAction::up,    3, "H",                      "H"},
    {0x30, KeyAction::left,  3, "B",                      "B"},
    {0x31, KeyAction::down,  3, "N",                      "N"},
    {0x32, KeyAction::right, 3, "M",                      ","},
    {0x2F, KeyAction::fire,  3, "V",                      "V"},
    {0x11, KeyAction::up,    4, "W",                      "Z"},
    {0x1E, KeyAction::left,  4, "A",                      "Q"},
    {0x1F, KeyAction::down,  4, "S",                      "S"},
    {0x20, KeyAction::right, 4, "D",                      "D"},
    {0x0F, KeyAction::fire,  4, "Tab",                    "Tab"},
};
// clang-format on

inline constexpr std::uint8_t kEscapeMake = 0x01;
inline constexpr std::uint8_t kF1Make = 0x3B;
inline constexpr std::uint8_t kF2Make = 0x3C;
inline constexpr std::uint8_t kBreakBit = 0x80;

// The flag a key of the map sets.
std::uint8_t& FlagFor(KeyAction action, std::uint8_t player);

// ---- The keys in force ------------------------------------------------------------
//
// The players may choose other keys. Chosen keys are told apart by the E0h
// prefix: the grey Up arrow and keypad 8 are two keys, though the map above
// sets the same flag for both.

// One physical key: its make code, and whether it sends E0h first.
struct KeyCode {
  std::uint8_t makeCode;
  bool grey;
};

// A flag as a bit of ActionBits (platform.h), which are a frame's keys.
static_assert(sizeof(ActionBits) == sizeof(FrameKeys));
constexpr ActionBits ActionBit(KeyAction action, std::uint8_t player) {
  switch (action) {
    case KeyAction::f1: return KeyBit(kF1Bit);
    case KeyAction::f2: return KeyBit(kF2Bit);
    case KeyAction::esc: return KeyBit(kEscapeBit);
    case KeyAction::up: return KeyBit(kUpBit, player);
    case KeyAction::left: return KeyBit(kLeftBit, player);
    case KeyAction::down: return KeyBit(kDownBit, player);
    case KeyAction::right: return KeyBit(kRightBit, player);
    case KeyAction::fire: return KeyBit(kFireBit, player);
  }
  return 0;
}

// The flags each key sets, plain keys in row 0 and grey keys in row 1. A key
// with several flags sets and clears them all.
struct KeyMap {
  ActionBits flags[2][128];
};

// The map above, each key's grey twin setting the same flag.
KeyMap DefaultKeyMap();
// The keys in force, read by the handler. The default map until the
// settings give another.
extern KeyMap keyMap;

// What the keys and the pads hold, each apart: a flag of KeyState is set
// while either holds it, so that letting go of a key does not clear what a
// pad still holds, nor the other way round.
struct HeldKeys {
  KeyState keys;
  GamepadFlags pads;
};
extern HeldKeys heldKeys;

// The handler: reads one byte from the keyboard data port and sets or clears
// the flags of the key it names in keyMap, an E0h prefix making the next
// byte a grey key. Bytes outside the map change nothing.
void KeyboardInterrupt();

// The pads' handler: sets or clears the flags whose pad state changed.
void GamepadInterrupt(const GamepadFlags& held);

// Puts the handler in place of the system's, keeping the system's for later,
// and starts reading the pads; nothing counts as held at that moment.
void InstallKeyboard();
// Gives the keyboard back to the system and stops reading the pads. Does
// nothing if not installed.
void RestoreKeyboard();

}  // namespace escadrille
