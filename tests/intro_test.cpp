// The intro: the switches, the flames, the title's Escape handling, the
// starfield drawn from the generator's fixed start, keys typed early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/random.h"
#include "game/world.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "screens/screens.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

// ---- The switches ------------------------------------------------------------

struct SwitchCase {
  std::vector<const char*> arguments;
  std::uint8_t strong, tanker, bigger;
};

// clang-format off
const SwitchCase kSwitchCases[] = {
    // arguments                                  strong tanker bigger
    {{},                                           0, 0, 0},
    {{"/strong"},                                  1, 0, 0},
    {{"/STRONG"},                                  1, 0, 0},
    {{"/tanker"},                                  0, 1, 0},
    {{"/TANKER"},                                  0, 1, 0},
    {{"/bigger"},                                  0, 0, 1},
    {{"/BIGGER"},                                  0, 0, 1},
    // Exact forms only: one letter's case, a minus sign, extra characters.
    {{"/Strong", "/tankeR", "/BIGGEr"},            0, 0, 0},
    {{"-strong", "-tanker", "-bigger"},            0, 0, 0},
    {{"/strong ", "/tankers", "//bigger"},         0, 0, 0},
    {{"strong", "/strong=1", "", "/"},             0, 0, 0},
    // All three in any order, repeated, among other arguments.
    {{"/strong", "/tanker", "/bigger"},            1, 1, 1},
    {{"/bigger", "/STRONG", "/tanker"},            1, 1, 1},
    {{"/TANKER", "x", "/BIGGER", "/strong"},       1, 1, 1},
    {{"/tanker", "/tanker", "/TANKER"},            0, 1, 0},
};
// clang-format on

TEST(IntroSwitches, OnlyTheExactFormsSetTheirFlags) {
  for (const SwitchCase& c : kSwitchCases) {
    std::string trace;
    for (const char* argument : c.arguments) trace += std::string("[") + argument + "] ";
    SCOPED_TRACE(trace);
    ResetWorld();
    ReadSwitches(c.arguments);
    EXPECT_EQ(world.strongMode, c.strong);
    EXPECT_EQ(world.tankerMode, c.tanker);
    EXPECT_EQ(world.biggerMode, c.bigger);
  }
}

// ---- The flames ----------------------------------------------------------------

struct SeedCase {
  std::uint16_t a, b, x;
  std::uint8_t lowest, highest;  // with Random(5) giving 0, then 4
};

// clang-format off
const SeedCase kSeedCases[] = {
    // region 1: columns 9..45, so a = 9, b = 44
    {9, 44, 26, 80, 84},  // the middle
    {9, 44, 10, 12, 16},
    {9, 44, 44, 3, 7},
    // region 6: columns 228..244
    {228, 243, 235, 80, 84},
    {228, 243, 229, 20, 24},
    {228, 243, 243, 0, 4},
};
// clang-format on

TEST(IntroFlames, SeedsFallLinearlyFromTheMiddleOfARegion) {
  for (const SeedCase& c : kSeedCases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b << " x " << c.x);
    headless::Reset();
    headless::ScriptRandom({0, 4});
    EXPECT_EQ(FlameSeed(c.a, c.b, c.x), c.lowest);
    EXPECT_EQ(FlameSeed(c.a, c.b, c.x), c.highest);
  }
}

// A patch of the Screen before and after one FlameStep, worked out by hand.
struct FlamePatch {
  const char* what;
  std::uint16_t xFirst, xLast, yTop, yBottom;
  std::initializer_list<std::uint16_t> random;  // what Random(5) gives for the seeds
  // Rows yTop .. yBottom + 1, columns xFirst .. xLast.
  std::vector<std::vector<std::uint8_t>> before, after;
};

