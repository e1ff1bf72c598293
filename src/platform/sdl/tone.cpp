#include "platform/sdl/tone.h"

#include <algorithm>

namespace escadrille::sdl {

Tone MakeTone(std::uint32_t sampleRate) {
  Tone tone{};
  tone.sampleRate = sampleRate;
  tone.ramp = std::max<std::uint32_t>(1, sampleRate / 1000);
  return tone;
}

void StartTone(Tone& tone, std::uint16_t frequency, std::uint16_t milliseconds) {
  const std::uint32_t highest = tone.sampleRate / 2;
  const std::uint64_t hertz = std::min<std::uint32_t>(frequency, highest);
  if (hertz == 0 || tone.sampleRate == 0) {
    // Silence: the tone that sounds fades out from where it is.
    tone.remaining = std::min(tone.remaining, tone.level);
    return;
  }
  tone.step = static_cast<std::uint32_t>((hertz << 32) / tone.sampleRate);
  tone.remaining = static_cast<std::uint32_t>(std::uint64_t{milliseconds} * tone.sampleRate / 1000);
  // From silence the wave starts at the beginning of a period, so that its
  // halves stay even.
  if (tone.level == 0) tone.phase = 0;
}

void RenderTone(Tone& tone, std::int16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (tone.remaining == 0) {
      tone.level = 0;
      samples[i] = 0;
      continue;
    }
    // Up by one a sample until full, and down to zero over the last `ramp`
    // samples of the tone.
    tone.level = std::min({tone.level + 1, tone.ramp, tone.remaining});
    --tone.remaining;
    const auto amplitude = static_cast<std::int32_t>(kToneAmplitude * tone.level / tone.ramp);
    samples[i] = static_cast<std::int16_t>((tone.phase & 0x80000000u) ? -amplitude : amplitude);
    tone.phase += tone.step;
  }
}

}  // namespace escadrille::sdl
