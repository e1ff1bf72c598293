/*
 * Runs one machine's side of a networked game, as host, joining player or spectator, over the
 * network endpoint and the session's key queues. ServiceNode drains network events into
 * HostReceives or JoinerReceives. Those move the node from connecting through lobby to playing,
 * and on to ended. The host welcomes or refuses peers, hands out machine numbers and player slots,
 * and relays setup lines. After StartGame's start message, BeginPlay starts the session, and
 * PlayFrame and KeepUp advance it, sending each peer the keys it has not yet acknowledged and the
 * frame hashes that detect a desync.
 */
#include "net/node.h"

#include <algorithm>

namespace escadrille::net {

namespace {

// ServiceNode handles at most this many events per call, so one call returns even while packets
// keep arriving.
constexpr std::size_t kMostEventsPerService = 256;
// A peer that has sent nothing at all (not even ENet's pings) for this long is gone.
constexpr std::uint32_t kSilenceMs = 3000;
// Confirmed keys sent to a spectator at once: it catches up quickly without
// filling its queue.
constexpr int kConfirmedBlocksPerSend = 8;

RemotePeer& PeerAt(Node& node, network::PeerId peer) {
  return node.peers[static_cast<std::size_t>(peer)];
}

// Machine 0 is the host's own machine; joiners get machine numbers from 1 up.
MachineQueue& QueueOf(Node& node, int machine) {
  return node.session.machines[static_cast<std::size_t>(machine)];
}

// Every machine owns F1 and F2, only the host owns Escape, and each player in the mask adds all of
// that player's keys. Bit 0 is player 1, so mask 0b0101 adds players 1 and 3.
Keys OwnedKeys(std::uint8_t playerMask, bool host) {
  Keys keys = kF1Key | kF2Key;
  if (host) keys |= kEscapeKey;
  for (int player = 1; player <= kMostPlayers; ++player) {
    if ((playerMask >> (player - 1) & 1) != 0) keys |= PlayerKeys(player);
  }
  return keys;
}

// The message is serialized into a stack buffer. A size of 0 from WriteMessage counts as a failed
// send, and nothing goes out.
bool Send(Node& node, network::PeerId peer, const Message& message, network::Delivery delivery) {
  std::uint8_t bytes[kLargestPacket];
  const std::size_t size = WriteMessage(message, bytes);
  return size > 0 && network::Send(node.endpoint, peer, delivery, {bytes, size});
}

// Sends reliably to each connected, welcomed peer that the predicate accepts. A failed send to one
// peer does not stop the others.
template <typename Wanted>
void SendToPeers(Node& node, const Message& message, Wanted wanted) {
  for (std::size_t p = 0; p < node.peers.size(); ++p) {
    const RemotePeer& peer = node.peers[p];
    if (peer.connected && peer.welcomed && wanted(peer)) {
      Send(node, static_cast<network::PeerId>(p), message, network::Delivery::reliable);
    }
  }
}

VersionText VersionOf(const std::string& text) {
  VersionText version{};
  // Longer text is cut to kVersionLength. The characters past length stay zero.
  version.length = static_cast<std::uint8_t>(std::min(text.size(), kVersionLength));
  std::copy_n(text.begin(), version.length, version.characters.begin());
  return version;
}

std::string TextOf(const VersionText& version) {
  return {version.characters.data(), version.length};
}

// The names of a machine's players, for the notices.
std::string MachinePlayers(const Node& node, int machine) {
  std::string names;
  // Before the start message there is no key assignment, so the result is "machine N". After it,
  // the names of the players whose keys the machine owns are joined, an empty name becoming
  // "player N", for example "player 2, player 3".
  if (node.start.kind == MessageKind::start) {
    const Keys owned = node.start.machineKeys[static_cast<std::size_t>(machine)];
    for (int player = 1; player <= kMostPlayers; ++player) {
      if ((owned & PlayerKeys(player)) == 0) continue;
      const Name& name = node.start.players[static_cast<std::size_t>(player - 1)].name;
      if (!names.empty()) names += ", ";
      names += name.length > 0 ? std::string(name.characters.data(), name.length)
                               : "player " + std::to_string(player);
    }
  }
  return names.empty() ? "machine " + std::to_string(machine) : names;
}

void End(Node& node, NodeEnd reason, const std::string& notice) {
  // Only the first End counts: the phase, reason and notice it sets stay as they are.
  if (node.phase == NodePhase::ended) return;
  node.phase = NodePhase::ended;
  node.endReason = reason;
  node.notice = notice;
}

void BroadcastEnd(Node& node, EndReason reason, std::uint32_t frame) {
  Message end{};
  end.kind = MessageKind::end;
  end.endReason = reason;
  end.frame = frame;
  SendToPeers(node, end, [](const RemotePeer&) { return true; });
  // Flushed at once, so the end goes out before the caller's End marks the node ended.
  network::Flush(node.endpoint);
}

// ---- The host ---------------------------------------------------------------------------

void Refuse(Node& node, network::PeerId peer, RefuseReason reason) {
  Message refuse{};
  refuse.kind = MessageKind::refuse;
  refuse.refuseReason = reason;
  // The refusal carries this host's protocol and version, which RefusalNotice on the other side
  // shows to its player.
  refuse.protocol = node.options.protocol;
  refuse.version = VersionOf(node.options.version);
  Send(node, peer, refuse, network::Delivery::reliable);
  network::Disconnect(node.endpoint, peer);
}

void SendLine(Node& node, network::PeerId peer, int player) {
  Message line{};
  line.kind = MessageKind::setupLine;
  line.player = static_cast<std::uint8_t>(player);
  // player is 1-based and lines is 0-based.
  line.line = node.lines[static_cast<std::size_t>(player - 1)];
  Send(node, peer, line, network::Delivery::reliable);
}

void Welcome(Node& node, network::PeerId peer, const Message& hello) {
  RemotePeer& remote = PeerAt(node, peer);
  // The version check comes first, so a mismatched machine is refused whatever its role, and the
  // host's notice records it.
  if (hello.protocol != node.options.protocol || TextOf(hello.version) != node.options.version) {
    node.notice = "refused a machine of version " + TextOf(hello.version) + " (protocol " +
                  std::to_string(hello.protocol) + "): this is version " + node.options.version +
                  " (protocol " + std::to_string(node.options.protocol) + ")";
    Refuse(node, peer,
           hello.protocol != node.options.protocol ? RefuseReason::otherProtocol
                                                   : RefuseReason::otherVersion);
    return;
  }
  Message welcome{};
  welcome.kind = MessageKind::welcome;
  // Spectators are welcomed at any time, with machine kNoMachine, all four setup lines, and the
  // start message if there is one. Players are welcomed only before the start.
  if (hello.role == Role::spectator) {
    remote.welcomed = true;
    remote.spectator = true;
    welcome.machine = kNoMachine;
    Send(node, peer, welcome, network::Delivery::reliable);
    for (int player = 1; player <= kMostPlayers; ++player) SendLine(node, peer, player);
    if (node.start.kind == MessageKind::start)
      Send(node, peer, node.start, network::Delivery::reliable);
    return;
  }
  if (node.start.kind == MessageKind::start) {
    Refuse(node, peer, RefuseReason::started);
    return;
  }
  // The first free machine, and the first free players in order.
  std::array<bool, kMostMachines> machineTaken{true, false, false, false};
  // The host's own players start out taken. Machine 0 is already marked taken for the host.
  std::uint8_t playersTaken = node.playerMask;
  for (const RemotePeer& other : node.peers) {
    // other.machine > 0 skips spectators and unwelcomed slots, including this peer, which still
    // has machine -1.
    if (other.connected && other.welcomed && other.machine > 0) {
      machineTaken[static_cast<std::size_t>(other.machine)] = true;
      playersTaken |= other.playerMask;
    }
  }
  const auto freeMachine = std::find(machineTaken.begin(), machineTaken.end(), false);
  std::uint8_t mask = 0;
  int wanted = hello.localPlayers;
  // Fills the lowest free slots in order. With players 1 and 2 taken and a hello asking for two,
  // the mask becomes 0b1100, players 3 and 4. A request for zero gives an empty mask and is not
  // refused.
  for (int player = 1; player <= kMostPlayers && wanted > 0; ++player) {
    const auto bit = static_cast<std::uint8_t>(1u << (player - 1));
    if ((playersTaken & bit) == 0) {
      mask |= bit;
      --wanted;
    }
  }
  // The peer is refused if no machine number is free or too few slots remain. Its slot then keeps
  // welcomed false.
  if (freeMachine == machineTaken.end() || wanted > 0) {
    Refuse(node, peer, RefuseReason::full);
    return;
  }
  remote.welcomed = true;
  remote.machine = static_cast<int>(freeMachine - machineTaken.begin());
  remote.playerMask = mask;
  welcome.machine = static_cast<std::uint8_t>(remote.machine);
  welcome.playerMask = mask;
  Send(node, peer, welcome, network::Delivery::reliable);
  // The joiner gets the lines of the other players only; it sets its own players' lines itself
  // through SetLocalLine.
  for (int player = 1; player <= kMostPlayers; ++player) {
    if ((mask >> (player - 1) & 1) == 0) SendLine(node, peer, player);
  }
}

// A machine that said goodbye, or stopped answering: its players have no keys
// from the first frame the host lacks.
void MachineGone(Node& node, int machine, LeaveReason reason) {
  // received is the count of frames the host holds from that machine, which makes it the first
  // frame missing. Every peer is told this same frame in the leave message, so all of them drop
  // the machine at the same point.
  const std::uint32_t frame = QueueOf(node, machine).received;
  MachineLeaves(node.session, machine, frame);
  Message leave{};
  leave.kind = MessageKind::leave;
  leave.machine = static_cast<std::uint8_t>(machine);
  leave.frame = frame;
  leave.leaveReason = reason;
  // Every other welcomed peer, spectators included, gets the leave; the leaving machine does not.
  SendToPeers(node, leave, [machine](const RemotePeer& peer) { return peer.machine != machine; });
  node.notice = MachinePlayers(node, machine) +
                (reason == LeaveReason::escape ? " left the game" : " stopped answering and left");
}

void HostReceives(Node& node, network::PeerId from, const Message& message) {
  RemotePeer& peer = PeerAt(node, from);
  // A hello from an unwelcomed peer is the only message taken from one. Anything else before the
  // welcome counts as from nobody, and a second hello counts as not theirs.
  if (message.kind == MessageKind::hello && !peer.welcomed) {
    Welcome(node, from, message);
    return;
  }
  if (!peer.welcomed) {
    ++node.packetsFromNobody;
    return;
  }
  const bool player = peer.machine > 0;
  const bool playing = node.phase == NodePhase::playing;
  switch (message.kind) {
    case MessageKind::setupLine:
      // A setup line is taken only before the start, and only for a player in that machine's mask.
      // It is relayed to every other peer, spectators included.
      if (player && node.start.kind != MessageKind::start &&
          (peer.playerMask >> (message.player - 1) & 1) != 0) {
        node.lines[message.player - 1u] = message.line;
        node.linesChanged[message.player - 1u] = true;
        SendToPeers(node, message, [&peer](const RemotePeer& other) { return &other != &peer; });
        return;
      }
      break;
    case MessageKind::keys:
      // Any keys message marks the peer as having the start once the host has one. ReadyToPlay and
      // HostSends read this flag.
      peer.ready = node.start.kind == MessageKind::start;
      if (!player) return;  // a spectator's says only that it plays
      if (!playing) return;
      // acknowledged holds how far the peer has each machine's keys. HostSends builds its blocks
      // from there, so keys lost on the unreliable channel go out again.
      peer.acknowledged = message.received;
      for (std::uint8_t b = 0; b < message.blockCount; ++b) {
        const KeyBlock& block = message.blocks[b];
        // Blocks carrying another machine's keys are dropped, since a machine only sends its own.
        if (block.machine != peer.machine) {
          ++node.packetsNotTheirs;
          continue;
        }
        ReceiveKeys(node.session, block.machine, block.firstFrame,
                    {block.keys.data(), block.count});
      }
      // The round trip is converted into frames: for example, 60 ms at 30 ms a frame is 2.
      ObserveRemoteFrame(node.session, peer.machine, message.frame,
                         network::RoundTripMs(node.endpoint, from) / double(node.frameMs));
      return;
    case MessageKind::hash:
      if (player && message.machine == peer.machine) {
        // Frame 0's may come before the host plays; it proves nothing anyway.
        if (playing) ReceiveHash(node.session, message.frame, message.hash);
        return;
      }
      break;
    case MessageKind::leave:
      if (player && playing && message.machine == peer.machine) {
        // leaving keeps HostPeerGone from reporting the same machine again as silent when it then
        // hangs up.
        peer.leaving = true;
        MachineGone(node, peer.machine, LeaveReason::escape);
        return;
      }
      break;
    default: break;
  }
  ++node.packetsNotTheirs;
}

void HostPeerGone(Node& node, network::PeerId from) {
  RemotePeer& peer = PeerAt(node, from);
  // The slot is reset first, so a later connection on the same id starts clean; was keeps what the
  // slot held before.
  const RemotePeer was = peer;
  peer = {};
  peer.machine = -1;
  // Unwelcomed peers and spectators leave nothing else to undo.
  if (!was.welcomed || was.machine <= 0) return;
  if (node.phase == NodePhase::playing) {
    if (!was.leaving) MachineGone(node, was.machine, LeaveReason::silent);
    return;
  }
  if (node.start.kind == MessageKind::start) {
    // Its players are in the world of frame 0, and the others wait for
    // their keys: it leaves at frame 0, once the host plays.
    node.machinesGoneBeforePlay |= static_cast<std::uint8_t>(1u << was.machine);
    return;
  }
  // In the setup, its players' slots become free again.
  for (int player = 1; player <= kMostPlayers; ++player) {
    if ((was.playerMask >> (player - 1) & 1) == 0) continue;
    // The freed players' lines are reset, marked changed, and the reset line is sent to every
    // peer.
    node.lines[static_cast<std::size_t>(player - 1)] = {1, {}};
    node.linesChanged[static_cast<std::size_t>(player - 1)] = true;
    Message line{};
    line.kind = MessageKind::setupLine;
    line.player = static_cast<std::uint8_t>(player);
    line.line = {1, {}};
    SendToPeers(node, line, [](const RemotePeer&) { return true; });
  }
}

// ---- A joiner or spectator ------------------------------------------------------------------

std::string RefusalNotice(const Node& node, const Message& refuse) {
  switch (refuse.refuseReason) {
    case RefuseReason::otherVersion:
    case RefuseReason::otherProtocol:
      return "the host plays version " + TextOf(refuse.version) + " (protocol " +
             std::to_string(refuse.protocol) + "), this is version " + node.options.version +
             " (protocol " + std::to_string(node.options.protocol) + ")";
    case RefuseReason::full: return "the game has no room for this machine's players";
    case RefuseReason::started: return "the game has started: join it as a spectator";
  }
  return "refused";
}

void JoinerReceives(Node& node, network::PeerId from, const Message& message) {
  // Only the host's packets are taken; anything from another peer counts as from nobody.
  if (from != node.hostPeer) {
    ++node.packetsFromNobody;
    return;
  }
  const bool playing = node.phase == NodePhase::playing;
  const bool spectator = node.options.role == NodeRole::spectator;
  switch (message.kind) {
    case MessageKind::welcome:
      // A welcome counts only while connecting, and only if it fits this node's role: kNoMachine
      // for a spectator, a machine number for a player.
      if (node.phase != NodePhase::connecting || spectator != (message.machine == kNoMachine)) {
        break;
      }
      node.machine = spectator ? -1 : message.machine;
      node.playerMask = message.playerMask;
      node.phase = NodePhase::lobby;
      return;
    case MessageKind::refuse:
      if (node.phase != NodePhase::connecting) break;
      End(node, NodeEnd::refused, RefusalNotice(node, message));
      return;
    case MessageKind::setupLine:
      // Lines are taken only in the lobby, and never for one of this machine's own players.
      if (node.phase != NodePhase::lobby || (node.playerMask >> (message.player - 1) & 1) != 0) {
        break;
      }
      node.lines[message.player - 1u] = message.line;
      node.linesChanged[message.player - 1u] = true;
      return;
    case MessageKind::start:
      // Only the first start is taken, and only in the lobby.
      if (node.phase != NodePhase::lobby || node.start.kind == MessageKind::start) break;
      // This machine's players must be its own, and its keys its players'.
      if (!spectator && message.machineKeys[static_cast<std::size_t>(node.machine)] !=
                            OwnedKeys(node.playerMask, false)) {
        break;
      }
      node.start = message;
      // The start's player list replaces the lobby lines, all of which are marked changed.
      node.lines = message.players;
      node.linesChanged.fill(true);
      return;
    case MessageKind::keys:
      // Spectators get confirmed messages instead of keys messages.
      if (spectator) break;
      if (!playing) return;  // sent again once this machine plays
      // hostHas only grows, so a late or reordered unreliable packet cannot lower it.
      node.hostHas =
          std::max(node.hostHas, message.received[static_cast<std::size_t>(node.machine)]);
      for (std::uint8_t b = 0; b < message.blockCount; ++b) {
        const KeyBlock& block = message.blocks[b];
        ReceiveKeys(node.session, block.machine, block.firstFrame,
                    {block.keys.data(), block.count});
      }
      // Machine 0's frame is observed, since the host's keys message reports the host's own frame.
      ObserveRemoteFrame(node.session, 0, message.frame,
                         network::RoundTripMs(node.endpoint, from) / double(node.frameMs));
      return;
    case MessageKind::confirmed:
      // A confirmed message carries one block: the confirmed keys from firstFrame on, fed to the
      // session in order.
      if (!spectator || !playing) break;
      ReceiveConfirmedKeys(node.session, message.blocks[0].firstFrame,
                           {message.blocks[0].keys.data(), message.blocks[0].count});
      return;
    case MessageKind::hash:
      // Only hashes from the host, machine 0, are checked here.
      if (!playing || message.machine != 0) break;
      ReceiveHash(node.session, message.frame, message.hash);
      return;
    case MessageKind::leave:
      // A leave naming this machine is not taken.
      if (!playing || message.machine == node.machine) break;
      MachineLeaves(node.session, message.machine, message.frame);
      node.notice = MachinePlayers(node, message.machine) +
                    (message.leaveReason == LeaveReason::escape ? " left the game"
                                                                : " stopped answering and left");
      return;
    case MessageKind::end:
      // endFrame is recorded for either reason. For a desync the earlier of the known desync frame
      // and the sent frame is kept.
      node.endFrame = message.frame;
      if (message.endReason == EndReason::desync) {
        node.session.desyncFrame = std::min(node.session.desyncFrame, message.frame);
        End(node, NodeEnd::desync,
            "the machines disagree from frame " + std::to_string(message.frame) + " on");
      } else {
        End(node, NodeEnd::hostQuit, "the host ended the game");
      }
      return;
    default: break;
  }
  ++node.packetsNotTheirs;
}

// ---- Sending ------------------------------------------------------------------------------

// Keys of a machine that the receiver lacks, as far as one block holds.
bool FillBlock(Node& node, int machine, std::uint32_t receiverHas, KeyBlock& block) {
  const MachineQueue& queue = QueueOf(node, machine);
  // Returns false for an absent machine or a receiver that is up to date, and the caller then
  // leaves blockCount unchanged.
  if (!queue.present || receiverHas >= queue.received) return false;
  const std::uint32_t oldestKept = queue.received > kKeyRing ? queue.received - kKeyRing : 0;
  const std::uint32_t first = std::max(receiverHas, oldestKept);
  block.machine = static_cast<std::uint8_t>(machine);
  block.firstFrame = first;
  block.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(
      queue.received - first, static_cast<std::uint32_t>(kMostKeysPerBlock)));
  // The queue is a ring, so frame f sits at f % kKeyRing.
  for (std::uint8_t i = 0; i < block.count; ++i) block.keys[i] = queue.keys[(first + i) % kKeyRing];
  return true;
}

// Every keys message tells the receiver how far this node holds each machine's keys. The receiver
// treats that as its acknowledgement.
Message KeysMessage(Node& node) {
  Message keys{};
  keys.kind = MessageKind::keys;
  keys.frame = node.session.frame;
  for (int machine = 0; machine < kMostMachines; ++machine) {
    keys.received[static_cast<std::size_t>(machine)] = QueueOf(node, machine).received;
  }
  return keys;
}

void SendHashes(Node& node) {
  for (const FrameHash& hash : node.session.hashesToSend) {
    Message message{};
    message.kind = MessageKind::hash;
    // max turns a spectator's -1 into 0, though with the spectator role neither branch below sends
    // anything.
    message.machine = static_cast<std::uint8_t>(std::max(node.machine, 0));
    message.frame = hash.frame;
    message.hash = hash.hash;
    // The host sends hashes to player machines, a player sends them to the host, and a spectator
    // sends none. The list is cleared in every case.
    if (node.options.role == NodeRole::host) {
      SendToPeers(node, message, [](const RemotePeer& peer) { return peer.machine > 0; });
    } else if (node.options.role == NodeRole::player) {
      Send(node, node.hostPeer, message, network::Delivery::reliable);
    }
  }
  node.session.hashesToSend.clear();
}

void HostSends(Node& node) {
  for (std::size_t p = 0; p < node.peers.size(); ++p) {
    RemotePeer& peer = node.peers[p];
    const auto id = static_cast<network::PeerId>(p);
    if (!peer.connected || !peer.welcomed) continue;
    if (peer.spectator) {
      if (!peer.ready) continue;  // it plays once it has the start, then says so
      for (int block = 0; block < kConfirmedBlocksPerSend; ++block) {
        // history holds one entry per confirmed frame, so its size is the number of confirmed
        // frames.
        const auto confirmed = static_cast<std::uint32_t>(node.session.history.size());
        // At most kConfirmedBlocksPerSend blocks go out per call, each starting where the last one
        // ended.
        if (peer.confirmedSent >= confirmed) break;
        Message message{};
        message.kind = MessageKind::confirmed;
        message.blockCount = 1;
        KeyBlock& keys = message.blocks[0];
        keys.firstFrame = peer.confirmedSent;
        keys.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(
            confirmed - peer.confirmedSent, static_cast<std::uint32_t>(kMostKeysPerBlock)));
        for (std::uint8_t i = 0; i < keys.count; ++i) {
          keys.keys[i] = node.session.history[peer.confirmedSent + i];
        }
        if (!Send(node, id, message, network::Delivery::reliable)) break;
        // confirmedSent advances only after a successful send, so a block that failed goes out
        // again on the next call.
        peer.confirmedSent += keys.count;
      }
      continue;
    }
    // Each player machine gets one unreliable message with a block for every other present machine
    // whose keys it lacks. A machine's own keys are never sent back to it.
    Message keys = KeysMessage(node);
    for (int machine = 0; machine < kMostMachines; ++machine) {
      if (machine == peer.machine) continue;
      if (FillBlock(node, machine, peer.acknowledged[static_cast<std::size_t>(machine)],
                    keys.blocks[keys.blockCount])) {
        ++keys.blockCount;
      }
    }
    Send(node, id, keys, network::Delivery::unreliable);
  }
}

