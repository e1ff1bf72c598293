// The window's pixels: our conversion of the Screen gives what SDL's own
// paletted blit gives, pixel for pixel, and leaves the row padding alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/present.h"
#include "platform/sdl/sdl_blit_baseline.h"

namespace escadrille::sdl {
namespace {

TEST(SdlPresentTest, SixBitLevelsWidenToFullRange) {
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
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (DacColour& colour : dac) {
    colour = {static_cast<std::uint8_t>(next() & 63), static_cast<std::uint8_t>(next() & 63),
              static_cast<std::uint8_t>(next() & 63)};
  }
  std::vector<std::uint8_t> screen(kScreenBytes);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // Every index appears, in every position of an eight-byte group.
    screen[i] = i < 256 * 9 ? static_cast<std::uint8_t>(i / 9) : next();
  }

  // Rows padded like a texture's, so that a pitch mistake shows.
  constexpr std::size_t kPitch = (kScreenWidth + 16) * 4;
  constexpr std::uint32_t kPadding = 0xDEADBEEF;
  std::vector<std::uint32_t> ours(kPitch / 4 * kScreenHeight, kPadding);
  std::vector<std::uint32_t> sdls(kPitch / 4 * kScreenHeight, kPadding);

  ColourLookup lookup;
  BuildColourLookup(dac, lookup);
  ConvertScreen(screen.data(), lookup, ours.data(), kPitch);
  PalettedBlit* blit = CreatePalettedBlit(screen.data(), sdls.data(), kPitch, dac);
  ASSERT_NE(blit, nullptr);
  RunPalettedBlit(blit);
  DestroyPalettedBlit(blit);

  for (int y = 0; y < kScreenHeight; ++y) {
    for (std::size_t x = 0; x < kPitch / 4; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kPitch / 4 + x;
      if (x < kScreenWidth) {
        // SDL leaves the unused top byte as it likes; the colour is what counts.
        ASSERT_EQ(ours[at], sdls[at] & 0xFFFFFFu) << "x " << x << " y " << y;
      } else {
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

TEST(SdlPresentTest, ScalingShowsEachScreenPixelAsABlockAndTouchesNothingElse) {
  ColourLookup lookup;
  for (std::uint32_t i = 0; i < 256; ++i) lookup[i] = 0x010101u * i;
  std::vector<std::uint8_t> screen(kScreenBytes);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    screen[i] = static_cast<std::uint8_t>((i % kScreenWidth) * 3 + (i / kScreenWidth) * 7);
  }
  struct Case {
    int windowWidth, windowHeight;
  };
  for (const Case c : {Case{960, 600}, Case{980, 500}, Case{700, 600}, Case{333, 211}}) {
    const Viewport viewport = FitScreen(c.windowWidth, c.windowHeight);
    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    const auto pitch = static_cast<std::size_t>(c.windowWidth) * 4;
    std::vector<std::uint32_t> window(pitch / 4 * static_cast<std::size_t>(c.windowHeight),
                                      kUntouched);
    ScaleScreen(screen.data(), lookup, window.data(), pitch, viewport);
    for (int y = 0; y < c.windowHeight; ++y) {
      for (int x = 0; x < c.windowWidth; ++x) {
        const std::uint32_t shown = window[static_cast<std::size_t>(y * c.windowWidth + x)];
        const int px = x - viewport.x, py = y - viewport.y;
        if (px < 0 || py < 0 || px >= viewport.width || py >= viewport.height) {
          ASSERT_EQ(shown, kUntouched) << "bar pixel " << x << "," << y;
          continue;
        }
        // Nearest neighbour: window pixel p shows screen pixel p * 320 / width.
        const int sx = px * kScreenWidth / viewport.width;
        const int sy = py * kScreenHeight / viewport.height;
        ASSERT_EQ(shown, lookup[screen[static_cast<std::size_t>(sy * kScreenWidth + sx)]])
            << c.windowWidth << "x" << c.windowHeight << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace escadrille::sdl
