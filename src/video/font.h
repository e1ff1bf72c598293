// The built-in 5 x 5 font and text drawing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace escadrille {

// The characters the font can draw. A character's position here, counted
// from 1, is its glyph index; every other character has glyph 0, the blank.
inline constexpr std::string_view FontChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?:/";

// Five rows, top to bottom, of five columns, left to right: '#' is a pixel
// drawn, '.' a pixel left as it was.
using Glyph = std::array<std::string_view, 5>;

// Glyph 0 is the blank, glyphs 1..42 follow FontChars.
extern const std::array<Glyph, FontChars.size() + 1> FontGlyphs;

// Each character takes a cell 6 pixels wide, its glyph 5 of them.
inline constexpr int kCellWidth = 6;
inline constexpr int kGlyphWidth = 5;

// Draws text into the BackBuffer in one colour, cell by cell: character i
// (from 1) has its glyph column j at x + 6i + j and glyph row k at y + k.
// Characters outside the font leave their cell empty. Unclipped.
void DrawText(std::int16_t x, std::int16_t y, std::string_view text, std::uint8_t colour);

// A line of screen text put together without the heap, such as a name, " : "
// and a score. Longer than any row can show (52 characters from x = 0):
// whatever would go beyond its capacity is cut.
struct TextLine {
  static constexpr std::size_t kCapacity = 53;
  char characters[kCapacity];
  std::size_t length;

  TextLine& Append(std::string_view text);
  // In decimal, without leading zeros or blanks.
  TextLine& AppendNumber(std::uint32_t number);
  std::string_view View() const { return {characters, length}; }
};

}  // namespace escadrille
