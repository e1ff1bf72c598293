// Pictures: the PCX subset the game's files use (320 x 200, 8 bits, one plane,
// run-length encoded, 256 colours in the last 768 bytes) and the colour table.
#pragma once

#include <cstdint>
#include <string_view>

#include "video/frame_buffers.h"

namespace escadrille {

inline constexpr std::size_t kPaletteBytes = 768;

// The colours of the picture loaded last: 256 x red, green, blue, 8 bits each.
extern std::uint8_t Palette[kPaletteBytes];

// Sends Palette to the colour table, each component shifted to 6 bits.
void SetPalette();

// Reads the file's palette into Palette and sets it, then decodes the picture
// into the first 64000 bytes of destination. Any failure is an error stop.
void LoadPcx(std::string_view name, PixelBuffer destination);

// Only the palette of the named picture.
void LoadPalette(std::string_view name);

// Writes a 320 x 200 picture with its 256-colour palette (8 bits a component)
// in the same PCX subset, readable by common image tools. False on failure.
bool SavePcx(std::string_view name, const std::uint8_t* pixels,
             const std::uint8_t (&palette)[kPaletteBytes]);

}  // namespace escadrille
