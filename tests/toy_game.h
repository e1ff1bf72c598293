// A small deterministic game behind the rollback seam: four dots that the
// keys move, a mix of every key seen, and a log of the frames shown, so that
// the session's tests see exactly what a player would have seen.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "net/rollback.h"

namespace escadrille::toy {

struct World {
  std::uint32_t frame;
  std::array<std::int32_t, 4> x, y;
  std::uint64_t mix;
};

struct ToyGame {
  World world{};
  std::array<World, net::kSaveSlots> slots{};
  std::vector<std::uint32_t> shown;  // frames played live, in order
  std::uint64_t quietFrames = 0;
  // From this frame on the game goes its own way (a machine that differs).
  std::uint32_t strayFrom = net::kNever;
};

inline void Advance(ToyGame& game, net::Keys keys, bool quiet) {
  World& world = game.world;
  for (std::size_t p = 0; p < 4; ++p) {
    world.y[p] +=
        static_cast<std::int32_t>(keys >> (8 + p) & 1) - static_cast<std::int32_t>(keys >> p & 1);
    world.x[p] += static_cast<std::int32_t>(keys >> (12 + p) & 1) -
                  static_cast<std::int32_t>(keys >> (4 + p) & 1);
  }
  world.mix = world.mix * 6364136223846793005u + keys + 1442695040888963407u;
  if (world.frame >= game.strayFrom) world.mix ^= 1;
  ++world.frame;
  if (quiet) {
    ++game.quietFrames;
  } else {
    game.shown.push_back(world.frame - 1);
  }
}

inline std::uint64_t Hash(const World& world) {
  std::uint64_t hash = 14695981039346656037u;
  const auto fold = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211u; };
  fold(world.frame);
  for (std::size_t p = 0; p < 4; ++p) {
    fold(static_cast<std::uint32_t>(world.x[p]));
    fold(static_cast<std::uint32_t>(world.y[p]));
  }
  fold(world.mix);
  return hash;
}

inline net::GameSeam Seam(ToyGame& game) {
  return {
      &game,
      [](void* context, int slot) {
        auto& toy = *static_cast<ToyGame*>(context);
        toy.slots[static_cast<std::size_t>(slot)] = toy.world;
      },
      [](void* context, int slot) {
        auto& toy = *static_cast<ToyGame*>(context);
        toy.world = toy.slots[static_cast<std::size_t>(slot)];
      },
      [](void* context, net::Keys keys, bool quiet) {
        Advance(*static_cast<ToyGame*>(context), keys, quiet);
      },
      [](void* context) { return Hash(static_cast<ToyGame*>(context)->world); },
  };
}

// The hash after playing the keys from the start, as a local playback does.
inline std::uint64_t PlayBack(std::span<const net::Keys> keys) {
  ToyGame game;
  for (const net::Keys frameKeys : keys) Advance(game, frameKeys, true);
  return Hash(game.world);
}

}  // namespace escadrille::toy
