// The whole program on the headless machine: the frame loop's pace, its
// three control keys, and the two Escape waits of the closing picture.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>

#include "game/game_state.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "shell/shell.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

// Frames are composed back to back with a 30 ms wait after each Present, so
// the keys are tested at 30, 60, 90, ... virtual milliseconds.
constexpr std::uint32_t kFrameMs = 30;

struct Moment {
  std::uint16_t scrollOffset;
  std::uint32_t screenSum;
  std::uint8_t esc;
};

class FrameLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetTimeLimit(20000);
    keyState = {};
    game = {};
    scrollOffset = 0;
    // What the game looks like at every virtual millisecond.
    headless::SetTickObserver([this](std::uint32_t now) {
      CountNewGames();
      const std::uint8_t* screen = ScreenMemory();
      moments[now] = {scrollOffset, std::accumulate(screen, screen + kScreenBytes, 0u),
                      keyState.esc};
    });
  }
  void TearDown() override {
    headless::SetTickObserver(nullptr);
    // A test that stopped the program half-way leaves it as an ending would.
    RestoreKeyboard();
    CloseGraphics();
  }

  int Run() {
    const char* noArguments[] = {nullptr};
    return RunEscadrille(std::span<const char* const>(noArguments, 0));
  }

  // Escape held at `at` ends the loop; released and pressed anew it ends
  // the closing picture.
  static void ScheduleQuit(std::uint32_t at) {
    headless::SchedulePress(at, kEscapeMake);
    headless::ScheduleRelease(at + 100, kEscapeMake);
    headless::SchedulePress(at + 200, kEscapeMake);
  }

  // A new game puts craft 4 back at column 10; the mark moves it away, to be
  // clamped to 7 if it flies, so that each new game is seen once.
  void CountNewGames() {
    if (game.players[4].x == 10) {
      ++newGames;
      game.players[4].x = 0;
    }
  }

  PlayDirectory play;
  std::map<std::uint32_t, Moment> moments;
  int newGames = 0;
};

TEST_F(FrameLoopTest, FramesComeEvery30MillisecondsAndScrollOnePixelEach) {
  scrollOffset = 5;  // as the setup screen may leave it
  ScheduleQuit(1000);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(moments.at(1).scrollOffset, 6) << "the first frame of the first game scrolls on from 5";
  for (std::uint32_t t = 1; t + kFrameMs < 1000; t += kFrameMs) {
    EXPECT_EQ((moments.at(t + kFrameMs).scrollOffset + 320 - moments.at(t).scrollOffset) % 320, 1u)
        << t;
  }
  EXPECT_FALSE(GraphicsModeOn());
  EXPECT_EQ(GetKeyboardVector(), nullptr) << "the keyboard is given back";
  EXPECT_EQ(BackBuffer(), nullptr) << "the buffers are freed";
}

TEST_F(FrameLoopTest, EscapeTappedBetweenTwoTestsIsNotSeen) {
  headless::ScheduleTap(5 * kFrameMs + 5, kEscapeMake, 20);  // down and up within one wait
  ScheduleQuit(20 * kFrameMs + 10);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(moments.at(5 * kFrameMs + 10).esc, 1) << "the handler did see it";
  // The loop ran on past the tap and ended only at the test after the held Escape.
  EXPECT_EQ(moments.at(21 * kFrameMs).scrollOffset, 21);
  EXPECT_EQ(moments.at(21 * kFrameMs + 50).scrollOffset, 21) << "no frame after the loop ended";
}

TEST_F(FrameLoopTest, ClosingPictureWaitsForEscapeReleasedThenPressedAnew) {
  const std::uint32_t escapeDown = 10 * kFrameMs - 3;
  headless::SchedulePress(escapeDown, kEscapeMake);
  // Other keys do not leave the closing picture.
  headless::ScheduleTap(2000, kF1Make, 50);
  headless::ScheduleTap(2100, 0x52, 50);
  headless::ScheduleRelease(3000, kEscapeMake);
  headless::ScheduleTap(3500, kF2Make, 50);
  headless::SchedulePress(4000, kEscapeMake);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 4000u) << "the program ends with the new press, not before";
  EXPECT_EQ(moments.at(3999).scrollOffset, 10) << "no frame runs behind the closing picture";
  EXPECT_EQ(newGames, 1) << "F1 during the closing picture starts nothing";
}

