// What both backends share: the state of the emulated machine (Screen memory,
// colour table, keyboard latch and vector, system key buffer, generator) and
// the routines that deliver key bytes. Only the backends include this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace escadrille::machine {

inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kBreakBit = 0x80;  // break code = make code + 128
inline constexpr std::size_t kKeyBufferBytes = 32;

struct KeyBuffer {
  std::uint8_t bytes[kKeyBufferBytes];
  std::size_t head;   // next byte to read
  std::size_t count;  // bytes waiting
};

struct MachineState {
  DesktopSettings desktop;
  bool graphicsMode;
  std::uint8_t screen[kScreenBytes];
  DacColour dac[256];
  // Changes with every colour write, so presenters rebuild their lookups only then.
  std::uint32_t dacVersion;

  KeyboardHandler keyboardVector;  // nullptr: the system's handler
  std::uint8_t dataPort;
  bool systemSawPrefix;  // the system handler's memory of an E0h prefix
  bool numLock;          // keypad keys type digits instead of moving
  KeyBuffer keyBuffer;
  GamepadHandler gamepadVector;  // nullptr: the pads are not read
  PadButtonMap padButtons;

  std::deque<std::uint16_t> scriptedRandom;  // tests: values Random gives before the generator

  std::size_t heapLimit;  // 0: no limit
  std::size_t heapUsed;

  bool stopping;  // the error stop is under way
};

extern MachineState state;

// Puts the machine back to its power-on state (tests start every case so).
void PowerOn();

// One byte from the keyboard: latched in the data port, then handed to the
// keyboard vector (the game's handler or the system's).
void DeliverKeyByte(std::uint8_t byte);

// A character typed on the desktop's keyboard layout: reaches the system key
// buffer while the system's handler is in place, and nothing otherwise.
void DeliverTypedCharacter(std::uint8_t character);

// What the pads hold, handed to the gamepad vector if one is set.
void DeliverGamepads(const GamepadFlags& held);

// Backend: delivers the key events due now and shows the Screen if due,
// without letting time pass.
void Pump();

void EnterGraphicsMode();  // blanks the Screen and loads the default colour table
void EnterTextMode();

// Screenshot of the Screen as an 8-bit indexed PNG with the current colours.
bool SaveScreenPng(const char* path);
// The next free "escadrille-NNNN.png" in the desktop's screenshot directory
// (made if missing), or else the current directory; false when none could be
// written.
bool SaveNumberedScreenshot();

}  // namespace escadrille::machine
