// The desktop keyboard as a PC keyboard: scancodes to set 1 bytes, the keys
// let go when the window loses the focus, typed text to code page 437.
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "input/key_names.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"

namespace escadrille::sdl {
namespace {

std::vector<std::uint8_t> Bytes(KeyBytes key) { return {key.bytes, key.bytes + key.count}; }

struct ScanCodeCase {
  SDL_Scancode scancode;
  std::vector<std::uint8_t> press;
  std::vector<std::uint8_t> release;
};

TEST(SdlKeysTest, ScancodesSendTheBytesOfAPcKeyboard) {
  const ScanCodeCase cases[] = {
      // The grey keys send E0h first, then the code of their keypad twin.
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_INSERT, {0xE0, 0x52}, {0xE0, 0xD2}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_HOME, {0xE0, 0x47}, {0xE0, 0xC7}},
      {SDL_SCANCODE_END, {0xE0, 0x4F}, {0xE0, 0xCF}},
      {SDL_SCANCODE_PAGEUP, {0xE0, 0x49}, {0xE0, 0xC9}},
      {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, {0xE0, 0xD1}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      // The keypad itself, whatever Num Lock says.
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
      {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},
      {SDL_SCANCODE_KP_2, {0x50}, {0xD0}},
      {SDL_SCANCODE_KP_6, {0x4D}, {0xCD}},
      {SDL_SCANCODE_KP_0, {0x52}, {0xD2}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
      {SDL_SCANCODE_KP_PLUS, {0x4E}, {0xCE}},
      {SDL_SCANCODE_KP_MINUS, {0x4A}, {0xCA}},
      {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {0xB7}},
      {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}, {0xC5}},
      // The main block by position: Q is 10h on AZERTY too, where it reads A.
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_0, {0x0B}, {0x8B}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_Q, {0x10}, {0x90}},
      {SDL_SCANCODE_W, {0x11}, {0x91}},
      {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
      {SDL_SCANCODE_M, {0x32}, {0xB2}},
      {SDL_SCANCODE_LEFTBRACKET, {0x1A}, {0x9A}},
      {SDL_SCANCODE_SEMICOLON, {0x27}, {0xA7}},
      {SDL_SCANCODE_APOSTROPHE, {0x28}, {0xA8}},
      {SDL_SCANCODE_BACKSLASH, {0x2B}, {0xAB}},
      {SDL_SCANCODE_NONUSHASH, {0x2B}, {0xAB}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
      {SDL_SCANCODE_SLASH, {0x35}, {0xB5}},
      {SDL_SCANCODE_TAB, {0x0F}, {0x8F}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_BACKSPACE, {0x0E}, {0x8E}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
      {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
      {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
      {SDL_SCANCODE_F2, {0x3C}, {0xBC}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F11, {0x57}, {0xD7}},
      // The screenshot key and keys a PC keyboard does not have send nothing.
      {SDL_SCANCODE_F12, {}, {}},
      {SDL_SCANCODE_UNKNOWN, {}, {}},
      {SDL_SCANCODE_F13, {}, {}},
      {SDL_SCANCODE_AUDIOPLAY, {}, {}},
      {static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), {}, {}},
  };
  for (const ScanCodeCase& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.scancode));
    EXPECT_EQ(Bytes(TranslateKey(test.scancode, true)), test.press);
    EXPECT_EQ(Bytes(TranslateKey(test.scancode, false)), test.release);
  }
  EXPECT_EQ(kScreenshotKey, SDL_SCANCODE_F12);
}

TEST(SdlKeysTest, EachScancodeAppearsOnceAndEachMakeCodeOncePerPrefix) {
  std::set<int> scancodes;
  std::set<std::pair<bool, int>> codes;
  for (const ScanCodeEntry& entry : kScanCodeTable) {
    SCOPED_TRACE(static_cast<int>(entry.scancode));
    EXPECT_TRUE(scancodes.insert(entry.scancode).second) << "scancode listed twice";
    EXPECT_GT(entry.makeCode, 0);
    EXPECT_LT(entry.makeCode, 0x80);
    // Backslash and the ISO key beside Enter are one key in two names.
    if (entry.scancode != SDL_SCANCODE_NONUSHASH) {
      EXPECT_TRUE(codes.insert({entry.grey, entry.makeCode}).second) << "make code listed twice";
    }
  }
}

// Every key of the game's map can be pressed on the desktop, and the keys
// that players 1 to 4 hold reach the game's flags through the real handler.
// The settings name keys by SDL's names: each name of the game's own table is
// SDL's name of a scancode that sends that very key, and every key the
// desktop sends that SDL names can be named in the settings.
TEST(SdlKeysTest, TheSettingsNamesAreSdlsNamesOfTheSameKeys) {
  for (const KeyName& key : kKeyNames) {
    const SDL_Scancode scancode = SDL_GetScancodeFromName(key.name);
    ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << key.name;
    const std::vector<std::uint8_t> expected =
        key.key.grey ? std::vector<std::uint8_t>{0xE0, key.key.makeCode}
                     : std::vector<std::uint8_t>{key.key.makeCode};
    EXPECT_EQ(Bytes(TranslateKey(scancode, true)), expected) << key.name;
  }
  for (const ScanCodeEntry& entry : kScanCodeTable) {
    const std::string name = SDL_GetScancodeName(entry.scancode);
    if (name.empty()) continue;  // the key beside the left Shift has no name
    const std::optional<Control> control = ControlNamed(name);
    ASSERT_TRUE(control.has_value()) << name;
    EXPECT_EQ(control->key.makeCode, entry.makeCode) << name;
    EXPECT_EQ(control->key.grey, entry.grey) << name;
  }
}

TEST(SdlKeysTest, EveryKeyOfTheGameIsOnTheDesktopKeyboard) {
  for (const KeyBinding& binding : kKeyMap) {
    SCOPED_TRACE(binding.usLegend);
    bool found = false;
    for (const ScanCodeEntry& entry : kScanCodeTable) found |= entry.makeCode == binding.makeCode;
    EXPECT_TRUE(found);
  }
}

class SdlKeyDeliveryTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    keyState = {};
    ReleaseAllKeys();
    delivered.clear();
    SetKeyboardVector(Record);
  }
  void TearDown() override {
    SetKeyboardVector(nullptr);
    ReleaseAllKeys();
  }

