#include "shell/online.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/crc32.h"
#include "game/step.h"
#include "input/keyboard.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/platform.h"
#include "screens/score_table.h"
#include "screens/screens.h"
#include "shell/demo.h"
#include "shell/demo_runs.h"
#include "shell/shell.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {

// The keys that travel are the frame's keys of the rules.
static_assert(net::kAllKeys == kAllFrameKeys &&
              net::kControlKeys == (KeyBit(kF1Bit) | KeyBit(kF2Bit) | KeyBit(kEscapeBit)));
static_assert(net::MergedF2Key(0) == MachineF2(1) && net::MergedF2Key(1) == MachineF2(2) &&
              net::MergedF2Key(3) == MachineF2(4));

namespace {

constexpr std::uint32_t kFrameMs = 30;
// How long a machine waits at the end for the last keys before it gives up on them.
constexpr std::uint64_t kEndWaitMs = 3000;

struct Online {
  const OnlineOptions* options;
  net::Node node;
  Demo input;  // --input-from
  bool hasInput;
  std::uint32_t inputFrame;  // the next of its frames to use
  World slots[net::kSaveSlots];
  World frameZero;
  // The game over of the frame played last as that frame, waiting for the
  // frame to be confirmed before its scores are merged.
  std::uint32_t gameOverFrame;
  World gameOverWorld;
  StepOutcome lastLive;
  bool playedLive;
  std::uint64_t retryAtMs;
  // The last news from the network, shown for a few seconds.
  std::string news;
  int newsFrames;
};
Online online;

// The font has capitals only; a line fits in 53 cells.
std::string Capitals(const std::string& text) {
  std::string line;
  for (const char c : text) line += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  if (line.size() > 52) line.resize(52);
  return line;
}

// ---- Pace ---------------------------------------------------------------------

// Without a window no wait of the game's hears a signal (SIGTERM, SIGINT) to
// end the program: the waits of online play do, and it ends through its
// shutdown as a windowed game does.
void HearSignals() {
  if (online.options->windowless) Delay(0);
}

// Waits while the network is served; without a window there is no Delay to
// pace the frames, so the machine sleeps.
void Wait(std::uint32_t milliseconds) {
  while (milliseconds > 0) {
    const std::uint32_t step = milliseconds < 10 ? milliseconds : 10;
    if (online.options->windowless) {
      network::SleepMs(step);
      HearSignals();
    } else {
      Delay(static_cast<std::uint16_t>(step));
    }
    net::ServiceNode(online.node, 0);
    milliseconds -= step;
  }
}

// ---- The game behind the session's seam ---------------------------------------------

void SaveSlot(void*, int slot) { SaveWorld(online.slots[slot]); }
void LoadSlot(void*, int slot) { LoadWorld(online.slots[slot]); }
std::uint64_t Hash(void*) { return GameStateHash(); }

void Advance(void*, net::Keys keys, bool quiet) {
  const std::uint32_t frame = online.node.session.frame;
  const StepOutcome outcome = StepWorld(keys, quiet ? StepMode::quiet : StepMode::live);
  if (outcome.gameOver) {
    online.gameOverFrame = frame;
    SaveWorld(online.gameOverWorld);
  } else if (frame == online.gameOverFrame) {
    online.gameOverFrame = net::kNever;  // played again, it ends no game
  }
  if (!quiet) {
    PresentStep(outcome, false, online.newsFrames > 0 ? std::string_view(online.news) : "");
    if (online.newsFrames > 0) --online.newsFrames;
    online.lastLive = outcome;
    online.playedLive = true;
  }
}

// The scores of a game over are merged once its frame is confirmed: then
// every machine merges the same.
void MergeConfirmedScores() {
  const net::RollbackSession& session = online.node.session;
  if (online.gameOverFrame == net::kNever || session.confirmed <= online.gameOverFrame ||
      session.frame <= online.gameOverFrame) {
    return;
  }
  World now;
  SaveWorld(now);
  LoadWorld(online.gameOverWorld);
  SaveScores();
  LoadWorld(now);
  online.gameOverFrame = net::kNever;
}

// ---- The setup, shared -----------------------------------------------------------------

net::PlayerLine LineOf(std::uint8_t player) {
  net::PlayerLine line{};
  const PlayerCraft& craft = world.players[player];
  line.shipType = craft.shipType >= 1 && craft.shipType <= 4 ? craft.shipType : 1;
  line.name.length = craft.name.length;
  std::memcpy(line.name.characters.data(), craft.name.characters, craft.name.length);
  return line;
}

void PutLine(std::uint8_t player, const net::PlayerLine& line) {
  PlayerCraft& craft = world.players[player];
  craft.shipType = line.shipType;
  craft.name.length = line.name.length;
  std::memcpy(craft.name.characters, line.name.characters.data(), line.name.length);
}

std::uint8_t Switches() {
  return static_cast<std::uint8_t>((world.strongMode != 0 ? 1 : 0) |
                                   (world.tankerMode != 0 ? 2 : 0) |
                                   (world.biggerMode != 0 ? 4 : 0));
}

std::uint32_t HostSeed() {
  return online.options->seed ? *online.options->seed : TimeOfDay() * 2654435761u;
}

std::uint8_t LocalPlayers(void*) { return online.node.playerMask; }

// A joiner connects once its setup screen is up, and tries again while no
// host has answered (the host may still be in its intro).
void KeepTryingToJoin() {
  net::Node& node = online.node;
  const bool unanswered = node.phase == net::NodePhase::ended &&
                          node.endReason == net::NodeEnd::unreachable && node.machine < 0 &&
                          node.start.kind != net::MessageKind::start;
  if (node.endpoint != nullptr && !unanswered) return;
  if (network::NowMs() < online.retryAtMs) return;
  online.retryAtMs = network::NowMs() + 1000;
  net::CloseNode(node);
  std::string error;
  if (!net::OpenNode(node, online.options->node, error)) node.notice = error;
}

void ExchangeLines(void*, std::uint8_t changedPlayer) {
  net::Node& node = online.node;
  if (node.options.role != net::NodeRole::host) KeepTryingToJoin();
  net::ServiceNode(node, 0);
  if (changedPlayer != 0) net::SetLocalLine(node, changedPlayer, LineOf(changedPlayer));
  for (std::uint8_t player = 1; player <= 4; ++player) {
    if (!node.linesChanged[player - 1u]) continue;
    node.linesChanged[player - 1u] = false;
    if ((node.playerMask >> (player - 1) & 1) == 0) PutLine(player, node.lines[player - 1u]);
  }
}

bool SetupFinished(void*, bool escapeHeld) {
  net::Node& node = online.node;
  if (node.phase == net::NodePhase::ended) return escapeHeld;  // nothing to wait for
  if (node.options.role == net::NodeRole::host) {
    if (!escapeHeld) return false;
    // The lines as they stand are everyone's.
    for (std::uint8_t player = 1; player <= 4; ++player) {
      if ((node.playerMask >> (player - 1) & 1) != 0)
        net::SetLocalLine(node, player, LineOf(player));
    }
    net::StartGame(node, HostSeed(), world.scrollOffset, Switches());
    return true;
  }
  return node.start.kind == net::MessageKind::start;
}

// Without a window: the lines of the input demo, the host's start once the
// machines are in.
bool SetUpWithoutWindow() {
  net::Node& node = online.node;
  PrepareWithoutIntro();
  const std::uint64_t until = network::NowMs() + 60000;
  bool linesSent = false;
  std::uint64_t allInSince = 0;
  while (network::NowMs() < until) {
    net::ServiceNode(node, 10);
    HearSignals();
    if (node.phase == net::NodePhase::ended) return false;
    if (node.phase != net::NodePhase::lobby) continue;
    if (!linesSent) {
      for (std::uint8_t player = 1; player <= 4; ++player) {
        if ((node.playerMask >> (player - 1) & 1) == 0 || !online.hasInput) continue;
        const DemoHeader::Player& from = online.input.header.players[player - 1];
        net::PlayerLine line{};
        line.shipType = from.shipType;
        line.name.length = from.name.length;
        std::memcpy(line.name.characters.data(), from.name.characters, from.name.length);
        PutLine(player, line);
        net::SetLocalLine(node, player, line);
      }
      linesSent = true;
    }
    if (node.options.role == net::NodeRole::host) {
      int machines = 1;
      std::uint8_t players = node.playerMask;
      for (const net::RemotePeer& peer : node.peers) {
        if (!peer.welcomed || peer.machine <= 0) continue;
        ++machines;
        players |= peer.playerMask;
      }
      // Once every machine is in and has named its players (or has had a
      // few seconds to), as the host's Escape would on the setup screen.
      bool named = true;
      for (std::uint8_t player = 1; player <= 4; ++player) {
        if ((players >> (player - 1) & 1) != 0 && node.lines[player - 1u].name.length == 0) {
          named = false;
        }
      }
      // One that goes again before the start is awaited anew.
      if (machines < online.options->machines) {
        allInSince = 0;
      } else if (allInSince == 0) {
        allInSince = network::NowMs();
      }
      if (allInSince != 0 && (named || network::NowMs() - allInSince > 3000)) {
        for (std::uint8_t player = 1; player <= 4; ++player) {
          if ((node.playerMask >> (player - 1) & 1) == 0) PutLine(player, node.lines[player - 1u]);
        }
        net::StartGame(node, HostSeed(), world.scrollOffset, Switches());
        return true;
      }
    } else if (node.start.kind == net::MessageKind::start) {
      return true;
    }
  }
  node.notice = "the machines did not all come within a minute";
  return false;
}

// The world of frame 0, the same on every machine: what the host started.
void StartWorld(const net::Message& start) {
  ResetWorld();
  for (std::uint8_t player = 1; player <= 4; ++player) {
    world.players[player].colour = kPlayerColours[player];
    PutLine(player, start.players[player - 1u]);
  }
  world.strongMode = start.switches & 1;
  world.tankerMode = start.switches >> 1 & 1;
  world.biggerMode = start.switches >> 2 & 1;
  world.scrollOffset = start.scrollOffset;
  // One starfield for all, from the seed.
  world.randomState = start.seed ^ 0x5EEDu;
  MakeStarfield();
  world.randomState = start.seed;
  StartGames();
  SaveWorld(online.frameZero);
}

// ---- The keys --------------------------------------------------------------------

net::Keys LocalKeys() {
  if (!online.hasInput) return online.options->windowless ? 0 : HeldFrameKeys();
  // The demo's frames, one a frame played; after its last, the host ends the
  // game and the others go on without keys.
  const net::RollbackSession& session = online.node.session;
  if (session.frame >= online.input.frames.size()) {
    return online.node.options.role == net::NodeRole::host ? net::kEscapeKey : 0;
  }
  return online.input.frames[session.frame];
}

// ---- The recording ------------------------------------------------------------------

// The demo of the game so far, from the confirmed keys played again from
// frame 0: any machine's recording of one game is the same file.
bool WriteDemo(const std::string& path, std::uint32_t frames) {
  const std::vector<net::Keys>& history = online.node.session.history;
  if (frames > history.size()) frames = static_cast<std::uint32_t>(history.size());
  World now;
  SaveWorld(now);
  LoadWorld(online.frameZero);
  const DemoHeader header = DemoHeaderOfWorld();
  std::vector<std::uint8_t> bytes(kDemoHeaderBytes);
  std::uint8_t headerBytes[kDemoHeaderBytes];
  EncodeDemoHeader(header, kDemoVersion, headerBytes);
  std::memcpy(bytes.data(), headerBytes, kDemoHeaderBytes);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const StepOutcome outcome = StepWorld(history[frame], StepMode::quiet);
    if (outcome.newGame) {
      std::uint8_t check[kCheckRecordBytes];
      EncodeCheck(kNewGameTag, {frame, outcome.hashBeforeNewGame}, check);
      bytes.insert(bytes.end(), check, check + sizeof check);
    }
    std::uint8_t record[kFrameRecordBytes];
    EncodeFrame(history[frame], FrameHash(), record);
    bytes.insert(bytes.end(), record, record + sizeof record);
  }
  std::uint8_t end[kCheckRecordBytes];
  EncodeCheck(kEndTag, {frames, GameStateHash()}, end);
  bytes.insert(bytes.end(), end, end + sizeof end);
  const std::uint32_t crc = Crc32(0, bytes.data(), bytes.size());
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
  LoadWorld(now);

