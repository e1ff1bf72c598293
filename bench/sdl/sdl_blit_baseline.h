// SDL's own way of showing a paletted picture, for the present benchmark and
// its test: an 8-bit surface with a 256-colour palette blitted onto an RGB888
// surface. A plain interface, so that callers need no SDL header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace escadrille::sdl {

struct PalettedBlit;

// Surfaces over the caller's memory: `screen` is 320 x 200 indices, `pixels`
// 320 x 200 32-bit pixels with `pitch` bytes a row. nullptr when SDL fails.
PalettedBlit* CreatePalettedBlit(const std::uint8_t* screen, void* pixels, std::size_t pitch,
                                 const DacColour (&dac)[256]);
// New colours for the source surface's palette; the next blit remaps them.
void SetPalettedBlitColours(PalettedBlit* blit, const DacColour (&dac)[256]);
void RunPalettedBlit(PalettedBlit* blit);
void DestroyPalettedBlit(PalettedBlit* blit);

// The same blit followed by SDL's nearest-neighbour scaled copy into a window
// of width x height pixels, the picture fitted with its shape kept: what a
// texture drawn by SDL's software renderer costs.
struct ScaledPalettedBlit;
ScaledPalettedBlit* CreateScaledPalettedBlit(const std::uint8_t* screen, void* window,
                                             std::size_t pitch, int width, int height,
                                             const DacColour (&dac)[256]);
void RunScaledPalettedBlit(ScaledPalettedBlit* blit);
void DestroyScaledPalettedBlit(ScaledPalettedBlit* blit);

}  // namespace escadrille::sdl