void JoinerSends(Node& node) {
  Message keys = KeysMessage(node);
  // Only a player sends its own keys. A spectator's keys message has no blocks; it tells the host
  // that the spectator has the start.
  if (node.options.role == NodeRole::player &&
      FillBlock(node, node.machine, node.hostHas, keys.blocks[0])) {
    keys.blockCount = 1;
  }
  Send(node, node.hostPeer, keys, network::Delivery::unreliable);
}

void SendUpdates(Node& node) {
  // lastSendMs lets PlayFrame and KeepUp send again once a frame's time has passed without a send.
  node.lastSendMs = network::NowMs();
  if (node.options.role == NodeRole::host) {
    HostSends(node);
  } else {
    JoinerSends(node);
  }
  SendHashes(node);
  network::Flush(node.endpoint);
}

// A joiner that left says goodbye once the host has its keys up to its
// leaving, and hangs up once the goodbye has arrived.
void FinishLeaving(Node& node) {
  // Waits until the host holds this machine's keys up to the leaving frame, so the others have
  // every key up to that point.
  if (node.leaveFrame == kNever || node.phase != NodePhase::playing ||
      node.hostHas < node.leaveFrame) {
    return;
  }
  if (!node.goodbyeSent) {
    Message leave{};
    leave.kind = MessageKind::leave;
    leave.machine = static_cast<std::uint8_t>(node.machine);
    leave.frame = node.leaveFrame;
    leave.leaveReason = LeaveReason::escape;
    Send(node, node.hostPeer, leave, network::Delivery::reliable);
    network::Flush(node.endpoint);
    node.goodbyeSent = true;
    return;
  }
  // Hangs up and ends only after network::Delivered is true for the host.
  if (!network::Delivered(node.endpoint, node.hostPeer)) return;
  network::Disconnect(node.endpoint, node.hostPeer);
  network::Flush(node.endpoint);
  End(node, NodeEnd::left, "left the game");
}

