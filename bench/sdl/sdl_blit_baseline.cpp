/*
 * Wraps caller-owned memory in SDL surfaces so that SDL's own blits can be timed. A PalettedBlit
 * converts the 8-bit screen into 32-bit pixels through a palette built from the DAC colours. A
 * ScaledPalettedBlit does that conversion into its own screen-sized buffer and then scales the
 * result into a window rectangle fitted by FitScreen. The Create functions return nullptr, after
 * freeing whatever they made, when any surface fails, and the Destroy functions accept nullptr.
 */
#include "sdl/sdl_blit_baseline.h"

#include <SDL.h>

#include <vector>

#include "platform/sdl/present.h"

namespace escadrille::sdl {

struct PalettedBlit {
  SDL_Surface* source;
  SDL_Surface* destination;
};

PalettedBlit* CreatePalettedBlit(const std::uint8_t* screen, void* pixels, std::size_t pitch,
                                 const DacColour (&dac)[256]) {
  // SDL only reads the source, but its surfaces take writable memory.
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(screen), kScreenWidth,
                                         kScreenHeight, 8, kScreenWidth, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* destination = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels, kScreenWidth, kScreenHeight, 32, static_cast<int>(pitch), SDL_PIXELFORMAT_RGB888);
  // SDL_FreeSurface ignores nullptr, so both surfaces are freed whichever one failed.
  if (source == nullptr || destination == nullptr) {
    SDL_FreeSurface(source);
    SDL_FreeSurface(destination);
    return nullptr;
  }
  auto* blit = new PalettedBlit{source, destination};
  SetPalettedBlitColours(blit, dac);
  return blit;
}

void SetPalettedBlitColours(PalettedBlit* blit, const DacColour (&dac)[256]) {
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    // Alpha is 255 in every entry.
    colours[i] = {EightBitLevel(dac[i].red), EightBitLevel(dac[i].green),
                  EightBitLevel(dac[i].blue), 255};
  }
  SDL_SetPaletteColors(blit->source->format->palette, colours, 0, 256);
}

void RunPalettedBlit(PalettedBlit* blit) {
  SDL_BlitSurface(blit->source, nullptr, blit->destination, nullptr);
}

void DestroyPalettedBlit(PalettedBlit* blit) {
  if (blit == nullptr) return;
  SDL_FreeSurface(blit->source);
  SDL_FreeSurface(blit->destination);
  delete blit;
}

struct ScaledPalettedBlit {
  std::vector<std::uint32_t> converted;
  PalettedBlit* paletted;
  SDL_Surface* window;
  SDL_Rect picture;
};

ScaledPalettedBlit* CreateScaledPalettedBlit(const std::uint8_t* screen, void* window,
                                             std::size_t pitch, int width, int height,
                                             const DacColour (&dac)[256]) {
  auto* blit = new ScaledPalettedBlit{};
  // The buffer holds one 32-bit pixel per screen index, so its row pitch is kScreenWidth * 4
  // bytes.
  blit->converted.resize(kScreenBytes);
  blit->paletted = CreatePalettedBlit(screen, blit->converted.data(), kScreenWidth * 4, dac);
  blit->window = SDL_CreateRGBSurfaceWithFormatFrom(
      window, width, height, 32, static_cast<int>(pitch), SDL_PIXELFORMAT_RGB888);
  const Viewport viewport = FitScreen(width, height);
  blit->picture = {viewport.x, viewport.y, viewport.width, viewport.height};
  // The picture is set before this check, and DestroyScaledPalettedBlit releases whichever of the
  // two parts was made.
  if (blit->paletted == nullptr || blit->window == nullptr) {
    DestroyScaledPalettedBlit(blit);
    return nullptr;
  }
  return blit;
}

void RunScaledPalettedBlit(ScaledPalettedBlit* blit) {
  RunPalettedBlit(blit->paletted);
  // This is the second pass: the palette-converted pixels in converted are scaled into the
  // window's picture rectangle.
  SDL_BlitScaled(blit->paletted->destination, nullptr, blit->window, &blit->picture);
}

void DestroyScaledPalettedBlit(ScaledPalettedBlit* blit) {
  if (blit == nullptr) return;
  DestroyPalettedBlit(blit->paletted);
  SDL_FreeSurface(blit->window);
  delete blit;
}

}  // namespace escadrille::sdl
