// The packets of online play, and the one reader that every received packet
// goes through. A packet is a two-byte mark, a kind and its fields, little-
// endian, each field bounded; anything else is dropped with a reason and
// counted, and never reaches the game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace escadrille::net {

// One frame's keys, as the demos hold them: up, left, down, right and fire of
// players 1..4 in bits 0..19, F1 20, F2 21, Escape 22: what a machine sends.
// In the keys of a frame merged from every machine's, the F2 of machines
// 1..3 is moved to bits 23..25, for a pause is ended by the machine that
// began it.
using Keys = std::uint32_t;
inline constexpr Keys kMachineKeys = (1u << 23) - 1;
inline constexpr Keys kAllKeys = (1u << 26) - 1;
inline constexpr Keys kF1Key = 1u << 20;
inline constexpr Keys kF2Key = 1u << 21;
inline constexpr Keys kEscapeKey = 1u << 22;
inline constexpr Keys kControlKeys = kF1Key | kF2Key | kEscapeKey;
// The F2 of machine 0..3 in merged keys.
constexpr Keys MergedF2Key(int machine) { return machine == 0 ? kF2Key : 1u << (22 + machine); }
// The craft keys of player 1..4.
constexpr Keys PlayerKeys(int player) {
  const Keys one = 1u << (player - 1);
  return one | one << 4 | one << 8 | one << 12 | one << 16;
}

inline constexpr std::uint16_t kProtocolVersion = 1;
inline constexpr std::size_t kLargestPacket = 1200;
inline constexpr int kMostMachines = 4;  // the host is machine 0
inline constexpr int kMostPlayers = 4;
inline constexpr std::size_t kVersionLength = 15;
inline constexpr std::size_t kNameLength = 8;
// Keys of one machine in one packet: more than the frames a machine may run ahead.
inline constexpr std::size_t kMostKeysPerBlock = 40;
inline constexpr std::uint8_t kNoMachine = 0xFF;  // a spectator's machine number

enum class MessageKind : std::uint8_t {
  hello = 1,  // joiner -> host: who I am
  welcome,    // host -> joiner: your machine and players
  refuse,     // host -> joiner: why not
  setupLine,  // either way: a player's name and ship type, as typed
  start,      // host -> all: the world of frame 0 and who owns which keys
  keys,       // either way, unreliable: recent keys of machines, and acknowledgements
  confirmed,  // host -> spectator: the keys of every machine merged, as confirmed
  hash,       // either way: the world's hash of a confirmed frame
  leave,      // host -> all: a machine plays no more from a frame on
  end,        // host -> all: the game is over for everyone
};
inline constexpr std::uint8_t kLastMessageKind = static_cast<std::uint8_t>(MessageKind::end);

enum class Role : std::uint8_t { player = 0, spectator = 1 };

enum class RefuseReason : std::uint8_t {
  otherVersion = 1,
  otherProtocol,
  full,
  started,  // players join only before the game starts
};

enum class EndReason : std::uint8_t {
  hostQuit = 1,
  desync,
};

enum class LeaveReason : std::uint8_t {
  escape = 1,
  silent,  // answered nothing for too long
};

struct VersionText {
  std::uint8_t length;
  std::array<char, kVersionLength> characters;
};
struct Name {
  std::uint8_t length;
  std::array<char, kNameLength> characters;
};

struct PlayerLine {
  std::uint8_t shipType;  // 1..4
  Name name;
};

struct KeyBlock {
  std::uint8_t machine;  // 0..3
  std::uint32_t firstFrame;
  std::uint8_t count;  // 1..kMostKeysPerBlock
  std::array<Keys, kMostKeysPerBlock> keys;
};

struct Message {
  MessageKind kind;
  // hello, refuse
  std::uint16_t protocol;
  VersionText version;
  Role role;
  std::uint8_t localPlayers;  // hello of a player: 1..4
  // welcome, leave, hash
  std::uint8_t machine;     // 0..3, or kNoMachine for a spectator's welcome
  std::uint8_t playerMask;  // welcome: bit p - 1 for player p
  RefuseReason refuseReason;
  // setupLine
  std::uint8_t player;  // 1..4
  PlayerLine line;
  // start
  std::uint32_t seed;
  std::uint16_t scrollOffset;  // 0..319
  std::uint8_t switches;       // bit 0 strong, 1 tanker, 2 bigger
  std::array<PlayerLine, kMostPlayers> players;
  std::array<Keys, kMostMachines> machineKeys;  // the keys each machine owns; 0: no machine
  // keys: the sender's present frame, what it holds of each machine, blocks
  std::uint32_t frame;  // also: confirmed, hash, leave, end
  std::array<std::uint32_t, kMostMachines> received;
  std::uint8_t blockCount;  // 0..kMostMachines
  std::array<KeyBlock, kMostMachines> blocks;
  // hash
  std::uint64_t hash;
  // leave, end
  LeaveReason leaveReason;
  EndReason endReason;
};

enum class DropReason : std::uint8_t {
  none = 0,
  tooShort,
  tooLong,
  foreign,  // not our mark
  unknownKind,
  outOfRange,
  trailingBytes,
};
inline constexpr std::size_t kDropReasonCount = 7;
const char* DropReasonName(DropReason reason);

// The one reader. True with the message filled in; false with the reason.
bool ReadMessage(std::span<const std::uint8_t> bytes, Message& message, DropReason& reason);
// The bytes of a message into out; returns their count (0 if it does not fit).
std::size_t WriteMessage(const Message& message, std::span<std::uint8_t> out);

// What was dropped, by reason.
struct DropCounters {
  std::array<std::uint64_t, kDropReasonCount> byReason;
  std::uint64_t Total() const;
};

}  // namespace escadrille::net
