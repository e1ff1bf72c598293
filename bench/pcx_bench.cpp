// Loading a picture: our loader against SDL_image's PCX decoder on the same
// file in the same run. Each picture is written by SavePcx into a temporary
// file first, so both read identical bytes from the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sdl/pcx_baseline.h"
#include "video/pcx.h"

namespace {

using escadrille::kBufferBytes;
using escadrille::kPaletteBytes;

// A picture like the game's backdrops: a gradient with noise on it, so that
// runs are short and many pixels need a count byte.
void GradientAndNoise(std::uint8_t* pixels) {
  std::uint32_t seed = 2024;
  for (std::size_t i = 0; i < kBufferBytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t x = i % 320, y = i / 320;
    pixels[i] = static_cast<std::uint8_t>((x + 2 * y) / 3 + (seed >> 30));
  }
}

// A picture like the sprite sheet: small blocks of colour on colour 0.
void SpriteSheet(std::uint8_t* pixels) {
  std::uint32_t seed = 77;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  std::fill_n(pixels, kBufferBytes, 0);
  for (int block = 0; block < 80; ++block) {
    const std::uint32_t left = next(290), top = next(180), width = 1 + next(30),
                        height = 1 + next(20);
    const auto colour = static_cast<std::uint8_t>(1 + next(255));
    for (std::uint32_t y = top; y < top + height; ++y) {
      std::fill_n(pixels + 320 * y + left, width, colour);
    }
  }
}

// The picture for a benchmark argument, saved once per process.
const std::string& PictureFile(int which) {
  static std::string paths[2];
  std::string& path = paths[which];
  if (path.empty()) {
    char name[] = "/tmp/escadrille-pcx-bench-XXXXXX";
    const int descriptor = ::mkstemp(name);
    if (descriptor < 0) std::abort();
    ::close(descriptor);
    path = name;
    const auto pixels = std::make_unique<std::uint8_t[]>(kBufferBytes);
    (which == 0 ? GradientAndNoise : SpriteSheet)(pixels.get());
    std::uint8_t palette[kPaletteBytes];
    for (std::size_t i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
    if (!escadrille::SavePcx(path, pixels.get(), palette)) std::abort();
    std::atexit([] {
      for (const std::string& made : paths) {
        if (!made.empty()) ::unlink(made.c_str());
      }
    });
  }
  return path;
}

template <int kPicture>
void BM_LoadPcxOurs(benchmark::State& state) {
  const std::string& path = PictureFile(kPicture);
  const auto destination = std::make_unique<std::uint8_t[]>(kBufferBytes);
  for (auto _ : state) {
    escadrille::LoadPcx(path, destination.get());
    benchmark::DoNotOptimize(destination.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}

template <int kPicture>
void BM_LoadPcxBaseline(benchmark::State& state) {
  const std::string& path = PictureFile(kPicture);
  const auto destination = std::make_unique<std::uint8_t[]>(kBufferBytes);
  std::uint8_t palette[kPaletteBytes];
  // Only a baseline that decodes the same picture is a fair one.
  const auto ours = std::make_unique<std::uint8_t[]>(kBufferBytes);
  escadrille::LoadPcx(path, ours.get());
  if (!escadrille::sdl::DecodePcxWithSdlImage(path.c_str(), destination.get(), palette) ||
      std::memcmp(ours.get(), destination.get(), kBufferBytes) != 0 ||
      std::memcmp(escadrille::Palette, palette, kPaletteBytes) != 0) {
    state.SkipWithError("SDL_image decodes the picture differently");
    return;
  }
  for (auto _ : state) {
    if (!escadrille::sdl::DecodePcxWithSdlImage(path.c_str(), destination.get(), palette)) {
      state.SkipWithError("SDL_image could not read the picture");
      break;
    }
    benchmark::DoNotOptimize(destination.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}

constexpr int kGradientNoise = 0;
constexpr int kSpriteSheet = 1;
BENCHMARK_TEMPLATE(BM_LoadPcxOurs, kGradientNoise)->Name("LoadPcx_GradientNoise/ours");
BENCHMARK_TEMPLATE(BM_LoadPcxBaseline, kGradientNoise)->Name("LoadPcx_GradientNoise/baseline");
BENCHMARK_TEMPLATE(BM_LoadPcxOurs, kSpriteSheet)->Name("LoadPcx_SpriteSheet/ours");
BENCHMARK_TEMPLATE(BM_LoadPcxBaseline, kSpriteSheet)->Name("LoadPcx_SpriteSheet/baseline");

}  // namespace
