/*
 * Runs a rollback session: local and received keys go into per-machine rings, Confirm appends the
 * merged keys of frames known from every present machine to history, and AdvanceFrame plays the
 * present frame with known keys where it has them and the last received keys elsewhere. Keys
 * arriving for a frame already played lower recheckFrom, and the next Reconcile loads the save
 * slot of the first frame whose keys now differ and plays forward quietly. Hashes of confirmed
 * frames that are multiples of kHashInterval are taken only after that, queued to send and
 * compared with other machines' hashes; the earliest mismatch sets desyncFrame. StartSession must
 * come first, since it resets every queue, slot and table.
 */
#include "net/rollback.h"

#include <algorithm>

namespace escadrille::net {

namespace {

// Frame 130 shares index 2 with frame 2, so an entry holds only the latest of the frames that map
// to it.
std::size_t RingIndex(std::uint32_t frame) { return frame % kKeyRing; }
// Frames 3, 13 and 23 all use slot 3, so a slot holds only the latest of them.
int SlotOf(std::uint32_t frame) { return static_cast<int>(frame % kSaveSlots); }

// Absent machines, and frames from leftAt on, give 0. Known keys are returned as received. Later
// frames repeat the last keys received. Every result is masked to the keys the machine owns.
Keys MachineKeysAt(const MachineQueue& queue, std::uint32_t frame) {
  if (!queue.present || frame >= queue.leftAt) return 0;
  if (frame < queue.received) return queue.keys[RingIndex(frame)] & queue.owned;
  // Predicted: the last keys received, or none before the first.
  return queue.received > 0 ? queue.keys[RingIndex(queue.received - 1)] & queue.owned : 0;
}

void Touch(RollbackSession& session, std::uint32_t frame) {
  // Only frames already played need a recheck; later ones will be played with the new keys anyway.
  // Keeping the minimum lets one rollback cover several arrivals.
  if (frame < session.frame) session.recheckFrom = std::min(session.recheckFrom, frame);
}

void Compare(RollbackSession& session, std::uint32_t frame, std::uint64_t own,
             std::uint64_t other) {
  // The earliest disagreement is kept, and a later match never clears it.
  if (own != other) session.desyncFrame = std::min(session.desyncFrame, frame);
}

void NoteOwnHash(RollbackSession& session, std::uint32_t frame, std::uint64_t hash) {
  // Frame 64 goes to entry (64 / 32) % 16 = 2, which frame 576 later reuses.
  session.ownHashes[(frame / kHashInterval) % session.ownHashes.size()] = {frame, hash};
  session.hashesToSend.push_back({frame, hash});
  // A hash another machine sent before ours is compared now, and its entry is emptied with kNever.
  for (FrameHash& other : session.otherHashes) {
    if (other.frame == frame) {
      Compare(session, frame, hash, other.hash);
      other.frame = kNever;
    }
  }
}

// Frames become confirmed once every machine's keys are known; their merged
// keys go into the history.
void Confirm(RollbackSession& session) {
  if (session.localMachine < 0) return;  // a spectator's come already confirmed
  // Absent machines, and machines that left with all their keys known, give kNever and so never
  // hold confirmation back.
  std::uint32_t known = kNever;
  for (int machine = 0; machine < kMostMachines; ++machine) {
    if (session.machines[static_cast<std::size_t>(machine)].present)
      known = std::min(known, KnownFrames(session, machine));
  }
  while (session.confirmed < known) {
    session.history.push_back(MergedKeys(session, session.confirmed));
    ++session.confirmed;
  }
}

// The hashes of confirmed frames that are played (after any rollback).
void CollectHashes(RollbackSession& session) {
  // A hash frame's world is taken before that frame is played, so it depends only on keys of
  // earlier frames. Requiring it to be at most confirmed makes those keys final; requiring it to
  // be at most frame means the world has reached it.
  while (session.nextHashFrame <= std::min(session.confirmed, session.frame)) {
    const std::uint32_t frame = session.nextHashFrame;
    std::uint64_t hash = 0;
    // The present frame is not played yet, so the live world is the world at its start.
    if (frame == session.frame) {
      hash = session.game.hash(session.game.context);
    } else {
      const SavedFrame& saved = session.saved[static_cast<std::size_t>(SlotOf(frame))];
      if (saved.frame != frame) break;  // cannot happen: confirmed frames are recent
      hash = saved.hash;
    }
    NoteOwnHash(session, frame, hash);
    session.nextHashFrame += kHashInterval;
  }
}

void SaveAndPlay(RollbackSession& session, bool quiet) {
  const std::uint32_t frame = session.frame;
  // Saving before advancing means loading slot f returns to the start of frame f. Only hash frames
  // get a hash.
  session.game.save(session.game.context, SlotOf(frame));
  session.saved[static_cast<std::size_t>(SlotOf(frame))] = {
      frame, frame % kHashInterval == 0 ? session.game.hash(session.game.context) : 0};
  const Keys keys = MergedKeys(session, frame);
  // RollBackIfWrong compares these with the keys known later to find the first frame played
  // wrongly.
  session.playedKeys[RingIndex(frame)] = keys;
  session.game.advance(session.game.context, keys, quiet);
  ++session.frame;
}

// Goes back to the first frame played with other keys than it has now, and
// plays again up to the present.
void RollBackIfWrong(RollbackSession& session) {
  const std::uint32_t from = session.recheckFrom;
  // Cleared first: the frames played again use the keys known now, so no recheck is left pending.
  session.recheckFrom = kNever;
  if (from >= session.frame) return;
  std::uint32_t wrong = from;
  while (wrong < session.frame &&
         session.playedKeys[RingIndex(wrong)] == MergedKeys(session, wrong)) {
    ++wrong;
  }
  if (wrong == session.frame) return;
  const std::uint32_t present = session.frame;
  // The slot of wrong must still hold that frame. kSaveSlots is kMostPrediction + 2 and play stops
  // kMostPrediction past confirmed, so the slots cover the unconfirmed frames.
  session.game.load(session.game.context, SlotOf(wrong));
  session.frame = wrong;
  while (session.frame < present) SaveAndPlay(session, true);
  // Example: present 50 and wrong 46 give a length of 4.
  const std::uint32_t length = present - wrong;
  ++session.stats.rollbacks;
  session.stats.framesPlayedAgain += length;
  session.stats.longestRollback = std::max(session.stats.longestRollback, length);
}

}  // namespace

void StartSession(RollbackSession& session, const GameSeam& game, int localMachine,
                  const std::array<Keys, kMostMachines>& machineKeys, std::uint32_t inputDelay) {
  session.game = game;
  session.localMachine = localMachine;
  // The cap keeps the zero-filled delay frames well inside the ring.
  session.inputDelay = std::min(inputDelay, kMostInputDelay);
  for (std::size_t machine = 0; machine < machineKeys.size(); ++machine) {
    MachineQueue& queue = session.machines[machine];
    queue = {};
    queue.present = machineKeys[machine] != 0;
    queue.owned = machineKeys[machine];
    queue.leftAt = kNever;
  }
  session.frame = 0;
  session.confirmed = 0;
  session.recheckFrom = kNever;
  session.playedKeys = {};
  for (SavedFrame& saved : session.saved) saved = {kNever, 0};
  session.history.clear();
  session.nextHashFrame = 0;
  session.hashesToSend.clear();
  for (FrameHash& hash : session.ownHashes) hash = {kNever, 0};
  for (FrameHash& hash : session.otherHashes) hash = {kNever, 0};
  session.desyncFrame = kNever;
  session.leads = {};
  session.stats = {};
  // The frames before the first local keys apply have none.
  if (localMachine >= 0) {
    MachineQueue& own = session.machines[static_cast<std::size_t>(localMachine)];
    for (std::uint32_t frame = 0; frame < session.inputDelay; ++frame) own.keys[frame] = 0;
    own.received = session.inputDelay;
  }
}

void AddLocalKeys(RollbackSession& session, Keys keys) {
  if (session.localMachine < 0) return;
  MachineQueue& own = session.machines[static_cast<std::size_t>(session.localMachine)];
  // One call per played frame: the keys land at frame + inputDelay. A second call in the same
  // frame is dropped, and so are keys from leftAt on.
  if (own.received != session.frame + session.inputDelay || own.received >= own.leftAt) return;
  own.keys[RingIndex(own.received)] = keys & own.owned;
  ++own.received;
  Confirm(session);
}

void ReceiveKeys(RollbackSession& session, int machine, std::uint32_t firstFrame,
                 std::span<const Keys> keys) {
  // The local machine's keys come only through AddLocalKeys.
  if (machine < 0 || machine >= kMostMachines || machine == session.localMachine) return;
  MachineQueue& queue = session.machines[static_cast<std::size_t>(machine)];
  if (!queue.present) return;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::uint32_t frame = firstFrame + static_cast<std::uint32_t>(i);
    if (frame < queue.received) continue;
    // Only in order, and never so far ahead that the ring would lose keys not yet confirmed.
    if (frame > queue.received || frame >= session.confirmed + kKeyRing / 2 ||
        frame >= queue.leftAt) {
      // A gap means an earlier packet is missing. The keys after the gap come again, so nothing
      // past it is kept. With confirmed at 10, frames up to 73 may be taken.
      break;
    }
    queue.keys[RingIndex(frame)] = keys[i] & queue.owned;
    ++queue.received;
    // A frame already played with a prediction is rechecked at the next Reconcile.
    Touch(session, frame);
  }
  Confirm(session);
}