void DropSilentPeers(Node& node) {
  // A joiner checks only the host, and only after connecting. The host checks each connected peer
  // and handles a silent one as a disconnect.
  if (node.options.role != NodeRole::host) {
    if (node.hostPeer != network::kNoPeer && node.phase != NodePhase::connecting &&
        network::SilentMs(node.endpoint, node.hostPeer) > kSilenceMs) {
      network::Disconnect(node.endpoint, node.hostPeer);
      node.hostPeer = network::kNoPeer;
      End(node, NodeEnd::unreachable, "the host stopped answering");
    }
    return;
  }
  for (std::size_t p = 0; p < node.peers.size(); ++p) {
    const auto id = static_cast<network::PeerId>(p);
    if (node.peers[p].connected && network::SilentMs(node.endpoint, id) > kSilenceMs) {
      network::Disconnect(node.endpoint, id);
      HostPeerGone(node, id);
    }
  }
}

}  // namespace

bool OpenNode(Node& node, const NodeOptions& options, std::string& error) {
  // The whole node is reset first, so the same node can be opened again after CloseNode.
  node = {};
  node.options = options;
  // localPlayers is clamped to 1 through kMostPlayers; 0 becomes 1.
  node.options.localPlayers = std::clamp(options.localPlayers, 1, kMostPlayers);
  node.hostPeer = network::kNoPeer;
  for (RemotePeer& peer : node.peers) peer.machine = -1;
  for (PlayerLine& line : node.lines) line.shipType = 1;
  node.leaveFrame = kNever;
  node.frameMs = 30;
  if (options.role == NodeRole::host) {
    node.endpoint = network::OpenHost(options.address.empty() ? nullptr : options.address.c_str(),
                                      options.port, error);
    node.machine = 0;
    // The host's players are the lowest slots: two local players give mask 0b11, players 1 and 2.
    node.playerMask = static_cast<std::uint8_t>((1u << node.options.localPlayers) - 1);
    node.phase = NodePhase::lobby;
    return node.endpoint != nullptr;
  }
  node.endpoint = network::OpenClient(error);
  if (node.endpoint == nullptr) return false;
  // Connect only starts the connection. The hello goes out from ServiceNode once the connected
  // event arrives.
  node.hostPeer = network::Connect(node.endpoint, options.address.c_str(), options.port, error);
  node.machine = -1;
  node.phase = NodePhase::connecting;
  return node.hostPeer != network::kNoPeer;
}

