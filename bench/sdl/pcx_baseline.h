// SDL_image's PCX decoder behind a plain interface: the baseline that the
// picture loader's benchmark measures against. Only the benchmark links it.
#pragma once

#include <cstdint>

namespace escadrille::sdl {

// Decodes a 320 x 200, 8-bit PCX file into 64000 palette indices and 768
// palette bytes. False when SDL_image cannot read it or its shape differs.
bool DecodePcxWithSdlImage(const char* path, std::uint8_t* pixels, std::uint8_t* palette);

}  // namespace escadrille::sdl
