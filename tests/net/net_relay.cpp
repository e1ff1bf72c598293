// A relay for tests between machines of an online game on this machine: it
// listens on 127.0.0.1, forwards every datagram to a port on 127.0.0.1, and
// the answers back, each delayed by a set time plus jitter, some lost, some
// sent twice; jitter reorders them. One socket towards the target for each
// sender, so that the target sees the senders apart. Loopback only, a bounded
// number of senders and datagrams in flight, and it stops by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

// Only this many sender addresses get an upstream socket; datagrams from any further sender are
// dropped without being counted.
constexpr std::size_t kMostSenders = 16;
// Cap on queued datagrams; each copy past it is counted as overflow and dropped.
constexpr std::size_t kMostInFlight = 20000;
// Size of the receive buffer; a longer datagram is cut to this length by recvfrom.
constexpr std::size_t kLargestDatagram = 2048;

struct Settings {
  std::uint16_t listenPort = 0, targetPort = 0;
  // Delays are in milliseconds. loss and duplicate are probabilities, and ReadSettings keeps each
  // in [0, 1).
  double delayMs = 50, jitterMs = 20, loss = 0.05, duplicate = 0.01;
  std::uint32_t seed = 1;
  std::uint32_t seconds = 600;
};

struct Sender {
  sockaddr_in address;
  int upstream;  // a socket of its own towards the target
};

struct Datagram {
  std::uint64_t dueUs;
  std::uint64_t order;  // ties keep their order
  int socket;
  sockaddr_in to;
  std::vector<std::uint8_t> bytes;
  // Lets std::greater make the queue's top the earliest due. Equal due times fall back to order,
  // so they leave in the order they were queued.
  bool operator>(const Datagram& other) const {
    return dueUs != other.dueUs ? dueUs > other.dueUs : order > other.order;
  }
};

// Read from the steady clock, so changes to the wall clock do not move due times.
std::uint64_t NowUs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Port 0 lets the system choose a port; each sender's upstream socket is made that way.
int BoundSocket(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = Loopback(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadSettings(int argc, char** argv, Settings& settings) {
  // Reads name-value pairs, each value through strtod, so ports and seed are truncated from
  // doubles and a value that is not a number reads as 0. A trailing name with no value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const double value = std::strtod(argv[i + 1], nullptr);
    if (name == "--listen")
      settings.listenPort = static_cast<std::uint16_t>(value);
    else if (name == "--to")
      settings.targetPort = static_cast<std::uint16_t>(value);
    else if (name == "--delay")
      settings.delayMs = value;
    else if (name == "--jitter")
      settings.jitterMs = value;
    else if (name == "--loss")
      settings.loss = value;
    else if (name == "--duplicate")
      settings.duplicate = value;
    else if (name == "--seed")
      settings.seed = static_cast<std::uint32_t>(value);
    else if (name == "--seconds")
      settings.seconds = static_cast<std::uint32_t>(value);
    else
      return false;
  }
  return settings.listenPort != 0 && settings.targetPort != 0 && settings.delayMs >= 0 &&
         settings.jitterMs >= 0 && settings.loss >= 0 && settings.loss < 1 &&
         settings.duplicate >= 0 && settings.duplicate < 1 && settings.seconds <= 3600;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ReadSettings(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: net_relay --listen PORT --to PORT [--delay MS] [--jitter MS] [--loss P] "
                 "[--duplicate P] [--seed N] [--seconds N]\n");
    return 2;
  }
  const int front = BoundSocket(settings.listenPort);
  if (front < 0) {
    std::perror("net_relay: bind");
    return 2;
  }
  const sockaddr_in target = Loopback(settings.targetPort);
  std::vector<Sender> senders;
  std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> inFlight;
  std::mt19937 random(settings.seed);
  std::uniform_real_distribution<double> chance(0, 1);
  std::uint64_t order = 0, forwarded = 0, lost = 0, doubled = 0, overflow = 0;
  const std::uint64_t end = NowUs() + settings.seconds * 1000000ull;

  // Loss is drawn first, then duplication. Each copy draws its own jitter, so a duplicate may go
  // out before its original. With delay 50 and jitter 20, a copy falls due 50 to 70 ms after now.
  const auto schedule = [&](int socketFd, const sockaddr_in& to, const std::uint8_t* bytes,
                            std::size_t size) {
    if (chance(random) < settings.loss) {
      ++lost;
      return;
    }
    const int copies = chance(random) < settings.duplicate ? 2 : 1;
    doubled += static_cast<std::uint64_t>(copies - 1);
    for (int copy = 0; copy < copies; ++copy) {
      // Checked for each copy, so a second copy can be dropped after the first was queued.
      if (inFlight.size() >= kMostInFlight) {
        ++overflow;
        return;
      }
      const double delay = settings.delayMs + settings.jitterMs * chance(random);
      inFlight.push({NowUs() + static_cast<std::uint64_t>(delay * 1000), order++, socketFd, to,
                     std::vector<std::uint8_t>(bytes, bytes + size)});
    }
  };

  std::uint8_t buffer[kLargestDatagram];
  while (NowUs() < end) {
    // Rebuilt every pass because senders grows; entry i above 0 belongs to senders[i - 1].
    std::vector<pollfd> fds{{front, POLLIN, 0}};
    for (const Sender& sender : senders) fds.push_back({sender.upstream, POLLIN, 0});
    const std::uint64_t now = NowUs();
    int waitMs = 100;
    if (!inFlight.empty()) {
      const std::uint64_t due = inFlight.top().dueUs;
      // Rounds up to whole milliseconds so poll does not wake before the due time: 1500 µs left
      // gives 2 ms.
      waitMs = due <= now ? 0 : static_cast<int>((due - now + 999) / 1000);
    }
    poll(fds.data(), fds.size(), waitMs);
    // From the senders, towards the target.
    if ((fds[0].revents & POLLIN) != 0) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          recvfrom(front, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got > 0) {
        Sender* sender = nullptr;
        for (Sender& known : senders) {
          if (known.address.sin_port == from.sin_port &&
              known.address.sin_addr.s_addr == from.sin_addr.s_addr) {
            sender = &known;
          }
        }
        if (sender == nullptr && senders.size() < kMostSenders) {
          // Each new sender gets its own upstream socket, so the target sees each sender at a
          // separate port.
          const int upstream = BoundSocket(0);
          if (upstream >= 0) {
            senders.push_back({from, upstream});
            sender = &senders.back();
          }
        }
        if (sender != nullptr) {
          schedule(sender->upstream, target, buffer, static_cast<std::size_t>(got));
        }
      }
    }
    // From the target, back to each sender.
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const Sender sender = senders[i - 1];
      const ssize_t got = recv(sender.upstream, buffer, sizeof buffer, 0);
      // Answers go out from the listening socket, so the sender sees them come from the port it
      // sent to.
      if (got > 0) schedule(front, sender.address, buffer, static_cast<std::size_t>(got));
    }
    // Reads the clock again on each test, so datagrams that fall due while this loop sends also go
    // out in this pass.
    while (!inFlight.empty() && inFlight.top().dueUs <= NowUs()) {
      const Datagram& datagram = inFlight.top();
      sendto(datagram.socket, datagram.bytes.data(), datagram.bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&datagram.to), sizeof datagram.to);
      ++forwarded;
      inFlight.pop();
    }
  }
  std::printf("relay: forwarded %llu lost %llu doubled %llu overflow %llu\n",
              static_cast<unsigned long long>(forwarded), static_cast<unsigned long long>(lost),
              static_cast<unsigned long long>(doubled), static_cast<unsigned long long>(overflow));
  return 0;
}
