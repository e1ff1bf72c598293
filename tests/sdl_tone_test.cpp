// The speaker's beeps as samples: the right pitch for the right time, as far
// above zero as below, fading in and out so that no edge clicks; and each cue
// as long as the game asked, whatever the audio device's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/sdl/tone.h"

namespace escadrille::sdl {
namespace {

std::vector<std::int16_t> Render(Tone& tone, std::size_t count) {
  std::vector<std::int16_t> samples(count);
  RenderTone(tone, samples.data(), count);
  return samples;
}

int SignChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  int sign = 0;
  for (const std::int16_t sample : samples) {
    const int now = (sample > 0) - (sample < 0);
    if (now != 0 && sign != 0 && now != sign) ++changes;
    if (now != 0) sign = now;
  }
  return changes;
}

TEST(SdlToneTest, SquareWaveOfTheCuesPitchAndLength) {
  struct Case {
    std::uint32_t sampleRate;
    std::uint16_t frequency, milliseconds;
  };
  // The game's cues (explosion, bonus, title) at the usual device rates.
  const Case cases[] = {{48000, 1000, 20}, {48000, 2000, 10}, {48000, 3000, 50},
                        {44100, 1000, 20}, {44100, 3000, 10}, {22050, 2000, 50}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.frequency << " Hz for " << c.milliseconds << " ms at " << c.sampleRate);
    Tone tone = MakeTone(c.sampleRate);
    StartTone(tone, c.frequency, c.milliseconds);
    const std::size_t length = std::size_t{c.milliseconds} * c.sampleRate / 1000;
    const std::vector<std::int16_t> samples = Render(tone, length + 500);

    // Sounding for exactly its length, then silent.
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (i < length) {
        ASSERT_NE(samples[i], 0) << "sample " << i;
      } else {
        ASSERT_EQ(samples[i], 0) << "sample " << i;
      }
    }
    // Two edges a period.
    const int expectedChanges = 2 * c.frequency * c.milliseconds / 1000;
    EXPECT_NEAR(SignChanges(samples), expectedChanges, 1);

    // Full level in the middle, never beyond; soft at both ends.
    int peak = 0;
    long long sum = 0;
    for (const std::int16_t sample : samples) {
      peak = std::max(peak, std::abs(sample));
      sum += sample;
    }
    EXPECT_EQ(peak, kToneAmplitude);
    EXPECT_LE(std::abs(samples.front()), kToneAmplitude / 20);
    EXPECT_LE(std::abs(samples[length - 1]), kToneAmplitude / 20);

    // No DC offset: over the whole tone the mean stays near zero (the fades
    // leave a trace), and over whole periods of the steady part it is zero
    // within one sample's share.
    const double mean = static_cast<double>(sum) / static_cast<double>(length);
    EXPECT_LT(std::abs(mean), 0.02 * kToneAmplitude);
    const double period = static_cast<double>(c.sampleRate) / c.frequency;
    const auto start = static_cast<std::size_t>(period * 4);
    const auto periods = static_cast<std::size_t>(static_cast<double>(length - 2 * start) / period);
    const auto end = start + static_cast<std::size_t>(static_cast<double>(periods) * period);
    long long steady = 0;
    for (std::size_t i = start; i < end; ++i) steady += samples[i];
    EXPECT_LE(std::llabs(steady), 2LL * kToneAmplitude * static_cast<long long>(periods))
        << periods << " periods";
  }
}

TEST(SdlToneTest, FadesRiseAndFallWithoutAJump) {
  Tone tone = MakeTone(48000);
  StartTone(tone, 1000, 20);
  const std::vector<std::int16_t> samples = Render(tone, 960);
  // The envelope grows by one step a sample at the start and shrinks so at the end.
  for (std::size_t i = 1; i < 48; ++i) {
    EXPECT_NEAR(std::abs(samples[i]) - std::abs(samples[i - 1]), kToneAmplitude / 48.0, 1.0)
        << "sample " << i;
  }
  EXPECT_LE(std::abs(samples[959]), kToneAmplitude / 48 + 1);
  for (std::size_t i = 913; i < 960; ++i) {
    EXPECT_LE(std::abs(samples[i]), std::abs(samples[i - 1])) << "sample " << i;
  }
}

TEST(SdlToneTest, ANewCueReplacesTheOneSoundingWithoutAClick) {
  Tone tone = MakeTone(48000);
  StartTone(tone, 1000, 20);
  Render(tone, 240);  // 5 ms into the first cue
  StartTone(tone, 3000, 10);
  const std::vector<std::int16_t> samples = Render(tone, 480 + 100);
  // At full level from the first sample: no fade in between the two cues.
  EXPECT_EQ(std::abs(samples.front()), kToneAmplitude);
  // The new pitch for the new length, in place of the rest of the old one.
  EXPECT_NEAR(SignChanges(samples), 2 * 3000 * 10 / 1000, 1);
  EXPECT_NE(samples[479], 0);
  EXPECT_EQ(samples[480], 0);
}

