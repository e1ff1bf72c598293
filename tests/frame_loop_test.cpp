// The whole program on the headless machine: the frame loop's pace, its
// three control keys, and the two Escape waits of the closing picture.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <string>

#include "game/world.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "shell/shell.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

// Frames are composed back to back with a 30 ms wait after each Present, so
// the keys are tested at 30, 60, 90, ... virtual milliseconds of the game.
constexpr std::uint32_t kFrameMs = 30;

struct Moment {
  std::uint16_t scrollOffset;
  std::uint32_t screenSum;
  std::uint8_t esc;
};

// Each test runs the whole program through its intro: Escape held through the
// flame splash (so the title stands at once), no names typed, and Escape in
// the setup screen. Times in the tests count from the game's start, the
// moment the game's keyboard handler is installed.
class FrameLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetTimeLimit(30000);
    keyState = {};
    ResetWorld();
    world.scrollOffset = 0;
    gameStart = 0;
    setupScroll = 0;
    moments.clear();
    newGames = 0;
    atGameStart = nullptr;
    onGameTick = nullptr;
    headless::SchedulePress(0, kEscapeMake);
    headless::ScheduleRelease(3, kEscapeMake);
    // Longer than a setup frame, so that its end test sees it.
    headless::SchedulePress(kSetupEscapeMs, kEscapeMake);
    headless::ScheduleRelease(kSetupEscapeMs + 40, kEscapeMake);
    headless::SetTickObserver([this](std::uint32_t now) { Observe(now); });
  }
  void TearDown() override {
    headless::SetTickObserver(nullptr);
    // A test that stopped the program half-way leaves it as an ending would.
    RestoreKeyboard();
    CloseGraphics();
  }

  int Run() {
    return RunEscadrille({});  // no arguments
  }

  // What the game looks like at every virtual millisecond from its start.
  void Observe(std::uint32_t now) {
    CountNewGames();
    if (gameStart == 0) {
      if (GetKeyboardVector() != KeyboardInterrupt) {
        setupScroll = world.scrollOffset;
        return;
      }
      // Installed just before the first frame's wait began.
      gameStart = now - 1;
      if (atGameStart) atGameStart();
    }
    const std::uint32_t t = now - gameStart;
    const std::uint8_t* screen = ScreenMemory();
    moments[t] = {world.scrollOffset, std::accumulate(screen, screen + kScreenBytes, 0u),
                  keyState.esc};
    if (onGameTick) onGameTick(t);
  }

  // A new game puts craft 4 back at column 10; the mark moves it away, to be
  // clamped to 7 if it flies, so that each new game is seen once.
  void CountNewGames() {
    if (world.players[4].x == 10) {
      ++newGames;
      world.players[4].x = 0;
    }
  }

  // Key events at game times; call them from atGameStart.
  void Press(std::uint32_t t, std::uint8_t makeCode) const {
    headless::SchedulePress(gameStart + t, makeCode);
  }
  void Release(std::uint32_t t, std::uint8_t makeCode) const {
    headless::ScheduleRelease(gameStart + t, makeCode);
  }
  void Tap(std::uint32_t t, std::uint8_t makeCode, std::uint32_t heldMs) const {
    headless::ScheduleTap(gameStart + t, makeCode, heldMs);
  }
  // Escape held at `t` ends the loop; released and pressed anew it ends
  // the closing picture.
  void Quit(std::uint32_t t) const {
    Press(t, kEscapeMake);
    Release(t + 100, kEscapeMake);
    Press(t + 200, kEscapeMake);
  }

  // Frames drawn since the game started, as of game time t.
  std::uint32_t FramesBy(std::uint32_t t) const {
    return (moments.at(t).scrollOffset + 320u - setupScroll) % 320u;
  }
  std::uint32_t GameTime() const { return headless::Now() - gameStart; }

  static constexpr std::uint32_t kSetupEscapeMs = 2300;

  PlayDirectory play;
  std::uint32_t gameStart;
  std::uint16_t setupScroll;  // where the setup screen left the background
  std::map<std::uint32_t, Moment> moments;
  std::function<void()> atGameStart;
  std::function<void(std::uint32_t)> onGameTick;
  std::uint32_t newGames;
};

TEST_F(FrameLoopTest, FramesComeEvery30MillisecondsAndScrollOnePixelEach) {
  atGameStart = [this] { Quit(1000); };
  EXPECT_EQ(Run(), 0);
  ASSERT_NE(setupScroll, 0) << "the setup screen scrolls the background too";
  EXPECT_EQ(moments.at(1).scrollOffset, setupScroll + 1)
      << "the first frame of the first game scrolls on from where the setup screen left it";
  for (std::uint32_t t = 1; t + kFrameMs < 1000; t += kFrameMs) {
    EXPECT_EQ((moments.at(t + kFrameMs).scrollOffset + 320 - moments.at(t).scrollOffset) % 320, 1u)
        << t;
  }
  EXPECT_FALSE(GraphicsModeOn());
  EXPECT_EQ(GetKeyboardVector(), nullptr) << "the keyboard is given back";
  EXPECT_EQ(BackBuffer(), nullptr) << "the buffers are freed";
}

