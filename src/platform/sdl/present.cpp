#include "platform/sdl/present.h"

#include <cstring>

namespace escadrille::sdl {
namespace {

constexpr std::uint32_t Widen(std::uint8_t level) {
  return static_cast<std::uint32_t>(level << 2 | level >> 4);
}

}  // namespace

void BuildColourLookup(const DacColour (&dac)[256], ColourLookup& lookup) {
  for (int i = 0; i < 256; ++i) {
    lookup[i] = Widen(dac[i].red) << 16 | Widen(dac[i].green) << 8 | Widen(dac[i].blue);
  }
}

void ConvertScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                   std::size_t pitch) {
  auto* row = static_cast<std::uint8_t*>(pixels);
  for (int y = 0; y < kScreenHeight; ++y, row += pitch, screen += kScreenWidth) {
    auto* out = reinterpret_cast<std::uint32_t*>(row);
    // Eight indices per load: the table lookups are the whole cost.
    for (int x = 0; x < kScreenWidth; x += 8) {
      std::uint64_t indices;
      std::memcpy(&indices, screen + x, sizeof indices);
      for (int i = 0; i < 8; ++i) {
        out[x + i] = lookup[indices & 0xFF];
        indices >>= 8;
      }
    }
  }
}

}  // namespace escadrille::sdl
