#include "platform/sdl/present.h"

#include <cstring>

namespace escadrille::sdl {
namespace {

constexpr std::uint32_t Widen(std::uint8_t level) { return EightBitLevel(level); }

// One row of 320 indices into 32-bit pixels.
void ConvertRow(const std::uint8_t* indices, const ColourLookup& lookup, std::uint32_t* out) {
  // Eight indices per load: the table lookups are the whole cost.
  for (int x = 0; x < kScreenWidth; x += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, indices + x, sizeof eight);
    for (int i = 0; i < 8; ++i) {
      out[x + i] = lookup[eight & 0xFF];
      eight >>= 8;
    }
  }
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
    ConvertRow(screen, lookup, reinterpret_cast<std::uint32_t*>(row));
  }
}

Viewport FitScreen(int windowWidth, int windowHeight) {
  // Compared as cross products, so that no rounding picks the wrong side.
  int width = windowWidth, height = windowHeight;
  if (windowWidth * kScreenHeight > windowHeight * kScreenWidth) {
    width = windowHeight * kScreenWidth / kScreenHeight;
  } else {
    height = windowWidth * kScreenHeight / kScreenWidth;
  }
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

void ScaleScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                 std::size_t pitch, Viewport viewport) {
  if (viewport.width <= 0 || viewport.height <= 0) return;
  std::uint32_t colours[kScreenWidth];
  auto* row = static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(viewport.y) * pitch +
              static_cast<std::size_t>(viewport.x) * sizeof(std::uint32_t);
  const std::uint8_t* previousRow = nullptr;
  int previousSource = -1;
  for (int y = 0; y < viewport.height; ++y, row += pitch) {
    const int source = y * kScreenHeight / viewport.height;
    if (source == previousSource) {
      // A screen row shown several window rows high is scaled only once.
      std::memcpy(row, previousRow, static_cast<std::size_t>(viewport.width) * sizeof colours[0]);
      continue;
    }
    ConvertRow(screen + source * kScreenWidth, lookup, colours);
    auto* out = reinterpret_cast<std::uint32_t*>(row);
    // Column x of the window shows screen column x * 320 / width, stepped
    // without a division per pixel.
    int column = 0, remainder = 0;
    for (int x = 0; x < viewport.width; ++x) {
      out[x] = colours[column];
      remainder += kScreenWidth;
      while (remainder >= viewport.width) {
        remainder -= viewport.width;
        ++column;
      }
    }
    previousRow = row;
    previousSource = source;
  }
}

}  // namespace escadrille::sdl
