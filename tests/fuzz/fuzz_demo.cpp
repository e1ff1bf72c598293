// libFuzzer target for the demo reader: any bytes must either read as a demo
// whose every part is within its limits, or be refused with a reason; never
// a read out of bounds, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  escadrille::Demo demo;
  std::string error;
  if (!escadrille::ParseDemo({data, size}, demo, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  // What playback relies on.
  const escadrille::DemoHeader& header = demo.header;
  if (header.scrollOffset >= 320 || demo.checks.empty() ||
      demo.checks.back().frame != demo.frames.size()) {
    std::abort();
  }
  for (const auto& player : header.players) {
    if (player.shipType < 1 || player.shipType > 4 || player.name.length > 8) std::abort();
  }
  for (const escadrille::FrameKeys keys : demo.frames) {
    if ((keys & ~escadrille::kAllFrameKeys) != 0) std::abort();
  }
  return 0;
}
