// One whole frame of a busy world against the two full-screen copies that
// every frame makes anyway (the background into the BackBuffer, the
// BackBuffer to the Screen): the game's own work on top of them should stay
// small. The world is four large craft firing with all twenty shots in
// flight, every enemy kind (the largest with all ten of its shots in flight,
// the others with a few, as they fire one frame in ten) and two bonuses
// drifting. It is put back before each frame (a copy of a few kilobytes,
// measured with the frame), so every iteration plays the same busy frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/step.h"
#include "game/world.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace {

using namespace escadrille;

constexpr std::uint32_t kSeed = 2024;
// Every craft holds fire.
constexpr FrameKeys kAllFire =
    KeyBit(kFireBit, 1) | KeyBit(kFireBit, 2) | KeyBit(kFireBit, 3) | KeyBit(kFireBit, 4);

struct Placement {
  std::uint8_t kind;
  std::int16_t x, y;
  std::int8_t dx, dy;
  std::uint8_t hitPoints, width, height;
  std::size_t shotsInFlight;
};

// clang-format off
constexpr Placement kWorld[10] = {
    // kind   x    y   dx  dy  hitPoints width height shots
    {  8,   150, 100, -3,  3,  200,     160,  35,   10},
    {  7,   200,  20, -2,  2,  150,     104,  37,    3},
    {  6,   250, 150, -2, -2,  100,      47,  25,    3},
    {  1,   120,  30, -3,  0,    1,      16,   9,    3},
    {  2,   140,  60, -2,  2,    2,      16,  11,    3},
    {  3,   170, 140, -3, -3,    3,      16,   8,    3},
    {  4,   100, 170, -2,  0,    5,      16,  11,    3},
    {  5,   220,  80, -1,  1,   10,      11,  11,    0},  // never fires
    { 15,   260,  60, -1,  0,    0,       7,   9,    0},  // fuel refill
    { 22,   280, 120, -1,  0,    0,       7,   9,    0},  // 100 points
};
// clang-format on

World BuildBusyWorld() {
  headless::Reset();
  ResetWorld();
  OpenGraphics();
  // A starfield, so that the copies move real pictures.
  for (std::size_t at = 0; at < kBackgroundBytes; at += 61) {
    BackgroundBuffer()[at] = static_cast<std::uint8_t>(16 + at % 12);
  }
  LoadPcx(std::string(ESCADRILLE_PLAY_DIR) + "/vq.pcx", SpriteSheet());
  for (std::uint8_t p = 1; p <= 4; ++p) {
    PlayerCraft& craft = world.players[p];
    craft.name = {1, {static_cast<char>('0' + p)}};
    craft.shipType = 1;
    craft.colour = kPlayerColours[p];
  }
  world.strongMode = 1;  // the craft live through the frame whatever hits them
  ResetGame();
  for (std::uint8_t p = 1; p <= 4; ++p) {
    PlayerCraft& craft = world.players[p];
    craft.x = static_cast<std::int16_t>(p % 2 ? 15 : 45);
    craft.y = static_cast<std::int16_t>(10 + 40 * (p - 1));
    for (std::size_t s = 1; s <= 20; ++s) {
      Shot& shot = craft.shots[s];
      shot.active = 1;
      shot.x = static_cast<std::int16_t>(craft.x + craft.width + 11 * static_cast<int>(s));
      shot.y =
          static_cast<std::int16_t>(craft.y + (s % 2 ? craft.height / 3 : 2 * craft.height / 3));
      shot.velocity = 1.0 + 0.2 * static_cast<double>(s);
    }
  }
  for (std::uint8_t e = 1; e <= 10; ++e) {
    const Placement& place = kWorld[e - 1];
    Enemy& enemy = world.enemies[e];
    enemy = {place.x,    place.y,      1,           place.dx, place.dy, place.hitPoints,
             place.kind, place.height, place.width, {}};
    for (std::size_t s = 1; s <= place.shotsInFlight; ++s) {
      Shot& shot = enemy.shots[s];
      shot.active = 1;
      shot.x = static_cast<std::int16_t>(20 + 29 * static_cast<int>(s));
      shot.y = static_cast<std::int16_t>(enemy.y + enemy.height / 2);
      shot.velocity = -1.0 - 0.2 * static_cast<double>(s);
    }
  }
  return world;
}

void BM_BusyFrame(benchmark::State& state) {
  const World busyWorld = BuildBusyWorld();
  for (auto _ : state) {
    world = busyWorld;
    world.randomState = kSeed;
    ShowStep(StepWorld(kAllFire, StepMode::live));
    benchmark::DoNotOptimize(ScreenMemory());
    benchmark::ClobberMemory();
  }
  CloseGraphics();
}
BENCHMARK(BM_BusyFrame)->Name("Frame/ours");

// What rolling back costs against one live frame (the step drawn, the
// head-up display, Present): a saved world put back, one frame played again
// quietly, and eight frames played again from a saved world, which is what
// a late key from another machine costs at the most.
void BM_SaveAndLoadWorld(benchmark::State& state) {
  const World busyWorld = BuildBusyWorld();
  World saved;
  for (auto _ : state) {
    world = busyWorld;
    SaveWorld(saved);
    benchmark::DoNotOptimize(&saved);
    LoadWorld(saved);
    benchmark::ClobberMemory();
  }
  CloseGraphics();
}
BENCHMARK(BM_SaveAndLoadWorld)->Name("WorldSavedAndLoaded/ours");
BENCHMARK(BM_BusyFrame)->Name("WorldSavedAndLoaded/baseline");

void QuietFrames(benchmark::State& state, int frames) {
  const World busyWorld = BuildBusyWorld();
  for (auto _ : state) {
    world = busyWorld;
    world.randomState = kSeed;
    for (int frame = 0; frame < frames; ++frame) StepWorld(kAllFire, StepMode::quiet);
    benchmark::DoNotOptimize(&world);
    benchmark::ClobberMemory();
  }
  CloseGraphics();
}
void BM_QuietFrame(benchmark::State& state) { QuietFrames(state, 1); }
void BM_EightQuietFrames(benchmark::State& state) { QuietFrames(state, 8); }
BENCHMARK(BM_QuietFrame)->Name("QuietFrame/ours");
BENCHMARK(BM_BusyFrame)->Name("QuietFrame/baseline");
BENCHMARK(BM_EightQuietFrames)->Name("EightFramesReplayed/ours");
BENCHMARK(BM_BusyFrame)->Name("EightFramesReplayed/baseline");

void BM_TwoScreenCopies(benchmark::State& state) {
  std::vector<std::uint8_t> background(kBackgroundBytes, 7), backBuffer(kBufferBytes),
      screen(kBufferBytes);
  std::size_t offset = 0;
  for (auto _ : state) {
    offset = (offset + 1) % 320;
    std::memcpy(backBuffer.data(), background.data() + offset, kBufferBytes);
    std::memcpy(screen.data(), backBuffer.data(), kBufferBytes);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoScreenCopies)->Name("Frame/baseline");

}  // namespace
