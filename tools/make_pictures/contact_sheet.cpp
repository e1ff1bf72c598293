// The contact sheet: the seven pictures side by side in their own colours,
// and the sprite sheet enlarged with every rectangle of the atlas outlined.
#include "pictures.h"
#include "video/sprite_atlas.h"

namespace escadrille::pictures {
namespace {

// Spacing in sheet pixels around and between the pictures of the grid, and below the enlarged
// atlas.
constexpr int kGap = 8;
constexpr int kAtlasScale = 3;

// An RGB canvas with three bytes per pixel, row by row. Put drops any point off the canvas, so
// pastes and outlines that reach an edge are clipped.
struct Sheet {
  int width, height;
  std::vector<std::uint8_t> rgb;
  void Put(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const auto at = static_cast<std::size_t>(y * width + x) * 3;
    rgb[at] = colour.red;
    rgb[at + 1] = colour.green;
    rgb[at + 2] = colour.blue;
  }
  // Nearest-neighbour enlargement: each sheet pixel shows source pixel (x / scale, y / scale). At
  // scale 3, sheet pixels 0..2 all show source pixel 0.
  void Paste(const Picture& picture, int left, int top, int scale) {
    for (int y = 0; y < kHeight * scale; ++y) {
      for (int x = 0; x < kWidth * scale; ++x) {
        Put(left + x, top + y, picture.Colour(picture.At(x / scale, y / scale)));
      }
    }
  }
  // A frame just outside the rectangle, in sheet pixels.
  void Outline(const SpriteRect& rect, int left, int top, Rgb colour) {
    // With sx 10 and width 4 at scale 3, the sprite covers columns left+30..left+41, so the frame
    // lands on left+29 and left+42 and never covers a sprite pixel.
    const int x0 = left + rect.sx * kAtlasScale - 1, y0 = top + rect.sy * kAtlasScale - 1;
    const int x1 = left + (rect.sx + rect.width) * kAtlasScale;
    const int y1 = top + (rect.sy + rect.height) * kAtlasScale;
    for (int x = x0; x <= x1; ++x) {
      Put(x, y0, colour);
      Put(x, y1, colour);
    }
    for (int y = y0; y <= y1; ++y) {
      Put(x0, y, colour);
      Put(x1, y, colour);
    }
  }
};

}  // namespace

bool WriteContactSheet(const std::string& path, const std::vector<NamedPicture>& pictures) {
  const int columns = 4;
  Sheet sheet{columns * kWidth + (columns + 1) * kGap, 0, {}};
  // Rows round up: seven pictures in four columns need two rows.
  const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
  const int atlasTop = kGap + rows * (kHeight + kGap);
  sheet.height = atlasTop + kHeight * kAtlasScale + kGap;
  // Every byte set to 48 gives a grey background behind the gaps and any empty grid cells.
  sheet.rgb.assign(static_cast<std::size_t>(sheet.width * sheet.height) * 3, 48);

  const Picture* spriteSheet = nullptr;
  for (int i = 0; i < static_cast<int>(pictures.size()); ++i) {
    const NamedPicture& named = pictures[static_cast<std::size_t>(i)];
    sheet.Paste(named.picture, kGap + (i % columns) * (kWidth + kGap),
                kGap + (i / columns) * (kHeight + kGap), 1);
    if (named.fileName == "vq.pcx") spriteSheet = &named.picture;
  }
  // Without the sprite sheet, nothing is written and the call reports failure.
  if (spriteSheet == nullptr) return false;

  // Centres the enlarged sheet under the grid.
  const int atlasLeft = (sheet.width - kWidth * kAtlasScale) / 2;
  sheet.Paste(*spriteSheet, atlasLeft, atlasTop, kAtlasScale);
  constexpr Rgb kCraft{0, 255, 255}, kEnemy{255, 64, 64}, kBonus{255, 255, 0},
      kSingle{255, 255, 255};
  // Outlines are drawn after the paste, so they lie on top of it, and where two frames meet, the
  // one drawn later keeps its colour.
  for (int kind = 1; kind <= 8; ++kind) {
    sheet.Outline(EnemySprite(kind, Facing::rightward), atlasLeft, atlasTop, kEnemy);
    sheet.Outline(EnemySprite(kind, Facing::leftward), atlasLeft, atlasTop, kEnemy);
  }
  for (int type = 1; type <= 4; ++type) {
    for (int player = 1; player <= 4; ++player) {
      sheet.Outline(ShipSprite(type, player), atlasLeft, atlasTop, kCraft);
    }
  }
  for (int kind = kFirstBonusKind; kind <= kLastBonusKind; ++kind) {
    sheet.Outline(BonusSprite(kind), atlasLeft, atlasTop, kBonus);
  }
  sheet.Outline(ExplosionSprite, atlasLeft, atlasTop, kSingle);
  sheet.Outline(CursorSprite, atlasLeft, atlasTop, kSingle);
  return WriteRgbPng(path, sheet.width, sheet.height, sheet.rgb);
}

}  // namespace escadrille::pictures
