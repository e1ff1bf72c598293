/*
 * Turns messages into packets and back: each packet is two mark bytes, a kind byte, then that
 * kind's fields, every number least significant byte first. ReadMessage checks size, mark and
 * kind, then ReadFields decodes through a Reader that yields 0 past the end and only notes it, so
 * range checks run on whatever was read and the caller decides which fault to report. WriteMessage
 * writes the same layout through a Writer that stops at the buffer's end. A failed read leaves an
 * empty message and a DropReason, which DropReasonName names and DropCounters tallies.
 */
#include "net/protocol.h"

#include <numeric>

namespace escadrille::net {

namespace {

// The two bytes that open every packet; a packet whose first two bytes differ is counted as
// foreign.
constexpr std::uint8_t kMark[2] = {'E', 'Q'};

// The bytes of a packet, read front to back; a read past the end marks the
// packet short and yields 0.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  bool shortRead = false;

  // Bytes are taken least significant first: 0x34 then 0x12 with width 2 give 0x1234. The variable
  // at never passes bytes.size(), so the subtraction cannot wrap; after one short read at sits at
  // the end, and every later read is short too and gives 0.
  std::uint64_t Read(int width) {
    if (bytes.size() - at < static_cast<std::size_t>(width)) {
      shortRead = true;
      at = bytes.size();
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= std::uint64_t{bytes[at++]} << (8 * i);
    return value;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  std::uint64_t U64() { return Read(8); }
};

struct Writer {
  std::span<std::uint8_t> out;
  std::size_t at = 0;
  bool overflow = false;

  // Once overflow is set it stays set, so WriteMessage reports 0 even if later, narrower writes
  // still fit.
  void Write(std::uint64_t value, int width) {
    if (out.size() - at < static_cast<std::size_t>(width)) {
      overflow = true;
      return;
    }
    for (int i = 0; i < width; ++i) out[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  void U8(std::uint8_t value) { Write(value, 1); }
  void U16(std::uint16_t value) { Write(value, 2); }
  void U32(std::uint32_t value) { Write(value, 4); }
  void U64(std::uint64_t value) { Write(value, 8); }
};

// Text of at most Max characters: a length, then the characters, printable
// ASCII or Latin-1 letters as the setup screen takes them (32..255).
template <typename Text>
bool ReadText(Reader& reader, Text& text) {
  // Cleared first so that a refused text holds no characters from an earlier read. The length is
  // checked against the capacity before any character is read. A short read gives character 0,
  // which fails here too, but ReadMessage reports the short read first.
  text = {};
  const std::uint8_t length = reader.U8();
  if (length > text.characters.size()) return false;
  text.length = length;
  for (std::uint8_t i = 0; i < length; ++i) {
    const std::uint8_t character = reader.U8();
    if (character < 32) return false;
    text.characters[i] = static_cast<char>(character);
  }
  return true;
}

template <typename Text>
void WriteText(Writer& writer, const Text& text) {
  writer.U8(text.length);
  // Bounded by the array as well as by length, so the loop never reads past the characters.
  for (std::size_t i = 0; i < text.length && i < text.characters.size(); ++i) {
    writer.U8(static_cast<std::uint8_t>(text.characters[i]));
  }
}

bool ReadPlayerLine(Reader& reader, PlayerLine& line) {
  line.shipType = reader.U8();
  // Ship types run 1..4; the && means the name is not read when the type is out of range.
  return line.shipType >= 1 && line.shipType <= 4 && ReadText(reader, line.name);
}

void WritePlayerLine(Writer& writer, const PlayerLine& line) {
  writer.U8(line.shipType);
  WriteText(writer, line.name);
}

// `allowed`: the bits that keys of this block may have.
bool ReadKeyBlock(Reader& reader, KeyBlock& block, Keys allowed) {
  block.machine = reader.U8();
  block.firstFrame = reader.U32();
  block.count = reader.U8();
  // Checked before the loop so that keys[i] stays inside the block: count runs
  // 1..kMostKeysPerBlock.
  if (block.machine >= kMostMachines || block.count == 0 || block.count > kMostKeysPerBlock) {
    return false;
  }
  // No frame number near the end of the counter: a game never gets there.
  if (block.firstFrame > UINT32_MAX / 2) return false;
  for (std::uint8_t i = 0; i < block.count; ++i) {
    block.keys[i] = reader.U32();
    // Any bit outside allowed refuses the block: keys messages pass kMachineKeys, confirmed ones
    // kAllKeys.
    if ((block.keys[i] & ~allowed) != 0) return false;
  }
  return true;
}

void WriteKeyBlock(Writer& writer, const KeyBlock& block) {
  writer.U8(block.machine);
  writer.U32(block.firstFrame);
  writer.U8(block.count);
  for (std::uint8_t i = 0; i < block.count; ++i) writer.U32(block.keys[i]);
}

// Each case reads all its fields, then checks their range; false means out of range, and a short
// read is noticed by the caller from the reader.
bool ReadFields(Reader& reader, Message& message) {
  switch (message.kind) {
    case MessageKind::hello:
      message.protocol = reader.U16();
      message.role = static_cast<Role>(reader.U8());
      message.localPlayers = reader.U8();
      // A player's hello must bring 1..kMostPlayers local players, a spectator's exactly 0.
      if (message.role != Role::player && message.role != Role::spectator) return false;
      if (message.role == Role::player &&
          (message.localPlayers < 1 || message.localPlayers > kMostPlayers)) {
        return false;
      }
      if (message.role == Role::spectator && message.localPlayers != 0) return false;
      return ReadText(reader, message.version);
    case MessageKind::welcome:
      message.machine = reader.U8();
      message.playerMask = reader.U8();
      // The no-machine answer must carry no players; otherwise machine runs 1..kMostMachines-1 and
      // the mask holds only bits 0..3, players 1..4.
      if (message.machine == kNoMachine) return message.playerMask == 0;
      return message.machine >= 1 && message.machine < kMostMachines && message.playerMask != 0 &&
             message.playerMask < 16;
    case MessageKind::refuse: {
      const std::uint8_t reason = reader.U8();
      message.refuseReason = static_cast<RefuseReason>(reason);
      message.protocol = reader.U16();
      // Depends on the enum order: 0 and any value past started are out of range.
      return reason >= 1 && reason <= static_cast<std::uint8_t>(RefuseReason::started) &&
             ReadText(reader, message.version);
    }
    case MessageKind::setupLine:
      message.player = reader.U8();
      return message.player >= 1 && message.player <= kMostPlayers &&
             ReadPlayerLine(reader, message.line);
    case MessageKind::start: {
      message.seed = reader.U32();
      message.scrollOffset = reader.U16();
      message.switches = reader.U8();
      // The scroll offset must be below 320 and the switches fit in three bits.
      if (message.scrollOffset >= 320 || message.switches >= 8) return false;
      for (PlayerLine& line : message.players) {
        if (!ReadPlayerLine(reader, line)) return false;
      }
      Keys owned = 0;
      // owned gathers the craft keys already claimed: if machine 0 holds a craft key and machine 1
      // claims it too, keys & owned is nonzero and the start is refused. Control keys stay out of
      // owned, so every machine may carry them.
      for (Keys& keys : message.machineKeys) {
        keys = reader.U32();
        // Each craft key belongs to one machine at most; F1, F2 and Escape to every machine.
        if ((keys & ~kMachineKeys) != 0 || (keys & ~kControlKeys & owned) != 0) return false;
        owned |= keys & ~kControlKeys;
      }
      // Machine 0 must own at least one key.
      return message.machineKeys[0] != 0;
    }
    case MessageKind::keys:
      message.frame = reader.U32();
      // One count per machine is always present, whatever the block count.
      for (std::uint32_t& received : message.received) received = reader.U32();
      message.blockCount = reader.U8();
      // At most one block per machine, so the blocks array holds them all.
      if (message.blockCount > kMostMachines) return false;
      for (std::uint8_t i = 0; i < message.blockCount; ++i) {
        if (!ReadKeyBlock(reader, message.blocks[i], kMachineKeys)) return false;
      }
      return true;
    case MessageKind::confirmed:
      message.blockCount = 1;
      // A confirmed packet holds exactly one block, for machine 0, whose keys may use any bit of
      // kAllKeys.
      return ReadKeyBlock(reader, message.blocks[0], kAllKeys) && message.blocks[0].machine == 0;
    case MessageKind::hash:
      message.machine = reader.U8();
      message.frame = reader.U32();
      message.hash = reader.U64();
      return message.machine < kMostMachines;
    case MessageKind::leave: {
      message.machine = reader.U8();
      message.frame = reader.U32();
      const std::uint8_t reason = reader.U8();
      message.leaveReason = static_cast<LeaveReason>(reason);
      // Machine 0 is out of range here; the reason must lie in 1..silent.
      return message.machine >= 1 && message.machine < kMostMachines && reason >= 1 &&
             reason <= static_cast<std::uint8_t>(LeaveReason::silent);
    }
    case MessageKind::end: {
      const std::uint8_t reason = reader.U8();
      message.endReason = static_cast<EndReason>(reason);
      message.frame = reader.U32();
      return reason >= 1 && reason <= static_cast<std::uint8_t>(EndReason::desync);
    }
  }
  // Reached only by a kind value the switch does not list.
  return false;
}

// Writes in the exact order ReadFields reads, with no range checks; what it writes must pass them
// to be read back.
void WriteFields(Writer& writer, const Message& message) {
  switch (message.kind) {
    case MessageKind::hello:
      writer.U16(message.protocol);
      writer.U8(static_cast<std::uint8_t>(message.role));
      writer.U8(message.localPlayers);
      WriteText(writer, message.version);
      return;
    case MessageKind::welcome:
      writer.U8(message.machine);
      writer.U8(message.playerMask);
      return;
    case MessageKind::refuse:
      writer.U8(static_cast<std::uint8_t>(message.refuseReason));
      writer.U16(message.protocol);
      WriteText(writer, message.version);
      return;
    case MessageKind::setupLine:
      writer.U8(message.player);
      WritePlayerLine(writer, message.line);
      return;
    case MessageKind::start:
      writer.U32(message.seed);
      writer.U16(message.scrollOffset);
      writer.U8(message.switches);
      for (const PlayerLine& line : message.players) WritePlayerLine(writer, line);
      for (const Keys keys : message.machineKeys) writer.U32(keys);
      return;
    case MessageKind::keys:
      writer.U32(message.frame);
      for (const std::uint32_t received : message.received) writer.U32(received);
      writer.U8(message.blockCount);
      // Capped at kMostMachines even if blockCount says more.
      for (std::uint8_t i = 0; i < message.blockCount && i < kMostMachines; ++i) {
        WriteKeyBlock(writer, message.blocks[i]);
      }
      return;
    case MessageKind::confirmed: WriteKeyBlock(writer, message.blocks[0]); return;
    case MessageKind::hash:
      writer.U8(message.machine);
      writer.U32(message.frame);
      writer.U64(message.hash);
      return;
    case MessageKind::leave:
      writer.U8(message.machine);
      writer.U32(message.frame);
      writer.U8(static_cast<std::uint8_t>(message.leaveReason));
      return;
    case MessageKind::end:
      writer.U8(static_cast<std::uint8_t>(message.endReason));
      writer.U32(message.frame);
      return;
  }
}

}  // namespace

const char* DropReasonName(DropReason reason) {
  // Names in the enum's order; a value past the table gives "?".
  constexpr const char* kNames[kDropReasonCount] = {
      "none", "too short", "too long", "foreign", "unknown kind", "out of range", "trailing bytes",
  };
  const auto index = static_cast<std::size_t>(reason);
  return index < kDropReasonCount ? kNames[index] : "?";
}

bool ReadMessage(std::span<const std::uint8_t> bytes, Message& message, DropReason& reason) {
  // Cleared so that fields the kind does not use read as zero.
  message = {};
  reason = DropReason::none;
  // Size comes first; three bytes is the least that holds the mark and the kind.
  if (bytes.size() > kLargestPacket) {
    reason = DropReason::tooLong;
    return false;
  }
  if (bytes.size() < 3) {
    reason = DropReason::tooShort;
    return false;
  }
  if (bytes[0] != kMark[0] || bytes[1] != kMark[1]) {
    reason = DropReason::foreign;
    return false;
  }
  // Kind 0 and anything past kLastMessageKind are unknown.
  if (bytes[2] == 0 || bytes[2] > kLastMessageKind) {
    reason = DropReason::unknownKind;
    return false;
  }
  message.kind = static_cast<MessageKind>(bytes[2]);
  Reader reader{bytes.subspan(3)};
  const bool inRange = ReadFields(reader, message);
  // A short read outranks a range failure, because the zeros it yields can fail range checks too:
  // a hello cut off after its protocol field reads role 0 and is reported too short, not out of
  // range. Trailing bytes count only when all else passed.
  if (reader.shortRead) {
    reason = DropReason::tooShort;
  } else if (!inRange) {
    reason = DropReason::outOfRange;
  } else if (reader.at != reader.bytes.size()) {
    reason = DropReason::trailingBytes;
  }
  if (reason == DropReason::none) return true;
  // A refused packet leaves no partly read fields behind.
  message = {};
  return false;
}

std::size_t WriteMessage(const Message& message, std::span<std::uint8_t> out) {
  Writer writer{out};
  writer.U8(kMark[0]);
  writer.U8(kMark[1]);
  writer.U8(static_cast<std::uint8_t>(message.kind));
  WriteFields(writer, message);
  // The packet's length in bytes, or 0 if out was too small for it.
  return writer.overflow ? 0 : writer.at;
}

std::uint64_t DropCounters::Total() const {
  // The sum over every reason, in 64 bits.
  return std::accumulate(byReason.begin(), byReason.end(), std::uint64_t{0});
}

}  // namespace escadrille::net
