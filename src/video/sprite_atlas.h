// The sprite atlas: every rectangle of the sprite picture "vq.pcx" that the
// game draws from. This is the one place the rectangles are written down; the
// picture-making tool places its sprites by the same tables.
#pragma once

#include <cstdint>

namespace escadrille {

struct SpriteRect {
  std::uint16_t sx, sy, width, height;

  constexpr bool operator==(const SpriteRect&) const = default;
};

// A kind or ship type without a picture: zero size, so nothing is drawn.
inline constexpr SpriteRect kNoSprite{0, 0, 0, 0};

inline constexpr SpriteRect ExplosionSprite{160, 0, 13, 13};
inline constexpr SpriteRect CursorSprite{312, 190, 8, 9};

struct SheetPosition {
  std::uint16_t sx, sy;
};

// Ship types 1..3 have a picture per player; type 4 shares enemy kind 8's
// rightward picture with every player.
struct ShipSpriteRow {
  std::uint16_t width, height;
  SheetPosition player[4];
};
inline constexpr ShipSpriteRow kShipSprites[4] = {
    // type   w    h      player 1    player 2    player 3    player 4
    /* 1 */ {35, 25, {{96, 13}, {131, 13}, {166, 13}, {201, 13}}},
    /* 2 */ {16, 11, {{0, 0}, {16, 0}, {32, 0}, {48, 0}}},
    /* 3 */ {16, 6, {{64, 0}, {80, 0}, {80, 6}, {64, 6}}},
    /* 4 */ {160, 35, {{0, 38}, {0, 38}, {0, 38}, {0, 38}}},
};

enum class Facing : std::uint8_t { leftward, rightward };

struct EnemySpriteRow {
  std::uint16_t width, height;
  SheetPosition rightward, leftward;
};
inline constexpr EnemySpriteRow kEnemySprites[8] = {
    // kind   w    h     rightward    leftward
    /* 1 */ {16, 9, {96, 0}, {112, 0}},
    /* 2 */ {16, 11, {128, 0}, {144, 0}},
    /* 3 */ {16, 8, {173, 0}, {189, 0}},
    /* 4 */ {16, 11, {205, 0}, {221, 0}},
    /* 5 */ {11, 11, {237, 0}, {237, 0}},
    /* 6 */ {47, 25, {0, 13}, {47, 13}},
    /* 7 */ {104, 37, {0, 73}, {104, 73}},
    /* 8 */ {160, 35, {0, 38}, {160, 38}},
};

inline constexpr std::uint8_t kFirstBonusKind = 10;
inline constexpr std::uint8_t kLastBonusKind = 28;

// Bonus kinds 10..27 stand side by side in 7-pixel cells along the bottom of
// the sheet; kind 28, the screen bomb, is wider and stands apart.
inline constexpr SpriteRect kBonusSprites[19] = {
    // kind       sx   sy   w  h
    /* 10 */ {186, 191, 7, 9},
    /* 11 */ {193, 191, 7, 9},
    /* 12 */ {200, 191, 7, 9},
    /* 13 */ {207, 191, 7, 9},
    /* 14 */ {214, 191, 7, 9},
    /* 15 */ {221, 191, 7, 9},
    /* 16 */ {228, 191, 7, 9},
    /* 17 */ {235, 191, 7, 9},
    /* 18 */ {242, 191, 7, 9},
    /* 19 */ {249, 191, 7, 9},
    /* 20 */ {256, 191, 7, 9},
    /* 21 */ {263, 191, 7, 9},
    /* 22 */ {270, 191, 7, 9},
    /* 23 */ {277, 191, 7, 9},
    /* 24 */ {284, 191, 7, 9},
    /* 25 */ {291, 191, 7, 9},
    /* 26 */ {298, 191, 7, 9},
    /* 27 */ {305, 191, 7, 9},
    /* 28 */ {172, 193, 14, 7},
};

// shipType 1..4, player 1..4.
constexpr SpriteRect ShipSprite(int shipType, int player) {
  if (shipType < 1 || shipType > 4 || player < 1 || player > 4) return kNoSprite;
  const ShipSpriteRow& row = kShipSprites[shipType - 1];
  const SheetPosition at = row.player[player - 1];
  return {at.sx, at.sy, row.width, row.height};
}

// Enemy kind 1..8.
constexpr SpriteRect EnemySprite(int kind, Facing facing) {
  if (kind < 1 || kind > 8) return kNoSprite;
  const EnemySpriteRow& row = kEnemySprites[kind - 1];
  const SheetPosition at = facing == Facing::rightward ? row.rightward : row.leftward;
  return {at.sx, at.sy, row.width, row.height};
}

// Bonus kind 10..28.
constexpr SpriteRect BonusSprite(int kind) {
  if (kind < kFirstBonusKind || kind > kLastBonusKind) return kNoSprite;
  return kBonusSprites[kind - kFirstBonusKind];
}

}  // namespace escadrille
