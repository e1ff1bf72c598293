// The window's pixels: our conversion of the Screen gives what SDL's own
// paletted blit gives, pixel for pixel, and leaves the row padding alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/present.h"
#include "sdl/sdl_blit_baseline.h"

namespace escadrille::sdl {
namespace {

// The expected values widen six-bit levels so that 63 reaches 255: level 32 gives 0x82 (130), 16
// gives 0x41 (65), 1 gives 4 and 62 gives 0xFB (251). The first DAC level lands in bits 16 to 23,
// the third in the low byte, and the top byte stays zero.
TEST(SdlPresentTest, SixBitLevelsWidenToFullRange) {
  // Zero-initialised, so every entry but 1 and 2 is black, and entry 0 checks that black stays
  // 0x000000.
  DacColour dac[256] = {};
  dac[1] = {63, 0, 32};
  dac[2] = {1, 16, 62};
  ColourLookup lookup;
  BuildColourLookup(dac, lookup);
  EXPECT_EQ(lookup[0], 0x000000u);
  EXPECT_EQ(lookup[1], 0xFF0082u);
  EXPECT_EQ(lookup[2], 0x0441FBu);
}

TEST(SdlPresentTest, ConversionMatchesSdlsPalettedBlit) {
  DacColour dac[256];
  std::uint32_t seed = 12345;
  // A fixed-seed linear congruential generator, so the palette and the random part of the Screen
  // are the same on every run and a failure can be repeated; it returns bits 16 to 23 of the
  // state.
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  // Each level is masked to 0..63, the range a six-bit DAC entry holds, so both conversions see
  // legal input.
  for (DacColour& colour : dac) {
    colour = {static_cast<std::uint8_t>(next() & 63), static_cast<std::uint8_t>(next() & 63),
              static_cast<std::uint8_t>(next() & 63)};
  }
  std::vector<std::uint8_t> screen(kScreenBytes);
  // The first 256 * 9 bytes hold each index nine times in a row, and any nine consecutive bytes
  // cover all eight positions of a group; the rest is random.
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // Every index appears, in every position of an eight-byte group.
    screen[i] = i < 256 * 9 ? static_cast<std::uint8_t>(i / 9) : next();
  }

  // Rows padded like a texture's, so that a pitch mistake shows.
  constexpr std::size_t kPitch = (kScreenWidth + 16) * 4;
  // A sentinel neither conversion should write; the 16 extra pixels at the end of each row keep
  // it, so a wrong pitch or an overrun shows.
  constexpr std::uint32_t kPadding = 0xDEADBEEF;
  // kPitch is in bytes, so kPitch / 4 is the number of 32-bit pixels in a row.
  std::vector<std::uint32_t> ours(kPitch / 4 * kScreenHeight, kPadding);
  std::vector<std::uint32_t> sdls(kPitch / 4 * kScreenHeight, kPadding);

  ColourLookup lookup;
  BuildColourLookup(dac, lookup);
  // Our path: the DAC is widened once into the lookup, then each index is mapped through it into
  // rows kPitch bytes apart.
  ConvertScreen(screen.data(), lookup, ours.data(), kPitch);
  // The baseline is handed the raw six-bit DAC rather than our lookup, so the comparison covers
  // the widening as well as the mapping.
  PalettedBlit* blit = CreatePalettedBlit(screen.data(), sdls.data(), kPitch, dac);
  // ASSERT ends the test here, so a failed creation never reaches RunPalettedBlit.
  ASSERT_NE(blit, nullptr);
  RunPalettedBlit(blit);
  DestroyPalettedBlit(blit);

