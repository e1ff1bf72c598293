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

}  // namespace escadrille::sdl
