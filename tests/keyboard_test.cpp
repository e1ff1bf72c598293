// The key map, the handler's flags, and the system's keyboard before the hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/headless/headless.h"

namespace escadrille {
namespace {

// The map as the players know it, written out independently of kKeyMap:
// make code, then the flag it must set.
struct ExpectedKey {
  std::uint8_t makeCode;
  std::uint8_t* flag;
  const char* name;
};

std::vector<ExpectedKey> ExpectedMap() {
  KeyState& k = keyState;
  return {
      {0x01, &k.esc, "Esc"},
      {0x3B, &k.f1, "F1"},
      {0x3C, &k.f2, "F2"},
      {0x48, &k.up[1], "up 1"},
      {0x4B, &k.left[1], "left 1"},
      {0x50, &k.down[1], "down 1"},
      {0x4D, &k.right[1], "right 1"},
      {0x52, &k.fire[1], "fire 1"},
      {0x1A, &k.up[2], "up 2"},
      {0x27, &k.left[2], "left 2"},
      {0x28, &k.down[2], "down 2"},
      {0x2B, &k.right[2], "right 2"},
      {0x26, &k.fire[2], "fire 2"},
      {0x23, &k.up[3], "up 3"},
      {0x30, &k.left[3], "left 3"},
      {0x31, &k.down[3], "down 3"},
      {0x32, &k.right[3], "right 3"},
      {0x2F, &k.fire[3], "fire 3"},
      {0x11, &k.up[4], "up 4"},
      {0x1E, &k.left[4], "left 4"},
      {0x1F, &k.down[4], "down 4"},
      {0x20, &k.right[4], "right 4"},
      {0x0F, &k.fire[4], "fire 4"},
  };
}

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    keyState = {};
  }
  void TearDown() override { RestoreKeyboard(); }

  // Sends bytes as the keyboard would, one after another.
  static void Send(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) headless::ScheduleKeyByte(headless::Now(), byte);
    Idle();
  }
  static int FlagsSet() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&keyState);
    int set = 0;
    for (std::size_t i = 0; i < sizeof keyState; ++i) set += bytes[i];
    return set;
  }
  static std::vector<std::uint8_t> DrainKeyBuffer() {
    std::vector<std::uint8_t> keys;
    while (KeyWaiting()) keys.push_back(ReadKey());
    return keys;
  }
};

TEST_F(KeyboardTest, EveryKeyOfTheMapSetsOnlyItsFlagAndItsBreakClearsIt) {
  InstallKeyboard();
  for (const ExpectedKey& key : ExpectedMap()) {
    Send({key.makeCode});
    EXPECT_EQ(*key.flag, 1) << key.name;
    EXPECT_EQ(FlagsSet(), 1) << key.name;
    Send({key.makeCode});  // auto-repeat sends the make code again
    EXPECT_EQ(*key.flag, 1) << key.name;
    Send({static_cast<std::uint8_t>(key.makeCode + 0x80)});
    EXPECT_EQ(*key.flag, 0) << key.name;
    EXPECT_EQ(FlagsSet(), 0) << key.name;
  }
}

TEST_F(KeyboardTest, GreyKeysActAsTheirKeypadTwins) {
  InstallKeyboard();
  const KeyState& k = keyState;
  struct Case {
    std::uint8_t makeCode;
    const std::uint8_t* flag;
  };
  for (const Case c : {Case{0x48, &k.up[1]}, Case{0x4B, &k.left[1]}, Case{0x50, &k.down[1]},
                       Case{0x4D, &k.right[1]}, Case{0x52, &k.fire[1]}}) {
    Send({0xE0, c.makeCode});
    EXPECT_EQ(*c.flag, 1);
    // Some keyboards wrap grey keys in fake shift codes; they match nothing.
    Send({0xE0, 0xAA, 0xE0, static_cast<std::uint8_t>(c.makeCode | 0x80), 0xE0, 0x2A});
    EXPECT_EQ(*c.flag, 0);
    EXPECT_EQ(FlagsSet(), 0);
  }
}

