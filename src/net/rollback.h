// Rollback: every machine plays its own keys at once and predicts the
// others' as the last ones it received. When a late key differs from the
// prediction, the world goes back to that frame and plays the frames since
// again in quiet mode, up to the present; only the present frame is shown.
// The session knows the game only through GameSeam, so that a toy game can
// stand in for it in tests.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "net/protocol.h"

namespace escadrille::net {

// What the session needs of a game: save the world into a slot, load it back,
// advance one frame from its keys (quietly: no drawing, sound, wait or file),
// and the world's hash.
struct GameSeam {
  void* context;
  void (*save)(void* context, int slot);
  void (*load)(void* context, int slot);
  void (*advance)(void* context, Keys keys, bool quiet);
  std::uint64_t (*hash)(void* context);
};

// Frames a machine may run past the last frame whose keys it has from everyone.
inline constexpr std::uint32_t kMostPrediction = 8;
inline constexpr int kSaveSlots = static_cast<int>(kMostPrediction) + 2;
inline constexpr std::uint32_t kMostInputDelay = 8;
// The world's hash of every frame that is a multiple of this is compared.
inline constexpr std::uint32_t kHashInterval = 32;
// Keys kept per machine: enough for the frames not yet confirmed on any
// machine and the ones still to be resent.
inline constexpr std::uint32_t kKeyRing = 128;
inline constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();

struct MachineQueue {
  bool present;
  Keys owned;                       // the keys this machine decides
  std::uint32_t received;           // its keys of frames 0 .. received - 1 are known
  std::uint32_t leftAt;             // kNever, or the frame from which its keys are all 0
  std::array<Keys, kKeyRing> keys;  // by frame % kKeyRing
};

struct SavedFrame {
  std::uint32_t frame;  // kNever: empty
  std::uint64_t hash;   // of frames that are multiples of kHashInterval
};

struct FrameHash {
  std::uint32_t frame;  // kNever: empty
  std::uint64_t hash;
};

struct RollbackStats {
  std::uint64_t rollbacks;
  std::uint32_t longestRollback;  // frames played again at once
  std::uint64_t framesPlayedAgain;
  std::uint64_t waits;  // AdvanceFrame calls that had to wait
};

enum class Advance : std::uint8_t { advanced, waiting, desynced };

struct RollbackSession {
  GameSeam game;
  int localMachine;  // -1: a spectator, who only plays confirmed frames
  std::uint32_t inputDelay;
  std::array<MachineQueue, kMostMachines> machines;
  std::uint32_t frame;        // frames played: the present frame
  std::uint32_t confirmed;    // frames whose keys are known from every machine
  std::uint32_t recheckFrom;  // the earliest frame whose keys changed since it was played
  std::array<Keys, kKeyRing> playedKeys;  // the keys each recent frame was played with
  std::array<SavedFrame, kSaveSlots> saved;
  // Confirmed keys of every frame from the first: the demo of the game.
  std::vector<Keys> history;
  // Hashes of confirmed frames: ours, to send and compare, and the others' waiting for ours.
  std::uint32_t nextHashFrame;
  std::vector<FrameHash> hashesToSend;
  std::array<FrameHash, 16> ownHashes;
  std::array<FrameHash, 16> otherHashes;
  std::uint32_t desyncFrame;  // kNever: none found
  // The frame clock: how far ahead of each other machine this one runs, on average.
  std::array<double, kMostMachines> leads;
  RollbackStats stats;
};

// A session from frame 0; machineKeys[m] is 0 for an absent machine.
void StartSession(RollbackSession& session, const GameSeam& game, int localMachine,
                  const std::array<Keys, kMostMachines>& machineKeys, std::uint32_t inputDelay);

// This machine's keys of the present frame; they apply inputDelay frames later.
void AddLocalKeys(RollbackSession& session, Keys keys);
// Keys of a machine from firstFrame on, as received; what is already known or
// out of order is ignored (it comes again).
void ReceiveKeys(RollbackSession& session, int machine, std::uint32_t firstFrame,
                 std::span<const Keys> keys);
// A spectator's keys: the merged keys of confirmed frames.
void ReceiveConfirmedKeys(RollbackSession& session, std::uint32_t firstFrame,
                          std::span<const Keys> keys);
// The machine's keys are 0 from the frame on (a player who left).
void MachineLeaves(RollbackSession& session, int machine, std::uint32_t frame);
// Another machine's hash of a confirmed frame.
void ReceiveHash(RollbackSession& session, std::uint32_t frame, std::uint64_t hash);
// Another machine's present frame, as it said roundTripFrames / 2 ago.
void ObserveRemoteFrame(RollbackSession& session, int machine, std::uint32_t remoteFrame,
                        double roundTripFrames);

// Rolls back if a prediction was wrong, and takes the hashes of frames newly
// confirmed; false once the machines disagree.
bool Reconcile(RollbackSession& session);
// Reconciles, then plays the present frame, unless
// the machine is too far ahead of the confirmed frames (it waits) or the
// machines disagree (desynced).
// Quiet: the frame is played as the frames played again are (a spectator
// catching up).
Advance AdvanceFrame(RollbackSession& session, bool quiet = false);

// The keys of a frame from what is known, the others predicted.
Keys MergedKeys(const RollbackSession& session, std::uint32_t frame);
// Frames of a machine known in order from the first (kNever once it has left
// and all its keys before are known).
std::uint32_t KnownFrames(const RollbackSession& session, int machine);
// Milliseconds to add to this frame's wait so that the machine falls back
// towards the slowest other: 0 unless it runs more than a frame ahead of it
// on average.
std::uint32_t SlowdownMs(const RollbackSession& session, std::uint32_t frameMs);

}  // namespace escadrille::net
