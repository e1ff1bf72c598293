// Turning the Screen's palette indices into the window's 32-bit pixels. No
// SDL here: the benchmark measures this routine against SDL's own blitter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace escadrille::sdl {

// The 256 colours as 0x00RRGGBB pixels (SDL's RGB888), the 6-bit DAC levels
// widened so that 63 becomes 255.
using ColourLookup = std::uint32_t[256];
void BuildColourLookup(const DacColour (&dac)[256], ColourLookup& lookup);

// The 320 x 200 Screen into 32-bit pixels; `pitch` is the distance between
// two rows of `pixels` in bytes, as a locked texture gives it.
void ConvertScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                   std::size_t pitch);

// Where the picture stands in a window: as large as fits with the 320 x 200
// shape kept, centred, the rest left to black bars.
struct Viewport {
  int x, y, width, height;
};
Viewport FitScreen(int windowWidth, int windowHeight);

// The Screen scaled nearest-neighbour into the viewport of a 32-bit surface,
// each window pixel written once: on displays without a GPU this replaces a
// conversion into a texture followed by a scaled copy of it.
void ScaleScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                 std::size_t pitch, Viewport viewport);

}  // namespace escadrille::sdl
