// The Screen as an 8-bit indexed PNG with its 256 colours: F12's screenshot.
// The desktop compresses it with libpng; the browser, which has no libpng,
// stores it uncompressed (the same picture, only larger).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace escadrille::machine {

// The whole PNG, appended to `out`; false when it could not be made.
bool EncodeScreenPng(const std::uint8_t* screen, const DacColour (&dac)[256],
                     std::vector<std::uint8_t>& out);

}  // namespace escadrille::machine
