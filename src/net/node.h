// One machine of an online game: the host, a player's machine that joined,
// or a spectator. The host sits in the middle: every machine sends its keys
// to the host, which sends each machine everybody else's (a star, so that a
// machine behind a router needs no open port). The node turns packets into
// the rollback session's keys and back; the game reaches it through the
// session's seam and a few calls a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/rollback.h"
#include "platform/network.h"

namespace escadrille::net {

inline constexpr std::uint16_t kDefaultPort = 27960;

enum class NodeRole : std::uint8_t { host, player, spectator };

struct NodeOptions {
  NodeRole role = NodeRole::host;
  std::string address;  // the host to join or watch; the address to listen on (host)
  std::uint16_t port = kDefaultPort;
  int localPlayers = 1;  // players at this machine's keyboard, 1..4
  std::uint32_t inputDelay = 0;
  std::string version;  // the game's version: machines of other versions are refused
  std::uint16_t protocol = kProtocolVersion;
};

enum class NodePhase : std::uint8_t {
  connecting,  // a joiner or spectator, before the host's answer
  lobby,       // names and ship types are typed; the host's Escape starts
  playing,
  ended,  // see endReason and notice
};

enum class NodeEnd : std::uint8_t {
  none,
  refused,      // the host refused this machine
  unreachable,  // no host answered, or it went away
  hostQuit,     // the host's Escape
  left,         // this machine's Escape
  desync,       // the machines disagree; desyncFrame says from when
};

struct RemotePeer {
  bool connected;
  bool welcomed;
  bool spectator;
  int machine;              // 1..3 for players; -1 otherwise
  std::uint8_t playerMask;  // its players: bit p - 1 for player p
  bool leaving;             // it said it leaves: its going is no surprise
  // What the peer holds of each machine's keys, as it last said.
  std::array<std::uint32_t, kMostMachines> acknowledged;
  std::uint32_t confirmedSent;  // spectators: confirmed frames sent so far
  bool startSent;
  bool ready;  // has the world of frame 0
};

struct Node {
  NodeOptions options;
  network::Endpoint* endpoint;
  network::PeerId hostPeer;  // on a joiner or spectator
  std::array<RemotePeer, network::kMostPeers> peers;
  NodePhase phase;
  NodeEnd endReason;
  std::string notice;       // the last thing to tell the players, in a line
  int machine;              // 0 on the host, 1..3 on a joiner, -1 for a spectator
  std::uint8_t playerMask;  // this machine's players: bit p - 1 for player p
  // The setup screen's lines, as typed on every machine.
  std::array<PlayerLine, kMostPlayers> lines;
  std::array<bool, kMostPlayers> linesChanged;
  // The world of frame 0, once the host has started.
  Message start;
  bool startReady;  // the host: every joiner has it
  RollbackSession session;
  std::uint32_t leaveFrame;  // a joiner's Escape: from this frame its keys are 0; kNever
  std::uint32_t hostHas;     // a joiner: frames of its keys the host holds
  bool goodbyeSent;          // a joiner that left: its leave is on the way
  std::uint32_t endFrame;    // the host's end: the frames it played
  // The host: machines of the start that went before the host played frame 0,
  // bit m for machine m. They leave at frame 0 once it plays.
  std::uint8_t machinesGoneBeforePlay;
  std::uint64_t lastSendMs;
  DropCounters drops;
  std::uint64_t packetsFromNobody;  // from a peer that is not a player or spectator here
  std::uint64_t packetsNotTheirs;   // a message its sender has no say in
  std::uint32_t frameMs;
};

// Opens the socket (host) or starts connecting (joiner, spectator). False
// with the reason in error.
bool OpenNode(Node& node, const NodeOptions& options, std::string& error);
void CloseNode(Node& node);

// Handles whatever the network brought, waiting up to waitMs for it.
void ServiceNode(Node& node, std::uint32_t waitMs);

// The setup screen: a local player's line as typed; shared with every machine.
void SetLocalLine(Node& node, int player, const PlayerLine& line);
// The host's Escape on the setup screen: the world of frame 0 for everyone.
void StartGame(Node& node, std::uint32_t seed, std::uint16_t scrollOffset, std::uint8_t switches);
// True once this machine may play frame 0: the start is here (and, on the
// host, every joiner has it). Then BeginPlay, once.
bool ReadyToPlay(const Node& node);
void BeginPlay(Node& node, const GameSeam& game, std::uint32_t frameMs);

// One pass of the frame loop: the keys of this machine's players now, then
// the session's step; sends what the others need. Desynced or waiting: no frame played.
Advance PlayFrame(Node& node, Keys localKeys);
// A pass without a frame (this machine has played all it will): corrects the
// frames played with what arrives, and keeps the others supplied.
void KeepUp(Node& node);
// Milliseconds this frame's wait should have, with the slowdown of a machine
// that runs ahead.
std::uint32_t FrameWaitMs(const Node& node);

// The host: true once every machine and spectator holds every key this one
// has (so that the end can come).
bool EveryoneHasEverything(const Node& node);
// A joiner's Escape: its players have no keys from the next frame on; the
// node says goodbye once the host has every key before.
void LeaveGame(Node& node);
// The host's Escape: the game is over for everyone.
void EndGame(Node& node);
// True while a joiner that left still has keys to deliver.
bool StillLeaving(const Node& node);

}  // namespace escadrille::net
