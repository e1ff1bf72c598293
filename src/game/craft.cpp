// The craft: movement under the player's keys, fuel, the play area, the three
// weapons and the choice of shot slots.
#include "game/gameplay.h"
#include "video/blitter.h"

namespace escadrille {

namespace {

// Each key is tested against the fuel afresh, so the key that spends the last
// unit is the last to move the craft.
void Move(PlayerCraft& craft, bool held, std::int16_t& coordinate, int direction) {
  if (!held || craft.fuel == 0) return;
  coordinate = static_cast<std::int16_t>(coordinate + direction * craft.speed);
  if (!world.tankerMode) --craft.fuel;
}

// Fuel spent on a move that a clamp undoes is not given back.
void KeepInPlayArea(PlayerCraft& craft) {
  if (craft.x < kPlayAreaLeft) craft.x = kPlayAreaLeft;
  if (craft.x > kPlayAreaRightEdge - craft.width) {
    craft.x = static_cast<std::int16_t>(kPlayAreaRightEdge - craft.width);
  }
  if (craft.y < kPlayAreaTop) craft.y = kPlayAreaTop;
  if (craft.y > kPlayAreaBottomEdge - craft.height) {
    craft.y = static_cast<std::int16_t>(kPlayAreaBottomEdge - craft.height);
  }
}

// The lowest-numbered free shot slot above `after`, or 0 when there is none.
std::uint8_t FreeShotSlot(const PlayerCraft& craft, std::uint8_t after) {
  for (std::uint8_t slot = static_cast<std::uint8_t>(after + 1); slot <= craft.shots.size();
       ++slot) {
    if (!craft.shots[slot].active) return slot;
  }
  return 0;
}

struct ShotStart {
  int x, y, velocity;
};

void Launch(Shot& shot, ShotStart start) {
  shot.active = 1;
  shot.x = static_cast<std::int16_t>(start.x);
  shot.y = static_cast<std::int16_t>(start.y);
  shot.velocity = start.velocity;
}

void FireVolley(PlayerCraft& craft) {
  const int front = craft.x + craft.width;
  const int speed = craft.speed;
  switch (craft.weapon) {
    case 0: {
      const std::uint8_t slot = FreeShotSlot(craft, 0);
      if (slot == 0) return;
      Launch(craft.shots[slot], {front, craft.y + craft.height / 2, speed});
      return;
    }
    case 1:
    case 2: {
      // Two free slots or no shot at all.
      const std::uint8_t first = FreeShotSlot(craft, 0);
      const std::uint8_t second = first == 0 ? 0 : FreeShotSlot(craft, first);
      if (second == 0) return;
      if (craft.weapon == 1) {
        // Forward from the front edge, backward from the left edge.
        Launch(craft.shots[first], {front, craft.y + craft.height / 2, speed});
        Launch(craft.shots[second], {craft.x, craft.y + craft.height / 2, -speed});
      } else {
        // Two parallel forward shots at a third and two thirds of the height.
        Launch(craft.shots[first], {front, craft.y + craft.height / 3, speed});
        Launch(craft.shots[second], {front, craft.y + 2 * craft.height / 3, speed});
      }
      return;
    }
    default: return;
  }
}

void DrawCraft(const PlayerCraft& craft, std::uint8_t player) {
  const SpriteRect sprite = ShipSprite(craft.shipType, player);
  if (sprite == kNoSprite) return;
  Blit(craft.width, craft.height, SpriteSheet(), static_cast<std::int16_t>(sprite.sx),
       static_cast<std::int16_t>(sprite.sy), BackBuffer(), craft.x, craft.y, BlitMode::transparent);
}

}  // namespace

void UpdatePlayer(std::uint8_t player, FrameKeys keys) {
  PlayerCraft& craft = world.players[player];
  if (craft.alive) {
    // Opposite keys held together both move the craft and both cost fuel.
    Move(craft, Held(keys, kUpBit, player), craft.y, -1);
    Move(craft, Held(keys, kDownBit, player), craft.y, +1);
    Move(craft, Held(keys, kLeftBit, player), craft.x, -1);
    Move(craft, Held(keys, kRightBit, player), craft.x, +1);
    KeepInPlayArea(craft);
    // No cooldown: only the twenty shot slots bound the rate of fire.
    if (Held(keys, kFireBit, player)) FireVolley(craft);
    DrawCraft(craft, player);
  }
  // The shots of a dead craft fly on.
  UpdatePlayerShots(player);
}

}  // namespace escadrille