  const std::string part = path + ".part";
  files::File file;
  files::Remove(part);
  bool written = files::CreateNew(part, 0644, file) == 0;
  if (written) {
    written = files::Write(file, bytes.data(), bytes.size()) == 0 && files::Flush(file) == 0;
    written = files::Close(file) == 0 && written && files::Rename(part, path) == 0;
  }
  if (!written) {
    files::Remove(part);
    std::fprintf(stderr, "escadrille: the demo could not be written to %s: %s\n", path.c_str(),
                 std::strerror(errno));
  }
  return written;
}

// ---- The end ------------------------------------------------------------------------

// The palette's brightest colour, for a line over a picture of its own palette.
std::uint8_t BrightestColour() {
  std::uint8_t brightest = 0;
  int most = -1;
  for (int index = 0; index < 256; ++index) {
    const DacColour colour = GetDacColour(static_cast<std::uint8_t>(index));
    const int light = colour.red + colour.green + colour.blue;
    if (light > most) {
      most = light;
      brightest = static_cast<std::uint8_t>(index);
    }
  }
  return brightest;
}

// The closing picture, with the line that says why the game ended.
void ClosingPicture(const std::string& why) {
  if (online.options->windowless) return;
  ClearBuffer(BackBuffer());
  LoadPcx("thanks.pcx", BackBuffer());
  DrawText(4, 190, Capitals(why), BrightestColour());
  Present();
  while (keyState.esc) Idle();
  while (!keyState.esc) Idle();
}

