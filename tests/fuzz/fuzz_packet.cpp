// libFuzzer target for the packet reader: any bytes either read as a message
// whose every field is within its limits and that writes back as the same
// bytes, or are dropped with a reason; never a read out of bounds, never a crash.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/protocol.h"

using namespace escadrille::net;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckBlock(const KeyBlock& block) {
  Require(block.machine < kMostMachines);
  Require(block.count >= 1 && block.count <= kMostKeysPerBlock);
  for (std::uint8_t i = 0; i < block.count; ++i) Require((block.keys[i] & ~kAllKeys) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Message message;
  DropReason reason;
  if (!ReadMessage({data, size}, message, reason)) {
    Require(reason != DropReason::none);
    return 0;
  }
  Require(reason == DropReason::none);
  Require(message.version.length <= kVersionLength && message.line.name.length <= kNameLength);
  Require(message.blockCount <= kMostMachines);
  for (std::uint8_t i = 0; i < message.blockCount; ++i) CheckBlock(message.blocks[i]);
  if (message.kind == MessageKind::setupLine) {
    Require(message.player >= 1 && message.player <= 4);
    Require(message.line.shipType >= 1 && message.line.shipType <= 4);
  }
  if (message.kind == MessageKind::start) Require(message.scrollOffset < 320);
  std::uint8_t again[kLargestPacket];
  const std::size_t written = WriteMessage(message, again);
  Require(written == size && std::memcmp(again, data, size) == 0);
  return 0;
}
