/*
 * Turns the drawn glyphs into one set of row bit masks per byte value at compile time, and
 * DrawText then walks a string cell by cell, looking each byte up and plotting every set bit
 * through PutPixel into the BackBuffer. TextLine builds a bounded line of text and decimal numbers
 * in a fixed array, whose View can be handed to DrawText.
 */
#include "video/font.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "video/frame_buffers.h"

namespace escadrille {

// Drawn as it appears on screen, so a wrong pixel shows in the source.
// clang-format off
constexpr std::array<Glyph, FontChars.size() + 1> FontGlyphs = {
    // 0 blank
    Glyph{".....",
          ".....",
          ".....",
          ".....",
          "....."},
    // 1 A
    Glyph{"#####",
          "#...#",
          "#####",
          "#...#",
          "#...#"},
    // 2 B
    Glyph{"####.",
          "#...#",
          "#####",
          "#...#",
          "####."},
    // 3 C
    Glyph{".###.",
          "#...#",
          "#....",
          "#...#",
          ".###."},
    // 4 D
    Glyph{"####.",
          "#...#",
          "#...#",
          "#...#",
          "####."},
    // 5 E
    Glyph{"#####",
          "#....",
          "###..",
          "#....",
          "#####"},
    // 6 F
    Glyph{"#####",
          "#....",
          "###..",
          "#....",
          "#...."},
    // 7 G
    Glyph{".####",
          "#....",
          "#..##",
          "#...#",
          ".###."},
    // 8 H
    Glyph{"#...#",
          "#...#",
          "#####",
          "#...#",
          "#...#"},
    // 9 I
    Glyph{".###.",
          "..#..",
          "..#..",
          "..#..",
          ".###."},
    // 10 J
    Glyph{"#####",
          "..#..",
          "..#..",
          "..#..",
          "###.."},
    // 11 K
    Glyph{"#..##",
          "#.#..",
          "##...",
          "#.#..",
          "#..##"},
    // 12 L
    Glyph{"#....",
          "#....",
          "#....",
          "#....",
          "#####"},
    // 13 M
    Glyph{"#...#",
          "##.##",
          "#.#.#",
          "#...#",
          "#...#"},
    // 14 N
    Glyph{"#...#",
          "##..#",
          "#.#.#",
          "#..##",
          "#...#"},
    // 15 O
    Glyph{".###.",
          "#...#",
          "#...#",
          "#...#",
          ".###."},
    // 16 P
    Glyph{"####.",
          "#...#",
          "####.",
          "#....",
          "#...."},
    // 17 Q
    Glyph{".###.",
          "#...#",
          "#...#",
          ".###.",
          "....#"},
    // 18 R
    Glyph{"####.",
          "#...#",
          "####.",
          "#..#.",
          "#...#"},
    // 19 S
    Glyph{".####",
          "#....",
          ".###.",
          "....#",
          "####."},
    // 20 T
    Glyph{"#####",
          "..#..",
          "..#..",
          "..#..",
          "..#.."},
    // 21 U
    Glyph{"#...#",
          "#...#",
          "#...#",
          "#...#",
          ".###."},
    // 22 V
    Glyph{"#...#",
          "#...#",
          "#...#",
          ".#.#.",
          "..#.."},
    // 23 W
    Glyph{"#...#",
          "#...#",
          "#...#",
          "#.#.#",
          ".#.#."},
    // 24 X
    Glyph{"#...#",
          ".#.#.",
          "..#..",
          ".#.#.",
          "#...#"},
    // 25 Y
    Glyph{"#...#",
          "#...#",
          ".###.",
          "..#..",
          "..#.."},
    // 26 Z
    Glyph{"#####",
          "...#.",
          "..#..",
          ".#...",
          "#####"},
    // 27 0
    Glyph{".###.",
          "##..#",
          "#.#.#",
          "#..##",
          ".###."},
    // 28 1
    Glyph{"..#..",
          ".##..",
          "..#..",
          "..#..",
          ".###."},
    // 29 2
    Glyph{".###.",
          "#...#",
          "..##.",
          ".#...",
          "#####"},
    // 30 3
    Glyph{"#####",
          "...#.",
          "..##.",
          "#...#",
          ".###."},
    // 31 4
    Glyph{"...#.",
          "..##.",
          ".#.#.",
          "#####",
          "...#."},
    // 32 5
    Glyph{"#####",
          "#....",
          "####.",
          "....#",
          "####."},
    // 33 6
    Glyph{".####",
          "#....",
          "####.",
          "#...#",
          ".###."},
    // 34 7
    Glyph{"#####",
          "...#.",
          ".###.",
          ".#...",
          "#...."},
    // 35 8
    Glyph{".###.",
          "#...#",
          ".###.",
          "#...#",
          ".###."},
    // 36 9
    Glyph{".###.",
          "#...#",
          ".####",
          "....#",
          "####."},
    // 37 .
    Glyph{".....",
          ".....",
          ".....",
          ".....",
          ".#..."},
    // 38 ,
    Glyph{".....",
          ".....",
          ".....",
          "..#..",
          ".#..."},
    // 39 !
    Glyph{"..#..",
          "..#..",
          "..#..",
          ".....",
          "..#.."},
    // 40 ?
    Glyph{".###.",
          "#...#",
          "..##.",
          ".....",
          "..#.."},
    // 41 :
    Glyph{".....",
          "..#..",
          ".....",
          ".....",
          "..#.."},
    // 42 /
    Glyph{"....#",
          "...#.",
          "..#..",
          ".#...",
          "#...."},
};
// clang-format on

namespace {

// Every character's five rows as bit masks (bit j - 1 for column j), worked
// out once from the glyphs above when the game is compiled, so that drawing
// a text looks nothing up.
using GlyphBits = std::array<std::uint8_t, 5>;
// Each of the 256 byte values is looked up in FontChars and takes glyph position + 1, or the blank
// glyph 0 when absent, so lowercase letters and the byte 0 draw nothing. Then each '#' at 0-based
// column j of row k sets bit j: "#...#" becomes 1 + 16 = 17 and ".###." becomes 2 + 4 + 8 = 14.
constexpr std::array<GlyphBits, 256> MakeGlyphBits() {
  std::array<GlyphBits, 256> bits{};
  for (std::size_t code = 0; code < bits.size(); ++code) {
    const std::size_t position = FontChars.find(static_cast<char>(code));
    const Glyph& glyph = FontGlyphs[position == std::string_view::npos ? 0 : position + 1];
    for (std::size_t k = 0; k < glyph.size(); ++k) {
      for (std::size_t j = 0; j < glyph[k].size(); ++j) {
        if (glyph[k][j] == '#') bits[code][k] = static_cast<std::uint8_t>(bits[code][k] | 1u << j);
      }
    }
  }
  return bits;
}
// Because the variable is constexpr, the whole table is computed during compilation, and any step
// that cannot run then stops the build.
constexpr std::array<GlyphBits, 256> kGlyphBits = MakeGlyphBits();

}  // namespace

// A text of n characters can reach from column x + 7 to x + 6n + 5 and from row y + 1 to y + 5. So
// 52 characters from x = 0 end at column 317, a 53rd would reach 323, and callers keep y at most
// 194.
void DrawText(std::int16_t x, std::int16_t y, std::string_view text, std::uint8_t colour) {
  int cellLeft = x;  // x + 6i for character i
  for (const char character : text) {
    cellLeft += kCellWidth;
    // The byte is taken unsigned, so characters above 127 index entries 128..255 rather than a
    // negative position.
    const GlyphBits& rows = kGlyphBits[static_cast<std::uint8_t>(character)];
    for (int k = 1; k <= static_cast<int>(rows.size()); ++k) {
      // Shifting the mask right visits the column of bit j - 1 as j and stops after the last set
      // pixel, so a blank row or blank glyph plots nothing and takes no column steps.
      for (unsigned row = rows[static_cast<std::size_t>(k - 1)], j = 1; row != 0; row >>= 1, ++j) {
        if (row & 1) {
          PutPixel(static_cast<std::int16_t>(cellLeft + static_cast<int>(j)),
                   static_cast<std::int16_t>(y + k), colour);
        }
      }
    }
  }
}

// Copies only what still fits, at most kCapacity - length characters, so the line never grows past
// 53 and the rest is dropped without notice; length must already be at most kCapacity. Returning
// *this lets calls chain, as in Append("NAME").Append(" : ").AppendNumber(120).
TextLine& TextLine::Append(std::string_view text) {
  const std::size_t count = std::min(text.size(), kCapacity - length);
  std::copy_n(text.data(), count, characters + length);
  length += count;
  return *this;
}

TextLine& TextLine::AppendNumber(std::uint32_t number) {
  // Ten characters hold the largest uint32_t, 4294967295, so to_chars always has room and
  // result.ptr marks the end of the digits: 120 gives "120" with ptr at digits + 3, and 0 gives
  // "0".
  char digits[10];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  return Append({digits, static_cast<std::size_t>(result.ptr - digits)});
}

}  // namespace escadrille
