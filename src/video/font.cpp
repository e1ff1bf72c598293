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

constexpr int kCellWidth = 6;

// The first position of the character in FontChars, from 1; 0 when absent.
std::size_t GlyphIndex(char character) {
  const std::size_t position = FontChars.find(character);
  return position == std::string_view::npos ? 0 : position + 1;
}

}  // namespace

void DrawText(std::int16_t x, std::int16_t y, std::string_view text, std::uint8_t colour) {
  int cellLeft = x;  // x + 6i for character i
  for (const char character : text) {
    cellLeft += kCellWidth;
    const Glyph& glyph = FontGlyphs[GlyphIndex(character)];
    for (std::size_t k = 1; k <= glyph.size(); ++k) {
      const std::string_view row = glyph[k - 1];
      for (std::size_t j = 1; j <= row.size(); ++j) {
        if (row[j - 1] == '#') {
          PutPixel(static_cast<std::int16_t>(cellLeft + static_cast<int>(j)),
                   static_cast<std::int16_t>(y + static_cast<int>(k)), colour);
        }
      }
    }
  }
}

TextLine& TextLine::Append(std::string_view text) {
  const std::size_t count = std::min(text.size(), kCapacity - length);
  std::copy_n(text.data(), count, characters + length);
  length += count;
  return *this;
}

TextLine& TextLine::AppendNumber(std::uint32_t number) {
  char digits[10];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  return Append({digits, static_cast<std::size_t>(result.ptr - digits)});
}

}  // namespace escadrille