void ReceiveConfirmedKeys(RollbackSession& session, std::uint32_t firstFrame,
                          std::span<const Keys> keys) {
  if (session.localMachine >= 0) return;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Keys are appended only at the end of history. Repeats and keys past a gap are skipped, so
    // history[f] is always frame f.
    if (firstFrame + i != session.history.size()) continue;
    session.history.push_back(keys[i] & kAllKeys);
  }
  session.confirmed = static_cast<std::uint32_t>(session.history.size());
}

void MachineLeaves(RollbackSession& session, int machine, std::uint32_t frame) {
  if (machine < 0 || machine >= kMostMachines) return;
  MachineQueue& queue = session.machines[static_cast<std::size_t>(machine)];
  if (!queue.present || frame >= queue.leftAt) return;
  // Keys already confirmed stay as they were played.
  frame = std::max(frame, session.confirmed);
  // Example: a leave at frame 40 with confirmed at 45 makes leftAt 45.
  queue.leftAt = frame;
  // Keys held for frames from leftAt on are forgotten, so those frames read 0, and later keys are
  // refused.
  queue.received = std::min(queue.received, frame);
  Touch(session, frame);
  Confirm(session);
}

void ReceiveHash(RollbackSession& session, std::uint32_t frame, std::uint64_t hash) {
  if (frame % kHashInterval != 0) return;
  const FrameHash& own = session.ownHashes[(frame / kHashInterval) % session.ownHashes.size()];
  if (own.frame == frame) {
    Compare(session, frame, own.hash, hash);
    return;
  }
  // If our entry for a hash frame behind nextHashFrame no longer holds it, there is nothing left
  // to compare with. Otherwise the hash waits for ours. In the comparison, kNever + 1 wraps to 0,
  // so an empty entry is taken before the oldest waiting hash.
  if (frame < session.nextHashFrame) return;  // too old to compare
  // Ours comes later; the slot of the oldest waiting hash is taken.
  auto slot = std::min_element(
      session.otherHashes.begin(), session.otherHashes.end(),
      [](const FrameHash& a, const FrameHash& b) { return a.frame + 1 < b.frame + 1; });
  *slot = {frame, hash};
}

