// The Screen and the three off-screen buffers, and the elementary operations
// on them: one pixel, a whole-buffer copy from a byte offset (which is also how
// the background scrolls), clearing, and presenting the composed frame.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace escadrille {

// 320 bytes per row, pixel (x, y) at 320 * y + x, one palette index a byte.
using PixelBuffer = std::uint8_t*;

inline constexpr std::size_t kBufferBytes = 64000;
// One row more than the screen: the strip that scrolls in at the right edge
// of screen row 199 comes from row 200.
inline constexpr std::size_t kBackgroundBytes = 64320;

struct FrameBuffers {
  PixelBuffer backBuffer;        // the frame being composed
  PixelBuffer backgroundBuffer;  // the scrolling background, 201 rows
  PixelBuffer spriteSheet;       // the picture every sprite is cut from
};

extern FrameBuffers frameBuffers;

inline PixelBuffer Screen() { return ScreenMemory(); }
inline PixelBuffer BackBuffer() { return frameBuffers.backBuffer; }
inline PixelBuffer BackgroundBuffer() { return frameBuffers.backgroundBuffer; }
inline PixelBuffer SpriteSheet() { return frameBuffers.spriteSheet; }

// Allocates the BackBuffer, the BackgroundBuffer and the SpriteSheet in this
// order (error stop 203 when the heap is short), then sets the graphics mode.
void OpenGraphics();
// Frees the buffers in the same order, then returns to text mode. Safe to
// call when the buffers were never allocated, or only some of them.
void CloseGraphics();

// Writes the BackBuffer only, unclipped: callers keep 0 <= x <= 319, 0 <= y <= 199.
// Inline: every shot of every frame is one call.
inline void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  assert(x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight);
  frameBuffers.backBuffer[kScreenWidth * y + x] = colour;
}
// Copies 64000 bytes starting offset bytes into source to the start of destination.
void CopyScrolled(const std::uint8_t* source, PixelBuffer destination, std::uint16_t offset);
// Sets the first 64000 bytes to colour 0.
void ClearBuffer(PixelBuffer buffer);
// Shows the composed frame: the BackBuffer copied to the Screen.
void Present();

}  // namespace escadrille