TEST_F(KeyboardTest, BytesOutsideTheMapChangeNothing) {
  InstallKeyboard();
  std::vector<bool> mapped(256, false);
  for (const ExpectedKey& key : ExpectedMap()) {
    mapped[key.makeCode] = mapped[key.makeCode | 0x80] = true;
  }
  // All four players hold a key while every other byte arrives.
  Send({0x48, 0x1A, 0x23, 0x11});
  for (int byte = 0; byte < 256; ++byte) {
    if (mapped[static_cast<std::size_t>(byte)]) continue;
    Send({static_cast<std::uint8_t>(byte)});
    ASSERT_EQ(FlagsSet(), 4) << "byte " << byte;
  }
  EXPECT_TRUE(keyState.up[1] && keyState.up[2] && keyState.up[3] && keyState.up[4]);
  Send({0x1A | 0x80});
  EXPECT_EQ(keyState.up[2], 0);
  EXPECT_EQ(FlagsSet(), 3) << "releasing one key clears only its own flag";
  Send({0x1A | 0x80});
  EXPECT_EQ(keyState.up[2], 0) << "a break for a key that is up leaves it up";
  EXPECT_FALSE(KeyWaiting()) << "nothing is buffered while the game's handler is in place";
}

TEST_F(KeyboardTest, BeforeTheHookKeysFillTheSystemBufferAndLeaveTheFlags) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* typed;
    std::vector<std::uint8_t> buffered;
    bool numLock = false;
  };
  const Case cases[] = {
      {{0x1E, 0x9E}, "a", {'a'}},               // characters come from the layout
      {{0x0E, 0x8E}, "", {8}},                  // Backspace
      {{0x0F, 0x8F}, "", {9}},                  // Tab
      {{0x1C, 0x9C}, "", {13}},                 // Enter
      {{0xE0, 0x1C, 0xE0, 0x9C}, "", {13}},     // keypad Enter
      {{0x01, 0x81}, "", {27}},                 // Escape
      {{0xE0, 0x48, 0xE0, 0xC8}, "", {0, 72}},  // grey Up
      {{0x50, 0xD0}, "", {0, 80}},              // keypad Down, Num Lock off
      {{0x3B, 0xBB}, "", {0, 59}},              // F1
      {{0x2A, 0x1E, 0x9E, 0xAA}, "A", {'A'}},   // Shift + A
      {{0x10, 0x90}, "\x82", {0x82}},           // a character of the upper half
      // The grey arrows move whatever Num Lock says (the setup screen's Up
      // and Down), also behind the fake shift some keyboards send with it on.
      {{0xE0, 0x48, 0xE0, 0xC8}, "", {0, 72}, true},
      {{0xE0, 0x50, 0xE0, 0xD0}, "", {0, 80}, true},
      {{0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA}, "", {0, 72}, true},
      {{0x48, 0xC8}, "8", {'8'}, true},  // keypad 8 with Num Lock on: only the digit
  };
  for (const Case& c : cases) {
    headless::SetNumLock(c.numLock);
    for (std::uint8_t byte : c.bytes) headless::ScheduleKeyByte(headless::Now(), byte);
    headless::ScheduleTyping(headless::Now(), c.typed);
    Idle();
    EXPECT_EQ(DrainKeyBuffer(), c.buffered);
    EXPECT_EQ(FlagsSet(), 0);
  }
}

// Far more keys than the buffer holds at once go through it one by one, so
// both ends of the buffer pass its wrap several times; the extended keys'
// two bytes straddle it.
TEST_F(KeyboardTest, TheSystemBufferReadsOnPastItsWrap) {
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const auto character = static_cast<std::uint8_t>('a' + i % 26);
    headless::ScheduleTyping(headless::Now(), std::string(1, static_cast<char>(character)));
    Idle();
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), character);
    EXPECT_FALSE(KeyWaiting());
    if (i % 3 == 0) {
      Send({0xE0, 0x50, 0xE0, 0xD0});
      EXPECT_EQ(DrainKeyBuffer(), (std::vector<std::uint8_t>{0, 80}));
    }
  }
}

