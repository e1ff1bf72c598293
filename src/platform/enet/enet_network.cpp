// The network on ENet: one ENetHost per endpoint, two channels (reliable
// and unreliable), a peer's id its index in the host's peer table.
#include <enet/enet.h>
#include <enet/time.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/network.h"

namespace escadrille::network {

// One socket: the ENet host, the counters read by GetCounters, and when each peer was last heard
// from. OpenHost and OpenClient allocate it, and Close frees it.
struct Endpoint {
  ENetHost* host;
  Counters counters;
  // When each peer last connected or sent a packet, in ENet's clock: ENet
  // itself notes only acknowledgements, and a joiner has none of those
  // until the host answers a packet of its own.
  std::array<enet_uint32, kMostPeers> heardAt;
};

namespace {

// Reliable packets go on channel 0 and unreliable ones on channel 1; Connect asks for both.
constexpr std::uint8_t kChannelCount = 2;
constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;

// call_once runs enet_initialize once per process, even across threads. After a failure, every
// later call reports the error without trying again.
bool StartEnet(std::string& error) {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = enet_initialize() == 0; });
  if (!started) error = "the network library could not start";
  return started;
}

ENetHost* CreateHost(const ENetAddress* address, std::string& error) {
  // Bandwidth arguments of 0 leave incoming and outgoing bandwidth unlimited.
  ENetHost* host = enet_host_create(address, kMostPeers, kChannelCount, 0, 0);
  if (host == nullptr) {
    error = address != nullptr ? "the port cannot be opened (is it in use?)"
                               : "no socket could be opened";
    return nullptr;
  }
  // ENet refuses larger packets itself, and bounds what a peer may leave waiting.
  host->maximumPacketSize = kLargestPacket;
  host->maximumWaitingData = kLargestPacket * kMostQueuedPackets;
  return host;
}

// A peer's id is its index in the host's peer table. Only a connected peer is returned, so a peer
// that is still connecting or already gone is treated like an unknown id.
ENetPeer* PeerOf(Endpoint* endpoint, PeerId peer) {
  if (endpoint == nullptr || peer < 0 ||
      static_cast<std::size_t>(peer) >= endpoint->host->peerCount) {
    return nullptr;
  }
  ENetPeer* enetPeer = &endpoint->host->peers[peer];
  return enetPeer->state == ENET_PEER_STATE_CONNECTED ? enetPeer : nullptr;
}

// Unreliable packets are never held back by ENet's throttle: the game sends
// few and small ones, and repeats what was lost itself.
void ConfigurePeer(ENetPeer* peer) {
  // ENet drops the peer when nothing is acknowledged within kPeerTimeoutMs. A throttle
  // deceleration of 0 means the throttle is never lowered.
  enet_peer_timeout(peer, 0, kPeerTimeoutMs / 3, kPeerTimeoutMs);
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                               ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

// These are packets not yet sent plus reliable ones not yet acknowledged. Send refuses at
// kMostQueuedPackets, so a stalled peer cannot grow the queue without bound.
std::size_t QueuedPackets(ENetPeer* peer) {
  return enet_list_size(&peer->outgoingCommands) + enet_list_size(&peer->sentReliableCommands);
}

}  // namespace

Endpoint* OpenHost(const char* bindHost, std::uint16_t port, std::string& error) {
  if (!StartEnet(error)) return nullptr;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  // Without bindHost, the host listens on every interface.
  if (bindHost != nullptr && enet_address_set_host_ip(&address, bindHost) != 0) {
    error = "not an address to listen on";
    return nullptr;
  }
  ENetHost* host = CreateHost(&address, error);
  if (host == nullptr) return nullptr;
  return new Endpoint{host, {}, {}};
}

Endpoint* OpenClient(std::string& error) {
  if (!StartEnet(error)) return nullptr;
  // With no address, the host only connects out.
  ENetHost* host = CreateHost(nullptr, error);
  if (host == nullptr) return nullptr;
  return new Endpoint{host, {}, {}};
}

PeerId Connect(Endpoint* endpoint, const char* host, std::uint16_t port, std::string& error) {
  ENetAddress address{};
  address.port = port;
  if (enet_address_set_host(&address, host) != 0) {
    error = "the host's name is not known";
    return kNoPeer;
  }
  // The call returns at once. Poll reports the connection later as a connected event.
  ENetPeer* peer = enet_host_connect(endpoint->host, &address, kChannelCount, 0);
  if (peer == nullptr) {
    error = "no room for another connection";
    return kNoPeer;
  }
  // Set here as well, because ConfigurePeer runs only when the connect event arrives. This makes
  // the attempt itself time out.
  enet_peer_timeout(peer, 0, kPeerTimeoutMs / 3, kPeerTimeoutMs);
  // The returned id is the same index that Poll reports for this peer's events.
  return static_cast<PeerId>(peer - endpoint->host->peers);
}