void Report(int exitCode) {
  const net::RollbackSession& session = online.node.session;
  const network::Counters counters = online.node.endpoint != nullptr
                                         ? network::GetCounters(online.node.endpoint)
                                         : network::Counters{};
  std::printf(
      "online: frames %u confirmed %u hash %016llx rollbacks %llu longest %u waits %llu "
      "bytes-sent %llu dropped %llu exit %d: %s\n",
      session.frame, session.confirmed, static_cast<unsigned long long>(GameStateHash()),
      static_cast<unsigned long long>(session.stats.rollbacks), session.stats.longestRollback,
      static_cast<unsigned long long>(session.stats.waits),
      static_cast<unsigned long long>(counters.bytesSent),
      static_cast<unsigned long long>(online.node.drops.Total()), exitCode,
      online.node.notice.c_str());
  std::fflush(stdout);
}

// The frames, until the game ends for this machine.
void PlayOnline() {
  net::Node& node = online.node;
  const bool host = node.options.role == net::NodeRole::host;
  std::uint64_t overSince = 0;
  std::string told;
  for (;;) {
    net::ServiceNode(node, 0);
    // What the network says (who left, who stopped answering), as it happens.
    if (node.notice != told && node.phase != net::NodePhase::ended) {
      told = node.notice;
      std::fprintf(stderr, "escadrille: %s\n", told.c_str());
      online.news = Capitals(told);
      online.newsFrames = 150;
    }
    if (node.phase == net::NodePhase::ended) {
      // The host's end: the last keys before it are still on their way.
      if (node.endReason == net::NodeEnd::hostQuit && !host) {
        const std::uint64_t until = network::NowMs() + kEndWaitMs;
        node.phase = net::NodePhase::playing;
        while (network::NowMs() < until &&
               (node.session.confirmed < node.endFrame || node.session.frame < node.endFrame)) {
          if (node.session.frame < node.endFrame) {
            net::PlayFrame(node, 0);
          } else {
            net::KeepUp(node);
          }
          Wait(1);
        }
        MergeConfirmedScores();
        node.phase = net::NodePhase::ended;
      }
      break;
    }
    MergeConfirmedScores();
    if (world.phase == FramePhase::over) {
      // Escape on the host ends the game, once the others have the frames before.
      if (overSince == 0) overSince = network::NowMs();
      net::KeepUp(node);
      if (host &&
          ((node.session.confirmed >= node.session.frame && net::EveryoneHasEverything(node)) ||
           network::NowMs() - overSince > kEndWaitMs)) {
        net::EndGame(node);
        break;
      }
      Wait(2);
      continue;
    }
    if (net::StillLeaving(node)) {
      net::KeepUp(node);
      Wait(2);
      continue;
    }
    net::Keys keys = LocalKeys();
    if (!host && (keys & net::kEscapeKey) != 0 && node.options.role == net::NodeRole::player) {
      net::LeaveGame(node);
      continue;
    }
    online.playedLive = false;
    const net::Advance result = net::PlayFrame(node, keys);
    if (result == net::Advance::desynced) break;
    if (result == net::Advance::waiting) {
      Wait(2);
      continue;
    }
    if (online.hasInput && node.session.frame <= online.input.frames.size()) ++online.inputFrame;
    Wait(net::FrameWaitMs(node));
  }
}

}  // namespace

