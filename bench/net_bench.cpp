// Online play against one live frame of a busy world (the step drawn, the
// head-up display, Present): a late key that turns out other than predicted
// eight frames back, which the rollback session answers by putting a saved
// world back and playing the eight frames again quietly; and the packets a
// host writes and a machine reads each frame, with the bytes they take.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "game/step.h"
#include "game/world.h"
#include "net/protocol.h"
#include "net/rollback.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace {

using namespace escadrille;

constexpr FrameKeys kAllFire =
    KeyBit(kFireBit, 1) | KeyBit(kFireBit, 2) | KeyBit(kFireBit, 3) | KeyBit(kFireBit, 4);

// Four craft firing into a world that has run for a few seconds.
World BusyWorld() {
  headless::Reset();
  ResetWorld();
  OpenGraphics();
  LoadPcx(std::string(ESCADRILLE_PLAY_DIR) + "/vq.pcx", SpriteSheet());
  for (std::uint8_t p = 1; p <= 4; ++p) {
    world.players[p].name = {1, {static_cast<char>('0' + p)}};
    world.players[p].shipType = 1;
    world.players[p].colour = kPlayerColours[p];
  }
  world.strongMode = 1;
  world.randomState = 2024;
  StartGames();
  for (int frame = 0; frame < 300; ++frame) StepWorld(kAllFire, StepMode::quiet);
  return world;
}

World slots[net::kSaveSlots];

const net::GameSeam kSeam{
    nullptr,
    [](void*, int slot) { SaveWorld(slots[slot]); },
    [](void*, int slot) { LoadWorld(slots[slot]); },
    [](void*, net::Keys keys, bool quiet) {
      const StepOutcome outcome = StepWorld(keys, quiet ? StepMode::quiet : StepMode::live);
      if (!quiet) PresentStep(outcome, false);
    },
    [](void*) { return GameStateHash(); },
};

void BM_LiveFrame(benchmark::State& state) {
  const World busy = BusyWorld();
  for (auto _ : state) {
    world = busy;
    PresentStep(StepWorld(kAllFire, StepMode::live), false);
    benchmark::DoNotOptimize(ScreenMemory());
    benchmark::ClobberMemory();
  }
  CloseGraphics();
}

// The session of the host of two machines, eight frames past the last keys
// of the other machine, which it predicted as none; then those keys come, all
// fire, and the eight frames are played again.
void BM_RollbackOfEightFrames(benchmark::State& state) {
  const World busy = BusyWorld();
  const std::array<net::Keys, 8> late{kAllFire, kAllFire, kAllFire, kAllFire,
                                      kAllFire, kAllFire, kAllFire, kAllFire};
  net::RollbackSession session{};
  for (auto _ : state) {
    state.PauseTiming();
    world = busy;
    net::StartSession(
        session, kSeam, 0,
        {net::PlayerKeys(1) | net::PlayerKeys(2), net::PlayerKeys(3) | net::PlayerKeys(4)}, 0);
    for (std::uint32_t frame = 0; frame < net::kMostPrediction; ++frame) {
      net::AddLocalKeys(session, kAllFire);
      net::AdvanceFrame(session);
    }
    state.ResumeTiming();
    net::ReceiveKeys(session, 1, 0, late);
    net::Reconcile(session);
    benchmark::DoNotOptimize(&world);
    benchmark::ClobberMemory();
  }
  if (session.stats.longestRollback != net::kMostPrediction) state.SkipWithError("no rollback");
  CloseGraphics();
}
BENCHMARK(BM_RollbackOfEightFrames)->Name("RollbackOfEightFrames/ours");
BENCHMARK(BM_LiveFrame)->Name("RollbackOfEightFrames/baseline");

// A frame's packets at the host of four machines: a keys message to each of
// three joiners, each with the other three machines' keys of the last five
// frames (a round trip of 150 ms), written, and read back as a joiner reads it.
void BM_HostPacketsOfAFrame(benchmark::State& state) {
  net::Message keys{};
  keys.kind = net::MessageKind::keys;
  keys.frame = 5000;
  keys.received = {5000, 4996, 4996, 4996};
  keys.blockCount = 3;
  for (std::uint8_t b = 0; b < 3; ++b) {
    keys.blocks[b] = {b, 4995, 5, {}};
    for (std::uint8_t i = 0; i < 5; ++i) keys.blocks[b].keys[i] = kAllFire >> b;
  }
  std::uint8_t bytes[net::kLargestPacket];
  std::size_t written = 0;
  for (auto _ : state) {
    for (int joiner = 0; joiner < 3; ++joiner) {
      written = net::WriteMessage(keys, bytes);
      net::Message read;
      net::DropReason reason;
      benchmark::DoNotOptimize(net::ReadMessage({bytes, written}, read, reason));
    }
    benchmark::ClobberMemory();
  }
  // At 33 frames a second, what the host sends (ENet's own headers aside).
  state.counters["host_bytes_per_second"] = static_cast<double>(3 * written) * 1000.0 / 30.0;
  state.counters["joiner_bytes_per_second"] =
      static_cast<double>(written - 2 * (6 + 5 * 4)) * 1000.0 / 30.0;
}
BENCHMARK(BM_HostPacketsOfAFrame)->Name("HostPacketsOfAFrame/ours");
BENCHMARK(BM_LiveFrame)->Name("HostPacketsOfAFrame/baseline");

}  // namespace
