/*
 * Keeps the three off-screen buffers in the shared frameBuffers. OpenGraphics allocates them and
 * CloseGraphics releases them, and in between copying, clearing and Present work on whole
 * 64000-byte frames.
 */
#include "video/frame_buffers.h"

#include <cassert>
#include <cstring>

namespace escadrille {

FrameBuffers frameBuffers;

namespace {

PixelBuffer AllocateBuffer(std::size_t bytes, const char* name) {
  PixelBuffer buffer = AllocateBlock(bytes);
  // A failed allocation is error stop 203, naming the buffer that could not be had.
  if (buffer == nullptr) RuntimeError(203, name);
  return buffer;
}

void FreeBuffer(PixelBuffer& buffer) {
  FreeBlock(buffer);
  buffer = nullptr;
}

}  // namespace

void OpenGraphics() {
  frameBuffers.backBuffer = AllocateBuffer(kBufferBytes, "OpenGraphics (BackBuffer)");
  frameBuffers.backgroundBuffer =
      AllocateBuffer(kBackgroundBytes, "OpenGraphics (BackgroundBuffer)");
  frameBuffers.spriteSheet = AllocateBuffer(kBufferBytes, "OpenGraphics (SpriteSheet)");
  SetGraphicsMode();
}

void CloseGraphics() {
  FreeBuffer(frameBuffers.backBuffer);
  FreeBuffer(frameBuffers.backgroundBuffer);
  FreeBuffer(frameBuffers.spriteSheet);
  SetTextMode();
}

// Reads bytes offset to offset + 63999 of source; the BackgroundBuffer's 64320 bytes allow offsets
// up to 320.
void CopyScrolled(const std::uint8_t* source, PixelBuffer destination, std::uint16_t offset) {
  assert(source != destination);
  std::memcpy(destination, source + offset, kBufferBytes);
}

void ClearBuffer(PixelBuffer buffer) { std::memset(buffer, 0, kBufferBytes); }

void Present() { CopyScrolled(BackBuffer(), Screen(), 0); }

}  // namespace escadrille
