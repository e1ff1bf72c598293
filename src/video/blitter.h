// Rectangles of one buffer copied into another, and the explosion.
#pragma once

#include <cstdint>

#include "video/frame_buffers.h"
#include "video/sprite_atlas.h"

namespace escadrille {

enum class BlitMode : std::uint8_t { transparent, opaque };

// Copies the width x height rectangle at (sx, sy) of source to (x, y) of
// destination. Transparent mode leaves the destination where the source is 0.
// Unclipped: the caller keeps both rectangles inside their buffers.
void Blit(std::uint16_t width, std::uint16_t height, const std::uint8_t* source, std::int16_t sx,
          std::int16_t sy, PixelBuffer destination, std::int16_t x, std::int16_t y, BlitMode mode);

// The 13 x 13 explosion into the BackBuffer, cut at the right screen edge.
void DrawExplosion(std::int16_t x, std::int16_t y);

}  // namespace escadrille