  static void Record() { delivered.push_back(KeyboardDataPort()); }
  static inline std::vector<std::uint8_t> delivered;
};

TEST_F(SdlKeyDeliveryTest, LosingTheFocusLetsGoOfEveryKeyDownOnce) {
  PressKey(SDL_SCANCODE_A);
  PressKey(SDL_SCANCODE_UP);
  PressKey(SDL_SCANCODE_KP_0);
  PressKey(SDL_SCANCODE_L);
  ReleaseKey(SDL_SCANCODE_L);
  EXPECT_EQ(delivered, (std::vector<std::uint8_t>{0x1E, 0xE0, 0x48, 0x52, 0x26, 0xA6}));
  EXPECT_TRUE(KeyDown(SDL_SCANCODE_UP));
  EXPECT_FALSE(KeyDown(SDL_SCANCODE_L));

  delivered.clear();
  ReleaseAllKeys();
  std::multiset<std::uint8_t> released(delivered.begin(), delivered.end());
  EXPECT_EQ(released, (std::multiset<std::uint8_t>{0x9E, 0xE0, 0xC8, 0xD2}));
  // The grey key's prefix comes right before its own break code.
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    if (delivered[i] == 0xE0) {
      ASSERT_LT(i + 1, delivered.size());
      EXPECT_EQ(delivered[i + 1], 0xC8);
    }
  }