TEST_F(FrameLoopTest, HoldingTheEscapeThatEndedTheLoopIsNeverEnough) {
  headless::SchedulePress(100, kEscapeMake);
  headless::SetTimeLimit(10000);
  EXPECT_THROW(Run(), headless::TimeLimitReached);
  EXPECT_TRUE(GraphicsModeOn()) << "still showing the closing picture";
}

TEST_F(FrameLoopTest, F1HeldForLongStartsOneGameAndFreezesThePicture) {
  const std::uint32_t f1Down = 10 * kFrameMs - 5;
  const std::uint32_t f1Up = 3000;
  headless::SchedulePress(f1Down, kF1Make);
  headless::ScheduleRelease(f1Up, kF1Make);
  ScheduleQuit(4000);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(newGames, 2) << "the first game and exactly one more";
  const Moment frozen = moments.at(10 * kFrameMs);
  for (std::uint32_t t = 10 * kFrameMs; t <= f1Up; ++t) {
    ASSERT_EQ(moments.at(t).scrollOffset, frozen.scrollOffset) << t;
    ASSERT_EQ(moments.at(t).screenSum, frozen.screenSum) << t;
  }
  EXPECT_NE(moments.at(f1Up + 1).scrollOffset, frozen.scrollOffset)
      << "the next frame follows the release at once";
}

TEST_F(FrameLoopTest, ClosingPictureIsShownWithItsOwnColours) {
  headless::SchedulePress(200, kEscapeMake);
  headless::ScheduleRelease(300, kEscapeMake);
  headless::SchedulePress(400, kEscapeMake);
  std::uint32_t closingSum = 0;
  DacColour closingColour{};
  headless::SetTickObserver([&](std::uint32_t now) {
    if (now == 350) {
      closingSum = std::accumulate(ScreenMemory(), ScreenMemory() + kScreenBytes, 0u);
      closingColour = GetDacColour(255);
    }
  });
  EXPECT_EQ(Run(), 0);

  PixelBuffer thanks = AllocateBlock(kBufferBytes);
  LoadPcx("thanks.pcx", thanks);
  EXPECT_EQ(closingSum, std::accumulate(thanks, thanks + kBufferBytes, 0u));
  EXPECT_EQ(closingColour.red, Palette[255 * 3] >> 2);
  FreeBlock(thanks);
}

TEST_F(FrameLoopTest, MissingPictureStopsWithError2AndGivesEverythingBack) {
  struct Case {
    const char* picture;
    const char* report;
    bool afterTheLoopRan;
  };
  const Case cases[] = {
      {"vq.pcx", "Runtime error 2 at LoadPcx(vq.pcx).\n", false},
      {"thanks.pcx", "Runtime error 2 at LoadPcx(thanks.pcx).\n", true},
  };
  for (const Case& c : cases) {
    SetUp();
    PlayDirectory directory;
    directory.Remove(c.picture);
    headless::SchedulePress(200, kEscapeMake);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 2) << c.picture;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(GetKeyboardVector(), nullptr) << c.picture;
    EXPECT_FALSE(GraphicsModeOn()) << c.picture;
    EXPECT_EQ(BackBuffer(), nullptr) << c.picture;
    EXPECT_EQ(headless::Now() > 0, c.afterTheLoopRan);
  }
}

TEST_F(FrameLoopTest, F1TappedBetweenTwoTestsStartsNothing) {
  headless::ScheduleTap(3 * kFrameMs + 2, kF1Make, 25);
  ScheduleQuit(500);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(newGames, 1);
}

}  // namespace
}  // namespace escadrille
