// Every field of the world, by name, in one place: the state hash, the JSON
// dump and the field-by-field comparison all walk the world through here, so
// that a field added to the world is hashed, dumped and compared at once.
#pragma once

#include <cstddef>
#include <string_view>

#include "game/world.h"

namespace escadrille {

// A visitor has Field(name, value) for each value (integers, doubles, the
// names as string_view), and Enter(name, index) / Leave() around each record
// of a table (index 1-based, as the game counts).
template <typename Visitor>
void VisitShot(const Shot& shot, Visitor& visitor) {
  visitor.Field("x", shot.x);
  visitor.Field("y", shot.y);
  visitor.Field("active", shot.active);
  visitor.Field("velocity", shot.velocity);
}

template <typename Visitor, typename Shots>
void VisitShots(const Shots& shots, Visitor& visitor) {
  for (std::size_t index = 1; index <= shots.size(); ++index) {
    visitor.Enter("shots", index);
    VisitShot(shots[index], visitor);
    visitor.Leave();
  }
}

template <typename Visitor>
void VisitWorld(const World& state, Visitor& visitor) {
  for (std::size_t player = 1; player <= state.players.size(); ++player) {
    const PlayerCraft& craft = state.players[player];
    visitor.Enter("players", player);
    visitor.Field("x", craft.x);
    visitor.Field("y", craft.y);
    visitor.Field("alive", craft.alive);
    visitor.Field("score", craft.score);
    visitor.Field("fuelMax", craft.fuelMax);
    visitor.Field("fuel", craft.fuel);
    visitor.Field("shieldMax", craft.shieldMax);
    visitor.Field("shield", craft.shield);
    visitor.Field("shipType", craft.shipType);
    visitor.Field("colour", craft.colour);
    visitor.Field("speed", craft.speed);
    visitor.Field("height", craft.height);
    visitor.Field("width", craft.width);
    visitor.Field("weapon", craft.weapon);
    visitor.Field("name", craft.name.View());
    VisitShots(craft.shots, visitor);
    visitor.Leave();
  }
  for (std::size_t slot = 1; slot <= state.enemies.size(); ++slot) {
    const Enemy& enemy = state.enemies[slot];
    visitor.Enter("enemies", slot);
    visitor.Field("x", enemy.x);
    visitor.Field("y", enemy.y);
    visitor.Field("active", enemy.active);
    visitor.Field("dx", enemy.dx);
    visitor.Field("dy", enemy.dy);
    visitor.Field("hitPoints", enemy.hitPoints);
    visitor.Field("kind", enemy.kind);
    visitor.Field("height", enemy.height);
    visitor.Field("width", enemy.width);
    VisitShots(enemy.shots, visitor);
    visitor.Leave();
  }
  visitor.Field("strongMode", state.strongMode);
  visitor.Field("tankerMode", state.tankerMode);
  visitor.Field("biggerMode", state.biggerMode);
  visitor.Field("scoresSaved", state.scoresSaved);
  visitor.Field("scrollOffset", state.scrollOffset);
  visitor.Field("randomState", state.randomState);
  visitor.Field("pulseColour", state.pulse.colour);
  visitor.Field("pulseStep", state.pulse.step);
  visitor.Field("phase", static_cast<std::uint8_t>(state.phase));
  visitor.Field("pauseBackdrop", state.pauseBackdrop);
  // Last, and only while set (an online pause): a local game's world is
  // visited, and so hashed, as before machines counted, and its recordings
  // verify as they did.
  if (state.pausingMachine != 0) visitor.Field("pausingMachine", state.pausingMachine);
}

}  // namespace escadrille