TEST_F(FrameLoopTest, EscapeTappedBetweenTwoTestsIsNotSeen) {
  atGameStart = [this] {
    Tap(5 * kFrameMs + 5, kEscapeMake, 20);  // down and up within one wait
    Quit(20 * kFrameMs + 10);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(moments.at(5 * kFrameMs + 10).esc, 1) << "the handler did see it";
  // The loop ran on past the tap and ended only at the test after the held Escape.
  EXPECT_EQ(FramesBy(21 * kFrameMs), 21u);
  EXPECT_EQ(FramesBy(21 * kFrameMs + 50), 21u) << "no frame after the loop ended";
}

TEST_F(FrameLoopTest, ClosingPictureWaitsForEscapeReleasedThenPressedAnew) {
  atGameStart = [this] {
    Press(10 * kFrameMs - 3, kEscapeMake);
    // Other keys do not leave the closing picture.
    Tap(2000, kF1Make, 50);
    Tap(2100, 0x52, 50);
    Release(3000, kEscapeMake);
    Tap(3500, kF2Make, 50);
    Press(4000, kEscapeMake);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(GameTime(), 4000u) << "the program ends with the new press, not before";
  EXPECT_EQ(FramesBy(3999), 10u) << "no frame runs behind the closing picture";
  EXPECT_EQ(newGames, 1u) << "F1 during the closing picture starts nothing";
}

TEST_F(FrameLoopTest, HoldingTheEscapeThatEndedTheLoopIsNeverEnough) {
  atGameStart = [this] { Press(100, kEscapeMake); };
  headless::SetTimeLimit(kSetupEscapeMs + 10000);
  EXPECT_THROW(Run(), headless::TimeLimitReached);
  EXPECT_TRUE(GraphicsModeOn()) << "still showing the closing picture";
}

TEST_F(FrameLoopTest, F1HeldForLongStartsOneGameAndFreezesThePicture) {
  const std::uint32_t f1Down = 10 * kFrameMs - 5;
  const std::uint32_t f1Up = 3000;
  atGameStart = [&] {
    Press(f1Down, kF1Make);
    Release(f1Up, kF1Make);
    Quit(4000);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(newGames, 2u) << "the first game and exactly one more";
  const Moment frozen = moments.at(10 * kFrameMs);
  for (std::uint32_t t = 10 * kFrameMs; t <= f1Up; ++t) {
    ASSERT_EQ(moments.at(t).scrollOffset, frozen.scrollOffset) << t;
    ASSERT_EQ(moments.at(t).screenSum, frozen.screenSum) << t;
  }
  EXPECT_NE(moments.at(f1Up + 1).scrollOffset, frozen.scrollOffset)
      << "the next frame follows the release at once";
}

// Escape tapped during the pause is lost; Escape held as the pause ends
// ends the program in that same pass, with no frame after the pause.
TEST_F(FrameLoopTest, EscapeHeldThroughThePauseEndsTheProgramRightAfterIt) {
  constexpr std::uint32_t kPauseEnds = 600;
  struct Case {
    const char* what;
    std::uint32_t escapeDown, escapeUp;  // escapeUp 0: held to the end of the pause
    std::uint32_t framesAfterPause;      // frames drawn in the 300 ms after it
  };
  const Case cases[] = {
      {"tapped", 300, 350, 10},
      {"held", 300, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    atGameStart = [&] {
      Press(5 * kFrameMs - 5, kF2Make);
      Release(200, kF2Make);
      Tap(400, kF2Make, kPauseEnds - 400);
      Press(c.escapeDown, kEscapeMake);
      if (c.escapeUp != 0) {
        Release(c.escapeUp, kEscapeMake);
        Quit(1500);
      } else {
        Release(kPauseEnds + 500, kEscapeMake);
        Press(kPauseEnds + 600, kEscapeMake);
      }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(FramesBy(kPauseEnds), 5u) << "the pause began after the fifth frame";
    EXPECT_EQ(FramesBy(kPauseEnds + 300) - FramesBy(kPauseEnds), c.framesAfterPause);
  }
}

TEST_F(FrameLoopTest, ClosingPictureIsShownWithItsOwnColours) {
  atGameStart = [this] {
    Press(200, kEscapeMake);
    Release(300, kEscapeMake);
    Press(400, kEscapeMake);
  };
  std::uint32_t closingSum = 0;
  DacColour closingColour{};
  onGameTick = [&](std::uint32_t t) {
    if (t == 350) {
      closingSum = std::accumulate(ScreenMemory(), ScreenMemory() + kScreenBytes, 0u);
      closingColour = GetDacColour(255);
    }
  };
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
    std::uint32_t gamesStarted;
  };
  const Case cases[] = {
      {"tarvik.pcx", "Runtime error 2 at LoadPcx(tarvik.pcx).\n", 0},
      {"title.pcx", "Runtime error 2 at LoadPcx(title.pcx).\n", 0},
      {"vq.pcx", "Runtime error 2 at LoadPcx(vq.pcx).\n", 0},
      {"thanks.pcx", "Runtime error 2 at LoadPcx(thanks.pcx).\n", 1},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    PlayDirectory directory;
    directory.Remove(c.picture);
    atGameStart = [this] { Press(200, kEscapeMake); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 2) << c.picture;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(GetKeyboardVector(), nullptr) << c.picture;
    EXPECT_FALSE(GraphicsModeOn()) << c.picture;
    EXPECT_EQ(BackBuffer(), nullptr) << c.picture;
    EXPECT_EQ(newGames, c.gamesStarted) << c.picture;
  }
}

TEST_F(FrameLoopTest, F1TappedBetweenTwoTestsStartsNothing) {
  atGameStart = [this] {
    Tap(3 * kFrameMs + 2, kF1Make, 25);
    Quit(500);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(newGames, 1u);
}

}  // namespace
}  // namespace escadrille