int RunOnline(std::span<const char* const> arguments, const OnlineOptions& options) {
  online.options = &options;
  online.node = {};
  online.hasInput = false;
  online.inputFrame = 0;
  online.gameOverFrame = net::kNever;
  online.newsFrames = 0;
  if (!options.inputFrom.empty()) {
    std::string error;
    std::vector<std::uint8_t> bytes;
    files::File file;
    std::int64_t size = 0;
    if (files::OpenForReading(options.inputFrom, file) == 0 && files::Size(file, size) == 0 &&
        size >= 0 && static_cast<std::size_t>(size) <= kLargestDemoBytes) {
      bytes.resize(static_cast<std::size_t>(size));
      std::size_t got = 0;
      files::Read(file, bytes.data(), bytes.size(), got);
      bytes.resize(got);
    }
    if (file.descriptor >= 0) files::Close(file);
    if (!ParseDemo(bytes, online.input, error)) {
      std::fprintf(stderr, "escadrille: %s: %s\n", options.inputFrom.c_str(),
                   error.empty() ? "not a demo" : error.c_str());
      return 2;
    }
    online.hasInput = true;
  }
  std::string error;
  online.retryAtMs = 0;
  // The host opens its port at once; a joiner in a window connects from its setup screen.
  const bool connectLater = !options.windowless && options.node.role != net::NodeRole::host;
  if (connectLater) {
    online.node.options = options.node;
    online.node.machine = -1;
    online.node.hostPeer = network::kNoPeer;
  } else if (!net::OpenNode(online.node, options.node, error)) {
    std::fprintf(stderr, "escadrille: %s\n", error.c_str());
    return 2;
  }
  int exitCode = 0;
  try {
    bool started = false;
    if (options.windowless) {
      ReadSwitches(arguments);
      started = SetUpWithoutWindow();
    } else {
      const SharedSetup shared{nullptr, LocalPlayers, ExchangeLines, SetupFinished};
      ShareSetupScreen(&shared);
      IntroSequence(arguments);
      ShareSetupScreen(nullptr);
      started = online.node.start.kind == net::MessageKind::start;
    }
    // The host waits for every joiner to have the world of frame 0.
    const std::uint64_t until = network::NowMs() + 10000;
    while (started && !net::ReadyToPlay(online.node) && network::NowMs() < until &&
           online.node.phase != net::NodePhase::ended) {
      net::PlayFrame(online.node, 0);
      net::ServiceNode(online.node, 10);
      HearSignals();
    }
    if (started && net::ReadyToPlay(online.node)) {
      StartWorld(online.node.start);
      const net::GameSeam seam{nullptr, SaveSlot, LoadSlot, Advance, Hash};
      net::BeginPlay(online.node, seam, kFrameMs);
      PlayOnline();
    } else if (online.node.notice.empty()) {
      online.node.notice = "the game could not start";
      exitCode = 2;
    } else {
      exitCode = 2;
    }
    const net::RollbackSession& session = online.node.session;
    if (online.node.endReason == net::NodeEnd::desync) {
      exitCode = 1;
      std::fprintf(stderr, "escadrille: %s\n", online.node.notice.c_str());
      // Each machine's demo of the game so far, beside its score file, to compare.
      const std::string name = "desync-" + std::to_string(session.desyncFrame) + "-machine-" +
                               std::to_string(online.node.machine) + ".demo";
      const files::Path path = files::PathIn(files::Place::save, name);
      if (WriteDemo(std::string(path.View()), session.confirmed)) {
        std::fprintf(stderr, "escadrille: this machine's demo of the game is %s\n", path.text);
      }
    }
    if (!options.recordFile.empty() && session.confirmed > 0) {
      WriteDemo(options.recordFile, session.confirmed);
    }
    Report(exitCode);
    if (!online.node.notice.empty() && exitCode != 1) {
      std::fprintf(stderr, "escadrille: %s\n", online.node.notice.c_str());
    }
    net::CloseNode(online.node);
    ClosingPicture(online.node.notice);
    RestoreKeyboard();
    CloseGraphics();
  } catch (const ProgramEnd& end) {
    ShareSetupScreen(nullptr);
    net::CloseNode(online.node);
    RestoreKeyboard();
    CloseGraphics();
    return end.exitCode;
  }
  return exitCode;
}

}  // namespace escadrille