void ObserveRemoteFrame(RollbackSession& session, int machine, std::uint32_t remoteFrame,
                        double roundTripFrames) {
  if (machine < 0 || machine >= kMostMachines) return;
  // Where the other machine is now: half a round trip later than it said.
  const double remoteNow = remoteFrame + roundTripFrames / 2;
  // Example: frame 100, remote 95 and a round trip of 4 give a lead of 100 - 97 = 3.
  const double lead = static_cast<double>(session.frame) - remoteNow;
  double& average = session.leads[static_cast<std::size_t>(machine)];
  // A moving average with weight 1/16: from 0, a lead of 3 moves it to 0.1875.
  average += (lead - average) / 16;
}

bool Reconcile(RollbackSession& session) {
  // Rolling back first makes the hashes collected next come from corrected worlds.
  RollBackIfWrong(session);
  CollectHashes(session);
  return session.desyncFrame == kNever;
}

Advance AdvanceFrame(RollbackSession& session, bool quiet) {
  if (!Reconcile(session)) return Advance::desynced;
  // Example: with confirmed at 100, a player plays frame 107 and waits at 108.
  const bool mayPlay = session.localMachine < 0
                           ? session.frame < session.confirmed
                           : session.frame < session.confirmed + kMostPrediction;
  if (!mayPlay) {
    ++session.stats.waits;
    return Advance::waiting;
  }
  SaveAndPlay(session, quiet);
  Confirm(session);
  // The frame just reached may be a hash frame that is already confirmed.
  CollectHashes(session);
  return session.desyncFrame != kNever ? Advance::desynced : Advance::advanced;
}