TEST(SdlToneTest, SilenceFadesOutAndChunksMatchOneGo) {
  Tone tone = MakeTone(48000);
  StartTone(tone, 2000, 50);
  Render(tone, 480);
  StartTone(tone, 0, 50);
  const std::vector<std::int16_t> fading = Render(tone, 100);
  EXPECT_NE(fading[0], 0);
  EXPECT_EQ(fading[48], 0);  // within the fade's millisecond

  // The audio device asks for samples in chunks of its own size.
  Tone whole = MakeTone(44100);
  Tone pieces = MakeTone(44100);
  StartTone(whole, 3000, 50);
  StartTone(pieces, 3000, 50);
  const std::vector<std::int16_t> expected = Render(whole, 2500);
  std::vector<std::int16_t> chunked;
  for (const std::size_t chunk : {1u, 511u, 512u, 1000u, 476u}) {
    const std::vector<std::int16_t> part = Render(pieces, chunk);
    chunked.insert(chunked.end(), part.begin(), part.end());
  }
  EXPECT_EQ(chunked, expected);
}

// A stretch of sound at one pitch: samples [start, end).
struct Stretch {
  std::size_t start, end;
  std::uint16_t frequency;
};

// The pitches in a run of samples, each half period (a run of samples of one
// sign) given to the nearest of the pitches played; silence ends a stretch.
std::vector<Stretch> Stretches(const std::vector<std::int16_t>& samples, std::uint32_t rate,
                               const std::vector<std::uint16_t>& pitches) {
  std::vector<Stretch> stretches;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const bool positive = samples[i] > 0;
    while (i < samples.size() && samples[i] != 0 && (samples[i] > 0) == positive) ++i;
    const double half = static_cast<double>(i - start);
    std::uint16_t nearest = pitches.front();
    for (const std::uint16_t pitch : pitches) {
      const double ideal = rate / 2.0 / pitch;
      if (std::abs(half - ideal) < std::abs(half - rate / 2.0 / nearest)) nearest = pitch;
    }
    const bool continues = !stretches.empty() && stretches.back().end == start;
    if (continues && stretches.back().frequency == nearest) {
      stretches.back().end = i;
    } else {
      stretches.push_back({start, i, nearest});
    }
  }
  return stretches;
}

TEST(SdlToneTest, EachCueSoundsAsLongAsAskedWhateverTheBuffer) {
  // The game's cues at the times it asks for them: an explosion cut short by
  // a bonus 10 ms later, the title's two cues, and a cue long after.
  const ToneCue cues[] = {{5'300, 1000, 20},
                          {15'300, 3000, 10},
                          {200'000, 2000, 50},
                          {251'700, 3000, 50},
                          {1'900'000, 1000, 20}};
  // How long each sounds, in milliseconds: until the next begins, or its own length.
  const double expectedMs[] = {10, 10, 50, 50, 20};
  const std::vector<std::uint16_t> pitches = {1000, 2000, 3000};
  struct Device {
    std::uint32_t rate, buffer;
  };
  const Device devices[] = {{48000, 256},  {48000, 512},  {48000, 1024},
                            {48000, 4096}, {44100, 1024}, {44100, 2048}};
  for (const Device device : devices) {
    SCOPED_TRACE(testing::Message() << device.buffer << " samples at " << device.rate);
    ToneTrack track = MakeToneTrack(device.rate, device.buffer);
    std::vector<std::int16_t> sound;
    std::vector<std::int16_t> buffer(device.buffer);
    std::size_t asked = 0;
    std::uint32_t seed = device.buffer;
    for (std::uint64_t made = 0; made < std::uint64_t{device.rate} * 5 / 2; made += device.buffer) {
      // The device asks for a buffer when the one before starts to play,
      // a little late now and then.
      seed = seed * 1664525u + 1013904223u;
      const std::uint64_t now = made * 1'000'000 / device.rate + (seed >> 8) % 1500;
      while (asked < std::size(cues) && cues[asked].askedMicroseconds <= now) {
        AskTone(track, cues[asked].askedMicroseconds, cues[asked].frequency,
                cues[asked].milliseconds);
        ++asked;
      }
      RenderTrack(track, now, buffer.data(), buffer.size());
      sound.insert(sound.end(), buffer.begin(), buffer.end());
    }
    const std::vector<Stretch> stretches = Stretches(sound, device.rate, pitches);
    ASSERT_EQ(stretches.size(), std::size(cues));
    for (std::size_t i = 0; i < stretches.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "cue " << i);
      EXPECT_EQ(stretches[i].frequency, cues[i].frequency);
      const double ms =
          static_cast<double>(stretches[i].end - stretches[i].start) * 1000.0 / device.rate;
      // Within a millisecond; a half period of the slowest pitch is 0.5 ms.
      EXPECT_NEAR(ms, expectedMs[i], 1.0);
    }
    // Each cue starts where it was asked, counted from the first: the
    // distances between them are the game's.
    for (std::size_t i = 1; i < 4; ++i) {
      const double since =
          static_cast<double>(stretches[i].start - stretches[0].start) * 1'000'000.0 / device.rate;
      EXPECT_NEAR(since, static_cast<double>(cues[i].askedMicroseconds - cues[0].askedMicroseconds),
                  1000.0)
          << "cue " << i;
    }
  }
}

}  // namespace
}  // namespace escadrille::sdl
