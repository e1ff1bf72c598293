// One machine of an online game of the toy game, as a process: hosts, joins
// or watches over real sockets, plays a number of frames with seeded keys at
// the game's pace, and prints what it saw; the multi-machine tests start
// several and compare. With --playback, replays a file of keys instead.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "net/node.h"
#include "toy_game.h"

namespace {

using namespace escadrille;

// Settings of one run, filled by ReadOptions from the command line; each field keeps the default
// shown here when its flag is absent.
struct Options {
  // Handed whole to OpenNode; ReadOptions sets its version to "toy-1" before reading any flag, so
  // --version can still replace it.
  net::NodeOptions node;
  // Run plays no new frame once session.frame reaches this, and Done then waits for every one of
  // these frames to be confirmed.
  std::uint32_t frames = 1000;
  std::uint32_t seed = 1;
  // Pace given to BeginPlay; Run also uses it as the slack before it gives up catching up on late
  // frames.
  std::uint32_t frameMs = 30;
  int expectMachines = 1;  // the host starts once this many machines (itself too) are in
  // Compared for equality with the current frame, so the player leaves exactly on this frame;
  // net::kNever keeps it playing to the end.
  std::uint32_t leaveAt = net::kNever;
  std::uint32_t joinWatchAt = 0;  // unused by the process itself; for the scripts' order
  std::string out;
  std::string playback;
  std::uint32_t strayFrom = net::kNever;
  // Wall-clock bound on Run's loop, counted from its start; when it runs out, Run still prints its
  // results line.
  std::uint32_t limitSeconds = 900;
  bool hangUpAtStart = false;  // a joiner that goes once it has the start, unready
};

bool SplitHostPort(const std::string& text, net::NodeOptions& node) {
  const std::size_t colon = text.rfind(':');
  node.address = text.substr(0, colon);
  if (colon == std::string::npos) return !node.address.empty();
  const long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);
  if (port <= 0 || port > 65535) return false;
  node.port = static_cast<std::uint16_t>(port);
  return !node.address.empty();
}

// Every flag but --hang-up-at-start takes the next argument as its value, and the branches step i
// past it. A missing value or an unknown flag refuses the whole command line. Numbers go through
// strtoul unchecked, so a value that is not a number reads as 0.
bool ReadOptions(int argc, char** argv, Options& options) {
  options.node.version = "toy-1";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Consumes the value: it advances i, so the loop's own ++i lands on the next flag.
    const auto number = [&value, &i]() {
      ++i;
      return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    };
    // The one flag without a value; it is tested before the missing-value check, so it may also
    // come last.
    if (arg == "--hang-up-at-start") {
      options.hangUpAtStart = true;
      continue;
    }
    if (value == nullptr) return false;
    if (arg == "--host") {
      options.node.role = net::NodeRole::host;
      options.node.address = "127.0.0.1";
      options.node.port = static_cast<std::uint16_t>(number());
    } else if (arg == "--join" || arg == "--watch") {
      options.node.role = arg == "--join" ? net::NodeRole::player : net::NodeRole::spectator;
      if (!SplitHostPort(value, options.node)) return false;
      ++i;
    } else if (arg == "--players") {
      options.node.localPlayers = static_cast<int>(number());
    } else if (arg == "--machines") {
      options.expectMachines = static_cast<int>(number());
    } else if (arg == "--frames") {
      options.frames = number();
    } else if (arg == "--seed") {
      options.seed = number();
    } else if (arg == "--frame-ms") {
      options.frameMs = number();
    } else if (arg == "--input-delay") {
      options.node.inputDelay = number();
    } else if (arg == "--leave-at") {
      options.leaveAt = number();
    } else if (arg == "--stray-from") {
      options.strayFrom = number();
    } else if (arg == "--version") {
      options.node.version = value;
      ++i;
    } else if (arg == "--protocol") {
      options.node.protocol = static_cast<std::uint16_t>(number());
    } else if (arg == "--out") {
      options.out = value;
      ++i;
    } else if (arg == "--playback") {
      options.playback = value;
      ++i;
    } else if (arg == "--limit-seconds") {
      options.limitSeconds = number();
    } else {
      return false;
    }
  }
  return true;
}