Keys MergedKeys(const RollbackSession& session, std::uint32_t frame) {
  if (frame < session.history.size()) return session.history[frame];
  const Keys hostF2 = MachineKeysAt(session.machines[0], frame) & kF2Key;
  Keys keys = 0;
  for (int machine = 0; machine < kMostMachines; ++machine) {
    const MachineQueue& queue = session.machines[static_cast<std::size_t>(machine)];
    Keys own = MachineKeysAt(queue, frame);
    // The host's F2 stands for a machine that has left, so that a pause it
    // began can still end.
    if (queue.present && frame >= queue.leftAt) own |= hostF2;
    // Each machine's F2 gets its own bit: machine 0 keeps bit 21, and machine 2 uses bit 24.
    if ((own & kF2Key) != 0) own = (own & ~kF2Key) | MergedF2Key(machine);
    keys |= own;
  }
  return keys;
}

std::uint32_t KnownFrames(const RollbackSession& session, int machine) {
  const MachineQueue& queue = session.machines[static_cast<std::size_t>(machine)];
  if (!queue.present) return kNever;
  // Once a machine's keys before leftAt are all known, it no longer holds confirmation back.
  if (queue.leftAt != kNever && queue.received >= queue.leftAt) return kNever;
  return queue.received;
}

std::uint32_t SlowdownMs(const RollbackSession& session, std::uint32_t frameMs) {
  double lead = 0;
  for (int machine = 0; machine < kMostMachines; ++machine) {
    const MachineQueue& queue = session.machines[static_cast<std::size_t>(machine)];
    // Only machines still playing count, so a departed machine's stale lead cannot slow this one.
    if (machine != session.localMachine && queue.present && queue.leftAt == kNever) {
      lead = std::max(lead, session.leads[static_cast<std::size_t>(machine)]);
    }
  }
  // At 20 ms a frame the wait grows by 2 ms. Below 10 ms a frame it still grows by 1 ms.
  if (lead <= 1.0) return 0;
  // A tenth of a frame each frame: the gap closes within seconds, unseen.
  return std::max<std::uint32_t>(1, frameMs / 10);
}

}  // namespace escadrille::net
