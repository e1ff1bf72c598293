// Demo files: a recorded run of games, replayed exactly from its seed and its
// keys. The layout (little-endian) is documented in docs/demo-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"

namespace escadrille {

inline constexpr std::uint8_t kDemoMagic[8] = {'E', 'S', 'C', 'D', 'E', 'M', 'O', 0x1A};
inline constexpr std::uint16_t kDemoVersion = 1;
inline constexpr std::size_t kDemoHeaderBytes = 58;
// A state hash is stored after every this many frames, and after the last.
inline constexpr std::uint32_t kDemoCheckInterval = 350;
// Larger files are refused before they are read: ten hours of play fit.
inline constexpr std::size_t kLargestDemoBytes = 64u << 20;

// How the first game of the run began.
struct DemoHeader {
  std::uint32_t seed;  // the generator's state
  std::uint16_t scrollOffset;
  std::uint8_t strongMode, tankerMode, biggerMode;
  struct Player {
    std::uint8_t shipType;
    ShortString<8> name;
  };
  Player players[4];
};

// The key flags of one frame, one bit each, as the frame loop and the craft
// read them.
using FrameKeys = std::uint32_t;
// clang-format off
enum FrameKeyBit : std::uint8_t {
  kUpBit    = 0,   // + player - 1, for players 1..4
  kLeftBit  = 4,
  kDownBit  = 8,
  kRightBit = 12,
  kFireBit  = 16,
  kF1Bit    = 20,
  kF2Bit    = 21,
  kEscapeBit = 22,
};
// clang-format on
inline constexpr FrameKeys kAllFrameKeys = (1u << 23) - 1;

struct DemoCheck {
  std::uint32_t frame;  // frames played when the hash was taken
  std::uint64_t hash;
};

struct Demo {
  DemoHeader header;
  std::vector<FrameKeys> frames;
  std::vector<DemoCheck> checks;  // the last one is the end of the demo
};

// Record tags after the header.
inline constexpr std::uint8_t kFrameTag = 'F';  // 4 bytes of FrameKeys
inline constexpr std::uint8_t kCheckTag = 'H';  // frame (4 bytes), hash (8 bytes)
inline constexpr std::uint8_t kEndTag = 'E';    // frames (4 bytes), hash (8 bytes); last

void EncodeDemoHeader(const DemoHeader& header, std::uint8_t (&bytes)[kDemoHeaderBytes]);
// A check or the end: the tag, the frame count and the hash.
inline constexpr std::size_t kCheckRecordBytes = 13;
void EncodeCheck(std::uint8_t tag, DemoCheck check, std::uint8_t (&bytes)[kCheckRecordBytes]);
inline constexpr std::size_t kFrameRecordBytes = 5;
void EncodeFrame(FrameKeys keys, std::uint8_t (&bytes)[kFrameRecordBytes]);

// The whole file, checked from end to end. On failure the reason is in error,
// in words a player can act on.
bool ParseDemo(std::span<const std::uint8_t> bytes, Demo& demo, std::string& error);

}  // namespace escadrille
