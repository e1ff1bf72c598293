// The long recorded demo played back without a window, as --timedemo plays
// it, against the two full-screen copies that each of its frames makes anyway.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "shell/demo.h"
#include "shell/demo_runs.h"
#include "video/frame_buffers.h"

namespace {

using namespace escadrille;

// A file that cannot be opened gives an empty byte vector, handed to ParseDemo like any other; a
// parse failure aborts, since no benchmark here can run without the demo.
Demo LoadLongDemo() {
  std::ifstream in(std::string(ESCADRILLE_DEMO_DIR) + "/four-players.demo", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  Demo demo;
  std::string error;
  if (!ParseDemo(bytes, demo, error)) std::abort();
  return demo;
}

void BM_TimeDemo(benchmark::State& state) {
  const Demo demo = LoadLongDemo();
  // Playback reads from the data place, so it is pointed at the play directory before any
  // iteration.
  files::SetDirectory(files::Place::data, ESCADRILLE_PLAY_DIR);
  std::uint32_t frames = 0;
  for (auto _ : state) {
    // The headless platform is reset before every playback, so each iteration starts from the
    // state Reset gives.
    headless::Reset();
    frames = PlayDemoAsFastAsPossible(demo);
    benchmark::DoNotOptimize(frames);
  }
  // Both counters take frames from the last iteration only.
  state.counters["frames"] = frames;
  // kIsRate divides by the total time, so frames times iterations gives frames per second: 3000
  // frames over 4 iterations in 2 s reports 6000.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimeDemo)->Name("Timedemo/ours")->Unit(benchmark::kMillisecond);

void BM_TwoCopiesPerFrame(benchmark::State& state) {
  // The baseline copies once per frame of the same demo, so both sides cover the same number of
  // frames.
  const std::size_t frames = LoadLongDemo().frames.size();
  std::vector<std::uint8_t> background(kBackgroundBytes, 7), backBuffer(kBufferBytes),
      screen(kBufferBytes);
  for (auto _ : state) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
      const std::size_t offset = frame % 320;
      std::memcpy(backBuffer.data(), background.data() + offset, kBufferBytes);
      std::memcpy(screen.data(), backBuffer.data(), kBufferBytes);
      // Clobbered each frame, so the compiler cannot merge or drop the copies of successive
      // frames.
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_TwoCopiesPerFrame)->Name("Timedemo/baseline")->Unit(benchmark::kMillisecond);

}  // namespace
