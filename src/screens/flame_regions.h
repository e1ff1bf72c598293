// Where the splash picture burns: seven regions of columns over the same
// rows. The intro runs its flames there, and the picture-making tool draws
// the splash so that its flames stand in the same places.
#pragma once

#include <cstdint>

namespace escadrille {

struct FlameRegion {
  std::uint16_t xFirst;
  std::uint16_t xLast;
};

// clang-format off
inline constexpr FlameRegion kFlameRegions[] = {
    // xFirst xLast
    {    9,    45},
    {   69,    98},
    {  119,   137},
    {  140,   158},
    {  179,   208},
    {  228,   244},
    {  277,   310},
};
// clang-format on
inline constexpr std::uint16_t kFlameTop = 50;
inline constexpr std::uint16_t kFlameBottom = 92;

}  // namespace escadrille
