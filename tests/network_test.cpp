// The network seam over real ENet sockets on the loopback: a host and a
// client in one process, connected, exchanging both kinds of packets, refusing
// what is too large, and parting.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/network.h"

namespace escadrille::network {
namespace {

struct Pair {
  Endpoint* host = nullptr;
  Endpoint* client = nullptr;
  PeerId hostAtClient = kNoPeer;
  std::deque<Event> hostEvents, clientEvents;

  Pair() {
    std::string error;
    for (std::uint16_t port = 27990; port < 28090 && host == nullptr; ++port) {
      host = OpenHost("127.0.0.1", port, error);
      if (host != nullptr)
        hostAtClient = Connect(client = OpenClient(error), "127.0.0.1", port, error);
    }
  }
  ~Pair() {
    Close(client);
    Close(host);
  }

  // Polls both endpoints, keeping every event, until one of the kind comes
  // to `to` or a bound of polls passes (each waits at most 10 ms for traffic).
  bool Await(bool toHost, EventKind kind, Event& event) {
    std::deque<Event>& events = toHost ? hostEvents : clientEvents;
    for (int poll = 0; poll < 500; ++poll) {
      for (auto it = events.begin(); it != events.end(); ++it) {
        if (it->kind == kind) {
          event = *it;
          events.erase(it);
          return true;
        }
      }
      Event got;
      if (Poll(client, got, 0)) clientEvents.push_back(got);
      if (Poll(host, got, 10)) hostEvents.push_back(got);
    }
    return false;
  }

  // Both sides told of the connection; the host's id of the client.
  bool Connected(PeerId& clientAtHost) {
    Event event;
    if (!Await(true, EventKind::connected, event)) return false;
    clientAtHost = event.peer;
    return Await(false, EventKind::connected, event) && event.peer == hostAtClient;
  }
};

TEST(Network, AClientConnectsAndPacketsGoBothWaysWhole) {
  Pair pair;
  ASSERT_NE(pair.host, nullptr);
  ASSERT_NE(pair.client, nullptr);
  ASSERT_NE(pair.hostAtClient, kNoPeer);
  PeerId clientAtHost;
  ASSERT_TRUE(pair.Connected(clientAtHost));
  Event event;

  const struct {
    Delivery delivery;
    std::size_t size;
  } packets[] = {
      {Delivery::reliable, 1}, {Delivery::unreliable, 100}, {Delivery::reliable, kLargestPacket}};
  for (const auto& p : packets) {
    std::vector<std::uint8_t> bytes(p.size);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 7 + p.size);
    ASSERT_TRUE(Send(pair.client, pair.hostAtClient, p.delivery, bytes));
    ASSERT_TRUE(pair.Await(true, EventKind::received, event)) << p.size;
    EXPECT_EQ(event.peer, clientAtHost);
    ASSERT_EQ(event.size, p.size);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), event.bytes));
    ASSERT_TRUE(Send(pair.host, clientAtHost, p.delivery, bytes));
    ASSERT_TRUE(pair.Await(false, EventKind::received, event));
    EXPECT_EQ(event.size, p.size);
  }
  const Counters counters = GetCounters(pair.client);
  EXPECT_EQ(counters.packetsSent, 3u);
  EXPECT_EQ(counters.bytesSent, 1u + 100u + kLargestPacket);
  EXPECT_EQ(counters.packetsReceived, 3u);
}

TEST(Network, WhatCannotBeSentIsRefusedAndCounted) {
  Pair pair;
  PeerId clientAtHost;
  ASSERT_TRUE(pair.Connected(clientAtHost));
  std::vector<std::uint8_t> tooLarge(kLargestPacket + 1, 1);
  const std::uint8_t one[1] = {1};
  EXPECT_FALSE(Send(pair.client, pair.hostAtClient, Delivery::reliable, tooLarge));
  EXPECT_FALSE(Send(pair.client, pair.hostAtClient, Delivery::reliable, {}));
  EXPECT_FALSE(Send(pair.client, 5, Delivery::reliable, one));
  EXPECT_FALSE(Send(pair.client, -1, Delivery::reliable, one));
  // A peer that never answers has a bounded queue.
  int accepted = 0;
  while (accepted < 10000 && Send(pair.client, pair.hostAtClient, Delivery::reliable, one))
    ++accepted;
  // ENet's own commands (a ping, an acknowledgement) may share the queue.
  EXPECT_LE(static_cast<std::size_t>(accepted), kMostQueuedPackets);
  EXPECT_GE(static_cast<std::size_t>(accepted), kMostQueuedPackets - 8);
  EXPECT_EQ(GetCounters(pair.client).refusedSends, 5u);
}

TEST(Network, ADisconnectReachesTheOtherSide) {
  Pair pair;
  PeerId clientAtHost;
  ASSERT_TRUE(pair.Connected(clientAtHost));
  Disconnect(pair.client, pair.hostAtClient);
  Event event;
  ASSERT_TRUE(pair.Await(true, EventKind::disconnected, event));
  EXPECT_EQ(event.peer, clientAtHost);
}

// Just connected, neither side has had an acknowledgement of a packet of its
// own yet; each has heard from the other all the same.
TEST(Network, AFreshConnectionIsNotSilent) {
  Pair pair;
  PeerId clientAtHost;
  ASSERT_TRUE(pair.Connected(clientAtHost));
  EXPECT_LT(SilentMs(pair.client, pair.hostAtClient), 1000u);
  EXPECT_LT(SilentMs(pair.host, clientAtHost), 1000u);
  EXPECT_EQ(SilentMs(pair.client, kNoPeer), 0u);
}

TEST(Network, ANameThatIsNoAddressIsRefused) {
  std::string error;
  EXPECT_EQ(OpenHost("not an address", 28100, error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace escadrille::network
