// The sprite atlas: the rectangles the game cuts from "vq.pcx".
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "video/sprite_atlas.h"

namespace escadrille {

// Lets gtest print a SpriteRect as "(sx, sy, width, height)" in failure messages; it sits in
// escadrille so that argument-dependent lookup finds it for EXPECT_EQ.
std::ostream& operator<<(std::ostream& out, const SpriteRect& r) {
  return out << "(" << r.sx << ", " << r.sy << ", " << r.width << ", " << r.height << ")";
}

namespace {

TEST(AtlasTest, ShipSprites) {
  // Type 3's four pictures form a 2-by-2 block of 16x6 cells rather than a row, so no formula
  // covers them; player 3 is the lower right cell at (80, 6).
  EXPECT_EQ(ShipSprite(3, 3), (SpriteRect{80, 6, 16, 6}));
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE("player " + std::to_string(p));
    // Type 1 pictures stand 35 pixels apart from x = 96, so player 4 sits at 96 + 35 * 3 = 201.
    EXPECT_EQ(ShipSprite(1, p),
              (SpriteRect{static_cast<std::uint16_t>(96 + 35 * (p - 1)), 13, 35, 25}));
    EXPECT_EQ(ShipSprite(2, p), (SpriteRect{static_cast<std::uint16_t>(16 * (p - 1)), 0, 16, 11}));
    EXPECT_EQ(ShipSprite(4, p), (SpriteRect{0, 38, 160, 35}));
    // Ship type 4 and enemy kind 8 facing right must give the very same rectangle, which the
    // overlap check below relies on.
    EXPECT_EQ(ShipSprite(4, p), EnemySprite(8, Facing::rightward));
  }
}

TEST(AtlasTest, EnemySpritesByFacing) {
  EXPECT_EQ(EnemySprite(1, Facing::rightward), (SpriteRect{96, 0, 16, 9}));
  // An enemy cut at the right edge is drawn with this one, whatever its way.
  EXPECT_EQ(EnemySprite(1, Facing::leftward), (SpriteRect{112, 0, 16, 9}));
  // Kind 5 lists one position for both facings, so its two rectangles are equal.
  EXPECT_EQ(EnemySprite(5, Facing::rightward), EnemySprite(5, Facing::leftward));
}

TEST(AtlasTest, BonusSprites) {
  EXPECT_EQ(BonusSprite(10), (SpriteRect{186, 191, 7, 9}));
  EXPECT_EQ(BonusSprite(27), (SpriteRect{305, 191, 7, 9}));
  EXPECT_EQ(BonusSprite(28), (SpriteRect{172, 193, 14, 7}));
  // Kinds 10..27 sit in 7-pixel cells, so kind 27 lands at 186 + 7 * 17 = 305; kind 28 stands
  // apart and is left out of the loop.
  for (int kind = 10; kind <= 27; ++kind) {
    EXPECT_EQ(BonusSprite(kind).sx, 186 + 7 * (kind - 10)) << "kind " << kind;
  }
}

TEST(AtlasTest, KindsWithoutAPictureDrawNothing) {
  // 0 and 9 lie outside both kind ranges, 9 falling between enemy kind 8 and bonus kind 10; 29 is
  // one past the last bonus kind.
  for (const int kind : {0, 9, 29, 255}) {
    EXPECT_EQ(EnemySprite(kind, Facing::rightward), kNoSprite) << "kind " << kind;
    EXPECT_EQ(EnemySprite(kind, Facing::leftward), kNoSprite) << "kind " << kind;
    EXPECT_EQ(BonusSprite(kind), kNoSprite) << "kind " << kind;
  }
}

// Every rectangle of the atlas, each with the group of rectangles it is
// meant to share its place on the sheet with (0: with none).
struct AtlasEntry {
  std::string name;
  SpriteRect rect;
  // Nonzero only for rectangles allowed to sit exactly on another rectangle of the same group.
  int sharedGroup;
};

// Collects 53 entries: explosion and cursor, 16 ship pictures, 16 enemy pictures and 19 bonus
// pictures.
std::vector<AtlasEntry> AllEntries() {
  constexpr int kBigCraft = 1;    // craft type 4 is enemy kind 8 moving right
  constexpr int kRoundEnemy = 2;  // enemy kind 5 looks the same both ways
  std::vector<AtlasEntry> entries = {{"explosion", ExplosionSprite, 0},
                                     {"cursor", CursorSprite, 0}};
  for (int type = 1; type <= 4; ++type) {
    for (int p = 1; p <= 4; ++p) {
      entries.push_back({"ship type " + std::to_string(type) + " player " + std::to_string(p),
                         ShipSprite(type, p), type == 4 ? kBigCraft : 0});
    }
  }
  for (int kind = 1; kind <= 8; ++kind) {
    const int group = kind == 5 ? kRoundEnemy : 0;
    entries.push_back({"enemy " + std::to_string(kind) + " rightward",
                       EnemySprite(kind, Facing::rightward), kind == 8 ? kBigCraft : group});
    entries.push_back({"enemy " + std::to_string(kind) + " leftward",
                       EnemySprite(kind, Facing::leftward), group});
  }
  for (int kind = 10; kind <= 28; ++kind) {
    entries.push_back({"bonus " + std::to_string(kind), BonusSprite(kind), 0});
  }
  return entries;
}

TEST(AtlasTest, EveryRectangleLiesOnTheSheet) {
  for (const AtlasEntry& e : AllEntries()) {
    // A zero width or height would draw nothing, as kNoSprite does.
    EXPECT_GT(e.rect.width, 0) << e.name;
    EXPECT_GT(e.rect.height, 0) << e.name;
    // The sum is taken in int after promotion, so it cannot wrap; the sheet is 320 by 200.
    EXPECT_LE(e.rect.sx + e.rect.width, 320) << e.name << " " << e.rect;
    EXPECT_LE(e.rect.sy + e.rect.height, 200) << e.name << " " << e.rect;
  }
}

TEST(AtlasTest, NoTwoPicturesOverlapExceptTheSharedOnes) {
  const std::vector<AtlasEntry> entries = AllEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      const SpriteRect& a = entries[i].rect;
      const SpriteRect& b = entries[j].rect;
      // Half-open intervals: rectangles that only touch do not overlap, as bonus 10 (x 186..192)
      // and bonus 11 (from x 193) show.
      const bool overlap = a.sx < b.sx + b.width && b.sx < a.sx + a.width &&
                           a.sy < b.sy + b.height && b.sy < a.sy + a.height;
      if (!overlap) continue;
      // Overlap passes only between rectangles of the same nonzero group that are also identical;
      // a partial overlap inside a group still fails.
      const bool shared =
          entries[i].sharedGroup != 0 && entries[i].sharedGroup == entries[j].sharedGroup && a == b;
      EXPECT_TRUE(shared) << entries[i].name << " " << a << " overlaps " << entries[j].name << " "
                          << b;
    }
  }
}

}  // namespace
}  // namespace escadrille
