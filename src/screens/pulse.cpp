#include "screens/screens.h"

namespace escadrille {

Pulse pulse;

void StartPulse() {
  pulse.colour = 40;
  pulse.step = 1;
}

void StepPulse() {
  pulse.colour = static_cast<std::uint8_t>(pulse.colour + pulse.step);
  // Turned only after the step, so 39 and 51 are shown once each turn.
  if (pulse.colour < 40 || pulse.colour > 50) pulse.step = static_cast<std::int8_t>(-pulse.step);
}

}  // namespace escadrille
