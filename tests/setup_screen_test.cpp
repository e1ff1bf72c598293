// The setup screen: names and ship types from the system's key buffer, one key
// a frame, the previews and the pulsing header, and its Escape end test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/world.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "video/frame_buffers.h"

namespace escadrille {
namespace {

// A frame: the 30 ms wait, then the Escape test's millisecond.
constexpr std::uint32_t kFrameMs = 31;
constexpr std::uint8_t kSheetColour = 9;

class SetupScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetTimeLimit(20000);
    ResetWorld();
    world.scrollOffset = 0;
    OpenGraphics();
    std::memset(BackgroundBuffer(), 0, kBackgroundBytes);
    // Every rectangle cut from the sheet is solid.
    std::memset(SpriteSheet(), kSheetColour, kBufferBytes);
  }
  void TearDown() override {
    headless::SetTickObserver(nullptr);
    CloseGraphics();
  }

  // Queues keys at `at`, in order, as a player types them: characters as
  // typed, and {bs}, {enter}, {up}, {down}, {left}, {tab}, {f1} as keys.
  static void Type(std::uint32_t at, std::string_view keys) {
    struct Named {
      std::string_view name;
      std::vector<std::uint8_t> bytes;
    };
    const Named named[] = {
        {"{bs}", {0x0E, 0x8E}},
        {"{enter}", {0x1C, 0x9C}},
        {"{up}", {0xE0, 0x48, 0xE0, 0xC8}},
        {"{down}", {0xE0, 0x50, 0xE0, 0xD0}},
        {"{left}", {0xE0, 0x4B, 0xE0, 0xCB}},
        {"{tab}", {0x0F, 0x8F}},
        {"{f1}", {0x3B, 0xBB}},
    };
    while (!keys.empty()) {
      bool found = false;
      for (const Named& key : named) {
        if (keys.starts_with(key.name)) {
          for (std::uint8_t byte : key.bytes) headless::ScheduleKeyByte(at, byte);
          keys.remove_prefix(key.name.size());
          found = true;
        }
      }
      if (!found) {
        headless::ScheduleTyping(at, keys.substr(0, 1));
        keys.remove_prefix(1);
      }
    }
  }
};

struct KeyCase {
  const char* what;
  bool bigger;
  std::string_view keys;
  std::array<std::string_view, 4> names;
  std::array<std::uint8_t, 4> shipTypes;
};

// clang-format off
const KeyCase kKeyCases[] = {
    {"a ninth character is ignored", false, "abcdefghi",
     {"ABCDEFGH", "", "", ""}, {1, 1, 1, 1}},
    {"only a..z become capitals", false, "aZ9.!\x82",
     {"AZ9.!\x82", "", "", ""}, {1, 1, 1, 1}},
    {"a name of spaces is a name", false, "  ",
     {"  ", "", "", ""}, {1, 1, 1, 1}},
    {"Backspace on an empty name does nothing", false, "{bs}{bs}ab{bs}",
     {"A", "", "", ""}, {1, 1, 1, 1}},
    {"Up on player 1 goes to player 4", false, "{up}d",
     {"", "", "", "D"}, {1, 1, 1, 1}},
    {"Down on player 4 goes to player 1", false, "{up}d{down}a",
     {"A", "", "", "D"}, {1, 1, 1, 1}},
    {"Down three times reaches player 4", false, "{down}{down}{down}z",
     {"", "", "", "Z"}, {1, 1, 1, 1}},
    {"after a move, Backspace and typing work at the end of that name", false,
     "ab{down}cd{up}{bs}x", {"AX", "CD", "", ""}, {1, 1, 1, 1}},
    {"Enter once", false, "a{enter}", {"A", "", "", ""}, {2, 1, 1, 1}},
    {"Enter twice", false, "a{enter}{enter}", {"A", "", "", ""}, {3, 1, 1, 1}},
    {"Enter three times comes back to 1", false, "a{enter}{enter}{enter}",
     {"A", "", "", ""}, {1, 1, 1, 1}},
    {"with /bigger, Enter three times gives 4", true, "a{enter}{enter}{enter}",
     {"A", "", "", ""}, {4, 1, 1, 1}},
    {"with /bigger, Enter four times comes back to 1", true, "a{enter}{enter}{enter}{enter}",
     {"A", "", "", ""}, {1, 1, 1, 1}},
    {"Enter on an empty name changes its type", false, "{down}{enter}",
     {"", "", "", ""}, {1, 2, 1, 1}},
    {"Tab, F1 and Left are ignored", false, "a{tab}{f1}{left}b",
     {"AB", "", "", ""}, {1, 1, 1, 1}},
};
// clang-format on

