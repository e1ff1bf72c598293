// The rectangle copy and the explosion, with its cuts at the screen edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "video/blitter.h"

namespace escadrille {
namespace {

// A source value per position that tells neighbours apart, 0 (transparent)
// at every fifth pixel along a row.
std::uint8_t SourcePixel(int x, int y) {
  return static_cast<std::uint8_t>((x + 3 * y) % 5 == 0 ? 0 : 1 + (x * 7 + y * 13) % 255);
}
// A destination value that never equals the source value at the same position.
std::uint8_t DestinationPixel(int x, int y) {
  return static_cast<std::uint8_t>(SourcePixel(x, y) + 128);
}

class BlitTest : public testing::Test {
 protected:
  // Exactly one screen each, so that AddressSanitizer sees any byte outside.
  std::vector<std::uint8_t> source = std::vector<std::uint8_t>(kBufferBytes);
  std::vector<std::uint8_t> destination = std::vector<std::uint8_t>(kBufferBytes);

  void SetUp() override {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        source[Offset(x, y)] = SourcePixel(x, y);
        destination[Offset(x, y)] = DestinationPixel(x, y);
      }
    }
  }
  static std::size_t Offset(int x, int y) { return static_cast<std::size_t>(y * kScreenWidth + x); }
};

TEST_F(BlitTest, ColourZeroIsTransparentAndEveryOtherColourIsDrawn) {
  // One row holding every colour once: colour c at column c.
  for (int c = 0; c < 256; ++c) source[Offset(c, 0)] = static_cast<std::uint8_t>(c);
  for (const BlitMode mode : {BlitMode::transparent, BlitMode::opaque}) {
    for (int x = 0; x < kScreenWidth; ++x) destination[Offset(x, 9)] = 200;
    Blit(256, 1, source.data(), 0, 0, destination.data(), 64, 9, mode);
    for (int c = 0; c < 256; ++c) {
      const int expected = c == 0 && mode == BlitMode::transparent ? 200 : c;
      EXPECT_EQ(destination[Offset(64 + c, 9)], expected)
          << "colour " << c << (mode == BlitMode::opaque ? " opaque" : " transparent");
    }
  }
}

TEST_F(BlitTest, CopiesExactlyTheRectangle) {
  struct Case {
    std::uint16_t width, height;
    std::int16_t sx, sy, x, y;
  };
  const Case cases[] = {
      {320, 200, 0, 0, 0, 0},      // the whole screen
      {1, 1, 0, 0, 319, 199},      // the last byte of the destination
      {1, 1, 319, 199, 0, 0},      // the last byte of the source
      {13, 13, 160, 0, 307, 187},  // the explosion in the bottom right corner
      {160, 35, 0, 38, 160, 165},  // the widest sprite, against two edges
      {7, 9, 305, 191, 3, 4},      // the last bonus cell of the sheet
      {0, 13, 160, 0, 50, 50},     // no width
      {13, 0, 160, 0, 50, 50},     // no height
      {0, 0, 160, 0, 50, 50},
      {0, 500, 400, 300, 400, 300},  // nothing read or written, so no place is wrong
      {500, 0, 400, 300, 400, 300},
  };
  const std::vector<std::uint8_t> before = destination;
  for (const Case& c : cases) {
    for (const BlitMode mode : {BlitMode::transparent, BlitMode::opaque}) {
      destination = before;
      Blit(c.width, c.height, source.data(), c.sx, c.sy, destination.data(), c.x, c.y, mode);
      int wrong = 0;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          std::uint8_t expected = before[Offset(x, y)];
          const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
          if (inside) {
            const std::uint8_t from = SourcePixel(c.sx + x - c.x, c.sy + y - c.y);
            if (mode == BlitMode::opaque || from != 0) expected = from;
          }
          if (destination[Offset(x, y)] != expected) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << " from (" << c.sx << ", " << c.sy
                          << ") to (" << c.x << ", " << c.y << ")"
                          << (mode == BlitMode::opaque ? " opaque" : " transparent");
    }
  }
}

class ExplosionTest : public testing::Test {
 protected:
  static constexpr std::uint8_t kBackground = 250;
  static constexpr std::uint8_t kElsewhereOnTheSheet = 255;

  // Sprite pixel (column, row): distinct non-zero values, with holes of colour 0.
  static std::uint8_t ExplosionPixel(int column, int row) {
    return static_cast<std::uint8_t>((column + row) % 4 == 0 ? 0 : 1 + 13 * row + column);
  }

  void SetUp() override {
    headless::Reset();
    OpenGraphics();
    std::fill_n(SpriteSheet(), kBufferBytes, kElsewhereOnTheSheet);
    for (int row = 0; row < ExplosionSprite.height; ++row) {
      for (int column = 0; column < ExplosionSprite.width; ++column) {
        SpriteSheet()[(ExplosionSprite.sy + row) * kScreenWidth + ExplosionSprite.sx + column] =
            ExplosionPixel(column, row);
      }
    }
    std::fill_n(BackBuffer(), kBufferBytes, kBackground);
  }
  void TearDown() override { CloseGraphics(); }
};

TEST_F(ExplosionTest, IsCutAtTheScreenEdges) {
  // The screen columns and rows expected to show the explosion, inclusive;
  // left > right for an explosion that is not drawn at all.
  struct Case {
    std::int16_t x, y;
    int left, right, top, bottom;
  };
  const Case cases[] = {
      {300, 50, 300, 312, 50, 62},  // all 13 columns
      {306, 50, 306, 318, 50, 62},
      {307, 50, 307, 319, 50, 62},
      {315, 50, 315, 319, 50, 62},  // the sprite's first 5 columns only
      {319, 50, 319, 319, 50, 62},
      {320, 50, 1, 0, 0, 0},  // nothing
      {-1, 50, 1, 0, 0, 0},
      {-13, 50, 1, 0, 0, 0},  // no cut at the left edge
      {-32768, 50, 1, 0, 0, 0},
      {32767, 50, 1, 0, 0, 0},
      // Sprite rows 3..12 in screen rows 0..9; a write above row 0 would trip
      // Blit's bounds check and AddressSanitizer.
      {100, -3, 100, 112, 0, 9},
      {315, -3, 315, 319, 0, 9},
      {0, 0, 0, 12, 0, 12},
      {100, 187, 100, 112, 187, 199},
  };
  for (const Case& c : cases) {
    std::fill_n(BackBuffer(), kBufferBytes, kBackground);
    DrawExplosion(c.x, c.y);
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        std::uint8_t expected = kBackground;
        if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom) {
          const std::uint8_t sprite = ExplosionPixel(x - c.x, y - c.y);
          if (sprite != 0) expected = sprite;
        }
        if (BackBuffer()[y * kScreenWidth + x] != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "explosion at (" << c.x << ", " << c.y << ")";
  }
}

}  // namespace
}  // namespace escadrille
