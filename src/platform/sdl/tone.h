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

// The game's cues in the order and at the distances it asked for them. The
// audio device asks for its samples a buffer ahead, in jumps of a whole
// buffer; a cue started at the next jump would sound until some later jump,
// whatever it was asked for. Here each cue is placed in the sound as far from
// the cue before it as it was asked after it, so that a cue that another
// replaces sounds exactly until that one was asked, and every cue starts one
// buffer after it was asked.
struct ToneCue {
  std::uint64_t askedMicroseconds;
  std::uint16_t frequency, milliseconds;
};

struct ToneTrack {
  Tone tone;
  std::uint64_t latencyMicroseconds;  // one buffer of the device
  std::uint64_t rendered;             // samples rendered so far
  // Asked and not yet placed, oldest first.
  static constexpr int kMostWaiting = 32;
  ToneCue waiting[kMostWaiting];
  int waitingCount;
  // Placed and not yet started: the sample each starts at, in order.
  struct Placed {
    std::uint64_t startSample;
    std::uint16_t frequency, milliseconds;
  };
  Placed placed[kMostWaiting];
  int placedCount;
  // The last cue placed, which the next is placed from.
  bool anchored;
  std::uint64_t anchorMicroseconds;
  std::uint64_t anchorSample;
};

// A silent track at the given sample rate, for a device whose buffer holds
// `bufferSamples`.
ToneTrack MakeToneTrack(std::uint32_t sampleRate, std::uint32_t bufferSamples);

// A cue asked at `askedMicroseconds` of a steady clock (the same clock that
// RenderTrack is given). Called under the device's lock.
void AskTone(ToneTrack& track, std::uint64_t askedMicroseconds, std::uint16_t frequency,
             std::uint16_t milliseconds);

// The next `count` samples, the device asking for them at `nowMicroseconds`.
void RenderTrack(ToneTrack& track, std::uint64_t nowMicroseconds, std::int16_t* samples,
                 std::size_t count);

}  // namespace escadrille::sdl
