#include "common/one_based.h"
#include "game/game_state.h"
#include "input/keyboard.h"
#include "screens/screens.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

#include <cstring>

namespace escadrille {

namespace {

constexpr std::uint8_t kPlayerColours[4] = {40, 50, 60, 30};

// 1001 stars of colours 16..27 over all 201 rows of the background.
void MakeStarfield() {
  std::memset(BackgroundBuffer(), 0, kBackgroundBytes);
  for (int star = 0; star < 1001; ++star) {
    const auto colour = static_cast<std::uint8_t>(16 + Random(12));
    const std::uint16_t row = Random(201);
    const std::uint16_t column = Random(320);
    BackgroundBuffer()[kScreenWidth * row + column] = colour;
  }
}

}  // namespace

// The switches, the flame splash, the sliding title and the sprite sheet come
// with the screens; this keeps the order of the steps around them.
void IntroSequence(std::span<const char* const>) {
  for (std::uint8_t player = 1; player <= 4; ++player) {
    game.players[player].colour = kPlayerColours[player - 1];
  }
  OpenGraphics();
  MakeStarfield();
  ClearBuffer(Screen());
  LoadPcx("vq.pcx", SpriteSheet());
  SetupScreen();
  InstallKeyboard();
  Randomize();
}

// Until the setup screen is built, all four players take part under fixed
// names, each flying ship type 1.
void SetupScreen() {
  constexpr const char* kNames[4] = {"UN", "DEUX", "TROIS", "QUATRE"};
  for (std::uint8_t player = 1; player <= 4; ++player) {
    PlayerCraft& craft = game.players[player];
    const std::string_view name = kNames[player - 1];
    craft.name.length = static_cast<std::uint8_t>(name.size());
    std::memcpy(craft.name.characters, name.data(), name.size());
    craft.shipType = 1;
  }
}
void PauseScreen() {}

}  // namespace escadrille