TEST_F(SetupScreenTest, KeysEditNamesAndShipTypes) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    world.biggerMode = c.bigger ? 1 : 0;
    Type(0, c.keys);
    // One key a frame: long enough for all of them, then Escape.
    headless::SchedulePress(kFrameMs * static_cast<std::uint32_t>(c.keys.size() + 2), kEscapeMake);
    SetupScreen();
    for (std::uint8_t player = 1; player <= 4; ++player) {
      EXPECT_EQ(world.players[player].name.View(), c.names[player - 1]) << "player " << +player;
      EXPECT_EQ(world.players[player].shipType, c.shipTypes[player - 1]) << "player " << +player;
    }
  }
}

TEST_F(SetupScreenTest, KeysTypedWithinOneFrameAreTakenOneAFrame) {
  std::vector<std::size_t> lengths;
  headless::SetTickObserver([&](std::uint32_t now) {
    if (now % kFrameMs == 15) lengths.push_back(world.players[1].name.length);
  });
  Type(kFrameMs + 3, "abc");  // all three during the second frame's wait
  headless::SchedulePress(6 * kFrameMs + 3, kEscapeMake);
  SetupScreen();
  EXPECT_EQ(lengths, (std::vector<std::size_t>{0, 0, 1, 2, 3, 3, 3}));
  EXPECT_EQ(world.players[1].name.View(), "ABC");
}

struct EndCase {
  const char* what;
  std::uint32_t pressed, released;  // released 0: held
  std::uint32_t ends;
};

TEST_F(SetupScreenTest, HoldingEscapeEndsTheScreenAtTheEndOfThatFrame) {
  const EndCase cases[] = {
      {"still held from the intro: one frame", 0, 0, kFrameMs},
      {"pressed in the middle of the fourth frame", 100, 0, 4 * kFrameMs},
      {"tapped within one frame's wait, then held later", 40, 50, 10 * kFrameMs},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    headless::SchedulePress(c.pressed, kEscapeMake);
    if (c.released != 0) {
      headless::ScheduleRelease(c.released, kEscapeMake);
      headless::SchedulePress(c.ends - 5, kEscapeMake);
    }
    Type(c.pressed + 1, "a");  // typing goes on up to the end
    SetupScreen();
    EXPECT_EQ(headless::Now(), c.ends);
  }
}

// Where the previews land, one ship type per player (type 4 with /bigger):
// centred on the row 40p + 10, type 4 further left for its width.
TEST_F(SetupScreenTest, PreviewsFollowTheShipTypes) {
  struct Preview {
    std::uint8_t shipType;
    int x, y, width, height;
  };
  const Preview expected[] = {
      {1, 230, 38, 35, 25}, {2, 230, 85, 16, 11}, {3, 230, 127, 16, 6}, {4, 159, 153, 160, 35}};
  world.biggerMode = 1;
  Type(0, "a{down}b{enter}{down}c{enter}{enter}{down}d{enter}{enter}{enter}");
  headless::SchedulePress(20 * kFrameMs, kEscapeMake);
  SetupScreen();
  for (std::uint8_t player = 1; player <= 4; ++player) {
    SCOPED_TRACE(+player);
    const Preview& preview = expected[player - 1];
    const PlayerCraft& craft = world.players[player];
    ASSERT_EQ(craft.shipType, preview.shipType);
    EXPECT_EQ(craft.width, 0) << "the setup screen only shows the ship; the game sizes it";
    // The sheet's solid colour right of the texts, within the player's band.
    int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
    for (int y = 40 * player - 10; y < 40 * player + 30; ++y) {
      for (int x = 150; x < kScreenWidth; ++x) {
        if (BackBuffer()[y * kScreenWidth + x] != kSheetColour) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, preview.x);
    EXPECT_EQ(top, preview.y);
    EXPECT_EQ(right - left + 1, preview.width);
    EXPECT_EQ(bottom - top + 1, preview.height);
  }
}

// The header's colour steps before each frame is drawn: 41 up to 51, down
// to 39, and up again, a cycle of 24 frames.
TEST_F(SetupScreenTest, TheHeaderPulses) {
  std::vector<int> colours;
  headless::SetTickObserver([&](std::uint32_t now) {
    // The first pixel of the A that begins the header.
    if (now % kFrameMs == 15) colours.push_back(BackBuffer()[1 * kScreenWidth + 67]);
  });
  headless::SchedulePress(26 * kFrameMs, kEscapeMake);
  SetupScreen();
  const std::vector<int> expected = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 50, 49,
                                     48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 40, 41, 42};
  EXPECT_EQ(colours, expected);
}

}  // namespace
}  // namespace escadrille
