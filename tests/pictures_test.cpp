// The pictures the build draws into the play directory: readable by the
// game's loader and by an independent decoder alike, every sprite where the
// atlas says, and colours that show what the game draws with them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "video/pcx.h"
#include "video/sprite_atlas.h"

namespace escadrille {
namespace {

namespace fs = std::filesystem;

// The same seven pictures go through both the comparison with the independent decoder and the
// byte-for-byte regeneration check below.
const char* const kPictureNames[] = {"tarvik.pcx", "title.pcx",  "vq.pcx",    "image1.pcx",
                                     "image2.pcx", "image3.pcx", "thanks.pcx"};

// Holds one picture as the game's loader leaves it: the pixels are row-major, 320 per row, so
// At(5, 2) reads byte 645. The palette is copied out of the global Palette after the load.
struct Loaded {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenBytes);
  std::array<std::uint8_t, kPaletteBytes> palette{};

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(320 * y + x)]; }
  // Weighted sum of the entry's three 8-bit components with the Rec. 601 luma weights, so it runs
  // from 0 for black to 255 for white.
  double Brightness(int index) const {
    const auto at = static_cast<std::size_t>(index) * 3;
    return 0.299 * palette[at] + 0.587 * palette[at + 1] + 0.114 * palette[at + 2];
  }
  // Euclidean distance between two palette entries in 8-bit RGB space; black to white gives sqrt(3
  // * 255 * 255), about 441.7.
  double Distance(int a, int b) const {
    double sum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const double d = palette[static_cast<std::size_t>(a) * 3 + c] -
                       palette[static_cast<std::size_t>(b) * 3 + c];
      sum += d * d;
    }
    return std::sqrt(sum);
  }
};

fs::path PicturePath(const std::string& name) { return fs::path(ESCADRILLE_PICTURES_DIR) / name; }

// Resets the headless machine first, so no earlier test's palette or colour table can carry over.
// Palette is copied only after LoadPcx has filled it.
Loaded LoadWithGame(const std::string& name) {
  headless::Reset();
  Loaded loaded;
  const fs::path before = fs::current_path();
  // LoadPcx gets a bare name and the game resolves it against the working directory, so the test
  // moves there and back around the load.
  fs::current_path(ESCADRILLE_PICTURES_DIR);  // the game loads from where it runs
  LoadPcx(name, loaded.pixels.data());
  fs::current_path(before);
  std::copy(std::begin(Palette), std::end(Palette), loaded.palette.begin());
  return loaded;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, which
// then fails the size or equality checks.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Pictures, GameAndIndependentDecoderReadTheSamePixelsAndColours) {
  const fs::path scratch = fs::temp_directory_path() / "escadrille-pictures-decoded";
  fs::create_directories(scratch);
  for (const char* name : kPictureNames) {
    SCOPED_TRACE(name);
    const Loaded game = LoadWithGame(name);
    const fs::path decoded = scratch / (std::string(name) + ".raw");
    // The external decoder writes a sidecar holding the 64000 pixels followed by the 768 palette
    // bytes, and that layout is what the two comparisons below slice.
    const std::string command = std::string("/usr/bin/python3 ") + ESCADRILLE_PICTURE_DECODER +
                                " " + PicturePath(name).string() + " " + decoded.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::uint8_t> independent = ReadFile(decoded);
    // Checked before std::equal, so that both comparisons stay inside the sidecar.
    ASSERT_EQ(independent.size(), kScreenBytes + kPaletteBytes);
    EXPECT_TRUE(std::equal(game.pixels.begin(), game.pixels.end(), independent.begin()));
    EXPECT_TRUE(
        std::equal(game.palette.begin(), game.palette.end(), independent.begin() + kScreenBytes));
  }
  fs::remove_all(scratch);
}

TEST(Pictures, DrawingAgainMakesTheSameBytes) {
  const fs::path again = fs::temp_directory_path() / "escadrille-pictures-again";
  fs::create_directories(again);
  // The generator draws every picture again into a fresh directory; equal bytes show that its
  // output does not depend on the run.
  const std::string command = std::string(ESCADRILLE_MAKE_PICTURES) + " --assets " +
                              ESCADRILLE_ASSETS_DIR + " --out " + again.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : kPictureNames) {
    EXPECT_EQ(ReadFile(again / name), ReadFile(PicturePath(name))) << name;
  }
  fs::remove_all(again);
}

