// The built-in 5 x 5 font and text drawing.
#pragma once

#include <cstdint>
#include <string_view>

namespace escadrille {

// Draws text into the BackBuffer in one colour, cell by cell: character i
// (from 1) has its glyph column j at x + 6i + j and glyph row k at y + k.
// Characters outside the font leave their cell empty. Unclipped.
void DrawText(std::int16_t x, std::int16_t y, std::string_view text, std::uint8_t colour);

}  // namespace escadrille
