// The built-in font and DrawText's cell layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "video/font.h"
#include "video/frame_buffers.h"

namespace escadrille {
namespace {

// Three different values, so each pixel shows whether it was left alone or drawn by the first or
// the second ink.
constexpr std::uint8_t kBackground = 3;
constexpr std::uint8_t kInk = 44;
constexpr std::uint8_t kOtherInk = 58;

class FontTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    OpenGraphics();
    // Filling with kBackground after OpenGraphics makes any pixel that DrawText leaves alone easy
    // to tell apart from ink.
    std::fill_n(BackBuffer(), kBufferBytes, kBackground);
  }
  void TearDown() override { CloseGraphics(); }

  static std::uint8_t Pixel(int x, int y) { return BackBuffer()[y * kScreenWidth + x]; }

  // Compares the whole BackBuffer with a picture whose top-left corner is at
  // (left, top): '#' is kInk, '+' kOtherInk, '.' and everything outside the
  // picture the untouched background.
  static void ExpectPicture(const std::vector<std::string_view>& picture, int left, int top) {
    // Every wrong pixel is counted, but only the first five are reported, so one bad glyph does
    // not flood the output.
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        char mark = '.';
        // Picture coordinates; rows may differ in length, and anything before, after or beside a
        // row expects the background.
        const int row = y - top, column = x - left;
        if (row >= 0 && row < static_cast<int>(picture.size()) && column >= 0 &&
            column < static_cast<int>(picture[static_cast<std::size_t>(row)].size())) {
          mark = picture[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        }
        const std::uint8_t expected = mark == '#' ? kInk : mark == '+' ? kOtherInk : kBackground;
        if (Pixel(x, y) != expected) {
          if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(FontTest, OneLetterTouchesExactlyItsGlyph) {
  // Character p (counting from 0) takes columns x + 6p + 7 to x + 6p + 11 and rows y + 1 to y + 5:
  // here columns 67 to 71 and rows 1 to 5.
  DrawText(60, 0, "A", kInk);
  ExpectPicture({"#####",  //
                 "#...#",  //
                 "#####",  //
                 "#...#",  //
                 "#...#"},
                67, 1);
}

TEST_F(FontTest, ASpaceLeavesItsCellEmptyAndTheNextLetterMovesOn) {
  DrawText(100, 40, "A B", kInk);
  // Columns x + 7 to x + 23: A, gap, the space's empty cell, gap, B.
  ExpectPicture({"#####.......####.",  //
                 "#...#.......#...#",  //
                 "#####.......#####",  //
                 "#...#.......#...#",  //
                 "#...#.......####."},
                107, 41);
}

// Every first byte is outside the font: the space, lower case, a dash, high bytes and NUL.
TEST_F(FontTest, CharactersOutsideTheFontTakeAnEmptyCell) {
  // Each text's A lands in the second cell, x + 13 to x + 17.
  const std::string_view texts[] = {
      " A",
      "aA",
      "zA",
      "-A",
      "\xC9"
      "A",
      "\xFF"
      "A",
      std::string_view("\0A", 2),
  };
  // The literal "\xC9" "A" is split because "\xC9A" would be read as one hex escape, and the NUL
  // text needs its length given explicitly.
  for (const std::string_view text : texts) {
    std::fill_n(BackBuffer(), kBufferBytes, kBackground);
    DrawText(10, 20, text, kInk);
    // The byte is printed as a number because several of these bytes cannot be printed.
    SCOPED_TRACE("text byte " + std::to_string(static_cast<unsigned char>(text[0])));
    ExpectPicture({"#####",  //
                   "#...#",  //
                   "#####",  //
                   "#...#",  //
                   "#...#"},
                  23, 21);
  }
}

TEST_F(FontTest, AnEmptyTextDrawsNothing) {
  DrawText(10, 20, "", kInk);
  // An empty picture means the whole buffer must still be the background.
  ExpectPicture({}, 0, 0);
}

TEST_F(FontTest, TextOverTextKeepsTheFirstWhereTheSecondHasNoPixel) {
  // Drawing "I" over "O" replaces pixels where both glyphs have ink and keeps O's ink where I's
  // glyph is blank, as the '#' and '+' marks show.
  DrawText(200, 190, "O", kInk);
  DrawText(200, 190, "I", kOtherInk);
  ExpectPicture({".+++.",  //
                 "#.+.#",  //
                 "#.+.#",  //
                 "#.+.#",  //
                 ".+++."},
                207, 191);
}

TEST_F(FontTest, EachCharacterDrawsItsOwnGlyph) {
  // The whole font in one line reaches column 6 * 42 + 5 = 257.
  DrawText(0, 0, FontChars, kInk);
  // Glyph 0 is the blank for characters outside the font, so glyph i belongs to FontChars[i - 1]
  // and its column j lands at 6 * i + j.
  for (std::size_t i = 1; i <= FontChars.size(); ++i) {
    const Glyph& glyph = FontGlyphs[i];
    for (int k = 1; k <= 5; ++k) {
      for (int j = 1; j <= 5; ++j) {
        const bool drawn =
            glyph[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j - 1)] == '#';
        EXPECT_EQ(Pixel(static_cast<int>(6 * i) + j, k), drawn ? kInk : kBackground)
            << "'" << FontChars[i - 1] << "' row " << k << " column " << j;
      }
    }
    // Column 6 * i + 6 is the gap after glyph i, checked on its middle row.
    EXPECT_EQ(Pixel(static_cast<int>(6 * i) + 6, 3), kBackground)
        << "gap after " << FontChars[i - 1];
  }
}

TEST(FontData, GlyphsAreWellFormedAndTellTheCharactersApart) {
  ASSERT_EQ(FontChars.size(), 42u);
  EXPECT_EQ(std::set<char>(FontChars.begin(), FontChars.end()).size(), 42u);
  // One glyph more than characters: index 0 is the blank.
  ASSERT_EQ(FontGlyphs.size(), 43u);

  std::set<std::string> shapes;
  for (std::size_t g = 0; g < FontGlyphs.size(); ++g) {
    std::string shape;
    for (const std::string_view row : FontGlyphs[g]) {
      EXPECT_EQ(row.size(), 5u) << "glyph " << g;
      EXPECT_EQ(row.find_first_not_of("#."), std::string_view::npos) << "glyph " << g;
      shape += row;
    }
    if (g == 0) {
      EXPECT_EQ(shape, std::string(25, '.')) << "glyph 0 is the blank";
    } else {
      EXPECT_NE(shape.find('#'), std::string::npos) << "glyph " << g << " is blank";
      // Every glyph but the blank must be unique, so no two characters draw alike.
      EXPECT_TRUE(shapes.insert(shape).second) << "glyph " << g << " repeats an earlier one";
    }
  }
}

// The font as the players see it, written out row by row apart from the
// game's own table, so that a single wrong pixel there shows: the character,
// then rows 1 to 5 from the top.
struct ExpectedGlyph {
  std::string_view character;
  // Five rows of five marks, separated by single spaces, so row k (counting from 0) starts at
  // offset 6 * k.
  std::string_view rows;
};
// clang-format off
constexpr ExpectedGlyph kExpectedFont[] = {
    {"", "..... ..... ..... ..... ....."},
    {"A", "##### #...# ##### #...# #...#"},
    {"B", "####. #...# ##### #...# ####."},
    {"C", ".###. #...# #.... #...# .###."},
    {"D", "####. #...# #...# #...# ####."},
    {"E", "##### #.... ###.. #.... #####"},
    {"F", "##### #.... ###.. #.... #...."},
    {"G", ".#### #.... #..## #...# .###."},
    {"H", "#...# #...# ##### #...# #...#"},
    {"I", ".###. ..#.. ..#.. ..#.. .###."},
    {"J", "##### ..#.. ..#.. ..#.. ###.."},
    {"K", "#..## #.#.. ##... #.#.. #..##"},
    {"L", "#.... #.... #.... #.... #####"},
    {"M", "#...# ##.## #.#.# #...# #...#"},
    {"N", "#...# ##..# #.#.# #..## #...#"},
    {"O", ".###. #...# #...# #...# .###."},
    {"P", "####. #...# ####. #.... #...."},
    {"Q", ".###. #...# #...# .###. ....#"},
    {"R", "####. #...# ####. #..#. #...#"},
    {"S", ".#### #.... .###. ....# ####."},
    {"T", "##### ..#.. ..#.. ..#.. ..#.."},
    {"U", "#...# #...# #...# #...# .###."},
    {"V", "#...# #...# #...# .#.#. ..#.."},
    {"W", "#...# #...# #...# #.#.# .#.#."},
    {"X", "#...# .#.#. ..#.. .#.#. #...#"},
    {"Y", "#...# #...# .###. ..#.. ..#.."},
    {"Z", "##### ...#. ..#.. .#... #####"},
    {"0", ".###. ##..# #.#.# #..## .###."},
    {"1", "..#.. .##.. ..#.. ..#.. .###."},
    {"2", ".###. #...# ..##. .#... #####"},
    {"3", "##### ...#. ..##. #...# .###."},
    {"4", "...#. ..##. .#.#. ##### ...#."},
    {"5", "##### #.... ####. ....# ####."},
    {"6", ".#### #.... ####. #...# .###."},
    {"7", "##### ...#. .###. .#... #...."},
    {"8", ".###. #...# .###. #...# .###."},
    {"9", ".###. #...# .#### ....# ####."},
    {".", "..... ..... ..... ..... .#..."},
    {",", "..... ..... ..... ..#.. .#..."},
    {"!", "..#.. ..#.. ..#.. ..... ..#.."},
    {"?", ".###. #...# ..##. ..... ..#.."},
    {":", "..... ..#.. ..... ..... ..#.."},
    {"/", "....# ...#. ..#.. .#... #...."},
};
// clang-format on

TEST(FontData, EveryGlyphHasTheRowsThePlayersKnow) {
  // The table must match FontGlyphs entry for entry, its first entry being the blank with an empty
  // character.
  ASSERT_EQ(std::size(kExpectedFont), FontGlyphs.size());
  for (std::size_t g = 0; g < FontGlyphs.size(); ++g) {
    const ExpectedGlyph& expected = kExpectedFont[g];
    EXPECT_EQ(expected.character, g == 0 ? "" : FontChars.substr(g - 1, 1)) << "glyph " << g;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(FontGlyphs[g][k], expected.rows.substr(6 * k, 5))
          << "glyph " << g << " ('" << expected.character << "') row " << k + 1;
    }
  }
}

// Draws the font for a person to look at: the line DrawText makes, and every
// glyph enlarged five times with its index.
TEST_F(FontTest, SheetForTheEye) {
  // Only the saving of the image is checked; the picture itself is for a person to look at.
  constexpr std::uint8_t kWhite = 15;
  std::fill_n(BackBuffer(), kBufferBytes, 0);
  DrawText(0, 2, FontChars, kWhite);
  constexpr int kScale = 5;
  for (std::size_t g = 0; g < FontGlyphs.size(); ++g) {
    // Ten glyphs to a row, 30 pixels apart across and 36 down, each 25-pixel square drawn 6 below
    // its label.
    const int left = 10 + static_cast<int>(g % 10) * 30;
    const int top = 20 + static_cast<int>(g / 10) * 36;
    // Given the cell offset of 7 across and 1 down, the label's first digit lands exactly at
    // (left, top).
    DrawText(static_cast<std::int16_t>(left - 7), static_cast<std::int16_t>(top - 1),
             std::to_string(g), 7);
    for (int k = 0; k < 5; ++k) {
      for (int j = 0; j < 5; ++j) {
        if (FontGlyphs[g][static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] != '#')
          continue;
        for (int dy = 0; dy < kScale; ++dy) {
          for (int dx = 0; dx < kScale; ++dx) {
            PutPixel(static_cast<std::int16_t>(left + j * kScale + dx),
                     static_cast<std::int16_t>(top + 6 + k * kScale + dy), kWhite);
          }
        }
      }
    }
  }
  // Present copies the back buffer to the screen, which is what the image is saved from.
  Present();
  EXPECT_TRUE(headless::SaveScreenPng("font-sheet.png"));
}

}  // namespace
}  // namespace escadrille
