// The scroll copy runs twice a frame; it should cost what a plain copy of the
// same 64000 bytes costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "video/frame_buffers.h"

namespace {

using escadrille::kBackgroundBytes;
using escadrille::kBufferBytes;

void BM_Memcpy64000(benchmark::State& state) {
  // Both copies read from the same background filled with 7 into a buffer of kBufferBytes, so only
  // the copy code differs between the two benchmarks.
  std::vector<std::uint8_t> source(kBackgroundBytes, 7), destination(kBufferBytes);
  std::size_t offset = 0;
  for (auto _ : state) {
    // The offset runs 1, 2, ..., 319, 0, 1, ..., so each copy starts at a different byte of the
    // background, as a scroll does.
    offset = (offset + 1) % 320;
    std::memcpy(destination.data(), source.data() + offset, kBufferBytes);
    benchmark::DoNotOptimize(destination.data());
    // Without these, the compiler could drop a copy whose result is never read.
    benchmark::ClobberMemory();
  }
  // Each iteration counts kBufferBytes, the bytes written, so both sides report the same work.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(BM_Memcpy64000)->Name("CopyScrolled/baseline");

void BM_CopyScrolled(benchmark::State& state) {
  std::vector<std::uint8_t> source(kBackgroundBytes, 7), destination(kBufferBytes);
  std::uint16_t offset = 0;
  for (auto _ : state) {
    // The same offset sequence as the baseline, so both read the same spread of the background.
    offset = static_cast<std::uint16_t>((offset + 1) % 320);
    escadrille::CopyScrolled(source.data(), destination.data(), offset);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(BM_CopyScrolled)->Name("CopyScrolled/ours");

}  // namespace
