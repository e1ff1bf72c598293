// Typed text as the characters the game's font knows, for every backend that
// receives text from a desktop or a browser keyboard layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace escadrille {

// Typed text (UTF-8) as the code page 437 characters the game's font knows:
// printable ASCII as it is, the common accented letters to their codes,
// anything else dropped. Writes at most `capacity` bytes, returns the count.
std::size_t TextToCodePage437(std::string_view utf8, std::uint8_t* out, std::size_t capacity);

}  // namespace escadrille