void CloseNode(Node& node) {
  // Does nothing for a node that was never opened or is already closed.
  if (node.endpoint == nullptr) return;
  // Goodbyes first, bounded: whatever has not gone in a second is left to the timeouts.
  if (node.options.role == NodeRole::host) {
    for (std::size_t p = 0; p < node.peers.size(); ++p) {
      if (node.peers[p].connected)
        network::Disconnect(node.endpoint, static_cast<network::PeerId>(p));
    }
  } else if (node.hostPeer != network::kNoPeer) {
    network::Disconnect(node.endpoint, node.hostPeer);
  }
  network::Event event;
  const std::uint64_t until = network::NowMs() + 1000;
  // Polls for up to a second, waiting 10 ms at a time, and stops as soon as Poll returns false.
  while (network::NowMs() < until && network::Poll(node.endpoint, event, 10)) {
  }
  network::Close(node.endpoint);
  node.endpoint = nullptr;
}

void ServiceNode(Node& node, std::uint32_t waitMs) {
  if (node.endpoint == nullptr) return;
  network::Event event;
  for (std::size_t count = 0; count < kMostEventsPerService; ++count) {
    // Only the first poll waits waitMs; the later ones take only what has already arrived.
    if (!network::Poll(node.endpoint, event, count == 0 ? waitMs : 0)) break;
    const bool host = node.options.role == NodeRole::host;
    switch (event.kind) {
      case network::EventKind::connected:
        if (host) {
          RemotePeer& peer = PeerAt(node, event.peer);
          // A new connection gets a fresh slot, with machine -1 until it is welcomed.
          peer = {};
          peer.connected = true;
          peer.machine = -1;
        } else if (event.peer == node.hostPeer) {
          // The joiner speaks first: the hello goes out as soon as the connection to the host is
          // up.
          Message hello{};
          hello.kind = MessageKind::hello;
          hello.protocol = node.options.protocol;
          hello.version = VersionOf(node.options.version);
          hello.role = node.options.role == NodeRole::spectator ? Role::spectator : Role::player;
          hello.localPlayers =
              hello.role == Role::player ? static_cast<std::uint8_t>(node.options.localPlayers) : 0;
          Send(node, node.hostPeer, hello, network::Delivery::reliable);
        }
        break;
      case network::EventKind::disconnected:
        if (host) {
          HostPeerGone(node, event.peer);
        } else if (event.peer == node.hostPeer) {
          node.hostPeer = network::kNoPeer;
          End(node, NodeEnd::unreachable,
              node.phase == NodePhase::connecting ? "no host answered"
                                                  : "the host stopped answering");
        }
        break;
      case network::EventKind::received: {
        Message message;
        DropReason reason;
        // Unreadable packets are counted by their drop reason and otherwise ignored.
        if (!ReadMessage({event.bytes, event.size}, message, reason)) {
          ++node.drops.byReason[static_cast<std::size_t>(reason)];
          break;
        }
        if (host) {
          HostReceives(node, event.peer, message);
        } else {
          JoinerReceives(node, event.peer, message);
        }
        break;
      }
    }
  }
  // Silence and a pending leave are checked once per call, after the events.
  DropSilentPeers(node);
  FinishLeaving(node);
}