  for (int y = 0; y < kScreenHeight; ++y) {
    for (std::size_t x = 0; x < kPitch / 4; ++x) {
      // Row y starts y * kPitch / 4 words in, padding included, as both buffers were laid out.
      const std::size_t at = static_cast<std::size_t>(y) * kPitch / 4 + x;
      if (x < kScreenWidth) {
        // SDL leaves the unused top byte as it likes; the colour is what counts.
        ASSERT_EQ(ours[at], sdls[at] & 0xFFFFFFu) << "x " << x << " y " << y;
      } else {
        // Only ours is checked for the sentinel in the padding; sdls' padding is not compared.
        ASSERT_EQ(ours[at], kPadding) << "x " << x << " y " << y;
      }
    }
  }
}

TEST(SdlPresentTest, PictureFitsTheWindowWithItsShapeKept) {
  struct Case {
    int windowWidth, windowHeight;
    Viewport expected;
  };
  const Case cases[] = {
      {960, 600, {0, 0, 960, 600}},   // the default window, three times over
      {320, 200, {0, 0, 320, 200}},   //
      {980, 500, {90, 0, 800, 500}},  // wider: bars left and right
      {700, 600, {0, 81, 700, 437}},  // taller: bars above and below
      {1, 1, {0, 0, 1, 0}},           // too small to show a row
  };
  for (const Case& c : cases) {
    const Viewport viewport = FitScreen(c.windowWidth, c.windowHeight);
    EXPECT_EQ(viewport.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(viewport.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(viewport.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(viewport.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
  }
}

// 4:3 treats the picture as 320 x 240: 1280 x 800 gives 800 * 4 / 3 = 1066.67, kept as 1066, at x
// (1280 - 1066) / 2 = 107. With integer scaling, 1000 x 800 has ratios 3.125 and 3.33, floored to
// 3, giving 960 x 720 at 20, 40. For 1279 x 959, 319 and 239 are halved down to 159 and 119. For
// 300 x 200 no factor of one fits, so the plain fit is used.
TEST(SdlPresentTest, PictureStandsAtItsAspectInTheDrawable) {
  // Drawable sizes are real pixels: a HiDPI display at 200 % gives twice the
  // window's size, and integer scaling counts its factors in those pixels.
  struct Case {
    // hidpi is the display scale as a whole multiplier; only the product with the window size
    // reaches FitPicture.
    int windowWidth, windowHeight, hidpi;
    Aspect aspect;
    bool integer;
    Viewport expected;
  };
  constexpr Aspect k43 = Aspect::fourThree;
  constexpr Aspect kSquare = Aspect::square;
  const Case cases[] = {
      {960, 720, 1, k43, false, {0, 0, 960, 720}},        // the default window
      {960, 720, 2, k43, false, {0, 0, 1920, 1440}},      // the same at 200 %
      {960, 600, 1, kSquare, false, {0, 0, 960, 600}},    // square pixels, three times over
      {960, 600, 1, k43, false, {80, 0, 800, 600}},       // 4:3 in a 16:10 window
      {1280, 800, 1, k43, false, {107, 0, 1066, 800}},    // fullscreen on a 16:10 screen
      {700, 600, 1, k43, false, {0, 37, 700, 525}},       // taller: bars above and below
      {1000, 800, 1, k43, true, {20, 40, 960, 720}},      // integer: 320 x 240, three times
      {1000, 800, 2, k43, true, {40, 80, 1920, 1440}},    // six times at 200 %
      {1000, 700, 1, kSquare, true, {20, 50, 960, 600}},  // integer, square: 320 x 200 thrice
      {1279, 959, 1, k43, true, {159, 119, 960, 720}},    // one pixel short of four times
      {300, 200, 1, k43, true, {17, 0, 266, 200}},        // no whole factor fits: plain fit
      {1, 1, 1, k43, false, {0, 0, 1, 0}},                // too small to show a row
  };
  for (const Case& c : cases) {
    const Viewport viewport =
        FitPicture(c.windowWidth * c.hidpi, c.windowHeight * c.hidpi, c.aspect, c.integer);
    // Attaches the case to every failure in this iteration, with the aspect printed as its number.
    SCOPED_TRACE(testing::Message()
                 << c.windowWidth << "x" << c.windowHeight << " at " << c.hidpi << "x, aspect "
                 << static_cast<int>(c.aspect) << ", integer " << c.integer);
    EXPECT_EQ(viewport.x, c.expected.x);
    EXPECT_EQ(viewport.y, c.expected.y);
    EXPECT_EQ(viewport.width, c.expected.width);
    EXPECT_EQ(viewport.height, c.expected.height);
  }
}

// A scale of 0 yields three times the base size in both aspects; the other scales multiply 320 x
// 240 for 4:3 and 320 x 200 for square pixels.
TEST(SdlPresentTest, WindowSizeFollowsScaleAndAspect) {
  struct Case {
    Aspect aspect;
    int scale;
    Size expected;
  };
  const Case cases[] = {
      {Aspect::fourThree, 0, {960, 720}}, {Aspect::square, 0, {960, 600}},
      {Aspect::fourThree, 2, {640, 480}}, {Aspect::square, 4, {1280, 800}},
      {Aspect::fourThree, 1, {320, 240}},
  };
  for (const Case& c : cases) {
    const Size size = DefaultWindowSize(c.aspect, c.scale);
    EXPECT_EQ(size.width, c.expected.width) << "scale " << c.scale;
    EXPECT_EQ(size.height, c.expected.height) << "scale " << c.scale;
  }
}

TEST(SdlPresentTest, PrescaleCoversThePictureWithinItsBudget) {
  struct Case {
    Viewport picture;
    Size expected;
  };
  const Case cases[] = {
      {{0, 0, 960, 720}, {3, 4}},      // 960 x 800, scaled down to 720 rows
      {{0, 0, 960, 600}, {3, 3}},      // exactly three times: nothing to smooth
      {{0, 0, 1066, 800}, {4, 4}},     //
      {{0, 0, 200, 100}, {1, 1}},      // smaller than the Screen
      {{0, 0, 3840, 2880}, {12, 15}},  // 4K at 4:3
      {{0, 0, 7680, 5760}, {16, 16}},  // beyond the budget: the factors shrink
  };
  for (const Case& c : cases) {
    const Size factors = PrescaleFactors(c.picture);
    EXPECT_EQ(factors.width, c.expected.width) << c.picture.width << "x" << c.picture.height;
    EXPECT_EQ(factors.height, c.expected.height) << c.picture.width << "x" << c.picture.height;
    // The prescaled texture's pixel count, factors times Screen area, is held to the budget in
    // every case, not only the last.
    EXPECT_LE(factors.width * factors.height * kScreenWidth * kScreenHeight, kMaxPrescalePixels);
  }
}

// How many window pixels each source pixel fills, the blends counted by their share.
std::vector<double> Coverage(int sourceSize, const std::vector<AxisSample>& samples) {
  // Sized to the source and zeroed; the entries sum to the number of samples, since each sample
  // adds exactly one.
  std::vector<double> coverage(static_cast<std::size_t>(sourceSize));
  for (const AxisSample sample : samples) {
    // A sample of weight w gives (256 - w) / 256 to its source pixel and w / 256 to the next:
    // weight 64 splits 0.75 and 0.25, and weight 0 gives its source a whole pixel.
    coverage[sample.source] += (256 - sample.weight) / 256.0;
    // Only a blended sample touches source + 1, which for the last source pixel would be past the
    // end.
    if (sample.weight != 0) coverage[sample.source + 1u] += sample.weight / 256.0;
  }
  return coverage;
}

// Whole multiples (200 to 600, 320 to 960) are mixed with sizes that are not, down to small steps
// like 200 to 250, where most source pixels get a single row.
TEST(SdlPresentTest, SharpAxisMakesEvenRowsWithCrispEdges) {
  struct Case {
    int sourceSize, destinationSize;
  };
  for (const Case c : {Case{200, 720}, Case{200, 600}, Case{320, 960}, Case{320, 1066},
                       Case{200, 800}, Case{200, 1440}, Case{200, 250}, Case{320, 333}}) {
    SCOPED_TRACE(testing::Message() << c.sourceSize << " -> " << c.destinationSize);
    std::vector<AxisSample> samples(static_cast<std::size_t>(c.destinationSize));
    SharpAxis(c.sourceSize, c.destinationSize, samples.data());
    // A whole factor such as 200 to 600 must give plain repeats of three, with no blends.
    const bool wholeFactor = c.destinationSize % c.sourceSize == 0;
    int blends = 0;
    for (std::size_t d = 0; d < samples.size(); ++d) {
      // A blended sample reads source + 1 too, so that pixel must exist as well.
      ASSERT_LT(samples[d].source + (samples[d].weight != 0 ? 1 : 0), c.sourceSize);
      // The weight is the next pixel's share in 256ths and stays below a whole 256.
      ASSERT_LT(samples[d].weight, 256);
      if (d > 0) {
        // Left to right, never skipping a source pixel.
        ASSERT_GE(samples[d].source, samples[d - 1].source);
        ASSERT_LE(samples[d].source, samples[d - 1].source + 1);
      }
      blends += samples[d].weight != 0;
    }
    // At most one blended pixel at each edge between two source pixels.
    EXPECT_LE(blends, c.sourceSize - 1);
    if (wholeFactor) {
      EXPECT_EQ(blends, 0);
    }
    // Every source pixel fills its share of the window, within half a pixel:
    // nearest neighbour at 720 rows makes rows of 3 and 4 (0.6 off).
    const double share = static_cast<double>(c.destinationSize) / c.sourceSize;
    const std::vector<double> coverage = Coverage(c.sourceSize, samples);
    for (std::size_t s = 0; s < coverage.size(); ++s) {
      EXPECT_NEAR(coverage[s], share, 0.5) << "source pixel " << s;
    }
  }
}

// A per-channel linear blend in 256ths, rounded down by the shift: channels 0xFF and 0x00 at
// weight 128 give 255 * 128 >> 8 = 127. ScaleScreen is compared with it bit for bit, so the
// truncation matters.
std::uint32_t BlendReference(std::uint32_t a, std::uint32_t b, int weight) {
  std::uint32_t out = 0;
  // Only the three low bytes are blended; the top byte of out stays zero.
  for (int shift : {0, 8, 16}) {
    // The shift binds tighter than &, so each expression picks one channel of a and of b.
    const std::uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
    out |= ((ca * static_cast<std::uint32_t>(256 - weight) +
             cb * static_cast<std::uint32_t>(weight)) >>
            8)
           << shift;
  }
  return out;
}

TEST(SdlPresentTest, ScalingIsSharpAndTouchesNothingElse) {
  ColourLookup lookup;
  // Grey ramps with a few red bits flipped: index 1 gives 0x010101 ^ 0x3A0000 = 0x3B0101, so a
  // swapped channel changes the colour.
  for (std::uint32_t i = 0; i < 256; ++i) lookup[i] = 0x010101u * i ^ 0x3A0000u;
  std::vector<std::uint8_t> screen(kScreenBytes);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // Index (x * 3 + y * 7) mod 256, so neighbouring pixels differ both across and down and any
    // blend shows.
    screen[i] = static_cast<std::uint8_t>((i % kScreenWidth) * 3 + (i / kScreenWidth) * 7);
  }
  struct Case {
    int windowWidth, windowHeight;
    Aspect aspect;
  };
  const Case cases[] = {{960, 600, Aspect::square}, {960, 720, Aspect::fourThree},
                        {980, 500, Aspect::square}, {700, 600, Aspect::fourThree},
                        {333, 211, Aspect::square}, {1280, 800, Aspect::fourThree}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight);
    // Without integer scaling, so most of these windows give sizes that are not whole multiples
    // and need blends.
    const Viewport viewport = FitPicture(c.windowWidth, c.windowHeight, c.aspect, false);
    std::vector<AxisSample> columns(static_cast<std::size_t>(viewport.width));
    std::vector<AxisSample> rows(static_cast<std::size_t>(viewport.height));
    // The test builds the same sample tables for its prediction, so it checks how ScaleScreen
    // applies them rather than SharpAxis itself.
    SharpAxis(kScreenWidth, viewport.width, columns.data());
    SharpAxis(kScreenHeight, viewport.height, rows.data());
    const auto colour = [&](int sx, int sy) {
      return lookup[screen[static_cast<std::size_t>(sy * kScreenWidth + sx)]];
    };
    // The horizontal pass for picture column px on Screen row sy: a plain copy, or a blend with
    // the pixel to its right.
    const auto across = [&](int px, int sy) {
      const AxisSample column = columns[static_cast<std::size_t>(px)];
      if (column.weight == 0) return colour(column.source, sy);
      return BlendReference(colour(column.source, sy), colour(column.source + 1, sy),
                            column.weight);
    };
    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    // No padding here: the pitch is exactly the window's width in bytes, which the indexing below
    // relies on.
    const auto pitch = static_cast<std::size_t>(c.windowWidth) * 4;
    std::vector<std::uint32_t> window(pitch / 4 * static_cast<std::size_t>(c.windowHeight),
                                      kUntouched);
    ScaleScreen(screen.data(), lookup, window.data(), pitch, viewport);
    // At whole factors, such as 960 x 600 with square pixels, there are no blends and each Screen
    // pixel must appear as a plain block.
    const bool wholeFactors =
        viewport.width % kScreenWidth == 0 && viewport.height % kScreenHeight == 0;
    for (int y = 0; y < c.windowHeight; ++y) {
      for (int x = 0; x < c.windowWidth; ++x) {
        const std::uint32_t shown = window[static_cast<std::size_t>(y * c.windowWidth + x)];
        const int px = x - viewport.x, py = y - viewport.y;
        if (px < 0 || py < 0 || px >= viewport.width || py >= viewport.height) {
          ASSERT_EQ(shown, kUntouched) << "bar pixel " << x << "," << y;
          continue;
        }
        if (wholeFactors) {
          // Each Screen pixel as a block of equal size.
          const int sx = px * kScreenWidth / viewport.width;
          const int sy = py * kScreenHeight / viewport.height;
          ASSERT_EQ(shown, colour(sx, sy)) << "at " << x << "," << y;
          continue;
        }
        // Rows are blended after columns: two horizontally blended results are mixed by the row
        // weight. Since each step truncates, this order fixes the exact values expected.
        const AxisSample row = rows[static_cast<std::size_t>(py)];
        const std::uint32_t expected =
            row.weight == 0
                ? across(px, row.source)
                : BlendReference(across(px, row.source), across(px, row.source + 1), row.weight);
        ASSERT_EQ(shown, expected) << "at " << x << "," << y;
      }
    }
  }
}

// A present that writes only what changed leaves the window exactly as a
// whole present of the new Screen would, bars untouched, and says where it wrote.
TEST(SdlPresentTest, ChangesOnlyPresentEqualsAWholePresent) {
  ColourLookup lookup;
  for (std::uint32_t i = 0; i < 256; ++i) lookup[i] = 0x010101u * i ^ 0x3A0000u;
  std::vector<std::uint8_t> before(kScreenBytes);
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    // A different generator from the one above; it returns the state without its low eight bits.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // About one pixel in four gets a random index and the rest 0, a sparse picture in which small
  // changes stand apart.
  for (auto& index : before) index = static_cast<std::uint8_t>(next() % 4 == 0 ? next() : 0);

  // A plain function pointer; the capture-free lambdas below convert to it.
  struct ChangeCase {
    const char* what;
    std::vector<std::uint8_t> (*make)(const std::vector<std::uint8_t>&);
  };
  // Each change of the Screen, from the previous one.
  const ChangeCase changes[] = {
      {"nothing", [](const std::vector<std::uint8_t>& screen) { return screen; }},
      {"the four corners",
       [](const std::vector<std::uint8_t>& screen) {
         std::vector<std::uint8_t> changed = screen;
         // The first pixel, the end of the first row, the start of the last row and the last
         // pixel, so the changed area spans the whole Screen.
         for (const std::size_t i : {std::size_t{0}, std::size_t{kScreenWidth - 1},
                                     std::size_t{kScreenBytes - kScreenWidth}, kScreenBytes - 1}) {
           // Adding 77 wraps in eight bits but never leaves the index unchanged.
           changed[i] = static_cast<std::uint8_t>(changed[i] + 77);
         }
         return changed;
       }},
      {"the starfield scrolled by a pixel",
       [](const std::vector<std::uint8_t>& screen) {
         std::vector<std::uint8_t> changed(kScreenBytes);
         for (std::size_t y = 0; y < kScreenHeight; ++y) {
           for (std::size_t x = 0; x < kScreenWidth; ++x) {
             // Each row moves one pixel left, its first pixel wrapping to the end, so much of the
             // sparse picture changes.
             changed[y * kScreenWidth + x] = screen[y * kScreenWidth + (x + 1) % kScreenWidth];
           }
         }
         return changed;
       }},
      {"one column and one row",
       [](const std::vector<std::uint8_t>& screen) {
         std::vector<std::uint8_t> changed = screen;
         // ++ on 255 wraps to 0, still a change; the pixel at column 161, row 99 is incremented
         // twice.
         for (std::size_t y = 0; y < kScreenHeight; ++y) ++changed[y * kScreenWidth + 161];
         for (std::size_t x = 0; x < kScreenWidth; ++x) ++changed[99 * kScreenWidth + x];
         return changed;
       }},
      {"every pixel",
       [](const std::vector<std::uint8_t>& screen) {
         std::vector<std::uint8_t> changed = screen;
         // XOR with 0x55 changes every byte.
         for (auto& index : changed) index = static_cast<std::uint8_t>(index ^ 0x55);
         return changed;
       }},
  };
  struct Window {
    int width, height;
    Aspect aspect;
  };
  const Window windows[] = {{960, 720, Aspect::fourThree},  {960, 600, Aspect::square},
                            {1280, 800, Aspect::fourThree}, {333, 211, Aspect::square},
                            {700, 600, Aspect::fourThree},  {320, 200, Aspect::square}};
  constexpr std::uint32_t kBar = 0xDEADBEEF;
  for (const Window w : windows) {
    const Viewport picture = FitPicture(w.width, w.height, w.aspect, false);
    // 12 bytes (three pixels) of padding per row, so a write into the padding or a pitch confused
    // with the width would show.
    const auto pitch = static_cast<std::size_t>(w.width) * 4 + 12;  // rows with padding
    const std::size_t words = pitch / 4 * static_cast<std::size_t>(w.height);
    for (const ChangeCase& change : changes) {
      SCOPED_TRACE(testing::Message() << w.width << "x" << w.height << ", " << change.what);
      const std::vector<std::uint8_t> after = change.make(before);
      std::vector<std::uint32_t> window(words, kBar);
      // The window first shows before, as the previous present left it; ScaleScreenChanges then
      // gets both Screens and must bring it to after.
      ScaleScreen(before.data(), lookup, window.data(), pitch, picture);
      // Kept to find which words the changes-only present actually altered.
      const std::vector<std::uint32_t> old = window;
      const Viewport written =
          ScaleScreenChanges(after.data(), before.data(), lookup, window.data(), pitch, picture);
      std::vector<std::uint32_t> whole(words, kBar);
      ScaleScreen(after.data(), lookup, whole.data(), pitch, picture);
      // Compared word for word, bars and padding included.
      ASSERT_EQ(window, whole);
      // Every pixel that differs lies in the rectangle given, which lies in
      // the picture.
      bool anyDifference = false;
      for (std::size_t i = 0; i < words; ++i) {
        if (old[i] == whole[i]) continue;
        anyDifference = true;
        // Converts the word index to a position at pitch / 4 words a row; padding words get an x
        // at or past the width.
        const int x = static_cast<int>(i % (pitch / 4)), y = static_cast<int>(i / (pitch / 4));
        ASSERT_TRUE(x >= written.x && x < written.x + written.width && y >= written.y &&
                    y < written.y + written.height)
            << "pixel " << x << "," << y << " outside the rectangle written";
      }
      // With nothing altered, as in the nothing case, the rectangle must be empty.
      if (!anyDifference) {
        EXPECT_EQ(written.width, 0);
      }
      // Even an empty rectangle must sit inside the picture, never in the bars.
      EXPECT_GE(written.x, picture.x);
      EXPECT_GE(written.y, picture.y);
      EXPECT_LE(written.x + written.width, picture.x + picture.width);
      EXPECT_LE(written.y + written.height, picture.y + picture.height);
    }
  }
}

}  // namespace
}  // namespace escadrille::sdl
