// The head-up display: each player's name and score in a corner of its own,
// with the shield and fuel bars below while the craft flies.
#include "common/one_based.h"
#include "game/world.h"
#include "shell/shell.h"
#include "video/font.h"
#include "video/frame_buffers.h"

namespace escadrille {

namespace {

enum class Side : std::uint8_t { left, right };

struct HudCorner {
  Side side;
  std::int16_t textY;
  std::int16_t shieldRow;
  std::int16_t fuelRow;
};

// clang-format off
constexpr OneBased<HudCorner, 4> kHudCorners = {{
    // side         text y  shield row  fuel row
    {Side::left,    0,      8,          10},   // player 1, top left
    {Side::right,   0,      8,          10},   // player 2, top right
    {Side::left,    189,    197,        199},  // player 3, bottom left
    {Side::right,   189,    197,        199},  // player 4, bottom right
}};
// clang-format on

// Left texts start at x = 0, so their first glyph is in column 7; right texts
// end in column 315 whatever their length.
constexpr std::int16_t kLeftTextX = 0;
constexpr int kRightTextEnd = 310;
// Left bars grow rightwards from under the first glyph, right bars leftwards
// from the last column of the screen.
constexpr int kLeftBarStart = 7;
constexpr int kRightBarStart = 319;
constexpr int kBarLength = 48;

// L + 1 pixels from the corner's bar start, inwards.
void DrawBar(Side side, std::int16_t row, int length, std::uint8_t colour) {
  for (int i = 0; i <= length; ++i) {
    const int x = side == Side::left ? kLeftBarStart + i : kRightBarStart - i;
    PutPixel(static_cast<std::int16_t>(x), row, colour);
  }
}

void DrawCorner(std::uint8_t player) {
  const PlayerCraft& craft = world.players[player];
  const HudCorner& corner = kHudCorners[player];
  if (!craft.name.Empty()) {
    TextLine text{};
    text.Append(craft.name.View()).Append(" : ").AppendNumber(craft.score);
    const auto n = static_cast<int>(text.length);
    const auto x = corner.side == Side::left
                       ? kLeftTextX
                       : static_cast<std::int16_t>(kRightTextEnd - kCellWidth * n);
    DrawText(x, corner.textY, text.View(), craft.colour);
  }
  if (!craft.alive) return;
  // shieldMax is at most 80, so the product stays within 16 bits.
  const auto shieldLength = static_cast<std::uint16_t>(craft.shield * kBarLength / craft.shieldMax);
  DrawBar(corner.side, corner.shieldRow, shieldLength, craft.colour);
  if (craft.fuel != 0) {
    // Up to 3000 x 48: 32 bits.
    const std::int32_t fuelLength = craft.fuel * kBarLength / craft.fuelMax;
    DrawBar(corner.side, corner.fuelRow, fuelLength, craft.colour);
  }
}

}  // namespace

void DrawHud() {
  for (std::uint8_t player = 1; player <= 4; ++player) DrawCorner(player);
}

}  // namespace escadrille