void SetLocalLine(Node& node, int player, const PlayerLine& line) {
  // Only this machine's own players can be changed, and only in the lobby before the start; any
  // other call changes nothing.
  if (player < 1 || player > kMostPlayers || (node.playerMask >> (player - 1) & 1) == 0 ||
      node.phase != NodePhase::lobby || node.start.kind == MessageKind::start) {
    return;
  }
  node.lines[static_cast<std::size_t>(player - 1)] = line;
  Message message{};
  message.kind = MessageKind::setupLine;
  message.player = static_cast<std::uint8_t>(player);
  message.line = line;
  // The host sends the line to every peer; a joiner sends it to the host, which relays it to the
  // others.
  if (node.options.role == NodeRole::host) {
    SendToPeers(node, message, [](const RemotePeer&) { return true; });
  } else {
    Send(node, node.hostPeer, message, network::Delivery::reliable);
  }
  network::Flush(node.endpoint);
}

void StartGame(Node& node, std::uint32_t seed, std::uint16_t scrollOffset, std::uint8_t switches) {
  // Only the host can start, and only once.
  if (node.options.role != NodeRole::host || node.start.kind == MessageKind::start) return;
  Message start{};
  start.kind = MessageKind::start;
  start.seed = seed;
  // The scroll offset is taken modulo 320, so 330 becomes 10, and switches keeps only its low
  // three bits.
  start.scrollOffset = static_cast<std::uint16_t>(scrollOffset % 320);
  start.switches = static_cast<std::uint8_t>(switches & 7);
  start.players = node.lines;
  start.machineKeys[0] = OwnedKeys(node.playerMask, true);
  for (const RemotePeer& peer : node.peers) {
    if (peer.connected && peer.welcomed && peer.machine > 0) {
      start.machineKeys[static_cast<std::size_t>(peer.machine)] = OwnedKeys(peer.playerMask, false);
    }
  }
  // node.start is set before sending, so Welcome from now on refuses new players and sends
  // spectators the start.
  node.start = start;
  SendToPeers(node, start, [](const RemotePeer&) { return true; });
  network::Flush(node.endpoint);
}

