// The browser page has no sockets of its own to play online with: every
// endpoint is refused with the reason, and nothing else is ever reached.
#include <chrono>

#include "platform/network.h"

namespace escadrille::network {

namespace {
constexpr const char* kNoNetwork = "online play needs the desktop game";
}

Endpoint* OpenHost(const char*, std::uint16_t, std::string& error) {
  error = kNoNetwork;
  return nullptr;
}
Endpoint* OpenClient(std::string& error) {
  error = kNoNetwork;
  return nullptr;
}
PeerId Connect(Endpoint*, const char*, std::uint16_t, std::string& error) {
  error = kNoNetwork;
  return kNoPeer;
}
bool Send(Endpoint*, PeerId, Delivery, std::span<const std::uint8_t>) { return false; }
bool Poll(Endpoint*, Event&, std::uint32_t) { return false; }
void Flush(Endpoint*) {}
void Disconnect(Endpoint*, PeerId) {}
void Close(Endpoint*) {}
bool Delivered(Endpoint*, PeerId) { return true; }
std::uint32_t SilentMs(Endpoint*, PeerId) { return 0; }
std::uint32_t RoundTripMs(Endpoint*, PeerId) { return 0; }
Counters GetCounters(const Endpoint*) { return {}; }
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}
void SleepMs(std::uint32_t) {}

}  // namespace escadrille::network
