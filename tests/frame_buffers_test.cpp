// The buffers, the scroll copy and the error stop of a short heap.
#include <gtest/gtest.h>

#include <cstring>

#include "game/step.h"
#include "platform/headless/headless.h"
#include "video/frame_buffers.h"

namespace escadrille {
namespace {

class FrameBuffersTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    // ScrollBackground reads and advances the shared world.scrollOffset, so each test starts it at
    // 0.
    world.scrollOffset = 0;
    OpenGraphics();
  }
  void TearDown() override { CloseGraphics(); }

  // Every background pixel gets a value that tells its row and column apart
  // from its neighbours'.
  static std::uint8_t Marker(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 13 + 1); }
  void FillBackground() {
    // Rows 0 to 200: the background has one row more than the screen (64320 bytes), and that row
    // is shown only by a shifted copy.
    for (int y = 0; y <= 200; ++y) {
      for (int x = 0; x < kScreenWidth; ++x)
        BackgroundBuffer()[y * kScreenWidth + x] = Marker(x, y);
    }
  }
  static std::uint8_t BackPixel(int x, int y) { return BackBuffer()[y * kScreenWidth + x]; }
};

TEST_F(FrameBuffersTest, ScrollCopyTakesTheEnteringStripFromTheNextRowDown) {
  struct Case {
    std::uint16_t offset;
    int screenX, screenY;
    int backgroundX, backgroundY;
  };
  // Screen column x shows background column x + offset; past 319 it wraps to column x + offset -
  // 320 of the next row down, so with offset 1, screen (319, 10) shows (0, 11).
  const Case cases[] = {
      {0, 0, 0, 0, 0},       {0, 319, 199, 319, 199},  // unshifted; row 200 never shown
      {1, 318, 10, 319, 10}, {1, 319, 10, 0, 11},     {1, 319, 199, 0, 200},
      {319, 0, 50, 319, 50}, {319, 1, 50, 0, 51},     {319, 319, 199, 318, 200},
      {160, 159, 0, 319, 0}, {160, 160, 0, 0, 1},
  };
  FillBackground();
  for (const Case& c : cases) {
    CopyScrolled(BackgroundBuffer(), BackBuffer(), c.offset);
    EXPECT_EQ(BackPixel(c.screenX, c.screenY), Marker(c.backgroundX, c.backgroundY))
        << "offset " << c.offset << " screen (" << c.screenX << ", " << c.screenY << ")";
  }
}

TEST_F(FrameBuffersTest, OffsetZeroShowsRowsZeroTo199Unchanged) {
  FillBackground();
  CopyScrolled(BackgroundBuffer(), BackBuffer(), 0);
  EXPECT_EQ(std::memcmp(BackBuffer(), BackgroundBuffer(), kBufferBytes), 0);
}

TEST_F(FrameBuffersTest, ScrollOffsetRunsTo319ThenZero) {
  FillBackground();
  struct Case {
    std::uint16_t before, after;
  };
  for (const Case c : {Case{0, 1}, Case{5, 6}, Case{318, 319}, Case{319, 0}}) {
    world.scrollOffset = c.before;
    ScrollBackground();
    EXPECT_EQ(world.scrollOffset, c.after);
    // Row 0, column x of the screen shows column x + after, so (0, 0) holds background byte
    // `after`.
    EXPECT_EQ(BackPixel(0, 0), BackgroundBuffer()[c.after]) << "copied with the new offset";
  }
}

TEST_F(FrameBuffersTest, PutPixelWritesTheBackBufferAndShowsOnlyAfterPresent) {
  ClearBuffer(BackBuffer());
  ClearBuffer(Screen());
  // (319, 199) is the last byte of the buffer.
  PutPixel(319, 199, 77);
  EXPECT_EQ(BackBuffer()[kBufferBytes - 1], 77);
  EXPECT_EQ(Screen()[kBufferBytes - 1], 0);
  Present();
  EXPECT_EQ(Screen()[kBufferBytes - 1], 77);
}

TEST_F(FrameBuffersTest, ClearingTheScreenKeepsTheColours) {
  // ClearBuffer zeroes only the pixels; the palette entry set here must survive it.
  SetDacColour(0, 10, 20, 30);
  std::memset(Screen(), 9, kBufferBytes);
  ClearBuffer(Screen());
  for (std::size_t i = 0; i < kBufferBytes; ++i) ASSERT_EQ(Screen()[i], 0) << i;
  EXPECT_EQ(GetDacColour(0).green, 20);
}

TEST_F(FrameBuffersTest, GraphicsModeStartsBlankWithTheDefaultColours) {
  EXPECT_TRUE(GraphicsModeOn());
  // The adapter's table: black, then the text colours, then a grey ramp.
  EXPECT_EQ(GetDacColour(0).red, 0);
  EXPECT_EQ(GetDacColour(15).red, 63);
  EXPECT_EQ(GetDacColour(31).blue, 63);
  EXPECT_LT(GetDacColour(16).green, GetDacColour(27).green);
}

TEST(OpenGraphicsTest, ShortHeapStopsWithError203InTextMode) {
  struct Case {
    std::size_t heapLimit;
    const char* report;
  };
  // The buffers take 64000, 64320 and 64000 bytes in that order, and each limit is one byte short
  // of what the next buffer needs (1 for the first).
  const Case cases[] = {
      {1, "Runtime error 203 at OpenGraphics (BackBuffer).\n"},
      {64000 + 64319, "Runtime error 203 at OpenGraphics (BackgroundBuffer).\n"},
      {64000 + 64320 + 63999, "Runtime error 203 at OpenGraphics (SpriteSheet).\n"},
  };
  for (const Case& c : cases) {
    headless::Reset();
    headless::SetHeapLimit(c.heapLimit);
    testing::internal::CaptureStderr();
    int exitCode = 0;
    try {
      OpenGraphics();
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(exitCode, 203);
    EXPECT_FALSE(GraphicsModeOn());
    // Called even after the error stop, to release whatever buffers were allocated before it.
    CloseGraphics();
  }
}

TEST(OpenGraphicsTest, ExactHeapIsEnough) {
  headless::Reset();
  // Exactly 192320 bytes, the three buffers together, are enough; CloseGraphics then releases them
  // and BackBuffer returns null.
  headless::SetHeapLimit(64000 + 64320 + 64000);
  OpenGraphics();
  EXPECT_NE(SpriteSheet(), nullptr);
  EXPECT_TRUE(GraphicsModeOn());
  CloseGraphics();
  EXPECT_EQ(BackBuffer(), nullptr);
  EXPECT_FALSE(GraphicsModeOn());
}

}  // namespace
}  // namespace escadrille
