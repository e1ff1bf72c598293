// The network, as the game sees it: endpoints that host or join, peers that
// come and go, and packets sent reliably or not. ENet does the work below;
// nothing else in the game touches a socket. Every queue is bounded: a packet
// larger than kLargestPacket is neither sent nor delivered, and a peer whose
// reliable queue is full gets nothing more until it drains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace escadrille::network {

inline constexpr std::size_t kLargestPacket = 1200;
// Three other players' machines and a few spectators.
inline constexpr std::size_t kMostPeers = 8;
// Packets a peer may have queued or in flight, reliable ones, before more are refused.
inline constexpr std::size_t kMostQueuedPackets = 256;
// ENet gives a peer up when a packet of its stays unacknowledged this long
// at most; the game drops a silent peer much sooner (SilentMs).
inline constexpr std::uint32_t kPeerTimeoutMs = 15000;

struct Endpoint;  // one socket and its peers

enum class Delivery : std::uint8_t { reliable, unreliable };

using PeerId = int;  // 0 .. kMostPeers - 1, stable while the peer stays
inline constexpr PeerId kNoPeer = -1;

enum class EventKind : std::uint8_t { connected, disconnected, received };

struct Event {
  EventKind kind;
  PeerId peer;
  std::size_t size;  // of a received packet
  std::uint8_t bytes[kLargestPacket];
};

struct Counters {
  std::uint64_t packetsSent, bytesSent;
  std::uint64_t packetsReceived, bytesReceived;
  std::uint64_t refusedSends;  // too large, no such peer, or its queue full
  std::uint64_t oversizedReceived;
};

// Listens on bindHost:port (bindHost nullptr: every address of the machine).
// nullptr on failure, with the reason in error.
Endpoint* OpenHost(const char* bindHost, std::uint16_t port, std::string& error);
// An endpoint that only connects out.
Endpoint* OpenClient(std::string& error);
// Starts connecting; a `connected` event follows, or a `disconnected` one.
PeerId Connect(Endpoint* endpoint, const char* host, std::uint16_t port, std::string& error);

bool Send(Endpoint* endpoint, PeerId peer, Delivery delivery, std::span<const std::uint8_t> bytes);
// Sends what is queued, waits up to waitMs for one event; false: none came.
bool Poll(Endpoint* endpoint, Event& event, std::uint32_t waitMs);
// Sends what is queued without waiting.
void Flush(Endpoint* endpoint);
// Tells the peer goodbye after what is queued for it; a `disconnected` event follows.
void Disconnect(Endpoint* endpoint, PeerId peer);
// Closes the socket at once; the peers notice by their timeout or a goodbye
// already sent.
void Close(Endpoint* endpoint);

// True when nothing sent to the peer waits to be sent or acknowledged (also
// for no such peer).
bool Delivered(Endpoint* endpoint, PeerId peer);
// Milliseconds since anything came from the peer (ENet's pings included);
// 0 for no such peer.
std::uint32_t SilentMs(Endpoint* endpoint, PeerId peer);
// The mean round trip to the peer, as ENet measures it; 0 for no such peer.
std::uint32_t RoundTripMs(Endpoint* endpoint, PeerId peer);
Counters GetCounters(const Endpoint* endpoint);

// Milliseconds of a steady clock, for the pace of frames over the network.
std::uint64_t NowMs();
// Sleeps for about the given time.
void SleepMs(std::uint32_t milliseconds);

}  // namespace escadrille::network
