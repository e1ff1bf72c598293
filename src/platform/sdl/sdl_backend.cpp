// Placeholder desktop backend: replaced by the SDL2 window.
#include <chrono>
#include <thread>

#include "platform/machine.h"

namespace escadrille {

void StartPlatform() {}
void machine::Pump() {}
void SetGraphicsMode() { machine::EnterGraphicsMode(); }
void SetTextMode() { machine::EnterTextMode(); }
void Delay(std::uint16_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
void Idle() { Delay(1); }
bool EscapeTest() { return machine::state.dataPort == 1; }
Date Today() { return {2026, 1, 1}; }
std::uint32_t TimeOfDay() { return 0; }

}  // namespace escadrille
