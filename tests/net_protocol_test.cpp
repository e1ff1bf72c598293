// The packet reader: every kind written and read back whole, every packet cut
// short or out of range refused with its reason, nothing half read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "net/protocol.h"

namespace escadrille::net {
namespace {

// Length comes from strlen, cast to one byte, and no terminator is copied; the texts used here are
// at most eight bytes.
Name MakeName(const char* text) {
  Name name{};
  name.length = static_cast<std::uint8_t>(std::strlen(text));
  std::memcpy(name.characters.data(), text, name.length);
  return name;
}

VersionText MakeVersion(const char* text) {
  VersionText version{};
  version.length = static_cast<std::uint8_t>(std::strlen(text));
  std::memcpy(version.characters.data(), text, version.length);
  return version;
}

// Key i is first + i * 7919, masked with kAllKeys, so neighbouring keys differ and no bit lies
// outside the mask. For example, first 5 and count 1 give keys[0] = 5 & kAllKeys.
KeyBlock MakeBlock(std::uint8_t machine, std::uint32_t first, std::uint8_t count) {
  KeyBlock block{};
  block.machine = machine;
  block.firstFrame = first;
  block.count = count;
  for (std::uint8_t i = 0; i < count; ++i) block.keys[i] = (first + i * 7919u) & kAllKeys;
  return block;
}

// One message of each kind, with fields away from zero.
std::vector<Message> SampleMessages() {
  std::vector<Message> messages;
  Message m{};
  m.kind = MessageKind::hello;
  m.protocol = kProtocolVersion;
  m.version = MakeVersion("1.0.0");
  m.role = Role::player;
  m.localPlayers = 2;
  messages.push_back(m);
  // Reset between samples so no field carries over from the previous message.
  m = {};
  m.kind = MessageKind::hello;
  m.protocol = 7;
  m.version = MakeVersion("0.9");
  m.role = Role::spectator;
  // A spectator hello with another protocol number and no local players; the reader must still
  // accept it.
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::welcome;
  m.machine = 2;
  m.playerMask = 0b1100;
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::welcome;
  m.machine = kNoMachine;
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::refuse;
  m.refuseReason = RefuseReason::otherVersion;
  m.protocol = kProtocolVersion;
  m.version = MakeVersion("1.0.0");
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::setupLine;
  m.player = 3;
  // The name holds a byte above 0x7F, which must survive the round trip unchanged.
  m.line = {2, MakeName("\xC9LISE")};
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::start;
  m.seed = 0xDEADBEEF;
  m.scrollOffset = 319;
  m.switches = 5;
  m.players = {PlayerLine{1, MakeName("ANNE")}, PlayerLine{3, MakeName("")},
               PlayerLine{4, MakeName("12345678")}, PlayerLine{2, MakeName("Z")}};
  m.machineKeys = {PlayerKeys(1) | PlayerKeys(2) | kControlKeys, PlayerKeys(3) | kF1Key, 0,
                   PlayerKeys(4)};
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::keys;
  m.frame = 12345;
  m.received = {12340, 12338, 0, 9};
  m.blockCount = 2;
  // A block filled to kMostKeysPerBlock, the largest the reader allows.
  m.blocks[0] = MakeBlock(1, 12300, kMostKeysPerBlock);
  m.blocks[1] = MakeBlock(3, 5, 1);
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::confirmed;
  m.blockCount = 1;
  m.blocks[0] = MakeBlock(0, 640, 17);
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::hash;
  m.machine = 1;
  m.frame = 6400;
  m.hash = 0x0123456789ABCDEFu;
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::leave;
  m.machine = 3;
  m.frame = 77;
  m.leaveReason = LeaveReason::silent;
  messages.push_back(m);
  m = {};
  m.kind = MessageKind::end;
  m.endReason = EndReason::desync;
  m.frame = 96;
  messages.push_back(m);
  return messages;
}

// Trims the buffer to the size WriteMessage returns; a message that does not fit returns 0 and
// leaves the vector empty.
std::vector<std::uint8_t> Bytes(const Message& message) {
  std::vector<std::uint8_t> bytes(kLargestPacket);
  bytes.resize(WriteMessage(message, bytes));
  return bytes;
}

// Comparison is on the rewritten bytes, not field by field, so this test needs no equality
// operator on Message.
TEST(Protocol, EveryKindReadsBackAsWritten) {
  for (const Message& message : SampleMessages()) {
    SCOPED_TRACE(static_cast<int>(message.kind));
    const std::vector<std::uint8_t> bytes = Bytes(message);
    ASSERT_FALSE(bytes.empty());
    Message read;
    DropReason reason;
    ASSERT_TRUE(ReadMessage(bytes, read, reason)) << DropReasonName(reason);
    EXPECT_EQ(reason, DropReason::none);
    EXPECT_EQ(read.kind, message.kind);
    // Written again, the message read gives the same bytes: no field lost or changed.
    EXPECT_EQ(Bytes(read), bytes);
  }
}

// Each prefix, from empty to one byte short, must be refused as tooShort and leave read's kind at
// zero; the whole packet plus a single zero byte must be refused as trailingBytes.
TEST(Protocol, EveryPacketCutShortIsRefusedAsShortAndOneByteMoreAsTrailing) {
  for (const Message& message : SampleMessages()) {
    const std::vector<std::uint8_t> bytes = Bytes(message);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      Message read;
      DropReason reason;
      ASSERT_FALSE(ReadMessage(std::span(bytes.data(), size), read, reason)) << size;
      EXPECT_EQ(reason, DropReason::tooShort) << static_cast<int>(message.kind) << " " << size;
      EXPECT_EQ(read.kind, MessageKind{});  // nothing half read is left
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    Message read;
    DropReason reason;
    EXPECT_FALSE(ReadMessage(longer, read, reason));
    EXPECT_EQ(reason, DropReason::trailingBytes);
  }
}

// Each case changes one thing in a valid hello: byte 0 is changed as the mark, byte 2 as the kind,
// and the size is set one byte past kLargestPacket.
TEST(Protocol, ForeignUnknownAndOversizedPacketsAreRefused) {
  const std::vector<std::uint8_t> hello = Bytes(SampleMessages()[0]);
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    DropReason reason;
  } cases[] = {
      {"another mark", [](auto& b) { b[0] = 'X'; }, DropReason::foreign},
      {"kind 0", [](auto& b) { b[2] = 0; }, DropReason::unknownKind},
      {"kind past the last", [](auto& b) { b[2] = kLastMessageKind + 1; }, DropReason::unknownKind},
      {"too long", [](auto& b) { b.resize(kLargestPacket + 1); }, DropReason::tooLong},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = hello;
    c.change(bytes);
    Message read;
    DropReason reason;
    EXPECT_FALSE(ReadMessage(bytes, read, reason)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
  }
}

// Each case changes one field of the sample of its kind, writes the result and expects a refusal.
// Text lengths out of range can make the written packet shorter or longer than the reader will
// read, so tooShort and trailingBytes are accepted as well as outOfRange.
TEST(Protocol, FieldsOutOfRangeAreRefused) {
  const std::vector<Message> samples = SampleMessages();
  // Returns an empty Message when no sample has the kind; the ASSERT_EQ below then stops the case.
  const auto sample = [&samples](MessageKind kind) {
    for (const Message& m : samples) {
      if (m.kind == kind) return m;
    }
    return Message{};
  };
  const struct {
    const char* what;
    MessageKind kind;
    std::function<void(Message&)> change;
  } cases[] = {
      {"no local player", MessageKind::hello, [](Message& m) { m.localPlayers = 0; }},
      {"five local players", MessageKind::hello, [](Message& m) { m.localPlayers = 5; }},
      {"a spectator with players", MessageKind::hello,
       [](Message& m) { m.role = Role::spectator; }},
      {"an unknown role", MessageKind::hello, [](Message& m) { m.role = Role{2}; }},
      {"a version text of 16", MessageKind::hello, [](Message& m) { m.version.length = 16; }},
      {"welcome to machine 0", MessageKind::welcome, [](Message& m) { m.machine = 0; }},
      {"welcome to machine 4", MessageKind::welcome, [](Message& m) { m.machine = 4; }},
      {"welcome without players", MessageKind::welcome, [](Message& m) { m.playerMask = 0; }},
      {"welcome to a fifth player", MessageKind::welcome, [](Message& m) { m.playerMask = 16; }},
      {"refused for no reason", MessageKind::refuse,
       [](Message& m) { m.refuseReason = RefuseReason{0}; }},
      {"player 0", MessageKind::setupLine, [](Message& m) { m.player = 0; }},
      {"player 5", MessageKind::setupLine, [](Message& m) { m.player = 5; }},
      {"ship type 0", MessageKind::setupLine, [](Message& m) { m.line.shipType = 0; }},
      {"ship type 5", MessageKind::setupLine, [](Message& m) { m.line.shipType = 5; }},
      {"a name of 9", MessageKind::setupLine, [](Message& m) { m.line.name.length = 9; }},
      {"a control character in a name", MessageKind::setupLine,
       [](Message& m) { m.line.name.characters[0] = '\n'; }},
      {"scroll offset 320", MessageKind::start, [](Message& m) { m.scrollOffset = 320; }},
      {"an unknown switch", MessageKind::start, [](Message& m) { m.switches = 8; }},
      {"a craft key of two machines", MessageKind::start,
       [](Message& m) { m.machineKeys[2] = PlayerKeys(1); }},
      {"no host", MessageKind::start, [](Message& m) { m.machineKeys[0] = 0; }},
      {"a key past Escape", MessageKind::start, [](Message& m) { m.machineKeys[3] |= 1u << 23; }},
      {"five blocks", MessageKind::keys, [](Message& m) { m.blockCount = 5; }},
      {"machine 4's keys", MessageKind::keys, [](Message& m) { m.blocks[1].machine = 4; }},
      {"an empty block", MessageKind::keys, [](Message& m) { m.blocks[1].count = 0; }},
      {"too many keys", MessageKind::keys,
       [](Message& m) { m.blocks[1].count = kMostKeysPerBlock + 1; }},
      {"a key past Escape", MessageKind::keys, [](Message& m) { m.blocks[0].keys[3] = 1u << 23; }},
      {"a frame near the counter's end", MessageKind::keys,
       [](Message& m) { m.blocks[0].firstFrame = 0x80000000u; }},
      {"confirmed keys of one machine", MessageKind::confirmed,
       [](Message& m) { m.blocks[0].machine = 1; }},
      {"hash of machine 4", MessageKind::hash, [](Message& m) { m.machine = 4; }},
      {"the host leaves", MessageKind::leave, [](Message& m) { m.machine = 0; }},
      {"leaves for no reason", MessageKind::leave,
       [](Message& m) { m.leaveReason = LeaveReason{3}; }},
      {"ends for no reason", MessageKind::end, [](Message& m) { m.endReason = EndReason{0}; }},
  };
  for (const auto& c : cases) {
    Message message = sample(c.kind);
    ASSERT_EQ(message.kind, c.kind) << c.what;
    c.change(message);
    // Room past kLargestPacket, so a change that makes the packet longer is still written whole
    // and left for the reader to judge.
    std::vector<std::uint8_t> bytes(kLargestPacket + 64);
    // The writer writes what it is given, a text's length too (its characters
    // only up to its array's size).
    bytes.resize(WriteMessage(message, bytes));
    ASSERT_FALSE(bytes.empty()) << c.what;
    Message read;
    DropReason reason;
    EXPECT_FALSE(ReadMessage(bytes, read, reason)) << c.what;
    EXPECT_TRUE(reason == DropReason::outOfRange || reason == DropReason::tooShort ||
                reason == DropReason::trailingBytes)
        << c.what << ": " << DropReasonName(reason);
  }
}

// The eighth sample is the keys message with a full block; 20 bytes cannot hold it, so
// WriteMessage must return 0.
TEST(Protocol, AMessageTooLargeForTheBufferIsNotWritten) {
  const Message keys = SampleMessages()[7];
  std::vector<std::uint8_t> small(20);
  EXPECT_EQ(WriteMessage(keys, small), 0u);
}

}  // namespace
}  // namespace escadrille::net
