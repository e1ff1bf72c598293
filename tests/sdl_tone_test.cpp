// The speaker's beeps as samples: the right pitch for the right time, as far
// above zero as below, fading in and out so that no edge clicks.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace escadrille::sdl