TEST_F(KeyboardTest, EscapeTestHoldsWhileEscapeIsTheLastKeyEvent) {
  EXPECT_FALSE(EscapeTest());
  headless::SchedulePress(headless::Now() + 1, 0x01);
  EXPECT_TRUE(EscapeTest());
  EXPECT_TRUE(EscapeTest()) << "reading it consumes nothing";
  Send({0x1E});  // another key goes down while Escape is still held
  EXPECT_FALSE(EscapeTest());
  Send({0x01});  // auto-repeat of Escape
  EXPECT_TRUE(EscapeTest());
  Send({0x81});
  EXPECT_FALSE(EscapeTest());
}

TEST_F(KeyboardTest, RestoreGivesTheKeysBackToTheSystem) {
  InstallKeyboard();
  Send({0x1C, 0x9C});
  headless::ScheduleTyping(headless::Now(), "x");
  Idle();
  EXPECT_FALSE(KeyWaiting());
  RestoreKeyboard();
  Send({0x1C, 0x9C});
  EXPECT_EQ(DrainKeyBuffer(), std::vector<std::uint8_t>{13});
  Send({0x01});
  EXPECT_EQ(keyState.esc, 0) << "the flags follow only the game's handler";
  RestoreKeyboard();  // a second restore changes nothing
  EXPECT_EQ(GetKeyboardVector(), nullptr);
}

// A pad and a key may hold the same flag: it stays set while either holds it.
TEST_F(KeyboardTest, PadsAndKeysHoldTheSameFlagsTogether) {
  InstallKeyboard();
  EXPECT_EQ(GetGamepadVector(), &GamepadInterrupt);
  struct Case {
    std::uint8_t makeCode;
    std::uint8_t* flag;
    std::uint8_t* padFlag;  // in the pads' table
    const char* name;
  };
  GamepadFlags pads{};
  const Case cases[] = {
      {0x48, &keyState.up[1], &pads.up[1], "up 1"},
      {0x28, &keyState.down[2], &pads.down[2], "down 2"},
      {0x30, &keyState.left[3], &pads.left[3], "left 3"},
      {0x20, &keyState.right[4], &pads.right[4], "right 4"},
      {0x0F, &keyState.fire[4], &pads.fire[4], "fire 4"},
      {0x3B, &keyState.f1, &pads.f1, "F1"},
      {0x3C, &keyState.f2, &pads.f2, "F2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pad alone.
    *c.padFlag = 1;
    GamepadInterrupt(pads);
    EXPECT_EQ(*c.flag, 1);
    EXPECT_EQ(FlagsSet(), 1);
    // The key as well, then the key let go: the pad still holds it.
    Send({c.makeCode});
    Send({static_cast<std::uint8_t>(c.makeCode | 0x80)});
    EXPECT_EQ(*c.flag, 1);
    // The key again, then the pad let go: the key still holds it.
    Send({c.makeCode});
    *c.padFlag = 0;
    GamepadInterrupt(pads);
    EXPECT_EQ(*c.flag, 1);
    Send({static_cast<std::uint8_t>(c.makeCode | 0x80)});
    EXPECT_EQ(*c.flag, 0);
    EXPECT_EQ(FlagsSet(), 0);
  }
}

TEST_F(KeyboardTest, APadLeavesTheFlagsItDoesNotChangeToTheKeys) {
  InstallKeyboard();
  Send({0x4B});  // left 1 held on the keyboard
  GamepadFlags pads{};
  pads.fire[1] = 1;
  GamepadInterrupt(pads);
  EXPECT_EQ(keyState.left[1], 1);
  EXPECT_EQ(keyState.fire[1], 1);
}

TEST_F(KeyboardTest, InstallingForgetsWhatWasHeldAndRestoringStopsThePads) {
  InstallKeyboard();
  Send({0x26});  // fire 2
  GamepadFlags pads{};
  pads.right[1] = 1;
  GamepadInterrupt(pads);
  RestoreKeyboard();
  EXPECT_EQ(GetGamepadVector(), nullptr);
  keyState = {};
  InstallKeyboard();
  // Released after the new installation: nothing left over clears or sets a flag.
  GamepadInterrupt(GamepadFlags{});
  EXPECT_EQ(FlagsSet(), 0);
  pads = {};
  pads.fire[2] = 1;
  GamepadInterrupt(pads);
  pads.fire[2] = 0;
  GamepadInterrupt(pads);
  EXPECT_EQ(keyState.fire[2], 0);
}

}  // namespace
}  // namespace escadrille