bool ReadyToPlay(const Node& node) {
  if (node.start.kind != MessageKind::start || node.phase != NodePhase::lobby) return false;
  // A joiner is ready once it holds the start in the lobby. The host also waits for every welcomed
  // player machine to send a keys message after the start.
  if (node.options.role != NodeRole::host) return true;
  return std::all_of(node.peers.begin(), node.peers.end(), [](const RemotePeer& peer) {
    return !peer.connected || !peer.welcomed || peer.machine <= 0 || peer.ready;
  });
}

void BeginPlay(Node& node, const GameSeam& game, std::uint32_t frameMs) {
  // frameMs is at least 1, because the round trip is divided by it.
  node.frameMs = std::max<std::uint32_t>(frameMs, 1);
  StartSession(node.session, game, node.machine, node.start.machineKeys, node.options.inputDelay);
  node.phase = NodePhase::playing;
  // Machines that dropped after the start but before play are announced as gone now that the
  // session exists.
  for (int machine = 1; machine < kMostMachines; ++machine) {
    if ((node.machinesGoneBeforePlay >> machine & 1) != 0)
      MachineGone(node, machine, LeaveReason::silent);
  }
}

Advance PlayFrame(Node& node, Keys localKeys) {
  if (node.phase != NodePhase::playing) {
    // A joiner that has the start tells the host so, until the host plays.
    if (node.options.role != NodeRole::host && node.start.kind == MessageKind::start &&
        node.phase == NodePhase::lobby) {
      SendUpdates(node);
    }
    return Advance::waiting;
  }
  // The local keys go in before the session advances.
  AddLocalKeys(node.session, localKeys);
  // A spectator far behind catches up quietly, then shows the present.
  Advance result = Advance::advanced;
  if (node.options.role == NodeRole::spectator) {
    // A spectator advances quietly while confirmed is more than 2 * kMostPrediction frames ahead
    // of its frame. It stops early if a step does not advance.
    while (result == Advance::advanced &&
           node.session.confirmed - node.session.frame > 2 * kMostPrediction) {
      result = AdvanceFrame(node.session, true);
    }
  }
  // The present frame advances once more, unless catching up stopped on waiting or a desync.
  if (result == Advance::advanced) result = AdvanceFrame(node.session);
  if (result == Advance::desynced) {
    const std::uint32_t frame = node.session.desyncFrame;
    if (node.options.role == NodeRole::host) {
      BroadcastEnd(node, EndReason::desync, frame);
    } else {
      // The host sees it too from this machine's hash, and stops everyone.
      SendHashes(node);
      network::Flush(node.endpoint);
    }
    End(node, NodeEnd::desync, "the machines disagree from frame " + std::to_string(frame) + " on");
  }
  // Sends after each advanced frame, and otherwise at least once per frame period, so
  // acknowledgements keep flowing while the node waits.
  if (result == Advance::advanced || network::NowMs() - node.lastSendMs >= node.frameMs) {
    SendUpdates(node);
  }
  return result;
}

