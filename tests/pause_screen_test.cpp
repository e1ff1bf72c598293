// The pause: its two waits on F2, the keys held through it, its backdrops and
// the colours it gives back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/step.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

constexpr std::uint8_t kLastFrameColour = 33;

using Picture = std::vector<std::uint8_t>;

class PauseScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetTimeLimit(100000);
    keyState = {};
    OpenGraphics();
    for (std::size_t n = 1; n <= 3; ++n) backdrops[n - 1] = Backdrop(n);
    LoadPcx("vq.pcx", SpriteSheet());
    std::memcpy(gamePalette, Palette, sizeof gamePalette);
    InstallKeyboard();
    // The last game frame, on screen when F2 is seen.
    std::memset(BackBuffer(), kLastFrameColour, kBufferBytes);
    Present();
  }
  void TearDown() override {
    headless::SetTickObserver(nullptr);
    RestoreKeyboard();
    CloseGraphics();
  }

  // Backdrop n as the pause must show it.
  static Picture Backdrop(std::size_t n) {
    const char name[] = {'i', 'm', 'a', 'g', 'e', static_cast<char>('0' + static_cast<int>(n)),
                         '.', 'p', 'c', 'x'};
    LoadPcx({name, sizeof name}, BackBuffer());
    DrawText(132, 175, "PAUSE", 100);
    DrawText(70, 185, "APPUYER SUR F2 POUR QUITTER", 100);
    return {BackBuffer(), BackBuffer() + kBufferBytes};
  }

  // F2 down now, as when the frame loop sees it and calls the pause.
  static void HoldF2() {
    headless::SchedulePress(headless::Now(), kF2Make);
    Idle();
    ASSERT_EQ(keyState.f2, 1);
  }

  // The rest of a pause, from now: F2 up, down again and up again.
  static void ScheduleF2(std::uint32_t up, std::uint32_t downAgain, std::uint32_t upAgain) {
    headless::ScheduleRelease(headless::Now() + up, kF2Make);
    headless::SchedulePress(headless::Now() + downAgain, kF2Make);
    headless::ScheduleRelease(headless::Now() + upAgain, kF2Make);
  }

  static bool ScreenIs(const Picture& picture) {
    return std::memcmp(ScreenMemory(), picture.data(), kScreenBytes) == 0;
  }
  static bool ScreenIsAll(std::uint8_t colour) {
    const std::uint8_t* screen = ScreenMemory();
    return std::all_of(screen, screen + kScreenBytes, [=](std::uint8_t p) { return p == colour; });
  }
  // 1..3: which backdrop the BackBuffer holds; 0: none of them.
  int BackdropShown() const {
    for (std::size_t n = 1; n <= 3; ++n) {
      if (std::memcmp(BackBuffer(), backdrops[n - 1].data(), kBufferBytes) == 0) {
        return static_cast<int>(n);
      }
    }
    return 0;
  }

  // F2 as the frame loop meets it: the frame whose keys begin the pause, then
  // a frame each time the keys change, until the world plays on.
  static void PauseScreen() {
    world.phase = FramePhase::playing;
    FrameKeys keys = HeldFrameKeys();
    do {
      StepOutcome outcome{};
      ApplyControlKeys(keys, outcome);
      ShowStep(outcome);
      if (!WaitingOnAKey(world.phase)) return;
      while (HeldFrameKeys() == keys) Idle();
      keys = HeldFrameKeys();
    } while (true);
  }

  PlayDirectory play;
  std::array<Picture, 3> backdrops;
  std::uint8_t gamePalette[kPaletteBytes];
};

