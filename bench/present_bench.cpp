// Showing a frame turns 64000 palette indices into the window's 32-bit
// pixels. Our lookup conversion should cost no more than SDL's own blit from
// an 8-bit paletted surface, measured on the same pixels in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/present.h"
#include "sdl/bench_window.h"
#include "sdl/sdl_blit_baseline.h"

namespace {

using escadrille::DacColour;
using escadrille::kScreenBytes;
using escadrille::kScreenHeight;
using escadrille::kScreenWidth;

constexpr std::size_t kPitch = kScreenWidth * 4;

// A starfield-like frame would flatter both sides with cached lookups of
// colour 0; every index in every place is the honest load.
struct Frame {
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(kScreenBytes);
  DacColour dac[256];
  Frame() {
    std::uint32_t seed = 1;
    for (auto& index : screen) {
      seed = seed * 1664525u + 1013904223u;
      index = static_cast<std::uint8_t>(seed >> 24);
    }
    for (int i = 0; i < 256; ++i) {
      dac[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>((i * 7) & 63),
                static_cast<std::uint8_t>((i * 13) & 63)};
    }
  }
};

const Frame& TheFrame() {
  static const Frame frame;
  return frame;
}

// SDL's blit keeps its colour map until the palette changes; so does our lookup.
void BM_SdlPalettedBlit(benchmark::State& state, bool newColours) {
  const Frame& frame = TheFrame();
  std::vector<std::uint32_t> pixels(kPitch / 4 * kScreenHeight);
  escadrille::sdl::PalettedBlit* blit =
      escadrille::sdl::CreatePalettedBlit(frame.screen.data(), pixels.data(), kPitch, frame.dac);
  if (blit == nullptr) {
    state.SkipWithError("SDL could not make its surfaces");
    return;
  }
  for (auto _ : state) {
    if (newColours) escadrille::sdl::SetPalettedBlitColours(blit, frame.dac);
    escadrille::sdl::RunPalettedBlit(blit);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  escadrille::sdl::DestroyPalettedBlit(blit);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}

void BM_ConvertScreen(benchmark::State& state, bool newColours) {
  const Frame& frame = TheFrame();
  std::vector<std::uint32_t> pixels(kPitch / 4 * kScreenHeight);
  escadrille::sdl::ColourLookup lookup;
  escadrille::sdl::BuildColourLookup(frame.dac, lookup);
  for (auto _ : state) {
    if (newColours) escadrille::sdl::BuildColourLookup(frame.dac, lookup);
    escadrille::sdl::ConvertScreen(frame.screen.data(), lookup, pixels.data(), kPitch);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}

// The whole present into the default 960 x 600 window on a display without a
// GPU: SDL's blit and scaled copy against our scaling straight from indices.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 600;
constexpr std::size_t kWindowPitch = kWindowWidth * 4;

void BM_SdlScaledBlit(benchmark::State& state) {
  const Frame& frame = TheFrame();
  std::vector<std::uint32_t> window(kWindowPitch / 4 * kWindowHeight);
  escadrille::sdl::ScaledPalettedBlit* blit = escadrille::sdl::CreateScaledPalettedBlit(
      frame.screen.data(), window.data(), kWindowPitch, kWindowWidth, kWindowHeight, frame.dac);
  if (blit == nullptr) {
    state.SkipWithError("SDL could not make its surfaces");
    return;
  }
  for (auto _ : state) {
    escadrille::sdl::RunScaledPalettedBlit(blit);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  escadrille::sdl::DestroyScaledPalettedBlit(blit);
}

void BM_ScaleScreen(benchmark::State& state) {
  const Frame& frame = TheFrame();
  std::vector<std::uint32_t> window(kWindowPitch / 4 * kWindowHeight);
  escadrille::sdl::ColourLookup lookup;
  escadrille::sdl::BuildColourLookup(frame.dac, lookup);
  const escadrille::sdl::Viewport viewport =
      escadrille::sdl::FitScreen(kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    escadrille::sdl::ScaleScreen(frame.screen.data(), lookup, window.data(), kWindowPitch,
                                 viewport);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

// A whole present into the default 960 x 720 window, the Screen sharp-scaled
// at 4:3 into the window's own pixels as on a display without a GPU, against
// the least a present of the same window costs: clearing it and showing it.
// Real time: the display server's share of the work counts.
void BM_ClearAndPresent(benchmark::State& state) {
  escadrille::sdl::BenchWindow* window = escadrille::sdl::OpenBenchWindow(960, 720);
  if (window == nullptr) {
    state.SkipWithError("SDL could not open a window");
    return;
  }
  for (auto _ : state) escadrille::sdl::ClearAndPresent(window);
  state.SetLabel(escadrille::sdl::BenchWindowDriver());
  escadrille::sdl::CloseBenchWindow(window);
}

void BM_SharpPresent(benchmark::State& state) {
  const Frame& frame = TheFrame();
  escadrille::sdl::ColourLookup lookup;
  escadrille::sdl::BuildColourLookup(frame.dac, lookup);
  escadrille::sdl::BenchWindow* window = escadrille::sdl::OpenBenchWindow(960, 720);
  if (window == nullptr) {
    state.SkipWithError("SDL could not open a window");
    return;
  }
  for (auto _ : state) escadrille::sdl::ScaleAndPresent(window, frame.screen.data(), lookup);
  state.SetLabel(escadrille::sdl::BenchWindowDriver());
  escadrille::sdl::CloseBenchWindow(window);
}

// A game's frames: a starfield as dense as the game's (one pixel in sixteen
// lit) scrolling by one pixel a frame, each frame drawn over the one before,
// only what changed written.
struct Starfield {
  static constexpr int kFrames = 16;
  std::vector<std::uint8_t> frames[kFrames];
  Starfield() {
    std::vector<std::uint8_t> background(kScreenBytes);
    std::uint32_t seed = 7;
    for (int star = 0; star < static_cast<int>(kScreenBytes) / 16; ++star) {
      seed = seed * 1664525u + 1013904223u;
      background[(seed >> 8) % kScreenBytes] = static_cast<std::uint8_t>(16 + (seed >> 28));
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      frames[frame].resize(kScreenBytes);
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          frames[frame][static_cast<std::size_t>(y * kScreenWidth + x)] =
              background[static_cast<std::size_t>(y * kScreenWidth + (x + frame) % kScreenWidth)];
        }
      }
    }
  }
};

void BM_GamePresent(benchmark::State& state) {
  static const Starfield starfield;
  const Frame& frame = TheFrame();
  escadrille::sdl::ColourLookup lookup;
  escadrille::sdl::BuildColourLookup(frame.dac, lookup);
  escadrille::sdl::BenchWindow* window = escadrille::sdl::OpenBenchWindow(960, 720);
  if (window == nullptr) {
    state.SkipWithError("SDL could not open a window");
    return;
  }
  escadrille::sdl::ScaleAndPresent(window, starfield.frames[0].data(), lookup);
  int shown = 0;
  for (auto _ : state) {
    const int next = (shown + 1) % Starfield::kFrames;
    escadrille::sdl::ScaleAndPresentChanges(window, starfield.frames[next].data(),
                                            starfield.frames[shown].data(), lookup);
    shown = next;
  }
  state.SetLabel(escadrille::sdl::BenchWindowDriver());
  escadrille::sdl::CloseBenchWindow(window);
}

BENCHMARK(BM_ClearAndPresent)->Name("PresentGame960x720/baseline")->UseRealTime();
BENCHMARK(BM_GamePresent)->Name("PresentGame960x720/ours")->UseRealTime();

BENCHMARK(BM_ClearAndPresent)->Name("PresentSharp960x720/baseline")->UseRealTime();
BENCHMARK(BM_SharpPresent)->Name("PresentSharp960x720/ours")->UseRealTime();

BENCHMARK(BM_SdlScaledBlit)->Name("PresentWindow960x600/baseline");
BENCHMARK(BM_ScaleScreen)->Name("PresentWindow960x600/ours");

BENCHMARK_CAPTURE(BM_SdlPalettedBlit, same, false)->Name("PresentScreen/baseline");
BENCHMARK_CAPTURE(BM_ConvertScreen, same, false)->Name("PresentScreen/ours");
// A frame right after the colours changed.
BENCHMARK_CAPTURE(BM_SdlPalettedBlit, new, true)->Name("PresentScreenNewColours/baseline");
BENCHMARK_CAPTURE(BM_ConvertScreen, new, true)->Name("PresentScreenNewColours/ours");

}  // namespace