// Reads four-byte words, low byte first, until fewer than four bytes remain, so a trailing partial
// word is ignored. It replays them through toy::PlayBack and prints the frame count and hash in
// the same form as Run's line, so a recording can be set against a live run. A file that cannot be
// opened reads as zero frames.
int PlayBackFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<net::Keys> keys;
  std::uint8_t bytes[4];
  while (in.read(reinterpret_cast<char*>(bytes), 4)) {
    keys.push_back(
        static_cast<net::Keys>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24));
  }
  std::printf("frames %zu hash %016llx\n", keys.size(),
              static_cast<unsigned long long>(toy::PlayBack(keys)));
  return 0;
}

// Writes four bytes per frame, low byte first, which is the layout PlayBackFile reads; it stops at
// frames or at the end of history, whichever comes first.
void WriteKeys(const std::string& path, const std::vector<net::Keys>& history,
               std::uint32_t frames) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint32_t frame = 0; frame < frames && frame < history.size(); ++frame) {
    const net::Keys keys = history[frame];
    const char bytes[4] = {static_cast<char>(keys), static_cast<char>(keys >> 8),
                           static_cast<char>(keys >> 16), static_cast<char>(keys >> 24)};
    out.write(bytes, 4);
  }
}

// Done once every frame is confirmed here and, for a player, its own keys of
// every frame are at the host: hanging up sooner would leave the host to
// play the missing frames without them, as if the machine had gone silent.
bool Done(const net::Node& node, std::uint32_t frames) {
  return node.phase == net::NodePhase::playing && node.session.frame >= frames &&
         node.session.confirmed >= frames && node.session.recheckFrom == net::kNever &&
         (node.options.role != net::NodeRole::player || node.hostHas >= frames);
}

// Peers with machine 0 are not counted, so only departed joiners matter here.
bool AllJoinersGone(const net::Node& node) {
  for (const net::RemotePeer& peer : node.peers) {
    if (peer.connected && peer.machine > 0) return false;
  }
  return true;
}