TEST_F(PauseScreenTest, ShownOnceF2IsUpAndLeftAfterAWholePressAndRelease) {
  constexpr std::uint32_t kUp = 100, kDownAgain = 300, kUpAgain = 500;
  HoldF2();
  const std::uint32_t start = headless::Now();
  ScheduleF2(kUp - start, kDownAgain - start, kUpAgain - start);
  headless::ScriptRandom({1});  // the second backdrop
  std::vector<char> seen;       // per millisecond: 'g' game frame, 'p' pause, '?' other
  DacColour pauseColour{};
  headless::SetTickObserver([&](std::uint32_t now) {
    seen.resize(now + 1, ' ');
    seen[now] = ScreenIsAll(kLastFrameColour) ? 'g' : ScreenIs(backdrops[1]) ? 'p' : '?';
    if (now == kDownAgain + 1) pauseColour = GetDacColour(100);
  });
  PauseScreen();

  for (std::uint32_t t = start + 1; t <= kUp; ++t) ASSERT_EQ(seen[t], 'g') << t;
  for (std::uint32_t t = kUp + 1; t <= kUpAgain; ++t) ASSERT_EQ(seen[t], 'p') << t;
  EXPECT_EQ(headless::Now(), kUpAgain) << "the second press alone does not end it";
  EXPECT_TRUE(ScreenIsAll(0)) << "the screen is cleared on the way out";

  PixelBuffer scratch = AllocateBlock(kBufferBytes);
  LoadPcx("image2.pcx", scratch);
  FreeBlock(scratch);
  EXPECT_EQ(pauseColour.red, Palette[100 * 3] >> 2) << "the backdrop's own colours";
  EXPECT_EQ(pauseColour.green, Palette[100 * 3 + 1] >> 2);
  EXPECT_EQ(pauseColour.blue, Palette[100 * 3 + 2] >> 2);
}

TEST_F(PauseScreenTest, GivesBackTheGameColours) {
  HoldF2();
  ScheduleF2(10, 20, 30);
  // A backdrop's colours differ from the game's.
  PixelBuffer scratch = AllocateBlock(kBufferBytes);
  LoadPcx("image1.pcx", scratch);
  FreeBlock(scratch);
  PauseScreen();
  for (int i = 0; i < 256; ++i) {
    const DacColour colour = GetDacColour(static_cast<std::uint8_t>(i));
    ASSERT_EQ(colour.red, gamePalette[i * 3] >> 2) << i;
    ASSERT_EQ(colour.green, gamePalette[i * 3 + 1] >> 2) << i;
    ASSERT_EQ(colour.blue, gamePalette[i * 3 + 2] >> 2) << i;
  }
}

// The other flags go on following their keys: Escape tapped during the pause
// is lost, Escape held as it ends is seen by the frame loop at once.
TEST_F(PauseScreenTest, EscapeHeldThroughThePauseIsStillHeldAfterIt) {
  struct Case {
    const char* what;
    std::uint32_t escapeDown, escapeUp;  // escapeUp 0: held
    std::uint8_t escAfter;
  };
  const Case cases[] = {
      {"tapped during the pause", 150, 200, 0},
      {"pressed during the pause and held", 150, 0, 1},
      {"held from before the pause", 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    headless::SchedulePress(c.escapeDown, kEscapeMake);
    if (c.escapeUp != 0) headless::ScheduleRelease(c.escapeUp, kEscapeMake);
    HoldF2();
    ScheduleF2(100, 300, 350);
    PauseScreen();
    EXPECT_EQ(keyState.esc, c.escAfter);
  }
}

TEST_F(PauseScreenTest, EachBackdropIsImageAndTheNumberDrawn) {
  for (const int drawn : {0, 1, 2}) {
    SCOPED_TRACE(drawn);
    HoldF2();
    ScheduleF2(5, 10, 15);
    headless::ScriptRandom({static_cast<std::uint16_t>(drawn)});
    PauseScreen();
    EXPECT_EQ(BackdropShown(), drawn + 1);
  }
}

TEST_F(PauseScreenTest, ManyPausesShowAllThreeBackdrops) {
  world.randomState = 20240611;
  int shown[4] = {};
  for (int pause = 0; pause < 60; ++pause) {
    HoldF2();
    ScheduleF2(5, 10, 15);
    PauseScreen();
    ++shown[BackdropShown()];
  }
  EXPECT_EQ(shown[0], 0) << "every pause shows one of the three";
  EXPECT_GT(shown[1], 0);
  EXPECT_GT(shown[2], 0);
  EXPECT_GT(shown[3], 0);
}

}  // namespace
}  // namespace escadrille
