// The picture maker's kit: a 320 x 200 picture with its colours, a small
// generator of our own (so the pictures never change when the game's random
// numbers do), the readers of the text sources in assets/, and the drawing
// that the backdrops are made of.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace escadrille::pictures {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

struct Rgb {
  std::uint8_t red, green, blue;
};

struct Picture {
  std::array<std::uint8_t, kWidth * kHeight> pixels{};
  std::array<std::uint8_t, 768> palette{};

  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
  // Writes only inside the picture.
  void Put(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) At(x, y) = colour;
  }
  Rgb Colour(int index) const;
};

// xorshift32: small, fast and the same on every machine.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  std::uint32_t Next();
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  double Unit() { return static_cast<double>(Next() >> 8) / 16777216.0; }

 private:
  std::uint32_t state_;
};

// ---- Text sources -----------------------------------------------------------

// A palette file: lines "FIRST..LAST #rrggbb [#rrggbb ...]" (or one index),
// the colours spread evenly over the range as a ramp. Unlisted entries are black.
std::array<std::uint8_t, 768> ReadPalette(const std::string& path);

// A pixel map file: a legend ("legend" ... "end", one "CHAR VALUE" a line,
// where VALUE is a palette index or P1..P5, a shade of the player's family),
// then "sprite NAME WIDTH HEIGHT" blocks of rows, one character a pixel.
// Lines starting with '#' or ';' outside the rows are comments.
struct PixelMap {
  int width = 0, height = 0;
  std::vector<std::string> rows;
};
struct LegendEntry {
  int index = 0;        // palette index, when shade is 0
  int playerShade = 0;  // 1..5: a shade of the player's family
};
struct SpriteFile {
  std::map<char, LegendEntry> legend;
  std::map<std::string, PixelMap> sprites;
};
SpriteFile ReadSpriteFile(const std::string& path);

// A font file: "height N", then "glyph C" blocks of N rows, '#' a pixel,
// '.' none. Each glyph is as wide as its rows.
struct Font {
  int height = 0;
  std::map<char, std::vector<std::string>> glyphs;
  const std::vector<std::string>& Glyph(char c) const;
};
Font ReadFont(const std::string& path);

// ---- Drawing ------------------------------------------------------------------

// The 4 x 4 ordered-dither threshold, 0..15, for smooth ramps in few colours.
int Bayer(int x, int y);
// A value 0..1 spread over count colours from first on, dithered by position.
std::uint8_t RampIndex(double value, int first, int count, int x, int y);

// Smooth value noise 0..1 with a few octaves, from a seed.
double Noise(double x, double y, std::uint32_t seed, int octaves);

// Stars of the backdrops: colour ramp [first, first + count), a few bright
// ones with a cross of light, only where the picture is below coverBelow
// (by default: still 0).
void ScatterStars(Picture& picture, Dice& dice, int count, int first, int colours, int yFrom = 0,
                  int yTo = kHeight, int coverBelow = 1);

// A lit sphere: colour ramp [first, first + count) from dark to light, lit
// from (lightX, lightY), an optional band pattern across it.
struct Planet {
  double cx, cy, radius;
  int first, count;
  double lightX, lightY;  // direction of the light, roughly unit length
  double bands;           // 0: none; else the strength of its stripes
  std::uint32_t seed;
};
void DrawPlanet(Picture& picture, const Planet& planet);

// Big letters: a font scaled by scale, corners cut, filled with a vertical
// ramp [first, first + count) (top light), outlined in outline, with a
// highlight on the top edges. Returns the width drawn.
struct LetterStyle {
  int scale = 2;
  int first = 0, count = 1;  // fill ramp, light to dark from top to bottom
  std::uint8_t outline = 0;  // 0: none
  std::uint8_t highlight = 0;
  std::uint8_t shadow = 0;  // a drop shadow one scaled pixel down-right; 0: none
  int spacing = 1;          // font pixels between letters
};
int TextWidth(const Font& font, const std::string& text, const LetterStyle& style);
void DrawLetters(Picture& picture, const Font& font, const std::string& text, int x, int y,
                 const LetterStyle& style);

}  // namespace escadrille::pictures