const FlamePatch kFlamePatches[] = {
    // Row 51: 10 heats (sum 65 > 40), then 20 cools, seeing the 11 just
    // written to its left (sum 44), and 30 cools. Row 52: 40 heats because
    // its left neighbour 200 counts as -56 and the sum is negative; 3 heats,
    // seeing 41 to its left; 50 cools. Each new value also goes one row up,
    // and the bottom row is seeded 80 + r - q for q = 0, 50, 100.
    {"a 3 x 2 patch with a neighbour of 200",
     10,
     14,
     50,
     52,
     {0, 1, 2},
     {{0, 0, 0, 0, 0}, {5, 10, 20, 30, 0}, {200, 40, 3, 50, 0}, {0, 1, 2, 3, 4}},
     {{0, 11, 18, 28, 0}, {5, 41, 4, 48, 0}, {200, 80, 31, 238, 0}, {0, 1, 2, 3, 4}}},
    // One column, one row: the new value shows in the row above; the seed
    // (q = 150) replaces the pixel itself.
    {"a sum equal to 4c cools",
     20,
     22,
     60,
     61,
     {0},
     {{7, 10, 7}, {10, 10, 10}, {7, 10, 7}},
     {{7, 8, 7}, {10, 186, 10}, {7, 10, 7}}},
    {"1 with nothing around stays 1",
     20,
     22,
     60,
     61,
     {4},
     {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
     {{0, 1, 0}, {0, 190, 0}, {0, 0, 0}}},
    {"255 beside a negative neighbour wraps to 0",
     20,
     22,
     60,
     61,
     {1},
     {{0, 9, 0}, {128, 255, 0}, {0, 0, 0}},
     {{0, 0, 0}, {128, 187, 0}, {0, 0, 0}}},
    {"0 with a sum of exactly 0 stays 0",
     20,
     22,
     60,
     61,
     {2},
     {{0, 5, 0}, {251, 0, 0}, {0, 0, 0}},
     {{0, 0, 0}, {251, 188, 0}, {0, 0, 0}}},
};

TEST(IntroFlames, FlameStepWorksInPlaceAndRisesARow) {
  for (const FlamePatch& patch : kFlamePatches) {
    SCOPED_TRACE(patch.what);
    headless::Reset();
    std::uint8_t* screen = Screen();
    std::memset(screen, 99, kScreenBytes);
    for (std::size_t row = 0; row < patch.before.size(); ++row) {
      for (std::size_t column = 0; column < patch.before[row].size(); ++column) {
        screen[(patch.yTop + row) * kScreenWidth + patch.xFirst + column] =
            patch.before[row][column];
      }
    }
    headless::ScriptRandom(patch.random);
    FlameStep(patch.xFirst, patch.xLast, patch.yTop, patch.yBottom);
    int changedOutside = 0;
    for (std::size_t i = 0; i < kScreenBytes; ++i) {
      const std::size_t x = i % kScreenWidth, y = i / kScreenWidth;
      if (x >= patch.xFirst && x <= patch.xLast && y >= patch.yTop && y <= patch.yBottom + 1u) {
        EXPECT_EQ(screen[i], patch.after[y - patch.yTop][x - patch.xFirst])
            << "pixel (" << x << ", " << y << ")";
      } else if (screen[i] != 99) {
        ++changedOutside;
      }
    }
    EXPECT_EQ(changedOutside, 0);
  }
}

// ---- The whole intro -------------------------------------------------------------

constexpr std::uint32_t kSlideStepMs = 30;
constexpr std::uint32_t kHoldMs = 50 + 2000;
constexpr std::uint32_t kSetupFrameMs = 31;  // its 30 ms wait and the Escape test

class IntroTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetTimeLimit(60000);
    ResetWorld();
    keyState = {};
    world.scrollOffset = 0;
  }
  void TearDown() override {
    headless::SetTickObserver(nullptr);
    RestoreKeyboard();
    CloseGraphics();
  }

  // Escape held from `splashEnd` through the splash, then pressed again in
  // the setup screen; no switches.
  static void RunIntro(std::uint32_t splashEnd) {
    headless::SchedulePress(splashEnd, kEscapeMake);
    headless::ScheduleRelease(splashEnd + 3, kEscapeMake);
    headless::SchedulePress(splashEnd + 3000, kEscapeMake);
    headless::ScheduleRelease(splashEnd + 3100, kEscapeMake);
    IntroSequence({});
  }

  static std::vector<std::uint8_t> Background() {
    return {BackgroundBuffer(), BackgroundBuffer() + kBackgroundBytes};
  }

  PlayDirectory play;
};

// The flames take 172 numbers a pass, one per seeded column; the stars then
// take colour, row and column in turn. Nothing before the seeding depends on
// the clock.
TEST_F(IntroTest, TheStarfieldDependsOnlyOnTheNumberOfFlamePasses) {
  struct Run {
    std::uint32_t splashEnd;  // the Escape test of pass k comes at k ms here
    std::uint32_t timeOfDay;
  };
  const Run runs[] = {{7, 1234}, {7, 987654}, {8, 1234}};
  std::vector<std::vector<std::uint8_t>> starfields;
  for (const Run& run : runs) {
    SetUp();
    headless::SetTimeOfDay(run.timeOfDay);
    RunIntro(run.splashEnd);
    starfields.push_back(Background());
    EXPECT_EQ(world.randomState, run.timeOfDay) << "seeded last, from the time of day";
    RestoreKeyboard();
    CloseGraphics();
  }
  EXPECT_EQ(starfields[0], starfields[1]) << "the same passes, another time of day";
  EXPECT_NE(starfields[0], starfields[2]) << "one pass more";

  // The sky of seven passes, drawn here from the generator's start.
  headless::Reset();
  world.randomState = 0;
  for (int draw = 0; draw < 7 * 172; ++draw) Random(5);
  std::vector<std::uint8_t> expected(kBackgroundBytes, 0);
  for (int star = 0; star < 1001; ++star) {
    const auto colour = static_cast<std::uint8_t>(16 + Random(12));
    const std::uint16_t row = Random(201);
    const std::uint16_t column = Random(320);
    expected[row * 320u + column] = colour;
  }
  EXPECT_EQ(starfields[0], expected);
  EXPECT_TRUE(std::any_of(expected.begin() + 200 * 320, expected.end(), [](std::uint8_t pixel) {
    return pixel != 0;
  })) << "row 200 has stars too";
}

