// The head-up display: where each corner's text and bars land.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/world.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "video/font.h"
#include "video/frame_buffers.h"

namespace escadrille {
namespace {

// The backdrop both pictures start from; it differs from kColour, so every pixel drawn in kColour
// shows up in the comparison.
constexpr std::uint8_t kBackground = 7;
constexpr std::uint8_t kColour = 50;

// A bar as columns first..last (inclusive, in either order) of one row.
struct Bar {
  int first, last, row;
};
// A row of -1 makes PutBar draw nothing, which stands for a bar that must not appear.
constexpr Bar kNoBar{-1, -1, -1};

struct HudCase {
  const char* what;
  std::uint8_t player;
  std::string_view name;
  std::uint16_t score;
  std::uint8_t alive;
  std::uint16_t shield, shieldMax;
  std::int32_t fuel, fuelMax;
  // What the players must see, worked out by hand.
  std::string_view text;
  // In the table, a right-hand text of n characters starts at x = 310 - 6n: 16 characters give
  // 214, 10 give 250 and 9 give 256.
  std::int16_t textX, textY;
  // In the table a full value spans 49 columns from 7 or from 319, half spans 25 (7..31), and the
  // smallest nonzero fuel spans one; bars lie on rows 8 and 10 at the top and 197 and 199 at the
  // bottom.
  Bar shieldBar, fuelBar;
};

// clang-format off
const HudCase kHudCases[] = {
    {"a score of 0 is the digit 0", 1, "ANNE", 0, 1, 80, 80, 3000, 3000,
     "ANNE : 0", 0, 0, {7, 55, 8}, {7, 55, 10}},
    {"n = 16 puts the right text at x = 214", 2, "ABCDEFGH", 54321, 1, 40, 80, 1500, 3000,
     "ABCDEFGH : 54321", 214, 0, {319, 295, 8}, {319, 295, 10}},
    {"bottom right, no fuel: no fuel bar", 4, "ABCDEFGH", 10000, 1, 15, 15, 0, 2000,
     "ABCDEFGH : 10000", 214, 189, {319, 271, 197}, kNoBar},
    {"a fuel bar of one pixel on the left", 3, "CLE", 7, 1, 80, 80, 62, 3000,
     "CLE : 7", 0, 189, {7, 55, 197}, {7, 7, 199}},
    {"a fuel bar of one pixel on the right", 4, "Z", 65535, 1, 80, 80, 1, 3000,
     "Z : 65535", 256, 189, {319, 271, 197}, {319, 319, 199}},
    {"ship type 3, full shield", 1, "TROIS", 12, 1, 2, 2, 1000, 1000,
     "TROIS : 12", 0, 0, {7, 55, 8}, {7, 55, 10}},
    {"ship type 3, one shield point of two", 1, "TROIS", 12, 1, 1, 2, 500, 1000,
     "TROIS : 12", 0, 0, {7, 31, 8}, {7, 31, 10}},
    {"ship type 2, one shield point of 15", 2, "DEUX", 123, 1, 1, 15, 2000, 2000,
     "DEUX : 123", 250, 0, {319, 316, 8}, {319, 271, 10}},
    {"a destroyed craft keeps its name and score, without bars", 3, "PERDU", 4321, 0, 0, 80,
     0, 3000, "PERDU : 4321", 0, 189, kNoBar, kNoBar},
    // A craft without a name never flies.
    {"a player without a name shows nothing", 2, "", 0, 0, 80, 80, 3000, 3000,
     "", 0, 0, kNoBar, kNoBar},
};
// clang-format on

class HudTest : public testing::TestWithParam<HudCase> {
 protected:
  void SetUp() override {
    headless::Reset();
    ResetWorld();
    OpenGraphics();
  }
  void TearDown() override { CloseGraphics(); }

  static std::vector<std::uint8_t> Picture() { return {BackBuffer(), BackBuffer() + kBufferBytes}; }
  static void PutBar(const Bar& bar) {
    if (bar.row < 0) return;
    // Taking min and max lets a right-hand bar be written from 319 down to its last column.
    for (int x = std::min(bar.first, bar.last); x <= std::max(bar.first, bar.last); ++x) {
      PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(bar.row), kColour);
    }
  }
};

TEST_P(HudTest, DrawsTheCornerWhereThePlayersLook) {
  const HudCase& c = GetParam();
  SCOPED_TRACE(c.what);
  PlayerCraft& craft = world.players[c.player];
  craft.name.length = static_cast<std::uint8_t>(c.name.size());
  std::memcpy(craft.name.characters, c.name.data(), c.name.size());
  craft.score = c.score;
  craft.alive = c.alive;
  craft.shield = c.shield;
  craft.shieldMax = c.shieldMax;
  craft.fuel = c.fuel;
  craft.fuelMax = c.fuelMax;
  craft.colour = kColour;

  // Both pictures start from the same backdrop, so they can differ only where DrawHud and the
  // hand-made drawing disagree.
  std::fill_n(BackBuffer(), kBufferBytes, kBackground);
  DrawHud();
  const std::vector<std::uint8_t> drawn = Picture();

  std::fill_n(BackBuffer(), kBufferBytes, kBackground);
  DrawText(c.textX, c.textY, c.text, kColour);
  PutBar(c.shieldBar);
  PutBar(c.fuelBar);
  const std::vector<std::uint8_t> expected = Picture();

  int wrong = 0;
  for (std::size_t i = 0; i < kBufferBytes; ++i) {
    // ++wrong runs only for a differing pixel, so every mismatch is counted but only the first
    // five are reported, with x and y recovered from the flat index.
    if (drawn[i] != expected[i] && ++wrong <= 5) {
      ADD_FAILURE() << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A case prints as what it shows, in failures and in ctest's list.
void PrintTo(const HudCase& c, std::ostream* out) { *out << c.what; }

// Each case named after what it shows, in letters and digits as ctest lists them.
std::string CaseName(const testing::TestParamInfo<HudCase>& info) {
  std::string name;
  bool capital = true;
  // Letters and digits are kept, and each run after a separator starts with a capital: "a score of
  // 0 is the digit 0" gives AScoreOf0IsTheDigit0.
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      capital = false;
    } else {
      capital = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corners, HudTest, testing::ValuesIn(kHudCases), CaseName);

// The right-hand text ends in column 315 however long it is.
TEST_F(HudTest, RightTextsEndInColumn315) {
  // Player 2's text sits in the top right corner; a one-letter name keeps the text short, so the
  // length of the score decides where the text starts.
  PlayerCraft& craft = world.players[2];
  craft.name = {1, {'A'}};
  craft.colour = kColour;
  // Scores from one to five digits give texts of 5 to 9 characters; with x = 310 - 6n, each should
  // still end in column 315.
  for (const int score : {0, 9, 10, 999, 10000, 65535}) {
    SCOPED_TRACE(score);
    std::fill_n(BackBuffer(), kBufferBytes, kBackground);
    craft.score = static_cast<std::uint16_t>(score);
    DrawHud();
    int rightmost = -1;
    // Rows 1 to 5 lie in the text's band, above the bars on rows 8 and 10, so only the letters and
    // digits count towards the rightmost column.
    for (int y = 1; y <= 5; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (BackBuffer()[y * kScreenWidth + x] == kColour) rightmost = std::max(rightmost, x);
      }
    }
    EXPECT_EQ(rightmost, 315);
  }
}

}  // namespace
}  // namespace escadrille
