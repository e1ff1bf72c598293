// vq.pcx: every sprite at its rectangle of the atlas, from the pixel maps in
// assets/sprites. The craft of types 1..3 are drawn once per player in that
// player's family of shades; enemies are drawn facing right and mirrored for
// their leftward picture.
#include <stdexcept>

#include "pictures.h"
#include "video/sprite_atlas.h"

namespace escadrille::pictures {
namespace {

// Shades P1..P5 of each player: darkest, dark, the player's colour, light,
// highlight. Players 1..4 fly in 40, 50, 60 and 30.
constexpr std::uint8_t kPlayerShades[4][5] = {
    {34, 35, 40, 36, 37},
    {52, 53, 50, 54, 55},
    {56, 57, 60, 61, 62},
    {28, 29, 30, 31, 32},
};

struct Sources {
  SpriteFile craft, enemies, small;
};

const PixelMap& Find(const SpriteFile& file, const std::string& name) {
  const auto found = file.sprites.find(name);
  if (found == file.sprites.end()) throw std::runtime_error("no sprite " + name);
  return found->second;
}

// player 0: a sprite without player shades.
void Place(Picture& sheet, const SpriteFile& file, const std::string& name, const SpriteRect& rect,
           int player, bool mirrored) {
  const PixelMap& map = Find(file, name);
  if (map.width != rect.width || map.height != rect.height) {
    throw std::runtime_error(name + " is " + std::to_string(map.width) + "x" +
                             std::to_string(map.height) + ", its rectangle " +
                             std::to_string(rect.width) + "x" + std::to_string(rect.height));
  }
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const int from = mirrored ? map.width - 1 - x : x;
      const LegendEntry& entry =
          file.legend.at(map.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(from)]);
      std::uint8_t colour = static_cast<std::uint8_t>(entry.index);
      if (entry.playerShade != 0) {
        if (player == 0) throw std::runtime_error(name + " has player shades");
        colour = kPlayerShades[player - 1][entry.playerShade - 1];
      }
      sheet.At(rect.sx + x, rect.sy + y) = colour;
    }
  }
}

}  // namespace

Picture MakeSpriteSheet(const std::string& assets) {
  Picture sheet;
  sheet.palette = ReadPalette(assets + "/palettes/game.pal");
  const Sources sources{ReadSpriteFile(assets + "/sprites/craft.txt"),
                        ReadSpriteFile(assets + "/sprites/enemies.txt"),
                        ReadSpriteFile(assets + "/sprites/small.txt")};

  for (int type = 1; type <= 3; ++type) {
    for (int player = 1; player <= 4; ++player) {
      Place(sheet, sources.craft, "ship" + std::to_string(type), ShipSprite(type, player), player,
            false);
    }
  }
  // Ship type 4 is enemy kind 8's rightward picture, placed with the enemies.
  for (int kind = 1; kind <= 8; ++kind) {
    const std::string name = "enemy" + std::to_string(kind);
    const SpriteRect rightward = EnemySprite(kind, Facing::rightward);
    const SpriteRect leftward = EnemySprite(kind, Facing::leftward);
    Place(sheet, sources.enemies, name, rightward, 0, false);
    if (!(leftward == rightward)) Place(sheet, sources.enemies, name, leftward, 0, true);
  }
  Place(sheet, sources.small, "explosion", ExplosionSprite, 0, false);
  Place(sheet, sources.small, "cursor", CursorSprite, 0, false);
  for (int kind = kFirstBonusKind; kind <= kLastBonusKind; ++kind) {
    Place(sheet, sources.small, "bonus" + std::to_string(kind), BonusSprite(kind), 0, false);
  }
  return sheet;
}

}  // namespace escadrille::pictures