// Escape held from the splash into the title: the slide-in waits for its
// release, then shows the whole title at once; the hold is not shortened by
// Escape; Escape still held when the setup screen starts ends it after one frame.
TEST_F(IntroTest, EscapeHeldIntoTheTitleShowsItWholeAndKeepsTheHold) {
  constexpr std::uint32_t kPressed = 5, kReleased = 500, kPressedInHold = 2000;
  headless::SchedulePress(kPressed, kEscapeMake);
  headless::ScheduleRelease(kReleased, kEscapeMake);
  headless::SchedulePress(kPressedInHold, kEscapeMake);

  // The finished title: both halves over the backdrop, all but its last row.
  PixelBuffer backdrop = AllocateBlock(kBufferBytes);
  PixelBuffer title = AllocateBlock(kBufferBytes);
  LoadPcx("image3.pcx", backdrop);
  LoadPcx("title.pcx", title);
  std::vector<std::uint8_t> whole(backdrop, backdrop + kBufferBytes);
  for (std::size_t i = 0; i < 199u * kScreenWidth; ++i) {
    if (title[i] != 0) whole[i] = title[i];
  }
  FreeBlock(backdrop);
  FreeBlock(title);

  std::vector<bool> showsTitle(4000), black(4000);
  headless::SetTickObserver([&](std::uint32_t now) {
    if (now >= showsTitle.size()) return;
    const std::uint8_t* screen = ScreenMemory();
    showsTitle[now] = std::equal(screen, screen + kScreenBytes, whole.begin());
    black[now] = std::all_of(screen, screen + kScreenBytes, [](std::uint8_t p) { return !p; });
  });
  IntroSequence({});

  for (std::uint32_t t = kPressed + 1; t <= kReleased; ++t) {
    ASSERT_TRUE(black[t]) << t << ": nothing slides in while Escape is held";
  }
  const auto firstSeen = static_cast<std::uint32_t>(
      std::find(showsTitle.begin(), showsTitle.end(), true) - showsTitle.begin());
  EXPECT_LE(firstSeen, kReleased + 2) << "the whole title comes at once";
  // Shown at firstSeen - 1, the title stands for its step's wait and the hold.
  const std::uint32_t holdEnd = firstSeen - 1 + kSlideStepMs + kHoldMs;
  for (std::uint32_t t = firstSeen; t <= holdEnd; ++t) {
    ASSERT_TRUE(showsTitle[t]) << t;
  }
  EXPECT_FALSE(showsTitle[holdEnd + 1]) << "the setup screen follows the hold";
  EXPECT_EQ(headless::Now(), holdEnd + kSetupFrameMs) << "one setup frame";
}

// The key buffer is not emptied: letters typed during the splash and the
// title become player 1's name; the Escape presses' 27s are ignored.
TEST_F(IntroTest, KeysTypedDuringTheSplashAndTitleGoToPlayerOne) {
  headless::ScheduleTyping(0, "zo");
  headless::ScheduleTyping(4, "e");
  headless::ScheduleTyping(1000, "!");  // during the hold
  RunIntro(10);
  EXPECT_EQ(world.players[1].name.View(), "ZOE!");
  EXPECT_TRUE(world.players[2].name.Empty());
  for (std::uint8_t player = 1; player <= 4; ++player) {
    EXPECT_EQ(world.players[player].shipType, 1);
  }
  EXPECT_EQ(GetKeyboardVector(), KeyboardInterrupt) << "the game's handler is in place";
}

TEST_F(IntroTest, PlayersGetTheirColoursAndTheGamePalette) {
  RunIntro(3);
  const std::uint8_t colours[] = {40, 50, 60, 30};
  for (std::uint8_t player = 1; player <= 4; ++player) {
    EXPECT_EQ(world.players[player].colour, colours[player - 1]);
  }
  std::uint8_t vq[kPaletteBytes];
  std::memcpy(vq, Palette, sizeof vq);
  LoadPalette("vq.pcx");
  EXPECT_EQ(std::memcmp(vq, Palette, sizeof vq), 0) << "the sprite sheet's colours are in force";
}

}  // namespace
}  // namespace escadrille
