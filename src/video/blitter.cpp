#include "video/blitter.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace escadrille {

namespace {

// Every buffer a sprite is cut from or drawn into is read and written in its
// first 200 rows only.
[[maybe_unused]] bool InsideBuffer(int width, int height, int x, int y) {
  return x >= 0 && y >= 0 && x + width <= kScreenWidth && y + height <= kScreenHeight;
}

// One row, colour 0 left out. Written as a select over every byte rather than
// a skipped store, over buffers that never overlap, so that the compiler
// copies many pixels at a time.
void CopyRowTransparent(const std::uint8_t* __restrict from, std::uint8_t* __restrict to,
                        std::size_t width) {
  for (std::size_t column = 0; column < width; ++column) {
    to[column] = from[column] != 0 ? from[column] : to[column];
  }
}

}  // namespace

void Blit(std::uint16_t width, std::uint16_t height, const std::uint8_t* source, std::int16_t sx,
          std::int16_t sy, PixelBuffer destination, std::int16_t x, std::int16_t y, BlitMode mode) {
  if (width == 0 || height == 0) return;
  assert(InsideBuffer(width, height, sx, sy));
  assert(InsideBuffer(width, height, x, y));

  const std::uint8_t* from = source + (kScreenWidth * sy + sx);
  std::uint8_t* to = destination + (kScreenWidth * y + x);
  for (std::uint16_t row = 0; row < height; ++row) {
    if (mode == BlitMode::opaque) {
      std::memcpy(to, from, width);
    } else {
      CopyRowTransparent(from, to, width);
    }
    from += kScreenWidth;
    to += kScreenWidth;
  }
}

void DrawExplosion(std::int16_t x, std::int16_t y) {
  // Taken unsigned, every negative x lands above 319 and is skipped with the
  // explosions past the right edge.
  const auto column = static_cast<std::uint16_t>(x);
  if (column < kScreenWidth) {
    const int width = std::min<int>(ExplosionSprite.width, kScreenWidth - column);
    // Explosions spread over a big enemy near the top start up to 3 rows above
    // the screen: we cut the rows outside it rather than skip the explosion.
    const int firstRow = std::max(0, -y);
    const int endRow = std::min<int>(ExplosionSprite.height, kScreenHeight - y);
    if (firstRow < endRow) {
      Blit(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(endRow - firstRow),
           SpriteSheet(), static_cast<std::int16_t>(ExplosionSprite.sx),
           static_cast<std::int16_t>(ExplosionSprite.sy + firstRow), BackBuffer(), x,
           static_cast<std::int16_t>(y + firstRow), BlitMode::transparent);
    }
  }
}

}  // namespace escadrille
