// The routines of one frame of play: the craft and their weapons, the shots,
// the enemies, and what a kill and a bonus yield. Players are numbered 1..4,
// enemy slots 1..10, as the game counts them.
#pragma once

#include <cstdint>

#include "game/world.h"
#include "input/frame_keys.h"

namespace escadrille {

// The play area of craft and enemies: x from 7 to 312 - width and y from 7 to
// 192 - height, both ends included.
inline constexpr std::int16_t kPlayAreaLeft = 7;
inline constexpr std::int16_t kPlayAreaTop = 7;
inline constexpr int kPlayAreaRightEdge = 312;
inline constexpr int kPlayAreaBottomEdge = 192;

// No player is credited with a kill.
inline constexpr std::uint8_t kNobody = 0;

// One frame of craft p under the frame's keys: move, fire, draw, then its shots.
void UpdatePlayer(std::uint8_t player, FrameKeys keys);

// Moves one active shot by a frame (its speed grows by 0.2 a frame), draws it
// as one pixel, and frees it once it has left the screen.
void AdvanceShot(Shot& shot, std::uint8_t colour);
// The 20 shots of craft p against the enemy slots, whether or not it flies.
void UpdatePlayerShots(std::uint8_t player);
// The 10 shots of slot e against the craft and every enemy slot.
void UpdateEnemyShots(std::uint8_t slot);
// An explosion at (x, y) and its beep.
void Explode(std::int16_t x, std::int16_t y);
// Craft c takes one hit: a shield point, and the craft at 0.
void DamageCraft(std::uint8_t player);

// May fill free slot e with a new enemy at the right edge.
void SpawnEnemy(std::uint8_t slot);
// One frame of slot e: move, bounce, draw, contacts, fire, then its shots.
void UpdateEnemy(std::uint8_t slot);

// The points of enemy kind 1..8.
std::uint8_t PointsFor(std::uint8_t kind);
// A kill: points for the credited player (or kNobody), explosions, and the
// slot freed or turned into a bonus.
void DestroyEnemy(std::uint8_t slot, std::uint8_t credited);
// One kill in 50 leaves a bonus in the slot; otherwise the slot is freed.
void DropBonus(std::uint8_t slot);
// Craft c picks up the bonus in slot e.
void ApplyBonus(std::uint8_t player, std::uint8_t slot);

}  // namespace escadrille
