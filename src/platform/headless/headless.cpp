// The headless backend: time is a counter, key events come from a script.
#include "platform/headless/headless.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"

namespace escadrille {
namespace headless {
namespace {

// A typed event goes to DeliverTypedCharacter, any other to DeliverKeyByte.
struct ScriptedEvent {
  std::uint32_t atMs;
  bool typed;  // a typed character rather than a key byte
  std::uint8_t value;
};

struct HeadlessState {
  std::uint32_t now;
  std::uint32_t timeLimit;
  std::vector<ScriptedEvent> script;  // kept sorted by time, stable for equal times
  // Index of the first event not yet delivered; delivered events stay in the vector.
  std::size_t nextEvent;
  std::function<void(std::uint32_t)> tickObserver;
  Date date;
  std::uint32_t timeOfDay;
  BeepLog beeps;
};

HeadlessState virtualMachine;

// Searching from nextEvent with upper_bound places the event after every pending one of the same
// time. A prefix and its make code scheduled at one moment therefore arrive in order. An event for
// a time already past lands at nextEvent and goes out at the next delivery.
void Schedule(ScriptedEvent event) {
  auto position = std::upper_bound(
      virtualMachine.script.begin() + static_cast<std::ptrdiff_t>(virtualMachine.nextEvent),
      virtualMachine.script.end(), event.atMs,
      [](std::uint32_t at, const ScriptedEvent& other) { return at < other.atMs; });
  virtualMachine.script.insert(position, event);
}

void DeliverDueEvents() {
  while (virtualMachine.nextEvent < virtualMachine.script.size() &&
         virtualMachine.script[virtualMachine.nextEvent].atMs <= virtualMachine.now) {
    // Copied out, with nextEvent moved past it, before delivery.
    const ScriptedEvent event = virtualMachine.script[virtualMachine.nextEvent++];
    if (event.typed) {
      machine::DeliverTypedCharacter(event.value);
    } else {
      machine::DeliverKeyByte(event.value);
    }
  }
}

// Steps one millisecond at a time, so each millisecond's events and observer call happen in turn.
// A limit of 0 means none. With a limit of 100, the step that makes now 101 throws before that
// millisecond's events are delivered.
void Advance(std::uint32_t milliseconds) {
  for (std::uint32_t i = 0; i < milliseconds; ++i) {
    ++virtualMachine.now;
    if (virtualMachine.timeLimit != 0 && virtualMachine.now > virtualMachine.timeLimit) {
      throw TimeLimitReached{virtualMachine.now};
    }
    DeliverDueEvents();
    if (virtualMachine.tickObserver) virtualMachine.tickObserver(virtualMachine.now);
  }
}

}  // namespace

void Reset() {
  machine::PowerOn();
  // PowerOn runs first. The assignment then clears the clock, the script, the observer and the
  // beep log.
  virtualMachine = {};
  virtualMachine.date = {2026, 12, 12};
}

std::uint32_t Now() { return virtualMachine.now; }

void ScheduleKeyByte(std::uint32_t atMs, std::uint8_t byte) { Schedule({atMs, false, byte}); }

void SchedulePress(std::uint32_t atMs, std::uint8_t makeCode, bool grey) {
  if (grey) ScheduleKeyByte(atMs, machine::kExtendedPrefix);
  ScheduleKeyByte(atMs, makeCode);
}

void ScheduleRelease(std::uint32_t atMs, std::uint8_t makeCode, bool grey) {
  if (grey) ScheduleKeyByte(atMs, machine::kExtendedPrefix);
  ScheduleKeyByte(atMs, static_cast<std::uint8_t>(makeCode | machine::kBreakBit));
}

void ScheduleTap(std::uint32_t atMs, std::uint8_t makeCode, std::uint32_t heldMs) {
  SchedulePress(atMs, makeCode);
  ScheduleRelease(atMs + heldMs, makeCode);
}

void ScheduleTyping(std::uint32_t atMs, std::string_view text) {
  // Every character gets the same time and arrives in text order.
  for (char character : text) Schedule({atMs, true, static_cast<std::uint8_t>(character)});
}

void ScriptRandom(std::initializer_list<std::uint16_t> values) {
  machine::state.scriptedRandom.assign(values);
}

void SetNumLock(bool on) { machine::state.numLock = on; }

void SetHeapLimit(std::size_t bytes) { machine::state.heapLimit = bytes; }
void SetDate(Date date) { virtualMachine.date = date; }
void SetTimeOfDay(std::uint32_t hundredths) { virtualMachine.timeOfDay = hundredths; }
void SetTimeLimit(std::uint32_t ms) { virtualMachine.timeLimit = ms; }

void SetTickObserver(std::function<void(std::uint32_t)> observer) {
  virtualMachine.tickObserver = std::move(observer);
}

BeepLog Beeps() { return virtualMachine.beeps; }

bool SaveScreenPng(const char* path) { return machine::SaveScreenPng(path); }

}  // namespace headless

using headless::virtualMachine;

// Delivers due events without moving the clock.
void machine::Pump() { headless::DeliverDueEvents(); }

void StartPlatform() {}
int StopPlatform(int exitCode) { return exitCode; }

void SetGraphicsMode() { machine::EnterGraphicsMode(); }
void SetTextMode() { machine::EnterTextMode(); }

void Delay(std::uint16_t milliseconds) { headless::Advance(milliseconds); }
void Idle() { headless::Advance(1); }

bool EscapeTest() {
  headless::Advance(1);
  // Scan code 1 is the key the system handler turns into 27. The test stays true until another
  // byte is delivered.
  return machine::state.dataPort == 1;
}

// Heard by nobody; noted for the tests.
void Beep(std::uint16_t frequency, std::uint16_t milliseconds) {
  // Counts every cue and keeps only the last frequency and length.
  virtualMachine.beeps = {virtualMachine.beeps.count + 1, frequency, milliseconds};
}

Date Today() { return virtualMachine.date; }
std::uint32_t TimeOfDay() { return virtualMachine.timeOfDay; }

}  // namespace escadrille
