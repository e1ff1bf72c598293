// The PC speaker as samples: a square wave of one frequency at a time, which a
// new tone replaces at once, as a new divisor did on the speaker's timer. No
// SDL here, so that tests read the samples themselves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace escadrille::sdl {

// A modest level: the speaker beeps over the game, not at the player.
inline constexpr std::int16_t kToneAmplitude = 4000;

struct Tone {
  std::uint32_t sampleRate;
  std::uint32_t phase;      // a full turn is 2^32; the square's sign is the top bit
  std::uint32_t step;       // phase advance per sample
  std::uint32_t remaining;  // samples left to sound, the fade-out included
  std::uint32_t ramp;       // samples of each fade, about a millisecond
  std::uint32_t level;      // the fade's position, 0 (silent) to ramp (full)
};

// A silent tone at the given sample rate.
Tone MakeTone(std::uint32_t sampleRate);

// `frequency` Hz for `milliseconds`, in place of whatever sounds now. A tone
// that starts from silence fades in; one that replaces another goes on from
// its level and its phase, so that the change makes no click. Frequency 0
// is silence; frequencies above half the sample rate are cut to it.
void StartTone(Tone& tone, std::uint16_t frequency, std::uint16_t milliseconds);

// The next `count` samples, silence once the tone is over. Each edge of the
// wave is as far above zero as below it, so the wave has no DC offset.
void RenderTone(Tone& tone, std::int16_t* samples, std::size_t count);

}  // namespace escadrille::sdl