  // Released already: the real key coming up later sends nothing more.
  delivered.clear();
  ReleaseAllKeys();
  ReleaseKey(SDL_SCANCODE_UP);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(SdlKeyDeliveryTest, AutoRepeatSendsTheMakeCodeAgainAndOneBreakEndsIt) {
  PressKey(SDL_SCANCODE_INSERT);
  PressKey(SDL_SCANCODE_INSERT);
  ReleaseKey(SDL_SCANCODE_INSERT);
  EXPECT_EQ(delivered, (std::vector<std::uint8_t>{0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2}));
}

TEST_F(SdlKeyDeliveryTest, PlayersKeysSetAndClearTheGamesFlags) {
  SetKeyboardVector(KeyboardInterrupt);
  const SDL_Scancode held[] = {SDL_SCANCODE_UP, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_H,
                               SDL_SCANCODE_W,  SDL_SCANCODE_KP_0,        SDL_SCANCODE_TAB};
  for (SDL_Scancode scancode : held) PressKey(scancode);
  EXPECT_EQ(keyState.up[1], 1);
  EXPECT_EQ(keyState.up[2], 1);
  EXPECT_EQ(keyState.up[3], 1);
  EXPECT_EQ(keyState.up[4], 1);
  EXPECT_EQ(keyState.fire[1], 1);
  EXPECT_EQ(keyState.fire[4], 1);
  ReleaseAllKeys();
  EXPECT_EQ(keyState.up[1], 0);
  EXPECT_EQ(keyState.up[4], 0);
  EXPECT_EQ(keyState.fire[1], 0);
  EXPECT_EQ(keyState.fire[4], 0);
}

// Before the game's handler, the grey arrows of the desktop reach the system
// key buffer as extended keys with Num Lock on, as the setup screen needs; the
// keypad then types digits, which arrive as text.
TEST_F(SdlKeyDeliveryTest, GreyArrowsMoveWithNumLockOn) {
  SetKeyboardVector(nullptr);
  headless::SetNumLock(true);
  for (SDL_Scancode scancode : {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_8}) {
    PressKey(scancode);
    ReleaseKey(scancode);
  }
  std::vector<std::uint8_t> buffered;
  while (KeyWaiting()) buffered.push_back(ReadKey());
  EXPECT_EQ(buffered, (std::vector<std::uint8_t>{0, 72, 0, 80}));
}

struct TextCase {
  std::string utf8;
  std::vector<std::uint8_t> characters;
};

TEST(SdlTextTest, TypedTextBecomesCodePage437) {
  const TextCase cases[] = {
      {"a", {'a'}},
      {" ~", {' ', '~'}},
      {"é", {0x82}},
      {"è", {0x8A}},
      {"à", {0x85}},
      {"ç", {0x87}},
      {"ù", {0x97}},
      {"âêîôû", {0x83, 0x88, 0x8C, 0x93, 0x96}},
      {"ëïüöä", {0x89, 0x8B, 0x81, 0x94, 0x84}},
      {"ÉÇÄÖÜ", {0x90, 0x80, 0x8E, 0x99, 0x9A}},
      {"ñÑß", {0xA4, 0xA5, 0xE1}},
      // Characters the code page lacks are dropped, the rest kept in order.
      {"a€b", {'a', 'b'}},
      {"日本", {}},
      {"x\xF0\x9F\x9A\x80y", {'x', 'y'}},
      {"\t\x7F", {}},
      // Broken UTF-8 loses only the broken bytes.
      {"\xC3", {}},
      {"\xC3z", {'z'}},
      {"\xFF\xE9", {}},
  };
  for (const TextCase& test : cases) {
    SCOPED_TRACE(test.utf8);
    std::uint8_t out[32];
    const std::size_t count = TextToCodePage437(test.utf8, out, sizeof out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + count), test.characters);
  }
}

TEST(SdlTextTest, StopsAtTheCapacity) {
  std::uint8_t out[3] = {0, 0, 0};
  EXPECT_EQ(TextToCodePage437("éabc", out, 2), 2u);
  EXPECT_EQ(out[0], 0x82);
  EXPECT_EQ(out[1], 'a');
  EXPECT_EQ(out[2], 0);
}

}  // namespace
}  // namespace escadrille::sdl