void KeepUp(Node& node) {
  if (node.phase != NodePhase::playing) return;
  // A failed Reconcile ends the game as a desync, broadcast to the others when this node is the
  // host.
  if (!Reconcile(node.session)) {
    const std::uint32_t frame = node.session.desyncFrame;
    if (node.options.role == NodeRole::host) BroadcastEnd(node, EndReason::desync, frame);
    End(node, NodeEnd::desync, "the machines disagree from frame " + std::to_string(frame) + " on");
  }
  if (network::NowMs() - node.lastSendMs >= node.frameMs) SendUpdates(node);
}

std::uint32_t FrameWaitMs(const Node& node) {
  // The normal frame time plus whatever slowdown the session asks for.
  return node.frameMs + SlowdownMs(node.session, node.frameMs);
}

void LeaveGame(Node& node) {
  // Only a player, and only while playing, can leave. It leaves from the first frame whose keys it
  // has not queued, and FinishLeaving then sends the goodbye.
  if (node.options.role != NodeRole::player || node.phase != NodePhase::playing) return;
  node.leaveFrame = QueueOf(node, node.machine).received;
  MachineLeaves(node.session, node.machine, node.leaveFrame);
}

bool EveryoneHasEverything(const Node& node) {
  // True when every spectator has been sent all confirmed frames and its traffic is delivered, and
  // every player machine has acknowledged the keys of every present machine but its own.
  for (std::size_t p = 0; p < node.peers.size(); ++p) {
    const RemotePeer& peer = node.peers[p];
    if (!peer.connected || !peer.welcomed) continue;
    if (peer.spectator) {
      if (peer.confirmedSent < node.session.history.size() ||
          !network::Delivered(node.endpoint, static_cast<network::PeerId>(p))) {
        return false;
      }
      continue;
    }
    for (int machine = 0; machine < kMostMachines; ++machine) {
      const MachineQueue& queue = node.session.machines[static_cast<std::size_t>(machine)];
      if (machine != peer.machine && queue.present &&
          peer.acknowledged[static_cast<std::size_t>(machine)] < queue.received) {
        return false;
      }
    }
  }
  return true;
}

void EndGame(Node& node) {
  // Only the host can end the game for everyone; it broadcasts the current frame.
  if (node.options.role != NodeRole::host) return;
  BroadcastEnd(node, EndReason::hostQuit, node.session.frame);
  End(node, NodeEnd::hostQuit, "the game is over");
}

bool StillLeaving(const Node& node) {
  // True from LeaveGame until the node stops playing.
  return node.leaveFrame != kNever && node.phase == NodePhase::playing;
}

}  // namespace escadrille::net