// Every rectangle of the atlas, and nothing else, holds sprite pixels.
TEST(Pictures, SpriteSheetHoldsASpriteInEveryRectangleAndNothingElse) {
  const Loaded sheet = LoadWithGame("vq.pcx");
  // The list holds the explosion and the cursor, 16 ship rectangles (4 types for each of 4
  // players), 16 enemy rectangles and one per bonus kind. Every pixel they cover is marked in
  // covered.
  std::vector<SpriteRect> rects{ExplosionSprite, CursorSprite};
  for (int type = 1; type <= 4; ++type) {
    for (int player = 1; player <= 4; ++player) rects.push_back(ShipSprite(type, player));
  }
  for (int kind = 1; kind <= 8; ++kind) {
    rects.push_back(EnemySprite(kind, Facing::rightward));
    rects.push_back(EnemySprite(kind, Facing::leftward));
  }
  for (int kind = kFirstBonusKind; kind <= kLastBonusKind; ++kind) {
    rects.push_back(BonusSprite(kind));
  }
  std::vector<bool> covered(kScreenBytes, false);
  for (const SpriteRect& rect : rects) {
    int drawn = 0;
    for (int y = rect.sy; y < rect.sy + rect.height; ++y) {
      for (int x = rect.sx; x < rect.sx + rect.width; ++x) {
        drawn += sheet.At(x, y) != 0;
        covered[static_cast<std::size_t>(320 * y + x)] = true;
      }
    }
    // Integer division sets the bar: a 16 by 16 rectangle needs more than 51 non-zero pixels.
    EXPECT_GT(drawn, rect.width * rect.height / 5)
        << "rectangle at " << rect.sx << "," << rect.sy << " is nearly empty";
  }
  int stray = 0;
  // Counts non-zero pixels that lie outside every listed rectangle; there must be none.
  for (std::size_t at = 0; at < kScreenBytes; ++at) stray += !covered[at] && sheet.pixels[at] != 0;
  EXPECT_EQ(stray, 0);
}

// The same player's craft are one shape in four families of colours, and
// facing pictures of an enemy are mirror images.
TEST(Pictures, CraftAreRecolouredPerPlayerAndEnemiesFaceTheirWay) {
  const Loaded sheet = LoadWithGame("vq.pcx");
  // Only ship types 1 to 3 are compared here. Player 1's rectangle is the reference, with the same
  // transparency mask in each other player's rectangle and at least one differing pixel.
  for (int type = 1; type <= 3; ++type) {
    const SpriteRect first = ShipSprite(type, 1);
    for (int player = 2; player <= 4; ++player) {
      const SpriteRect other = ShipSprite(type, player);
      int differing = 0;
      for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
          const std::uint8_t a = sheet.At(first.sx + x, first.sy + y);
          const std::uint8_t b = sheet.At(other.sx + x, other.sy + y);
          EXPECT_EQ(a == 0, b == 0) << "type " << type << " player " << player;
          differing += a != b;
        }
      }
      EXPECT_GT(differing, 0) << "type " << type << " player " << player << " is not recoloured";
    }
  }
  for (int kind = 1; kind <= 8; ++kind) {
    const SpriteRect right = EnemySprite(kind, Facing::rightward);
    const SpriteRect left = EnemySprite(kind, Facing::leftward);
    // When both facings share one rectangle there is nothing to mirror, and comparing it with
    // itself would fail on any sprite that is not symmetric.
    if (left == right) continue;  // the mine spins: one picture for both ways
    for (int y = 0; y < right.height; ++y) {
      for (int x = 0; x < right.width; ++x) {
        // Column x of the rightward picture must equal column width - 1 - x of the leftward one,
        // row by row.
        ASSERT_EQ(sheet.At(right.sx + x, right.sy + y),
                  sheet.At(left.sx + left.width - 1 - x, left.sy + y))
            << "kind " << kind;
      }
    }
  }
}

