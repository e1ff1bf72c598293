// Demo files: a recorded run of games, replayed exactly from its seed and its
// keys. The layout (little-endian) is documented in docs/demo-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/world.h"
#include "input/frame_keys.h"
#include "platform/platform.h"

namespace escadrille {

inline constexpr std::uint8_t kDemoMagic[8] = {'E', 'S', 'C', 'D', 'E', 'M', 'O', 0x1A};
// Version 2 keeps the world's hash after every frame and a checksum of the
// whole file; version 1 kept a hash every 350 frames. Both are played.
inline constexpr std::uint16_t kDemoVersionOne = 1;
inline constexpr std::uint16_t kDemoVersion = 2;
inline constexpr std::size_t kDemoHeaderBytes = 58;
// Version 1: a state hash after every this many frames, and after the last.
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

struct DemoCheck {
  std::uint32_t frame;  // frames played when the hash was taken
  std::uint64_t hash;
};

struct Demo {
  std::uint16_t version;
  DemoHeader header;
  std::vector<FrameKeys> frames;
  // Version 2: FrameHash after each frame, and GameStateHash before each new
  // game, taken before the frame whose F1 began it.
  std::vector<std::uint32_t> frameHashes;
  std::vector<DemoCheck> newGames;
  // Version 1: GameStateHash after every 350th frame. Both: the end, last.
  std::vector<DemoCheck> checks;
};

// Record tags after the header.
inline constexpr std::uint8_t kFrameTag = 'F';    // FrameKeys (4 bytes); version 2: FrameHash (4)
inline constexpr std::uint8_t kCheckTag = 'H';    // version 1: frame (4 bytes), hash (8 bytes)
inline constexpr std::uint8_t kNewGameTag = 'N';  // version 2: frame (4 bytes), hash (8 bytes)
inline constexpr std::uint8_t kEndTag = 'E';      // frames (4 bytes), hash (8 bytes); last record
// Version 2: after the end record, the CRC-32 of every byte before it.
inline constexpr std::size_t kDemoChecksumBytes = 4;

void EncodeDemoHeader(const DemoHeader& header, std::uint16_t version,
                      std::uint8_t (&bytes)[kDemoHeaderBytes]);
// A check, a new game or the end: the tag, the frame count and the hash.
inline constexpr std::size_t kCheckRecordBytes = 13;
void EncodeCheck(std::uint8_t tag, DemoCheck check, std::uint8_t (&bytes)[kCheckRecordBytes]);
inline constexpr std::size_t kVersionOneFrameBytes = 5;
void EncodeVersionOneFrame(FrameKeys keys, std::uint8_t (&bytes)[kVersionOneFrameBytes]);
inline constexpr std::size_t kFrameRecordBytes = 9;
void EncodeFrame(FrameKeys keys, std::uint32_t hash, std::uint8_t (&bytes)[kFrameRecordBytes]);

// The whole file, checked from end to end. On failure the reason is in error,
// in words a player can act on.
bool ParseDemo(std::span<const std::uint8_t> bytes, Demo& demo, std::string& error);

}  // namespace escadrille
