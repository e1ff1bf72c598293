// The headless machine: no window, a virtual millisecond clock and a script
// of timed key events. Tests, tools and benchmarks run the real game on it,
// far faster than real time, and read the Screen and colours at any moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/platform.h"

namespace escadrille::headless {

// Power-on state: clock at 0, nothing scheduled, text mode, no hooks.
void Reset();

// Virtual milliseconds since Reset. Delay(n) advances it by n, every other
// poll (Idle, the Escape test) by 1.
std::uint32_t Now();

// Key bytes delivered when the clock reaches atMs, in the order scheduled.
void ScheduleKeyByte(std::uint32_t atMs, std::uint8_t byte);
// A key press or release by make code; grey keys send the E0h prefix first.
void SchedulePress(std::uint32_t atMs, std::uint8_t makeCode, bool grey = false);
void ScheduleRelease(std::uint32_t atMs, std::uint8_t makeCode, bool grey = false);
// Press at atMs, release at atMs + heldMs.
void ScheduleTap(std::uint32_t atMs, std::uint8_t makeCode, std::uint32_t heldMs);
// Characters typed through the desktop's layout (system key buffer only).
void ScheduleTyping(std::uint32_t atMs, std::string_view text);

// The Num Lock state the system's handler sees: with it on, the keypad types
// digits, while the grey arrows still move.
void SetNumLock(bool on);

// Values that Random gives next (each taken modulo its n), in place of any
// still waiting; after them the generator again.
void ScriptRandom(std::initializer_list<std::uint16_t> values);

// The heap refuses blocks beyond this many bytes in all.
void SetHeapLimit(std::size_t bytes);

void SetDate(Date date);
void SetTimeOfDay(std::uint32_t hundredths);

// Thrown when the clock passes the limit, so a test that waits for a key
// that never comes fails instead of running for ever.
struct TimeLimitReached {
  std::uint32_t now;
};
void SetTimeLimit(std::uint32_t ms);

// Called each time the clock has advanced and the due events are delivered.
void SetTickObserver(std::function<void(std::uint32_t now)> observer);

// The speaker's cues since Reset: how many, and the last one.
struct BeepLog {
  std::uint32_t count;
  std::uint16_t frequency;
  std::uint16_t milliseconds;
};
BeepLog Beeps();

// The Screen as an 8-bit indexed PNG with the current colours.
bool SaveScreenPng(const char* path);

}  // namespace escadrille::headless