TEST(Pictures, GameColoursAreVisibleAndPlayersStandApart) {
  const Loaded sheet = LoadWithGame("vq.pcx");
  // 40, 50, 60 and 30 are the players' colours and 44 is the enemy shots' colour. The stars 16 to
  // 27 must be visible and grow brighter or stay equal from one index to the next.
  const int players[] = {40, 50, 60, 30};
  for (int index : {40, 50, 60, 30, 44}) EXPECT_GT(sheet.Brightness(index), 60) << index;
  for (int star = 16; star <= 27; ++star) EXPECT_GT(sheet.Brightness(star), 30) << star;
  for (int star = 17; star <= 27; ++star) {
    EXPECT_GE(sheet.Brightness(star), sheet.Brightness(star - 1)) << star;
  }
  for (int a : players) {
    for (int b : players) {
      if (a < b) {
        EXPECT_GT(sheet.Distance(a, b), 100) << a << " and " << b;
      }
    }
    for (int star = 16; star <= 27; ++star) EXPECT_GT(sheet.Distance(a, star), 60) << a;
    EXPECT_GT(sheet.Distance(a, 44), 60) << a << " and the enemy shots";
  }
  // The pulse ramp: readable everywhere and without jumps.
  double longest = 0, total = 0;
  // The ramp spans indices 39 to 51, which gives 12 steps. The longest step must be below twice
  // their mean (total / 12), so no single step dominates.
  for (int index = 39; index <= 51; ++index) EXPECT_GT(sheet.Brightness(index), 60) << index;
  for (int index = 40; index <= 51; ++index) {
    const double step = sheet.Distance(index - 1, index);
    EXPECT_GT(step, 0) << index;
    longest = std::max(longest, step);
    total += step;
  }
  EXPECT_LT(longest, 2 * total / 12);
}

TEST(Pictures, SplashFlamesRunFromBlackToWhiteUnderALogo) {
  const Loaded splash = LoadWithGame("tarvik.pcx");
  // The flame ramp runs from black at index 0 to above 240 at index 90 without getting darker
  // anywhere. At index 45 red must exceed blue by more than 100.
  EXPECT_EQ(splash.Brightness(0), 0);
  EXPECT_GT(splash.Brightness(90), 240);
  for (int index = 1; index <= 90; ++index) {
    EXPECT_GE(splash.Brightness(index), splash.Brightness(index - 1)) << index;
  }
  // Red comes before green in a fire: the ramp's middle is warm.
  EXPECT_GT(splash.palette[45 * 3], splash.palette[45 * 3 + 2] + 100);
  // Seven column ranges, inclusive. Each must hold more than 40 logo pixels (index above 90) in
  // rows 93 to 139, and its edge columns must stay within the flame ramp in rows 50 to 93.
  const int regions[7][2] = {{9, 45},    {69, 98},   {119, 137}, {140, 158},
                             {179, 208}, {228, 244}, {277, 310}};
  for (const auto& region : regions) {
    int logo = 0;
    for (int y = 93; y < 140; ++y) {
      for (int x = region[0]; x <= region[1]; ++x) logo += splash.At(x, y) > 90;
    }
    EXPECT_GT(logo, 40) << "nothing burns under " << region[0] << ".." << region[1];
    // The flames' edges and the row below them are read by the flames: no
    // logo colours there, which would count as negative heat.
    for (int y = 50; y <= 93; ++y) {
      EXPECT_LE(splash.At(region[0], y), 90);
      EXPECT_LE(splash.At(region[1], y), 90);
    }
  }
}

// The title and image3 must share one palette. Rows 0 to 198 are scanned: each half needs more
// than 1000 drawn pixels, and more than 32000 pixels must stay at 0.
TEST(Pictures, TitleSharesItsColoursWithItsBackdropAndStandsInBothHalves) {
  const Loaded title = LoadWithGame("title.pcx");
  const Loaded backdrop = LoadWithGame("image3.pcx");
  EXPECT_EQ(title.palette, backdrop.palette);
  int left = 0, right = 0, clear = 0;
  for (int y = 0; y < 199; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (title.At(x, y) == 0) {
        ++clear;
      } else {
        (x < 160 ? left : right) += 1;
      }
    }
  }
  EXPECT_GT(left, 1000);
  EXPECT_GT(right, 1000);
  EXPECT_GT(clear, 320 * 100);
}

// Colour 100 stands out from every colour under the two pause lines.
TEST(Pictures, PauseTextsAreReadableOverEveryBackdrop) {
  for (const char* name : {"image1.pcx", "image2.pcx", "image3.pcx"}) {
    const Loaded backdrop = LoadWithGame(name);
    EXPECT_GT(backdrop.Brightness(100), 150) << name;
    // The pause lines cover rows 176 to 191 and columns 77 to 236. Colour 100 must be brighter
    // than every pixel under it by more than 100.
    for (int y = 176; y <= 191; ++y) {
      for (int x = 77; x <= 236; ++x) {
        const double under = backdrop.Brightness(backdrop.At(x, y));
        ASSERT_GT(backdrop.Brightness(100) - under, 100) << name << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace escadrille
