// The six pictures that are not the sprite sheet: the splash, the title and
// its backdrop, the two other pause backdrops and the closing picture. Each
// is drawn procedurally from a fixed seed, so every build makes the same bytes.
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace escadrille::pictures {
namespace {

constexpr double kPi = 3.14159265358979323846;

Font BigFont(const std::string& assets) { return ReadFont(assets + "/fonts/big.txt"); }

// Letters of one line, centred on the screen.
void CentredLetters(Picture& picture, const Font& font, const std::string& text, int y,
                    const LetterStyle& style) {
  DrawLetters(picture, font, text, (kWidth - TextWidth(font, text, style)) / 2, y, style);
}

// A soft cloud of colour ramp [first, first + count) where the noise is high,
// fading towards the pause band so the texts there stay readable.
void DrawNebula(Picture& picture, std::uint32_t seed, int first, int count, double scale,
                double strength, double tilt) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // a diagonal band of cloud, broken up by the noise
      const double across = (y - kHeight / 2.0 - (x - kWidth / 2.0) * tilt) / 70.0;
      const double band = std::exp(-across * across);
      const double cloud = Noise(x / scale, y / scale, seed, 5);
      const double wisps = Noise(x / (scale * 0.35), y / (scale * 0.35), seed + 17, 3);
      double value =
          band * strength * std::pow(std::max(0.0, cloud * 1.35 - 0.25), 1.6) * (0.7 + 0.5 * wisps);
      if (y >= kPauseBandTop - 24) value *= std::max(0.0, (kPauseBandTop - 4.0 - y) / 20.0);
      if (value > 0.002) picture.At(x, y) = RampIndex(value, first, count, x, y);
    }
  }
}

// Stars of ramp 1..12 everywhere the picture is still empty, fewer in the pause band.
// Stars may also shine through the faint parts of a nebula: indices below
// coverBelow count as empty sky.
void StarsAround(Picture& picture, std::uint32_t seed, int count, int coverBelow = 1) {
  Dice dice(seed);
  ScatterStars(picture, dice, count, 1, 12, 0, kPauseBandTop, coverBelow);
  ScatterStars(picture, dice, count / 12, 1, 4, kPauseBandTop, kHeight, coverBelow);
}

}  // namespace

// ---- tarvik.pcx -----------------------------------------------------------------

namespace {

// The flames as they burn in the splash, run here with our own dice, so the
// picture opens already ablaze.
void Kindle(Picture& picture, int passes) {
  Dice dice(0x7A4F1);
  for (int pass = 0; pass < passes; ++pass) {
    for (const FlameRegion& region : kFlameRegions) {
      for (int y = kFlameTop + 1; y <= kFlameBottom; ++y) {
        for (int x = region.xFirst + 1; x <= region.xLast - 1; ++x) {
          const int c = picture.At(x, y);
          auto signedAt = [&](int px, int py) {
            const int v = picture.At(px, py);
            return v >= 128 ? v - 256 : v;
          };
          const int s =
              signedAt(x, y - 1) + signedAt(x, y + 1) + signedAt(x - 1, y) + signedAt(x + 1, y);
          const int next = (s < 0 || s > 4 * c) ? (c + 1) & 255 : (c >= 2 ? c - 2 : c);
          picture.At(x, y) = static_cast<std::uint8_t>(next);
          picture.At(x, y - 1) = static_cast<std::uint8_t>(next);
        }
      }
      const int a = region.xFirst, b = region.xLast - 1;
      const int centre = a + (b - a) / 2;
      for (int x = region.xFirst + 1; x <= region.xLast - 1; ++x) {
        const int q = 150 * std::abs(centre - x) / (b - a);
        picture.At(x, kFlameBottom) = static_cast<std::uint8_t>((80 + dice.Below(5) - q) & 255);
      }
    }
  }
}

}  // namespace

Picture MakeSplash(const std::string& assets) {
  Picture picture;
  picture.palette = ReadPalette(assets + "/palettes/splash.pal");
  const Font font = BigFont(assets);

  // The word stands under the seven flames: C, D, L and the last E burn
  // right above their letters, the others between two.
  const std::string word = "ESCADRILLE";
  const LetterStyle steel{
      .scale = 4, .first = 91, .count = 16, .outline = 107, .highlight = 113, .spacing = 0};
  int lettersWidth = 0;
  for (char c : word) lettersWidth += TextWidth(font, std::string(1, c), steel);
  const int left = kFlameRegions[0].xFirst, right = kFlameRegions[6].xLast;
  const double gap =
      static_cast<double>(right - left + 1 - lettersWidth) / static_cast<double>(word.size() - 1);
  double x = left;
  for (char c : word) {
    const std::string letter(1, c);
    DrawLetters(picture, font, letter, static_cast<int>(std::lround(x)), kFlameBottom + 4, steel);
    x += TextWidth(font, letter, steel) + gap;
  }
  const LetterStyle caption{.scale = 1, .first = 118, .count = 2, .highlight = 119};
  CentredLetters(picture, font, "UN JEU POUR UN A QUATRE PILOTES", 150, caption);
  const LetterStyle prompt{.scale = 1, .first = 117, .count = 1, .highlight = 118};
  CentredLetters(picture, font, "APPUYEZ SUR ECHAP", 180, prompt);

  Dice dice(0x5EED);
  ScatterStars(picture, dice, 140, 116, 4, 0, kFlameTop - 6);
  ScatterStars(picture, dice, 60, 116, 3, 142, kHeight);
  Kindle(picture, 160);
  return picture;
}

