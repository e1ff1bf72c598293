// Garbage for a game's port, for the tests: datagrams of random bytes, then a
// connection over ENet that sends packets no game sends (random bytes, and
// well-formed messages from a machine that never said hello). Seeded and
// bounded; sends to 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "platform/network.h"

using namespace escadrille;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: net_garbage PORT COUNT\n");
    return 2;
  }
  const auto port = static_cast<std::uint16_t>(std::strtoul(argv[1], nullptr, 10));
  const auto count = std::min<unsigned long>(std::strtoul(argv[2], nullptr, 10), 100000);
  std::mt19937 random(port);

  // Plain datagrams: ENet must take them for what they are.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<std::uint8_t> bytes;
  for (unsigned long i = 0; i < count; ++i) {
    bytes.resize(1 + random() % 1400);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  close(fd);

  // A real ENet peer with nonsense to say.
  std::string error;
  network::Endpoint* endpoint = network::OpenClient(error);
  if (endpoint == nullptr) return 1;
  const network::PeerId host = network::Connect(endpoint, "127.0.0.1", port, error);
  network::Event event;
  bool connected = false;
  for (int poll = 0; poll < 300 && !connected; ++poll) {
    connected = network::Poll(endpoint, event, 10) && event.kind == network::EventKind::connected;
  }
  if (!connected) {
    std::printf("garbage: no connection\n");
    network::Close(endpoint);
    return 1;
  }
  std::uint64_t sent = 0;
  for (unsigned long i = 0; i < count; ++i) {
    if (i % 3 == 0) {
      // A message a game could send, but not from a stranger.
      net::Message message{};
      message.kind = i % 2 == 0 ? net::MessageKind::keys : net::MessageKind::end;
      message.endReason = net::EndReason::hostQuit;
      message.blockCount = 1;
      message.blocks[0] = {1, static_cast<std::uint32_t>(i), 1, {}};
      std::uint8_t packet[net::kLargestPacket];
      const std::size_t size = net::WriteMessage(message, packet);
      sent += network::Send(endpoint, host, network::Delivery::unreliable, {packet, size});
    } else {
      bytes.resize(1 + random() % 200);
      for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
      if (i % 3 == 1 && bytes.size() > 2)
        bytes[0] = 'E', bytes[1] = 'Q';  // our mark, then nonsense
      sent += network::Send(endpoint, host, network::Delivery::unreliable, bytes);
    }
    while (network::Poll(endpoint, event, 0)) {
    }
  }
  network::Flush(endpoint);
  for (int poll = 0; poll < 20; ++poll) network::Poll(endpoint, event, 10);
  network::Disconnect(endpoint, host);
  for (int poll = 0; poll < 50 && !(network::Poll(endpoint, event, 10) &&
                                    event.kind == network::EventKind::disconnected);
       ++poll) {
  }
  network::Close(endpoint);
  std::printf("garbage: %lu datagrams, %llu packets over ENet\n", count,
              static_cast<unsigned long long>(sent));
  return 0;
}