bool Send(Endpoint* endpoint, PeerId peer, Delivery delivery, std::span<const std::uint8_t> bytes) {
  ENetPeer* enetPeer = PeerOf(endpoint, peer);
  if (enetPeer == nullptr || bytes.empty() || bytes.size() > kLargestPacket ||
      QueuedPackets(enetPeer) >= kMostQueuedPackets) {
    if (endpoint != nullptr) ++endpoint->counters.refusedSends;
    return false;
  }
  const bool reliable = delivery == Delivery::reliable;
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (packet == nullptr ||
      enet_peer_send(enetPeer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
    // A packet that ENet did not accept is freed here; once accepted, it belongs to ENet.
    if (packet != nullptr) enet_packet_destroy(packet);
    ++endpoint->counters.refusedSends;
    return false;
  }
  ++endpoint->counters.packetsSent;
  endpoint->counters.bytesSent += bytes.size();
  return true;
}

bool Poll(Endpoint* endpoint, Event& event, std::uint32_t waitMs) {
  ENetEvent enetEvent;
  for (;;) {
    // Besides waiting up to waitMs for an event, this also does ENet's sending and receiving.
    const int got = enet_host_service(endpoint->host, &enetEvent, waitMs);
    if (got <= 0) return false;
    event.peer = static_cast<PeerId>(enetEvent.peer - endpoint->host->peers);
    event.size = 0;
    // Every event, connects and disconnects included, counts as hearing from the peer. The time
    // uses ENet's clock, so SilentMs can compare it with lastReceiveTime.
    endpoint->heardAt[static_cast<std::size_t>(event.peer)] = enet_time_get();
    switch (enetEvent.type) {
      case ENET_EVENT_TYPE_CONNECT:
        ConfigurePeer(enetEvent.peer);
        event.kind = EventKind::connected;
        return true;
      case ENET_EVENT_TYPE_DISCONNECT: event.kind = EventKind::disconnected; return true;
      case ENET_EVENT_TYPE_RECEIVE: {
        ENetPacket* packet = enetEvent.packet;
        const std::size_t size = packet->dataLength;
        // An empty or oversized packet is counted and skipped. waitMs drops to 0 so that skipping
        // never lengthens the wait, and the loop returns any event already waiting.
        if (size > kLargestPacket || size == 0) {
          ++endpoint->counters.oversizedReceived;
          enet_packet_destroy(packet);
          waitMs = 0;
          continue;
        }
        // The packet is freed right after this copy, so the event keeps its own bytes.
        std::memcpy(event.bytes, packet->data, size);
        event.size = size;
        event.kind = EventKind::received;
        enet_packet_destroy(packet);
        ++endpoint->counters.packetsReceived;
        endpoint->counters.bytesReceived += size;
        return true;
      }
      case ENET_EVENT_TYPE_NONE: return false;
    }
  }
}

void Flush(Endpoint* endpoint) { enet_host_flush(endpoint->host); }

void Disconnect(Endpoint* endpoint, PeerId peer) {
  // Packets already queued go out before the disconnect; Poll later reports the peer as
  // disconnected.
  if (ENetPeer* enetPeer = PeerOf(endpoint, peer)) enet_peer_disconnect_later(enetPeer, 0);
}

void Close(Endpoint* endpoint) {
  if (endpoint == nullptr) return;
  enet_host_destroy(endpoint->host);
  delete endpoint;
}

bool Delivered(Endpoint* endpoint, PeerId peer) {
  ENetPeer* enetPeer = PeerOf(endpoint, peer);
  // A peer that is not connected counts as delivered, so a caller waiting on it stops.
  return enetPeer == nullptr || QueuedPackets(enetPeer) == 0;
}

std::uint32_t SilentMs(Endpoint* endpoint, PeerId peer) {
  const ENetPeer* enetPeer = PeerOf(endpoint, peer);
  if (enetPeer == nullptr) return 0;
  // The later of the two; ENet's 0 means no acknowledgement yet.
  const enet_uint32 heard = endpoint->heardAt[static_cast<std::size_t>(peer)];
  const enet_uint32 acknowledged = enetPeer->lastReceiveTime;
  // ENET_TIME_LESS compares correctly across the wrap of ENet's 32-bit clock. Example: heard at
  // 5000, acknowledged at 5200, now 5300 gives 100 ms.
  const enet_uint32 latest =
      acknowledged != 0 && ENET_TIME_LESS(heard, acknowledged) ? acknowledged : heard;
  return ENET_TIME_DIFFERENCE(enet_time_get(), latest);
}

std::uint32_t RoundTripMs(Endpoint* endpoint, PeerId peer) {
  const ENetPeer* enetPeer = PeerOf(endpoint, peer);
  // This is ENet's own estimate, and 0 for a peer that is not connected.
  return enetPeer != nullptr ? enetPeer->roundTripTime : 0;
}

Counters GetCounters(const Endpoint* endpoint) { return endpoint->counters; }

std::uint64_t NowMs() {
  // The steady clock ignores changes to the wall clock; only the difference between two calls has
  // meaning.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void SleepMs(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace escadrille::network
