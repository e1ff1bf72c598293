/*
 * Provides the shared toolkit the picture makers draw with: palette lookup, a repeatable xorshift
 * generator, line-based readers for palette, sprite and font text files, and dithered drawing of
 * stars, planets and scaled lettering. Each reader loads a file through ReadLines and keeps a
 * running line number, so every error goes through Fail as "path:line: message" and a plain value
 * is returned on success. The drawing functions write palette indices into a Picture's pixels.
 * RampIndex turns a 0..1 brightness into an index of a colour ramp for DrawPlanet, and Noise
 * supplies its texture. DrawLetters builds a scaled mask of the text, then paints fill, highlight,
 * outline and shadow from it in one pass.
 */
#include "picture_kit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace escadrille::pictures {

Rgb Picture::Colour(int index) const {
  // The palette holds packed RGB triples, so entry n starts at byte 3n; index 2 reads bytes 6, 7
  // and 8.
  const auto at = static_cast<std::size_t>(index) * 3;
  return {palette[at], palette[at + 1], palette[at + 2]};
}

std::uint32_t Dice::Next() {
  // Shifts of 13, 17 and 5 in turn keep a nonzero state nonzero, which is why the constructor
  // replaces a zero seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

// ---- Text sources -----------------------------------------------------------

namespace {

// Every reader error goes through here so messages read "path:line: what"; it never returns.
[[noreturn]] void Fail(const std::string& path, int line, const std::string& what) {
  throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error(path + ": cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    // Drops a trailing carriage return so files saved with CRLF endings parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are kept so a line's position plus one is the line number used in errors.
    lines.push_back(line);
  }
  return lines;
}

// Everything from the first '#' that starts a word is a comment.
std::string StripComment(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A '#' counts only at the start of the line or after a space or tab, so one inside a word is
    // kept.
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      // "#rrggbb" colours are not comments
      if (i + 7 <= line.size() &&
          std::all_of(line.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      line.begin() + static_cast<std::ptrdiff_t>(i) + 7,
                      [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
          (i + 7 == line.size() || line[i + 7] == ' ' || line[i + 7] == '\t')) {
        // Six hex digits ending at a word boundary make a colour, so scanning goes on past it.
        continue;
      }
      // Example: "0..3 #000000 #ffffff # dark" is cut before the last '#', since " dark" is not
      // six hex digits.
      return line.substr(0, i);
    }
  }
  return line;
}

Rgb ParseColour(const std::string& word, const std::string& path, int line) {
  // Exactly '#' plus six characters; the hex parse below then packs them as 0xRRGGBB.
  if (word.size() != 7 || word[0] != '#') Fail(path, line, "colour must be #rrggbb: " + word);
  const unsigned long value = std::stoul(word.substr(1), nullptr, 16);
  // Example: "#ff8000" parses to 0xff8000, so shifting by 16 and 8 and truncating gives red 255,
  // green 128, blue 0.
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

}  // namespace

std::array<std::uint8_t, 768> ReadPalette(const std::string& path) {
  // Value-initialised to zeros, so indices no line mentions stay black.
  std::array<std::uint8_t, 768> palette{};
  const std::vector<std::string> lines = ReadLines(path);
  for (int number = 1; const std::string& raw : lines) {
    std::istringstream words(StripComment(raw));
    std::string range;
    // A line left with no words after comment stripping is skipped but still advances number
    // below.
    if (words >> range) {
      int first = 0, last = 0;
      const auto dots = range.find("..");
      try {
        first = std::stoi(range.substr(0, dots));
        // Without "..", substr(0, npos) is the whole word and the range is one index; "16.."
        // leaves an empty tail, so stoi throws and the catch reports the range.
        last = dots == std::string::npos ? first : std::stoi(range.substr(dots + 2));
      } catch (const std::exception&) {
        Fail(path, number, "bad index range: " + range);
      }
      // Later lines may overwrite entries set by earlier ones; the last line wins.
      if (first < 0 || last > 255 || last < first) Fail(path, number, "bad index range");
      std::vector<Rgb> stops;
      for (std::string word; words >> word;) stops.push_back(ParseColour(word, path, number));
      if (stops.empty()) Fail(path, number, "no colour");
      const int span = last - first;
      for (int index = first; index <= last; ++index) {
        Rgb colour = stops.front();
        // One stop, or a single index, fills the whole range with that colour.
        if (stops.size() > 1 && span > 0) {
          // at runs from 0 at first to stops.size() - 1 at last.
          const double at =
              static_cast<double>(index - first) * static_cast<double>(stops.size() - 1) / span;
          // Clamping to size - 2 keeps stop + 1 valid at the last index, where at is whole.
          // Example 16..19 with two stops: index 17 gives at 1/3, stop 0, t 1/3; index 19 gives
          // stop 0, t 1.
          const auto stop = std::min(static_cast<std::size_t>(at), stops.size() - 2);
          const double t = at - static_cast<double>(stop);
          const Rgb& a = stops[stop];
          const Rgb& b = stops[stop + 1];
          auto mix = [t](std::uint8_t p, std::uint8_t q) {
            // Operands promote to int, so a falling ramp with q below p works; from 0 to 255 at t
            // = 1/3 this rounds to 85.
            return static_cast<std::uint8_t>(std::lround(p + (q - p) * t));
          };
          colour = {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
        }
        const auto at = static_cast<std::size_t>(index) * 3;
        palette[at] = colour.red;
        palette[at + 1] = colour.green;
        palette[at + 2] = colour.blue;
      }
    }
    ++number;
  }
  return palette;
}

SpriteFile ReadSpriteFile(const std::string& path) {
  SpriteFile result;
  const std::vector<std::string> lines = ReadLines(path);
  // Lines go through a small state machine: outside, inside legend..end, or reading the rows of
  // the current sprite.
  enum class Section { none, legend, sprite } section = Section::none;
  // Points into result.sprites; std::map nodes do not move on insertion, so it stays valid as more
  // sprites are added.
  PixelMap* sprite = nullptr;
  std::string spriteName;
  for (int number = 1; const std::string& line : lines) {
    const bool blankOrComment = line.empty() || line[0] == ';' || line[0] == '#';
    if (section == Section::sprite) {
      // Rows are taken verbatim, without comment or blank-line handling, until height rows are
      // read; the next line then falls through to normal parsing.
      if (static_cast<int>(sprite->rows.size()) < sprite->height) {
        if (static_cast<int>(line.size()) != sprite->width) {
          Fail(path, number,
               spriteName + ": row is " + std::to_string(line.size()) + " wide, not " +
                   std::to_string(sprite->width));
        }
        for (char c : line) {
          // Every character must already be in the legend, so the legend has to come before the
          // sprites that use it.
          if (!result.legend.contains(c)) Fail(path, number, std::string("not in legend: ") + c);
        }
        sprite->rows.push_back(line);
        // Advanced here because continue skips the increment at the end of the loop.
        ++number;
        continue;
      }
      section = Section::none;
    }
    if (!blankOrComment) {
      std::istringstream words(line);
      std::string first;
      words >> first;
      if (first == "legend") {
        section = Section::legend;
      } else if (first == "end") {
        section = Section::none;
      } else if (first == "sprite") {
        PixelMap map;
        if (!(words >> spriteName >> map.width >> map.height)) {
          Fail(path, number, "sprite NAME WIDTH HEIGHT");
        }
        // A repeated name reuses the map entry and the assignment resets its rows, so the later
        // block replaces the earlier one.
        sprite = &result.sprites[spriteName];
        *sprite = map;
        section = Section::sprite;
      } else if (section == Section::legend) {
        std::string value;
        if (first.size() != 1 || !(words >> value)) Fail(path, number, "legend: CHAR VALUE");
        LegendEntry entry;
        // P1..P5 selects a player shade and leaves index 0; anything else is read as a decimal
        // index 0..255.
        if (value.size() == 2 && value[0] == 'P') {
          entry.playerShade = value[1] - '0';
          if (entry.playerShade < 1 || entry.playerShade > 5) Fail(path, number, "P1..P5");
        } else {
          entry.index = std::stoi(value);
          if (entry.index < 0 || entry.index > 255) Fail(path, number, "index 0..255");
        }
        // A repeated legend character overwrites the earlier entry.
        result.legend[first[0]] = entry;
      } else {
        // Any other word outside a legend, such as a stray row after a sprite is complete, is an
        // error.
        Fail(path, number, "unexpected: " + line);
      }
    }
    ++number;
  }
  if (section == Section::sprite && static_cast<int>(sprite->rows.size()) < sprite->height) {
    // A file ending mid-sprite is reported at its last line.
    Fail(path, static_cast<int>(lines.size()), spriteName + ": too few rows");
  }
  return result;
}

Font ReadFont(const std::string& path) {
  Font font;
  const std::vector<std::string> lines = ReadLines(path);
  std::vector<std::string>* glyph = nullptr;
  for (int number = 1; const std::string& line : lines) {
    // Sets the row limit for glyph checks; it must come before any rows, since with height 0 every
    // row fails the limit.
    if (line.rfind("height ", 0) == 0) {
      font.height = std::stoi(line.substr(7));
    } else if (line.rfind("glyph ", 0) == 0 && line.size() == 7) {
      glyph = &font.glyphs[line[6]];
      glyph->clear();
    } else if (!line.empty() && line[0] != ';') {
      // Any other nonempty line not starting ';' is a row: it needs a glyph header before it, may
      // not exceed height rows and must match the width of the glyph's first row.
      if (glyph == nullptr || static_cast<int>(glyph->size()) >= font.height ||
          (!glyph->empty() && line.size() != glyph->front().size())) {
        Fail(path, number, "glyph row");
      }
      glyph->push_back(line);
    }
    ++number;
  }
  for (const auto& [c, rows] : font.glyphs) {
    if (static_cast<int>(rows.size()) != font.height) {
      Fail(path, 0, std::string("glyph ") + c + " is not complete");
    }
  }
  return font;
}

const std::vector<std::string>& Font::Glyph(char c) const {
  const auto found = glyphs.find(c);
  // Missing characters throw, and TextWidth and MakeMask call this, so DrawLetters rejects such
  // text before drawing.
  if (found == glyphs.end()) throw std::runtime_error(std::string("no glyph for ") + c);
  return found->second;
}

// ---- Drawing ------------------------------------------------------------------

int Bayer(int x, int y) {
  // Each threshold 0..15 appears once, so over an aligned 4 x 4 block a fraction f turns on about
  // 16f cells.
  static constexpr int kMatrix[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // & 3 wraps coordinates onto the tile, negative ones included.
  return kMatrix[y & 3][x & 3];
}

std::uint8_t RampIndex(double value, int first, int count, int x, int y) {
  // 0 maps to step 0 and 1 to step count - 1.
  const double scaled = std::clamp(value, 0.0, 1.0) * (count - 1);
  int step = static_cast<int>(scaled);
  // The fraction is compared with a threshold in (0, 1). Example count 8, value 0.5: scaled 3.5,
  // step 3, and the eight positions with Bayer value below 8 move up to step 4.
  if (scaled - step > (Bayer(x, y) + 0.5) / 16.0) ++step;
  // The min keeps the top within the ramp; count 1 always gives first.
  return static_cast<std::uint8_t>(first + std::min(step, count - 1));
}

namespace {

double Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                    static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // Only the low 24 bits are kept, divided by 2^24 - 1, so the result spans 0..1 inclusive.
  return static_cast<double>(h & 0xFFFFFF) / 16777215.0;
}

double SmoothNoise(double x, double y, std::uint32_t seed) {
  // floor, not truncation, so negative coordinates still find the cell below and left of the
  // point.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  double tx = x - fx, ty = y - fy;
  // Smoothstep 3t^2 - 2t^3 has zero slope at cell edges, so no creases show along lattice lines.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  // Blends the four corner hashes along x on both rows, then between the rows along y; the result
  // stays within 0..1.
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace

double Noise(double x, double y, std::uint32_t seed, int octaves) {
  double sum = 0, amplitude = 1, total = 0;
  for (int octave = 0; octave < octaves; ++octave) {
    // Each octave doubles the frequency, halves the weight and offsets the seed by 101 so octaves
    // differ.
    sum += SmoothNoise(x, y, seed + static_cast<std::uint32_t>(octave) * 101u) * amplitude;
    total += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
  }
  // Dividing by the summed weights keeps the result in 0..1; three octaves sum 1.75.
  return sum / total;
}

void ScatterStars(Picture& picture, Dice& dice, int count, int first, int colours, int yFrom,
                  int yTo, int coverBelow) {
  for (int star = 0; star < count; ++star) {
    const int x = dice.Below(kWidth);
    // yTo must exceed yFrom, since Below takes a remainder by their difference.
    const int y = yFrom + dice.Below(yTo - yFrom);
    // Most stars are faint; a few are bright.
    const double u = dice.Unit();
    // Cubing skews toward faint: with colours 4 the top level needs u^3 >= 0.75, about u >= 0.91,
    // so roughly 9% of stars; Unit is below 1, so level stays below colours.
    const int level = static_cast<int>(u * u * u * colours);
    // Pixels already at or above coverBelow keep their colour.
    if (picture.At(x, y) >= coverBelow) continue;
    picture.At(x, y) = static_cast<std::uint8_t>(first + level);
    // Only top-level stars, one in three, get a cross at a third of the way up the ramp, clipped
    // to the picture and band and kept off covered pixels.
    if (level >= colours - 1 && dice.Below(3) == 0) {
      const auto glow = static_cast<std::uint8_t>(first + colours / 3);
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int sx = x + dx, sy = y + dy;
        if (sx >= 0 && sx < kWidth && sy >= yFrom && sy < yTo && picture.At(sx, sy) < coverBelow) {
          picture.At(sx, sy) = glow;
        }
      }
    }
  }
}

void DrawPlanet(Picture& picture, const Planet& planet) {
  // lz completes a unit light vector from the given x and y; if those are too long it becomes 0.
  const double lz =
      std::sqrt(std::max(0.0, 1 - planet.lightX * planet.lightX - planet.lightY * planet.lightY));
  const int top = static_cast<int>(std::floor(planet.cy - planet.radius));
  const int bottom = static_cast<int>(std::ceil(planet.cy + planet.radius));
  // Rows are limited to the disc's bounding box and the picture; each column of those rows is
  // tested against the circle.
  for (int y = std::max(0, top); y <= std::min(kHeight - 1, bottom); ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Pixel centres are mapped into units of radius, so d2 <= 1 means inside the disc.
      const double nx = (x + 0.5 - planet.cx) / planet.radius;
      const double ny = (y + 0.5 - planet.cy) / planet.radius;
      const double d2 = nx * nx + ny * ny;
      if (d2 > 1) continue;
      const double nz = std::sqrt(1 - d2);
      // Lambert term: the normal (nx, ny, nz) dotted with the light, negative on the far side and
      // clamped to 0.
      double light = nx * planet.lightX + ny * planet.lightY + nz * lz;
      light = std::clamp(light, 0.0, 1.0);
      // The unlit side still gets 0.06, and the 0.8 power lifts the midtones.
      double value = 0.06 + 0.94 * std::pow(light, 0.8);
      if (planet.bands > 0) {
        // Dividing ny by the disc's half-width at this column bends stripes toward the rim; the
        // 0.2 floor bounds it near the left and right edges.
        const double latitude = ny / std::max(0.2, std::sqrt(1 - nx * nx));
        const double stripe =
            std::sin(latitude * 9 + 3 * Noise(nx * 3, latitude * 6, planet.seed, 3)) * 0.5 + 0.5;
        // bands 1 scales the value between 0.55 and 1.0 with the stripe; bands 0.5 between 0.775
        // and 1.0.
        value *= 1 - planet.bands + planet.bands * (0.55 + 0.45 * stripe);
      } else {
        // Without bands the surface is mottled, scaled between 0.8 and 1.0.
        value *= 0.8 + 0.2 * Noise(nx * 4 + 7, ny * 4 + 3, planet.seed, 4);
      }
      picture.At(x, y) = RampIndex(value, planet.first, planet.count, x, y);
    }
  }
}

namespace {

// The scaled mask of one text, corners of the font's pixels cut diagonally.
struct Mask {
  // Row-major, one byte a pixel; At returns false outside, so neighbour tests at the edges need no
  // bounds checks.
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           bits[static_cast<std::size_t>(y * width + x)] != 0;
  }
};

Mask MakeMask(const Font& font, const std::string& text, const LetterStyle& style) {
  Mask mask;
  const int s = style.scale;
  // TextWidth spaces glyphs the same way penX advances below, so every write lands inside bits.
  mask.width = TextWidth(font, text, style);
  mask.height = font.height * s;
  mask.bits.assign(static_cast<std::size_t>(mask.width * mask.height), 0);
  int penX = 0;
  for (char c : text) {
    const auto& rows = font.Glyph(c);
    const int glyphWidth = static_cast<int>(rows.front().size());
    {
      auto on = [&](int gx, int gy) {
        return gx >= 0 && gy >= 0 && gx < glyphWidth && gy < font.height &&
               rows[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] == '#';
      };
      // Cuts start at scale 3: scale 4 gives cut 2, removing the three cells with u + v < 2 in a
      // corner.
      const int cut = s >= 3 ? s / 2 : 0;
      for (int gy = 0; gy < font.height; ++gy) {
        for (int gx = 0; gx < glyphWidth; ++gx) {
          if (!on(gx, gy)) continue;
          const bool up = on(gx, gy - 1), down = on(gx, gy + 1);
          const bool left = on(gx - 1, gy), right = on(gx + 1, gy);
          for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
              const int ru = s - 1 - u, rv = s - 1 - v;
              // A corner is trimmed only when both glyph neighbours on its sides are off, so
              // joints between pixels stay solid; ru and rv measure from the right and bottom.
              if ((!up && !left && u + v < cut) || (!up && !right && ru + v < cut) ||
                  (!down && !left && u + rv < cut) || (!down && !right && ru + rv < cut)) {
                continue;
              }
              const int mx = penX + gx * s + u, my = gy * s + v;
              mask.bits[static_cast<std::size_t>(my * mask.width + mx)] = 1;
            }
          }
        }
      }
    }
    penX += (glyphWidth + style.spacing) * s;
  }
  return mask;
}

}  // namespace

