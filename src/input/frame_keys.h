// The keys of one frame, one bit each: what the rules read of the keyboard in
// a frame, what a recording keeps of it, and what machines playing together
// send each other.
#pragma once

#include <cstdint>

namespace escadrille {

using FrameKeys = std::uint32_t;
// clang-format off
enum FrameKeyBit : std::uint8_t {
  kUpBit     = 0,   // + player - 1, for players 1..4
  kLeftBit   = 4,
  kDownBit   = 8,
  kRightBit  = 12,
  kFireBit   = 16,
  kF1Bit     = 20,
  kF2Bit     = 21,  // the keyboard's F2; online, the host's
  kEscapeBit = 22,
  kOtherF2Bit = 23,  // + machine - 2: the F2 of online machines 2..4
};
// clang-format on
inline constexpr FrameKeys kAllFrameKeys = (1u << 26) - 1;
inline constexpr FrameKeys kEveryF2 = 1u << kF2Bit | 7u << kOtherF2Bit;
inline constexpr FrameKeys kControlKeys = 1u << kF1Bit | kEveryF2 | 1u << kEscapeBit;

constexpr bool Held(FrameKeys keys, FrameKeyBit bit, std::uint8_t player = 1) {
  return (keys >> (bit + player - 1) & 1) != 0;
}
constexpr FrameKeys KeyBit(FrameKeyBit bit, std::uint8_t player = 1) {
  return FrameKeys{1} << (bit + player - 1);
}

// The F2 of machine 1..4 of an online game (1, the host, and a local game's
// keyboard: kF2Bit). Online, a pause belongs to the machine whose F2 began it.
constexpr FrameKeys MachineF2(std::uint8_t machine) {
  return machine <= 1 ? KeyBit(kF2Bit)
                      : KeyBit(kOtherF2Bit, static_cast<std::uint8_t>(machine - 1));
}

// The flags the keyboard and the pads hold right now, as one frame's keys.
FrameKeys HeldFrameKeys();

}  // namespace escadrille
