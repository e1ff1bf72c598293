/*
 * Loads a PCX file through SDL_image and copies it out only when it is a 320 x 200,
 * one-byte-per-pixel picture with a palette; the surface is freed on both paths, and the caller's
 * buffers are untouched unless the shape fits.
 */
#include "sdl/pcx_baseline.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace escadrille::sdl {

bool DecodePcxWithSdlImage(const char* path, std::uint8_t* pixels, std::uint8_t* palette) {
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (file == nullptr) return false;
  SDL_Surface* surface = IMG_LoadPCX_RW(file);
  SDL_RWclose(file);
  if (surface == nullptr) return false;

  const SDL_Palette* colours = surface->format->palette;
  const bool fits = surface->w == 320 && surface->h == 200 && surface->format->BytesPerPixel == 1 &&
                    colours != nullptr && colours->ncolors <= 256;
  if (fits) {
    const auto* rows = static_cast<const std::uint8_t*>(surface->pixels);
    // Copied row by row because the surface's pitch may be wider than 320 bytes.
    for (int y = 0; y < 200; ++y) std::memcpy(pixels + 320 * y, rows + surface->pitch * y, 320);
    // Palette entries past ncolors stay zero.
    std::memset(palette, 0, 768);
    for (int i = 0; i < colours->ncolors; ++i) {
      palette[3 * i] = colours->colors[i].r;
      palette[3 * i + 1] = colours->colors[i].g;
      palette[3 * i + 2] = colours->colors[i].b;
    }
  }
  SDL_FreeSurface(surface);
  return fits;
}

}  // namespace escadrille::sdl
