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

}  // namespace
}  // namespace escadrille::sdl
