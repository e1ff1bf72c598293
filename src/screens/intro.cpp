// The intro: the switches, the players' colours, the flame splash, the sliding
// title, the starfield, the sprite sheet and the setup screen, then the
// keyboard handler and, last of all, the random seed.
#include "common/one_based.h"
#include "game/random.h"
#include "game/world.h"
#include "input/keyboard.h"
#include "screens/flame_regions.h"
#include "screens/screens.h"
#include "video/blitter.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace escadrille {

namespace {

struct Switch {
  std::string_view lowerCase;
  std::string_view upperCase;
  std::uint8_t World::*flag;
};

// clang-format off
constexpr Switch kSwitches[] = {
    // either form            flag
    {"/strong", "/STRONG",    &World::strongMode},
    {"/tanker", "/TANKER",    &World::tankerMode},
    {"/bigger", "/BIGGER",    &World::biggerMode},
};
// clang-format on

constexpr std::uint16_t kTitleHalfWidth = 160;
constexpr std::uint16_t kTitleHeight = 199;  // the title's bottom row is never shown
constexpr std::uint16_t kSlideStepMs = 30;

constexpr int kStarCount = 1001;
constexpr std::uint8_t kFirstStarColour = 16;
constexpr std::uint16_t kStarColours = 12;
constexpr std::uint16_t kBackgroundRows = 201;

// One burning pass over every region, then the Escape test; the platform
// shows the picture there.
void FlamePass() {
  for (const FlameRegion& region : kFlameRegions) {
    FlameStep(region.xFirst, region.xLast, kFlameTop, kFlameBottom);
  }
}

// The title halves close in from both edges, one column a step. Escape held
// cuts it short: once it is released, the whole title stands at once.
void SlideInTitle() {
  LoadPcx("image3.pcx", BackgroundBuffer());
  LoadPcx("title.pcx", SpriteSheet());
  for (std::uint16_t i = 1; i <= kTitleHalfWidth; ++i) {
    if (EscapeTest()) {
      while (EscapeTest()) Idle();
      i = kTitleHalfWidth;
    }
    CopyScrolled(BackgroundBuffer(), BackBuffer(), 0);
    Blit(i, kTitleHeight, SpriteSheet(), static_cast<std::int16_t>(kTitleHalfWidth - i), 0,
         BackBuffer(), 0, 0, BlitMode::transparent);
    Blit(i, kTitleHeight, SpriteSheet(), kTitleHalfWidth, 0, BackBuffer(),
         static_cast<std::int16_t>(kScreenWidth - i), 0, BlitMode::transparent);
    Present();
    Delay(kSlideStepMs);
  }
}

// Two beeps over the finished title, then a hold that Escape does not shorten.
void HoldTitle() {
  Beep(2000, 50);
  Delay(50);
  Beep(3000, 50);
  Delay(2000);
}

void GivePlayersTheirColours() {
  for (std::uint8_t player = 1; player <= 4; ++player) {
    world.players[player].colour = kPlayerColours[player];
  }
}

}  // namespace

// 1001 stars of colours 16..27 over all 201 rows of the background. Drawn
// before the seeding, so the sky depends only on how long the flames burnt.
void MakeStarfield() {
  std::memset(BackgroundBuffer(), 0, kBackgroundBytes);
  for (int star = 0; star < kStarCount; ++star) {
    const auto colour = static_cast<std::uint8_t>(kFirstStarColour + Random(kStarColours));
    const std::uint16_t row = Random(kBackgroundRows);
    const std::uint16_t column = Random(kScreenWidth);
    BackgroundBuffer()[kScreenWidth * row + column] = colour;
  }
}

void ReadSwitches(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    for (const Switch& option : kSwitches) {
      if (argument == option.lowerCase || argument == option.upperCase) world.*option.flag = 1;
    }
  }
}

std::uint8_t FlameSeed(std::uint16_t a, std::uint16_t b, std::uint16_t x) {
  const int centre = a + (b - a) / 2;
  const int q = 150 * std::abs(centre - x) / (b - a);
  return static_cast<std::uint8_t>(80 + Random(5) - q);
}

void FlameStep(std::uint16_t xFirst, std::uint16_t xLast, std::uint16_t yTop,
               std::uint16_t yBottom) {
  std::uint8_t* screen = Screen();
  const auto pixel = [screen](int x, int y) -> std::uint8_t& {
    return screen[kScreenWidth * y + x];
  };
  // Neighbours of 128 and more count as negative, so they heat a pixel.
  const auto signedPixel = [&pixel](int x, int y) { return static_cast<std::int8_t>(pixel(x, y)); };
  // In place: each write lands in this row and the row above, and the
  // pixels read after it see it, so the flames climb a row a pass.
  for (int y = yTop + 1; y <= yBottom; ++y) {
    for (int x = xFirst + 1; x <= xLast - 1; ++x) {
      const std::uint8_t c = pixel(x, y);
      const auto s = static_cast<std::int16_t>(signedPixel(x, y - 1) + signedPixel(x, y + 1) +
                                               signedPixel(x - 1, y) + signedPixel(x + 1, y));
      std::uint8_t next = c;
      if (s < 0 || s > 4 * c) {
        next = static_cast<std::uint8_t>(c + 1);
      } else if (c >= 2) {
        next = static_cast<std::uint8_t>(c - 2);
      }
      pixel(x, y) = next;
      pixel(x, y - 1) = next;
    }
  }
  for (int x = xFirst + 1; x <= xLast - 1; ++x) {
    pixel(x, yBottom) =
        FlameSeed(xFirst, static_cast<std::uint16_t>(xLast - 1), static_cast<std::uint16_t>(x));
  }
}

void FireSplash() {
  LoadPcx("tarvik.pcx", Screen());
  do {
    FlamePass();
  } while (!EscapeTest());
  ClearBuffer(Screen());
}

void IntroSequence(std::span<const char* const> arguments) {
  ReadSwitches(arguments);
  GivePlayersTheirColours();
  OpenGraphics();
  FireSplash();
  SlideInTitle();
  HoldTitle();
  MakeStarfield();
  ClearBuffer(Screen());
  LoadPcx("vq.pcx", SpriteSheet());
  SetupScreen();
  InstallKeyboard();
  // Last: every random number before this comes from the generator's fixed
  // start, so the splash and the starfield repeat from run to run.
  Randomize();
}

void PrepareWithoutIntro() {
  GivePlayersTheirColours();
  OpenGraphics();
  MakeStarfield();
  ClearBuffer(Screen());
  LoadPcx("vq.pcx", SpriteSheet());
}

}  // namespace escadrille
