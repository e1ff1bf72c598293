// Turning the Screen's palette indices into the window's 32-bit pixels, and
// where in the window the picture stands. No SDL here: tests check the
// arithmetic as tables, and the benchmark measures the scaling.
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

// A rectangle of the window's drawable, in its real pixels (twice the window's
// size on a HiDPI display at 200 %).
struct Viewport {
  int x, y, width, height;
};

struct Size {
  int width, height;
};

// The window's size without options: three times 320 wide, at the aspect
// chosen. `scale` N makes it N x 320 wide; 0 stands for the default 3.
Size DefaultWindowSize(Aspect aspect, int scale);

// Where the picture stands in a drawable of the given size: as large as fits
// at its aspect (4:3, or the 320 x 200 of square pixels), centred, the rest
// left to black bars. With integer scaling, only whole multiples of 320 x 240
// (4:3) or 320 x 200 (square) are used, as long as one fits.
Viewport FitPicture(int drawableWidth, int drawableHeight, Aspect aspect, bool integerScaling);
// The square-pixel fit, as SDL's own scaled copy places it.
Viewport FitScreen(int windowWidth, int windowHeight);

// Sharp scaling, the way a GPU does it: the Screen is first enlarged by whole
// factors, nearest neighbour, into a texture at least as large as the picture,
// and that texture is then scaled smoothly down to the picture's size. Pixel
// edges stay crisp (a window pixel blends at most two neighbours across an
// edge) and every row is equally tall, where nearest neighbour alone makes
// rows of 3 and 4 pixels at 4:3. The factors are capped so that the texture
// stays within kMaxPrescalePixels.
inline constexpr int kMaxPrescalePixels = 16 * 1024 * 1024;
Size PrescaleFactors(Viewport picture);

// The same sharp scaling done by the processor, straight into the picture's
// rectangle of a 32-bit surface (`pitch` bytes a row); nothing outside the
// rectangle is written. Pictures wider or taller than kMaxSharpSize are shown
// nearest neighbour.
inline constexpr int kMaxSharpSize = 8192;
void ScaleScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                 std::size_t pitch, Viewport picture);

// The same picture as ScaleScreen draws, drawn over the one that it drew from
// `previous` with the same lookup into the same rectangle of the same pixels.
// Only the stretches of 16 window pixels that show a changed Screen pixel are
// written: the window's memory, not the arithmetic, is what a present costs,
// and in a game most stretches stay as they were (a star moves by a pixel,
// the black around it stays black). Returns the rectangle of the rows and
// stretches written, of width 0 when none were.
Viewport ScaleScreenChanges(const std::uint8_t* screen, const std::uint8_t* previous,
                            const ColourLookup& lookup, void* pixels, std::size_t pitch,
                            Viewport picture);

// How sharp scaling samples one axis: window pixel d shows source pixel
// `source`, blended with `weight` / 256 of source + 1 (0 at most pixels).
struct AxisSample {
  std::uint16_t source;
  std::uint16_t weight;
};
void SharpAxis(int sourceSize, int destinationSize, AxisSample* samples);

}  // namespace escadrille::sdl
