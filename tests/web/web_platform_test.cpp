// The browser backend's parts that need no browser: the key table that turns
// a key event's `code` into scan-code bytes, which keys the page takes from
// the browser, and F12's PNG written without libpng, read back by libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/keyboard.h"
#include "platform/screen_png.h"
#include "platform/sdl/keys.h"
#include "platform/web/keys.h"

namespace escadrille::web {
namespace {

TEST(WebKeysTest, CodesBecomeTheKeyboardsBytes) {
  struct Case {
    std::string_view code;
    bool pressed;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"KeyA", true, {0x1E}},  // QWERTY's A, AZERTY's Q: the same place
      {"KeyA", false, {0x9E}},
      {"Tab", true, {0x0F}},            // player 4's fire
      {"BracketLeft", true, {0x1A}},    // player 2's up
      {"Numpad8", true, {0x48}},        // player 1's up on the keypad...
      {"ArrowUp", true, {0xE0, 0x48}},  // ...and the grey arrow, after E0h
      {"ArrowUp", false, {0xE0, 0xC8}},
      {"Insert", true, {0xE0, 0x52}},
      {"IntlBackslash", true, {0x56}},
      {"F1", true, {0x3B}},
      {"F2", false, {0xBC}},
      {"F12", true, {}},  // the screenshot, never the game's
      {"Fn", true, {}},   // no key of the PC keyboard
      {"", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.pressed ? " down" : " up"));
    const KeyBytes key = TranslateCode(c.code, c.pressed);
    EXPECT_EQ(std::vector<std::uint8_t>(key.bytes, key.bytes + key.count), c.bytes);
  }
}

// The browser's table and the desktop's describe one keyboard: the same keys
// with the same bytes, and every key of the game's map among them.
TEST(WebKeysTest, SameKeyboardAsTheDesktop) {
  std::set<std::pair<std::uint8_t, bool>> browser, desktop;
  std::set<std::string_view> codes;
  for (const CodeEntry& entry : kCodeTable) {
    browser.insert({entry.makeCode, entry.grey});
    EXPECT_TRUE(codes.insert(entry.code).second) << entry.code << " twice";
  }
  for (const sdl::ScanCodeEntry& entry : sdl::kScanCodeTable) {
    desktop.insert({entry.makeCode, entry.grey});
  }
  EXPECT_EQ(browser, desktop);
  for (const KeyBinding& binding : kKeyMap) {
    EXPECT_TRUE(browser.count({binding.makeCode, false}) + browser.count({binding.makeCode, true}))
        << "no key sends " << int{binding.makeCode};
  }
}

TEST(WebKeysTest, TheBrowserKeepsOnlyItsOwnKeys) {
  struct Case {
    std::string_view code;
    bool ctrl, meta;
    bool taken;
  };
  const Case cases[] = {
      {"F1", false, false, true},
      {"F2", false, false, true},
      {"F12", false, false, true},
      {"Tab", false, false, true},
      {"ArrowDown", false, false, true},
      {"Space", false, false, true},
      {"Backspace", false, false, true},
      {"Quote", false, false, true},
      {"Slash", false, false, true},
      {"Escape", false, false, true},
      {"F5", false, false, false},
      {"F11", false, false, false},
      {"MetaLeft", false, false, false},
      {"KeyW", true, false, false},
      {"KeyR", false, true, false},
      {"F12", true, false, false},
      {"MediaPlayPause", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TakeFromBrowser(c.code, c.ctrl, c.meta), c.taken);
  }
}

// ---- F12's PNG ---------------------------------------------------------------------

struct Decoded {
  std::vector<std::uint8_t> indices;
  std::vector<png_color> palette;
  int width = 0, height = 0, depth = 0, type = 0;
};

Decoded ReadWithLibpng(const char* path) {
  Decoded decoded;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {  // a bad checksum or a short stream ends here
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return {};
  }
  png_init_io(png, file);
  png_read_info(png, info);
  decoded.width = static_cast<int>(png_get_image_width(png, info));
  decoded.height = static_cast<int>(png_get_image_height(png, info));
  decoded.depth = png_get_bit_depth(png, info);
  decoded.type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  decoded.palette.assign(colours, colours + count);
  decoded.indices.resize(static_cast<std::size_t>(decoded.width * decoded.height));
  for (int y = 0; y < decoded.height; ++y) {
    png_read_row(png, decoded.indices.data() + y * decoded.width, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return decoded;
}

TEST(WebScreenshotTest, LibpngReadsTheSameScreenAndColours) {
  std::vector<std::uint8_t> screen(kScreenBytes);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    screen[i] = static_cast<std::uint8_t>(i * 7 + i / 320);  // every index, no two rows alike
  }
  DacColour dac[256];
  for (int i = 0; i < 256; ++i) {
    dac[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>((i * 5) & 63),
              static_cast<std::uint8_t>(63 - (i & 63))};
  }
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(machine::EncodeScreenPng(screen.data(), dac, png));
  const std::string path = ::testing::TempDir() + "web-screenshot.png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(png.data(), 1, png.size(), file), png.size());
  ASSERT_EQ(std::fclose(file), 0);

  const Decoded decoded = ReadWithLibpng(path.c_str());
  std::remove(path.c_str());
  EXPECT_EQ(decoded.width, 320);
  EXPECT_EQ(decoded.height, 200);
  EXPECT_EQ(decoded.depth, 8);
  EXPECT_EQ(decoded.type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(decoded.indices, screen);
  ASSERT_EQ(decoded.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decoded.palette[i].red, EightBitLevel(dac[i].red));
    EXPECT_EQ(decoded.palette[i].green, EightBitLevel(dac[i].green));
    EXPECT_EQ(decoded.palette[i].blue, EightBitLevel(dac[i].blue));
  }
}

}  // namespace
}  // namespace escadrille::web
