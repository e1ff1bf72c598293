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

namespace {

// Cues asked further apart than this are not placed from each other: the
// device's clock and ours drift apart over minutes, and a pause between cues
// is the time to start afresh.
constexpr std::uint64_t kLongestChainMicroseconds = 1'000'000;

std::uint64_t SamplesIn(const ToneTrack& track, std::uint64_t microseconds) {
  return (microseconds * track.tone.sampleRate + 500'000) / 1'000'000;
}

// Places the cues asked since the last buffer.
void PlaceWaiting(ToneTrack& track, std::uint64_t nowMicroseconds) {
  for (int i = 0; i < track.waitingCount; ++i) {
    const ToneCue cue = track.waiting[i];
    // A cue asked now starts one buffer from now: after the buffer being
    // made, which is the one that sounds next.
    const std::uint64_t dueMicroseconds = cue.askedMicroseconds + track.latencyMicroseconds;
    const std::uint64_t direct =
        track.rendered + (dueMicroseconds > nowMicroseconds
                              ? SamplesIn(track, dueMicroseconds - nowMicroseconds)
                              : 0);
    std::uint64_t start = direct;
    if (track.anchored && cue.askedMicroseconds >= track.anchorMicroseconds &&
        cue.askedMicroseconds - track.anchorMicroseconds < kLongestChainMicroseconds) {
      start =
          track.anchorSample + SamplesIn(track, cue.askedMicroseconds - track.anchorMicroseconds);
      // Drifted by more than a buffer either way: afresh.
      const std::uint64_t buffer = SamplesIn(track, track.latencyMicroseconds);
      if (start + buffer < direct || start > direct + buffer) start = direct;
    }
    // Never before what was placed or rendered already.
    start = std::max(start, track.rendered);
    if (track.placedCount > 0) {
      start = std::max(start, track.placed[track.placedCount - 1].startSample);
    }
    if (track.placedCount == ToneTrack::kMostWaiting) --track.placedCount;  // the newest wins
    track.placed[track.placedCount++] = {start, cue.frequency, cue.milliseconds};
    track.anchored = true;
    track.anchorMicroseconds = cue.askedMicroseconds;
    track.anchorSample = start;
  }
  track.waitingCount = 0;
}

}  // namespace

ToneTrack MakeToneTrack(std::uint32_t sampleRate, std::uint32_t bufferSamples) {
  ToneTrack track{};
  track.tone = MakeTone(sampleRate);
  if (sampleRate != 0) {
    track.latencyMicroseconds = std::uint64_t{bufferSamples} * 1'000'000 / sampleRate;
  }
  return track;
}

void AskTone(ToneTrack& track, std::uint64_t askedMicroseconds, std::uint16_t frequency,
             std::uint16_t milliseconds) {
  // More cues than fit between two buffers: the newest replaces the last.
  if (track.waitingCount == ToneTrack::kMostWaiting) --track.waitingCount;
  track.waiting[track.waitingCount++] = {askedMicroseconds, frequency, milliseconds};
}

void RenderTrack(ToneTrack& track, std::uint64_t nowMicroseconds, std::int16_t* samples,
                 std::size_t count) {
  PlaceWaiting(track, nowMicroseconds);
  const std::uint64_t end = track.rendered + count;
  int started = 0;
  while (track.rendered < end) {
    // Up to the next cue's start, or to the end of the buffer.
    std::uint64_t until = end;
    if (started < track.placedCount) {
      const ToneTrack::Placed& next = track.placed[started];
      if (next.startSample <= track.rendered) {
        StartTone(track.tone, next.frequency, next.milliseconds);
        ++started;
        continue;
      }
      until = std::min(until, next.startSample);
    }
    const auto length = static_cast<std::size_t>(until - track.rendered);
    RenderTone(track.tone, samples, length);
    samples += length;
    track.rendered = until;
  }
  // Cues that start in a later buffer wait for it.
  for (int i = started; i < track.placedCount; ++i) track.placed[i - started] = track.placed[i];
  track.placedCount -= started;
}

}  // namespace escadrille::sdl