// One loop drives the node through lobby and play until the node ends, the frames are done, the
// process hangs up or limitSeconds pass. Each pass first services the network for at most 50 ms.
// Afterwards it prints a single results line and, with --out, writes the keys that were played.
int Run(const Options& options) {
  net::Node node;
  std::string error;
  if (!net::OpenNode(node, options.node, error)) {
    std::fprintf(stderr, "net_peer: %s\n", error.c_str());
    return 2;
  }
  toy::ToyGame game;
  game.strayFrom = options.strayFrom;
  std::mt19937 random(options.seed);
  net::Keys held = 0;
  const std::uint64_t started = network::NowMs();
  const std::uint64_t limit = started + options.limitSeconds * 1000ull;
  // Time the next frame is due; it is reset when play begins, so time spent in the lobby does not
  // count as frames owed.
  std::uint64_t next = started;
  // Time Done first held; the host waits at most 5000 ms past it for its joiners.
  std::uint64_t doneAt = 0;
  std::uint32_t stalls = 0;  // passes that could not play a frame when due
  std::string lastNotice;

  while (network::NowMs() < limit) {
    const std::uint64_t now = network::NowMs();
    // Waits until the next frame is due, capped at 50 ms so lobby steps and notices still run; the
    // wait is 0 when the frame is already late.
    net::ServiceNode(
        node, next > now ? static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, 50)) : 0);
    // Prints each notice once, when it changes, not on every pass.
    if (node.notice != lastNotice) {
      lastNotice = node.notice;
      std::fprintf(stderr, "net_peer: %s\n", lastNotice.c_str());
    }
    if (node.phase == net::NodePhase::ended) {
      // A spectator plays to the end what it has, even once the host has gone.
      if (node.options.role == net::NodeRole::spectator) {
        // Plays only confirmed frames, never past options.frames, and stops at the first call that
        // does not advance.
        while (node.session.frame < std::min(node.session.confirmed, options.frames) &&
               net::AdvanceFrame(node.session) == net::Advance::advanced) {
        }
      }
      break;
    }
    if (node.phase == net::NodePhase::lobby) {
      if (node.options.role == net::NodeRole::host) {
        // Counts itself plus each welcomed peer with a machine above 0. StartGame is skipped once
        // node.start already holds a start message.
        int machines = 1;
        for (const net::RemotePeer& peer : node.peers)
          machines += peer.welcomed && peer.machine > 0;
        if (machines >= options.expectMachines && node.start.kind != net::MessageKind::start) {
          net::StartGame(node, options.seed, 0, 0);
        }
      }
      // Quits before BeginPlay, holding the start but never playing.
      if (net::ReadyToPlay(node) && options.hangUpAtStart) {
        std::fprintf(stderr, "net_peer: hanging up with the start in hand\n");
        break;
      }
      if (net::ReadyToPlay(node)) {
        net::BeginPlay(node, toy::Seam(game), options.frameMs);
        next = network::NowMs();
      } else {
        net::PlayFrame(node, 0);
      }
      continue;
    }
    if (node.phase != net::NodePhase::playing) continue;
    // While a leave is in progress the node only keeps up and plays no new frames.
    if (net::StillLeaving(node)) {
      net::KeepUp(node);
      continue;
    }
    // Hosts and spectators ignore --leave-at.
    if (node.session.frame == options.leaveAt && node.options.role == net::NodeRole::player) {
      net::LeaveGame(node);
      continue;
    }
    // Past the last frame the node keeps exchanging keys and confirmations on each pass until Done
    // holds.
    if (node.session.frame >= options.frames) {
      net::KeepUp(node);
      if (Done(node, options.frames)) {
        if (doneAt == 0) doneAt = network::NowMs();
        // The host stays until every joiner has what it needs and has gone.
        if (node.options.role != net::NodeRole::host ||
            (AllJoinersGone(node) && net::EveryoneHasEverything(node)) ||
            network::NowMs() - doneAt > 5000) {
          break;
        }
      }
      continue;
    }
    if (now < next) continue;
    // About one pass in six draws new keys; otherwise the last keys stay held, so inputs change in
    // runs.
    if (random() % 6 == 0) held = static_cast<net::Keys>(random());
    const net::Advance result = net::PlayFrame(node, held);
    if (result == net::Advance::advanced && node.session.frame % 100 == 0) {
      std::fprintf(stderr, "net_peer: frame %u\n", node.session.frame);
    }
    if (result == net::Advance::advanced) {
      // Added to the previous due time, not to now, so a slightly late frame does not push later
      // frames back.
      next += net::FrameWaitMs(node);
      if (next + options.frameMs < now) next = now;  // never a burst after a wait
    } else if (result == net::Advance::waiting) {
      // A frame that cannot be played yet counts as a stall and is retried a millisecond later.
      ++stalls;
      next = now + 1;
    }
  }

  // A single line of name-value pairs for the scripts to compare. Desync prints -1 when none was
  // seen, and bytes-per-second divides by the whole run's time, lobby included.
  const net::RollbackSession& session = node.session;
  const network::Counters counters = network::GetCounters(node.endpoint);
  const double seconds = static_cast<double>(network::NowMs() - started) / 1000.0;
  std::printf(
      "role %s machine %d phase %d end %d frames %u confirmed %u hash %016llx rollbacks %llu "
      "longest %u replayed %llu waits %llu stalls %u desync %d bytes-sent %llu "
      "bytes-per-second %.0f dropped %llu nobody %llu not-theirs %llu notice \"%s\"\n",
      options.node.role == net::NodeRole::host     ? "host"
      : options.node.role == net::NodeRole::player ? "player"
                                                   : "spectator",
      node.machine, static_cast<int>(node.phase), static_cast<int>(node.endReason), session.frame,
      session.confirmed, static_cast<unsigned long long>(toy::Hash(game.world)),
      static_cast<unsigned long long>(session.stats.rollbacks), session.stats.longestRollback,
      static_cast<unsigned long long>(session.stats.framesPlayedAgain),
      static_cast<unsigned long long>(session.stats.waits), stalls,
      session.desyncFrame == net::kNever ? -1 : static_cast<int>(session.desyncFrame),
      static_cast<unsigned long long>(counters.bytesSent),
      seconds > 0 ? static_cast<double>(counters.bytesSent) / seconds : 0.0,
      static_cast<unsigned long long>(node.drops.Total()),
      static_cast<unsigned long long>(node.packetsFromNobody),
      static_cast<unsigned long long>(node.packetsNotTheirs), node.notice.c_str());
  std::fflush(stdout);
  // session.frame bounds the write, so only frames actually played are recorded.
  if (!options.out.empty()) WriteKeys(options.out, session.history, session.frame);
  net::CloseNode(node);
  return 0;
}

}  // namespace

// Bad arguments exit with 2; --playback replays a file and never touches the network.
int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr, "net_peer: bad arguments\n");
    return 2;
  }
  if (!options.playback.empty()) return PlayBackFile(options.playback);
  return Run(options);
}