// ---- image3.pcx and title.pcx -------------------------------------------------------

Picture MakeTitleBackdrop(const std::string& assets) {
  Picture picture;
  picture.palette = ReadPalette(assets + "/palettes/title.pal");
  DrawNebula(picture, 0xB0B, 13, 28, 90, 1.1, 0.35);

  // A ringed planet low on the left, lit from the upper right; the far half
  // of its rings passes behind it, the near half in front.
  const double cx = 78, cy = 128, radius = 38;
  const double tiltSin = std::sin(-0.32), tiltCos = std::cos(-0.32);
  auto ring = [&](bool front) {
    for (int y = 0; y < kPauseBandTop - 2; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double u = dx * tiltCos + dy * tiltSin, v = -dx * tiltSin + dy * tiltCos;
        const double r = std::sqrt(u * u + (v * 4.2) * (v * 4.2));
        if (r < radius * 1.35 || r > radius * 2.1) continue;
        if ((v > 0) != front) continue;
        const double stripes = 0.5 + 0.5 * std::sin(r * 0.9) * std::sin(r * 0.23);
        const double light = 0.35 + 0.65 * (u + radius * 2.1) / (radius * 4.2);
        const bool gap = r > radius * 1.68 && r < radius * 1.74;
        if (gap) continue;
        picture.At(x, y) = RampIndex(light * (0.45 + 0.55 * stripes), 65, 16, x, y);
      }
    }
  };
  ring(false);
  DrawPlanet(picture, {cx, cy, radius, 41, 24, 0.62, -0.55, 0.55, 0xC0FFEE});
  ring(true);
  // A small moon far away on the right.
  DrawPlanet(picture, {272, 138, 9, 81, 16, -0.6, -0.4, 0, 0x600D});
  StarsAround(picture, 0x57A2, 300, 13 + 10);
  return picture;
}

Picture MakeTitle(const std::string& assets) {
  Picture picture;
  picture.palette = ReadPalette(assets + "/palettes/title.pal");
  const Font font = BigFont(assets);
  const LetterStyle chrome{.scale = 4,
                           .first = 101,
                           .count = 16,
                           .outline = 117,
                           .highlight = 118,
                           .shadow = 119,
                           .spacing = 1};
  CentredLetters(picture, font, "ESCADRILLE", 34, chrome);
  const LetterStyle caption{.scale = 1, .first = 122, .count = 4, .outline = 119, .highlight = 127};
  CentredLetters(picture, font, "UN A QUATRE PILOTES", 84, caption);
  return picture;
}

// ---- image1.pcx: dawn over a cratered moon --------------------------------------------

Picture MakePauseDawn(const std::string& assets) {
  Picture picture;
  picture.palette = ReadPalette(assets + "/palettes/pause1.pal");
  const int horizon = 132;
  // The sky glows a little above the horizon.
  for (int y = horizon - 30; y < horizon; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double glow = std::pow((y - (horizon - 30)) / 30.0, 2.0);
      if (glow > 0.1) picture.At(x, y) = RampIndex(glow, 53, 4, x, y);
    }
  }
  // The giant rises behind the horizon, lit from the left.
  DrawPlanet(picture, {206, horizon + 10, 92, 13, 24, -0.75, -0.45, 0.7, 0xDA7});
  for (int y = 0; y < horizon; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // the ground hides what lies below the horizon
      if (y >= horizon) picture.At(x, y) = 0;
    }
  }
  // The ground: lit near the horizon, dark towards the viewer, with craters.
  for (int y = horizon; y < kHeight; ++y) {
    const double depth = (y - horizon) / static_cast<double>(kHeight - horizon);
    for (int x = 0; x < kWidth; ++x) {
      const double rough = Noise(x / 18.0, (y - horizon) / (4.0 + 30 * depth), 0x6A0, 4);
      double value = (1 - depth) * 0.7 * (0.55 + 0.45 * rough);
      if (y >= kPauseBandTop - 6) value *= 0.25;
      picture.At(x, y) = RampIndex(value, 37, 16, x, y);
    }
  }
  // Craters: a bright rim towards the light, a dark hollow.
  Dice dice(0xC7A7);
  for (int crater = 0; crater < 14; ++crater) {
    const double cy = horizon + 4 + dice.Unit() * 34;
    const double depth = (cy - horizon) / (kHeight - horizon);
    const double rx = 5 + dice.Unit() * 16 * (0.4 + depth), ry = rx * (0.18 + 0.35 * depth);
    const double cx = dice.Unit() * kWidth;
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y) {
      for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
        if (x < 0 || x >= kWidth || y < horizon || y >= kPauseBandTop - 6) continue;
        const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
        if (d > 1.15) continue;
        const double shade =
            d < 0.85 ? 0.12 + 0.2 * (x - cx + rx) / (2 * rx) : (x < cx ? 0.9 : 0.35);
        picture.At(x, y) = RampIndex(shade * (1 - depth * 0.6), 37, 16, x, y);
      }
    }
  }
  StarsAround(picture, 0xD0, 200);
  return picture;
}

