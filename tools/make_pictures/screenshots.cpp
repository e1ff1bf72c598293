// Screenshots as a player sees the pictures: loaded with the game's own
// LoadPcx and drawn with its Blit, DrawExplosion, DrawText and PutPixel on the
// headless machine, then saved from the Screen with the colours in force.
#include <filesystem>
#include <string>

#include "pictures.h"
#include "platform/headless/headless.h"
#include "video/blitter.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"
#include "video/sprite_atlas.h"

namespace escadrille::pictures {
namespace {

void Sprite(const SpriteRect& rect, int x, int y) {
  Blit(rect.width, rect.height, SpriteSheet(), static_cast<std::int16_t>(rect.sx),
       static_cast<std::int16_t>(rect.sy), BackBuffer(), static_cast<std::int16_t>(x),
       static_cast<std::int16_t>(y), BlitMode::transparent);
}

// A row of shot pixels, as shots in flight leave them along a line.
void Shots(int x, int y, int count, int step, std::uint8_t colour) {
  for (int i = 0; i < count; ++i) {
    const int px = x + i * step;
    if (px >= 0 && px < kWidth) {
      PutPixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(y), colour);
    }
  }
}

// The corners of the head-up display: "NAME : SCORE" and the two bars.
void Corner(int player, const std::string& name, int score, int shield, int fuel,
            std::uint8_t colour) {
  const std::string text = name + " : " + std::to_string(score);
  const bool right = player == 2 || player == 4;
  const bool bottom = player >= 3;
  const int x = right ? 310 - 6 * static_cast<int>(text.size()) : 0;
  DrawText(static_cast<std::int16_t>(x), static_cast<std::int16_t>(bottom ? 189 : 0), text, colour);
  const int rows[2] = {bottom ? 197 : 8, bottom ? 199 : 10};
  const int lengths[2] = {shield, fuel};
  for (int bar = 0; bar < 2; ++bar) {
    for (int i = 0; i <= lengths[bar]; ++i) {
      PutPixel(static_cast<std::int16_t>(right ? 319 - i : 7 + i),
               static_cast<std::int16_t>(rows[bar]), colour);
    }
  }
}

void GameFrame() {
  LoadPcx("vq.pcx", SpriteSheet());
  // The starfield of the intro: 1001 stars of colours 16..27.
  std::fill_n(BackgroundBuffer(), kBackgroundBytes, std::uint8_t{0});
  Dice dice(0x5757);
  for (int star = 0; star < 1001; ++star) {
    const auto colour = static_cast<std::uint8_t>(16 + dice.Below(12));
    BackgroundBuffer()[dice.Below(201) * kWidth + dice.Below(kWidth)] = colour;
  }
  CopyScrolled(BackgroundBuffer(), BackBuffer(), 37);

  constexpr std::uint8_t kColours[4] = {40, 50, 60, 30};
  // The craft: ship types 1, 2 and 3 of every player, in columns.
  for (int player = 1; player <= 4; ++player) {
    const int row = 16 + (player - 1) * 28;
    Sprite(ShipSprite(1, player), 8, row);
    Sprite(ShipSprite(2, player), 50, row + 7);
    Sprite(ShipSprite(3, player), 72, row + 9);
    Shots(88 + player * 2, row + 12, 4, 7, kColours[player - 1]);
  }
  Sprite(ShipSprite(4, 1), 8, 134);
  Shots(172, 151, 3, 9, 40);

  // Every enemy kind facing right (upper row) and left (lower row).
  for (int kind = 1; kind <= 5; ++kind) {
    Sprite(EnemySprite(kind, Facing::rightward), 100 + (kind - 1) * 19, 14);
    Sprite(EnemySprite(kind, Facing::leftward), 100 + (kind - 1) * 19, 30);
  }
  Sprite(EnemySprite(6, Facing::rightward), 204, 12);
  Sprite(EnemySprite(6, Facing::leftward), 262, 12);
  Sprite(EnemySprite(7, Facing::rightward), 100, 46);
  Sprite(EnemySprite(7, Facing::leftward), 208, 46);
  Sprite(EnemySprite(8, Facing::leftward), 152, 90);
  Shots(140, 110, 3, 6, 44);
  Shots(190, 22, 4, 5, 44);
  Shots(80, 72, 3, 5, 44);

  // The bonuses, kinds 10..28.
  for (int kind = kFirstBonusKind; kind <= kLastBonusKind; ++kind) {
    const int i = kind - kFirstBonusKind;
    Sprite(BonusSprite(kind), 176 + (i % 10) * 10, 134 + (i / 10) * 14);
  }
  DrawExplosion(250, 96);
  DrawExplosion(268, 108);
  DrawExplosion(120, 160);
  DrawExplosion(312, 160);

  Corner(1, "ANNE", 1250, 40, 31, 40);
  Corner(2, "BRUNO", 800, 12, 48, 50);
  Corner(3, "CLAIRE", 2400, 48, 20, 60);
  Corner(4, "DAVID", 75, 30, 6, 30);
  Present();
}

}  // namespace

bool WriteScreenshots(const std::string& playDir, const std::string& outDir) {
  namespace fs = std::filesystem;
  const fs::path out = fs::absolute(outDir);
  const fs::path before = fs::current_path();
  fs::current_path(playDir);  // the game loads its pictures from where it runs
  headless::Reset();
  OpenGraphics();
  auto save = [&](const char* name) {
    return headless::SaveScreenPng((out / name).string().c_str());
  };
  bool saved = true;

  LoadPcx("tarvik.pcx", Screen());
  saved &= save("splash.png");

  // The title at the end of its slide-in: both halves over image3.pcx, in
  // the title's colours.
  LoadPcx("image3.pcx", BackgroundBuffer());
  LoadPcx("title.pcx", SpriteSheet());
  CopyScrolled(BackgroundBuffer(), BackBuffer(), 0);
  Blit(160, 199, SpriteSheet(), 0, 0, BackBuffer(), 0, 0, BlitMode::transparent);
  Blit(160, 199, SpriteSheet(), 160, 0, BackBuffer(), 160, 0, BlitMode::transparent);
  Present();
  saved &= save("title.png");

  GameFrame();
  saved &= save("game.png");

  for (int n = 1; n <= 3; ++n) {
    ClearBuffer(Screen());
    LoadPcx("image" + std::to_string(n) + ".pcx", BackBuffer());
    DrawText(132, 175, "PAUSE", 100);
    DrawText(70, 185, "APPUYER SUR F2 POUR QUITTER", 100);
    Present();
    saved &= save(("pause-" + std::to_string(n) + ".png").c_str());
  }

  ClearBuffer(Screen());
  LoadPcx("thanks.pcx", Screen());
  saved &= save("closing.png");

  CloseGraphics();
  fs::current_path(before);
  return saved;
}

}  // namespace escadrille::pictures
