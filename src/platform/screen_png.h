// The Screen as an 8-bit indexed PNG with its 256 colours: F12's screenshot.
// The desktop compresses it with libpng; the browser, which has no libpng,
// stores it uncompressed (the same picture, only larger).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace escadrille::machine {

// Writes the whole PNG to `file`; false when any write failed.
bool WriteScreenPng(std::FILE* file, const std::uint8_t* screen, const DacColour (&dac)[256]);

}  // namespace escadrille::machine