// ---- image2.pcx: a nebula, a far sun and drifting rocks ----------------------------------

Picture MakePauseNebula(const std::string& assets) {
  Picture picture;
  picture.palette = ReadPalette(assets + "/palettes/pause2.pal");
  DrawNebula(picture, 0x2E8, 13, 28, 80, 1.25, -0.45);
  // The sun: a white core in a wide glow.
  const double sx = 70, sy = 46;
  for (int y = 0; y < kPauseBandTop; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x + 0.5 - sx, y + 0.5 - sy);
      const double rays = 0.93 + 0.07 * std::sin(std::atan2(y - sy, x - sx) * 6);
      const double value = d < 7 ? 1.0 : std::pow(7 / d, 1.4) * rays;
      if (value > 0.12) picture.At(x, y) = RampIndex(value, 57, 12, x, y);
    }
  }
  // Rocks lit from the sun's side.
  Dice dice(0x20C5);
  for (int rock = 0; rock < 11; ++rock) {
    const double radius = 3 + dice.Unit() * dice.Unit() * 22;
    const double cx = 110 + dice.Unit() * 200, cy = 20 + dice.Unit() * 130;
    const double lx = sx - cx, ly = sy - cy, length = std::hypot(lx, ly);
    Planet body{cx, cy, radius, 41, 16, lx / length * 0.8, ly / length * 0.8, 0, dice.Next()};
    // lumpy outline: a planet squashed by noise
    Picture lump = picture;
    DrawPlanet(lump, body);
    for (int y = 0; y < kPauseBandTop - 4; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double angle = std::atan2(y - cy, x - cx);
        const double edge = radius * (0.78 + 0.3 * Noise(std::cos(angle) * 2 + 5,
                                                         std::sin(angle) * 2 + 5, body.seed, 2));
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= edge && lump.At(x, y) != picture.At(x, y)) {
          picture.At(x, y) = lump.At(x, y);
        }
      }
    }
  }
  StarsAround(picture, 0x2A, 280, 13 + 10);
  return picture;
}

// ---- thanks.pcx ----------------------------------------------------------------------

Picture MakeThanks(const std::string& assets) {
  Picture picture;
  picture.palette = ReadPalette(assets + "/palettes/thanks.pal");
  const Font font = BigFont(assets);
  // The limb of a blue planet along the bottom, under a thin glow.
  const double cx = 160, cy = 560, radius = 420;
  for (int y = 100; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d > radius && d < radius + 14) {
        picture.At(x, y) = RampIndex(1 - (d - radius) / 14, 37, 4, x, y);
      }
    }
  }
  DrawPlanet(picture, {cx, cy, radius, 13, 24, 0.1, -0.995, 0.25, 0x7A4});
  StarsAround(picture, 0x7E, 220);

  LetterStyle gold{.scale = 2,
                   .first = 101,
                   .count = 6,
                   .outline = 113,
                   .highlight = 114,
                   .shadow = 115,
                   .spacing = 1};
  CentredLetters(picture, font, "MERCI D'AVOIR JOUE", 30, gold);
  gold.scale = 3;
  CentredLetters(picture, font, "A ESCADRILLE", 62, gold);
  const LetterStyle small{.scale = 1, .first = 118, .count = 2, .highlight = 119};
  CentredLetters(picture, font, "A BIENTOT, PILOTES !", 110, small);
  return picture;
}

std::vector<NamedPicture> MakeAllPictures(const std::string& assets) {
  std::vector<NamedPicture> pictures;
  pictures.push_back({"tarvik.pcx", MakeSplash(assets)});
  pictures.push_back({"image3.pcx", MakeTitleBackdrop(assets)});
  pictures.push_back({"title.pcx", MakeTitle(assets)});
  pictures.push_back({"vq.pcx", MakeSpriteSheet(assets)});
  pictures.push_back({"image1.pcx", MakePauseDawn(assets)});
  pictures.push_back({"image2.pcx", MakePauseNebula(assets)});
  pictures.push_back({"thanks.pcx", MakeThanks(assets)});
  return pictures;
}

}  // namespace escadrille::pictures
