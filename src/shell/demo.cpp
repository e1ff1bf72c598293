/*
 * Reads and writes demo files. A fixed header (magic, format version, switch bits, seed, scroll
 * offset and four player records) is followed by tagged records of frame keys and state checks.
 * All numbers are little-endian, written by Put16/32/64 and read back by Get16/32/64. ParseDemo
 * caps the size and checks the header. The records then go to ParseVersionOneRecords for version
 * one, and otherwise to ParseRecords, which first checks a trailing Crc32 over everything before
 * it. Both parsers require an end record and stop at the first thing they refuse, with a message
 * in `error`; the Encode functions write the same layouts into fixed-size arrays.
 */
#include "shell/demo.h"

#include <algorithm>
#include <cstring>

#include "common/crc32.h"

namespace escadrille {

namespace {

// Low byte first: Put16(0x1234) writes 0x34 then 0x12.
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Put64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t Get32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  // Reading from the highest byte down undoes Put32: the bytes 78 56 34 12 read back as
  // 0x12345678.
  for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
  return value;
}
std::uint64_t Get64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Header layout, by byte offset.
constexpr std::size_t kVersionAt = 8;
// Four player records of 10 bytes from offset 18 fill bytes 18 to 57.
constexpr std::size_t kSwitchesAt = 10;
constexpr std::size_t kSeedAt = 12;
constexpr std::size_t kScrollAt = 16;
constexpr std::size_t kPlayersAt = 18;
constexpr std::size_t kPlayerBytes = 10;  // ship type, name length, 8 characters

// Bits in the header's switch word; any other bit marks the header as damaged.
constexpr std::uint16_t kStrongSwitch = 1, kTankerSwitch = 2, kBiggerSwitch = 4;

bool ParseHeader(std::span<const std::uint8_t> bytes, std::uint16_t& version, DemoHeader& header,
                 std::string& error) {
  // The magic is checked before the length, so a short file that is not a demo is reported as such
  // and not as a truncated demo.
  if (bytes.size() < sizeof kDemoMagic ||
      !std::equal(std::begin(kDemoMagic), std::end(kDemoMagic), bytes.begin())) {
    error = "not an Escadrille demo";
    return false;
  }
  if (bytes.size() < kDemoHeaderBytes) {
    error = "the demo is truncated in its header";
    return false;
  }
  const std::uint8_t* at = bytes.data();
  version = Get16(at + kVersionAt);
  if (version != kDemoVersionOne && version != kDemoVersion) {
    error = "demo format version " + std::to_string(version) + " is not known to this Escadrille";
    return false;
  }
  const std::uint16_t switches = Get16(at + kSwitchesAt);
  if ((switches & ~(kStrongSwitch | kTankerSwitch | kBiggerSwitch)) != 0) {
    error = "the demo's switches are damaged";
    return false;
  }
  header.strongMode = (switches & kStrongSwitch) != 0;
  header.tankerMode = (switches & kTankerSwitch) != 0;
  header.biggerMode = (switches & kBiggerSwitch) != 0;
  header.seed = Get32(at + kSeedAt);
  header.scrollOffset = Get16(at + kScrollAt);
  // The scroll offset must be less than kScreenWidth.
  if (header.scrollOffset >= kScreenWidth) {
    error = "the demo's scroll position is damaged";
    return false;
  }
  for (int player = 0; player < 4; ++player) {
    const std::uint8_t* record = at + kPlayersAt + kPlayerBytes * static_cast<std::size_t>(player);
    DemoHeader::Player& entry = header.players[player];
    entry.shipType = record[0];
    entry.name.length = record[1];
    // Ship type 4 is accepted only when the demo was recorded with the bigger switch.
    const std::uint8_t highestType = header.biggerMode ? 4 : 3;
    if (entry.shipType < 1 || entry.shipType > highestType || entry.name.length > 8) {
      error = "the demo's player " + std::to_string(player + 1) + " is damaged";
      return false;
    }
    // All 8 bytes are copied, but only the first `length` are checked; the cast makes bytes above
    // 127 pass the test.
    std::memcpy(entry.name.characters, record + 2, 8);
    // The setup screen stores typed characters only, from the space up.
    for (std::uint8_t i = 0; i < entry.name.length; ++i) {
      if (static_cast<std::uint8_t>(entry.name.characters[i]) < ' ') {
        error = "the demo's player " + std::to_string(player + 1) + " is damaged";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void EncodeDemoHeader(const DemoHeader& header, std::uint16_t version,
                      std::uint8_t (&bytes)[kDemoHeaderBytes]) {
  // Zeroing first leaves unused name bytes zero, so two encodings of the same header give the same
  // bytes.
  std::memset(bytes, 0, sizeof bytes);
  std::copy(std::begin(kDemoMagic), std::end(kDemoMagic), bytes);
  Put16(bytes + kVersionAt, version);
  // Switch bits are built from the three flags only, matching what ParseHeader accepts.
  Put16(bytes + kSwitchesAt, static_cast<std::uint16_t>((header.strongMode ? kStrongSwitch : 0) |
                                                        (header.tankerMode ? kTankerSwitch : 0) |
                                                        (header.biggerMode ? kBiggerSwitch : 0)));
  Put32(bytes + kSeedAt, header.seed);
  Put16(bytes + kScrollAt, header.scrollOffset);
  for (int player = 0; player < 4; ++player) {
    std::uint8_t* record = bytes + kPlayersAt + kPlayerBytes * static_cast<std::size_t>(player);
    const DemoHeader::Player& entry = header.players[player];
    record[0] = entry.shipType;
    record[1] = entry.name.length;
    // Only the name's own characters: what lies behind them is not the game's.
    std::memcpy(record + 2, entry.name.characters, std::min<std::size_t>(entry.name.length, 8));
  }
}

void EncodeCheck(std::uint8_t tag, DemoCheck check, std::uint8_t (&bytes)[kCheckRecordBytes]) {
  // Layout: tag at byte 0, frame at bytes 1 to 4, hash at bytes 5 to 12, which is where both
  // parsers read them.
  bytes[0] = tag;
  Put32(bytes + 1, check.frame);
  Put64(bytes + 5, check.hash);
}

void EncodeVersionOneFrame(FrameKeys keys, std::uint8_t (&bytes)[kVersionOneFrameBytes]) {
  bytes[0] = kFrameTag;
  // Version one frame record: tag and 32-bit keys, with no hash.
  Put32(bytes + 1, keys);
}

void EncodeFrame(FrameKeys keys, std::uint32_t hash, std::uint8_t (&bytes)[kFrameRecordBytes]) {
  bytes[0] = kFrameTag;
  Put32(bytes + 1, keys);
  // Current frame record: tag, keys at bytes 1 to 4, then a 32-bit hash at bytes 5 to 8, which
  // ParseRecords stores in frameHashes.
  Put32(bytes + 5, hash);
}

namespace {

bool Truncated(std::string& error) {
  // Returns false so callers can write `return Truncated(error)`.
  error = "the demo is truncated: it has no end";
  return false;
}

// The end record must be the last: nothing but the checksum (version 2) after it.
bool EndIsLast(std::size_t at, std::size_t end, std::string& error) {
  if (at == end) return true;
  error = "the demo has bytes after its end";
  return false;
}

bool UnknownRecord(std::uint32_t frames, std::string& error) {
  error = "the demo is damaged after frame " + std::to_string(frames);
  return false;
}

bool ParseFrameKeys(const std::uint8_t* at, Demo& demo, std::string& error) {
  const FrameKeys keys = Get32(at);
  // Keys with any bit outside kAllFrameKeys are refused; the message counts frames from 1.
  if ((keys & ~kAllFrameKeys) != 0) {
    error = "the demo's frame " + std::to_string(demo.frames.size() + 1) + " is damaged";
    return false;
  }
  demo.frames.push_back(keys);
  return true;
}

bool ParseVersionOneRecords(std::span<const std::uint8_t> bytes, Demo& demo, std::string& error) {
  std::size_t at = kDemoHeaderBytes;
  // Running out of bytes without meeting the end record falls through to the truncation error
  // below.
  while (at < bytes.size()) {
    const std::uint8_t tag = bytes[at];
    const std::size_t left = bytes.size() - at;
    const auto frames = static_cast<std::uint32_t>(demo.frames.size());
    if (tag == kFrameTag) {
      if (left < kVersionOneFrameBytes) return Truncated(error);
      // After every kDemoCheckInterval frames, a check for exactly that frame count must come
      // before the next frame record.
      if (frames > 0 && frames % kDemoCheckInterval == 0 &&
          (demo.checks.empty() || demo.checks.back().frame != frames)) {
        error = "the demo's state check after frame " + std::to_string(frames) + " is missing";
        return false;
      }
      if (!ParseFrameKeys(&bytes[at + 1], demo, error)) return false;
      at += kVersionOneFrameBytes;
    } else if (tag == kCheckTag || tag == kEndTag) {
      if (left < kCheckRecordBytes) return Truncated(error);
      const DemoCheck check{Get32(&bytes[at + 1]), Get64(&bytes[at + 5])};
      // A check stands right after the frame it was taken at.
      const bool inPlace =
          check.frame == frames && (tag == kEndTag || frames % kDemoCheckInterval == 0);
      // A check tag must match the frames read so far and fall on a multiple of the interval, and
      // is refused at frame 0; an end record may come at any frame count that matches.
      if (!inPlace || (tag == kCheckTag && frames == 0)) {
        error = "the demo's state check after frame " + std::to_string(frames) + " is damaged";
        return false;
      }
      demo.checks.push_back(check);
      at += kCheckRecordBytes;
      // Version one has no checksum, so the end record must end the file.
      if (tag == kEndTag) return EndIsLast(at, bytes.size(), error);
    } else {
      return UnknownRecord(frames, error);
    }
  }
  return Truncated(error);
}

bool ParseRecords(std::span<const std::uint8_t> bytes, Demo& demo, std::string& error) {
  // Any damaged byte is refused, even one that would not change the game.
  if (bytes.size() < kDemoHeaderBytes + kDemoChecksumBytes) return Truncated(error);
  const std::size_t end = bytes.size() - kDemoChecksumBytes;
  // The stored checksum is the Crc32, started at 0, of every byte before it, read little-endian
  // from the last bytes.
  if (Crc32(0, bytes.data(), end) != Get32(&bytes[end])) {
    error = "the demo is damaged: its checksum does not match";
    return false;
  }
  std::size_t at = kDemoHeaderBytes;
  while (at < end) {
    const std::uint8_t tag = bytes[at];
    const std::size_t left = end - at;
    const auto frames = static_cast<std::uint32_t>(demo.frames.size());
    if (tag == kFrameTag) {
      if (left < kFrameRecordBytes) return Truncated(error);
      if (!ParseFrameKeys(&bytes[at + 1], demo, error)) return false;
      // frameHashes stays parallel to frames: one entry per frame record.
      demo.frameHashes.push_back(Get32(&bytes[at + 5]));
      at += kFrameRecordBytes;
    } else if (tag == kNewGameTag || tag == kEndTag) {
      if (left < kCheckRecordBytes) return Truncated(error);
      const DemoCheck check{Get32(&bytes[at + 1]), Get64(&bytes[at + 5])};
      if (check.frame != frames ||
          (tag == kNewGameTag && !demo.newGames.empty() && demo.newGames.back().frame == frames)) {
        error = "the demo's state check at frame " + std::to_string(frames) + " is damaged";
        return false;
      }
      at += kCheckRecordBytes;
      if (tag == kNewGameTag) {
        demo.newGames.push_back(check);
        continue;
      }
      // Only the end record's check goes into demo.checks.
      demo.checks.push_back(check);
      return EndIsLast(at, end, error);
    } else {
      return UnknownRecord(frames, error);
    }
  }
  return Truncated(error);
}

}  // namespace

bool ParseDemo(std::span<const std::uint8_t> bytes, Demo& demo, std::string& error) {
  // Resetting first means a failed parse leaves only what this call read, never a previous demo's
  // frames.
  demo = {};
  // The size cap is checked before the header, so an oversized file is refused without being read
  // further.
  if (bytes.size() > kLargestDemoBytes) {
    error = "the demo is larger than any Escadrille records";
    return false;
  }
  if (!ParseHeader(bytes, demo.version, demo.header, error)) return false;
  return demo.version == kDemoVersionOne ? ParseVersionOneRecords(bytes, demo, error)
                                         : ParseRecords(bytes, demo, error);
}

}  // namespace escadrille
