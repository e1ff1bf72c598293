// The shots' hit test: every shot against the ten enemy slots at once in the
// vector unit, as the game does it, against the plain test of one slot after
// another (ShotHits). The world is the busiest the game makes: ten enemies,
// and 180 shots (four craft's 20 and ten slots' 10) at places all over the
// screen, most of them hitting nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/collisions.h"
#include "game/hit_areas.h"
#include "game/world.h"

namespace {

using namespace escadrille;

struct Scene {
  std::vector<Shot> shots;
};

Scene BuildScene() {
  ResetWorld();
  std::mt19937 chance(2026);
  for (std::uint8_t slot = 1; slot <= 10; ++slot) {
    Enemy& enemy = world.enemies[slot];
    enemy.active = 1;
    enemy.kind = static_cast<std::uint8_t>(1 + slot % 8);
    enemy.width = static_cast<std::uint8_t>(16 + chance() % 40);
    enemy.height = static_cast<std::uint8_t>(9 + chance() % 20);
    enemy.x = static_cast<std::int16_t>(chance() % 300);
    enemy.y = static_cast<std::int16_t>(chance() % 180);
  }
  Scene scene;
  for (int s = 0; s < 180; ++s) {
    Shot shot{};
    shot.x = static_cast<std::int16_t>(chance() % 320);
    shot.y = static_cast<std::int16_t>(chance() % 200);
    scene.shots.push_back(shot);
  }
  return scene;
}

void BM_SlotsAtOnce(benchmark::State& state) {
  const Scene scene = BuildScene();
  for (auto _ : state) {
    const HitAreas areas;
    std::uint32_t hits = 0;
    for (const Shot& shot : scene.shots) hits += areas.Containing(shot.x, shot.y) != 0;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SlotsAtOnce)->Name("ShotsAgainstSlots/ours");

void BM_SlotAfterSlot(benchmark::State& state) {
  const Scene scene = BuildScene();
  for (auto _ : state) {
    std::uint32_t hits = 0;
    for (const Shot& shot : scene.shots) {
      std::uint32_t inside = 0;
      for (std::uint8_t slot = 1; slot <= 10; ++slot) {
        const Enemy& enemy = world.enemies[slot];
        const bool target = enemy.active && enemy.kind < kFirstBonusKind;
        inside |= static_cast<std::uint32_t>(target && ShotHits(shot, enemy)) << (slot - 1);
      }
      hits += inside != 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SlotAfterSlot)->Name("ShotsAgainstSlots/baseline");

}  // namespace