int TextWidth(const Font& font, const std::string& text, const LetterStyle& style) {
  if (text.empty()) return 0;
  // Starting at -spacing leaves no gap after the last glyph: two glyphs 5 wide, spacing 1, scale 2
  // give (-1 + 6 + 6) x 2 = 22.
  int width = -style.spacing;
  for (char c : text) width += static_cast<int>(font.Glyph(c).front().size()) + style.spacing;
  return width * style.scale;
}

void DrawLetters(Picture& picture, const Font& font, const std::string& text, int x, int y,
                 const LetterStyle& style) {
  const Mask mask = MakeMask(font, text, style);
  // Scale 2 shifts the shadow 2 pixels, scale 4 shifts it 3.
  const int shadowShift = std::max(1, style.scale / 2 + 1);
  // A pixel is outline when it is off but touches the mask in any of its eight neighbours.
  auto outlined = [&](int mx, int my) {
    if (mask.At(mx, my)) return false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (mask.At(mx + dx, my + dy)) return true;
      }
    }
    return false;
  };
  // Reaches beyond the mask on every side far enough for the one-pixel outline plus the shadow's
  // shift.
  const int margin = shadowShift + 2;
  for (int my = -margin; my < mask.height + margin; ++my) {
    for (int mx = -margin; mx < mask.width + margin; ++mx) {
      const int px = x + mx, py = y + my;
      if (mask.At(mx, my)) {
        // t runs from 0 on the top row to 1 on the bottom; with height 16 and count 4, row 15
        // gives 4, clamped to 3.
        const double t = mask.height > 1 ? static_cast<double>(my) / (mask.height - 1) : 0;
        auto colour = static_cast<std::uint8_t>(
            style.first + std::min(style.count - 1, static_cast<int>(t * style.count)));
        // Fill pixels with no mask pixel above take the highlight instead.
        if (style.highlight != 0 && !mask.At(mx, my - 1)) colour = style.highlight;
        // Put clips to the picture, so text may hang off its edges.
        picture.Put(px, py, colour);
      } else if (style.outline != 0 && outlined(mx, my)) {
        picture.Put(px, py, style.outline);
      } else if (style.shadow != 0 &&
                 (mask.At(mx - shadowShift, my - shadowShift) ||
                  (style.outline != 0 && outlined(mx - shadowShift, my - shadowShift)))) {
        picture.Put(px, py, style.shadow);
      }
    }
  }
}

}  // namespace escadrille::pictures
