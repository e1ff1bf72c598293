// The rollback session with a toy game, its machines joined by a network in
// memory that delays, loses and reorders by a seeded chance: every machine
// must end in the world that a playback of the confirmed keys gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

#include "net/rollback.h"
#include "toy_game.h"

namespace escadrille::net {
namespace {

struct Conditions {
  std::uint32_t delayTicks;   // one way
  std::uint32_t jitterTicks;  // added at random, 0..jitter
  double loss;                // of key packets; hashes always arrive
};

struct Packet {
  int from, to;
  std::uint32_t deliverAt;
  bool isHash;
  std::uint32_t firstFrame;  // or the hash's frame
  std::vector<Keys> keys;
  std::uint64_t hash;
  std::uint32_t senderFrame;
};

// Keys held for a few frames, then others: a player's hands, by a seeded chance.
struct Hands {
  std::mt19937 random;
  Keys held = 0;
  Keys Next(Keys owned) {
    if (random() % 6 == 0) held = static_cast<Keys>(random()) & owned;
    return held;
  }
};

struct Machines {
  std::vector<toy::ToyGame> games;
  std::vector<RollbackSession> sessions;
  std::vector<Hands> hands;
  std::vector<Packet> inFlight;
  std::mt19937 random;
  Conditions conditions;
  std::uint32_t tick = 0;
  std::uint32_t mostAhead = 0;  // frames past the confirmed ones, the most seen
  std::vector<bool> silent;     // machines whose packets never arrive
  std::vector<bool> gone;       // machines that play no more

  Machines(int count, Conditions network, std::uint32_t inputDelay, std::uint32_t seed)
      : games(static_cast<std::size_t>(count)),
        sessions(static_cast<std::size_t>(count)),
        random(seed),
        conditions(network),
        silent(static_cast<std::size_t>(count), false),
        gone(static_cast<std::size_t>(count), false) {
    std::array<Keys, kMostMachines> owned{};
    for (int m = 0; m < count; ++m) owned[static_cast<std::size_t>(m)] = PlayerKeys(m + 1);
    for (int m = 0; m < count; ++m) {
      StartSession(sessions[Index(m)], toy::Seam(games[Index(m)]), m, owned, inputDelay);
      hands.push_back({std::mt19937(seed * 31 + static_cast<std::uint32_t>(m))});
    }
  }

  static std::size_t Index(int machine) { return static_cast<std::size_t>(machine); }
  int Count() const { return static_cast<int>(sessions.size()); }

  std::uint32_t Latency() {
    return conditions.delayTicks +
           (conditions.jitterTicks > 0
                ? static_cast<std::uint32_t>(random() % (conditions.jitterTicks + 1))
                : 0);
  }

  void Deliver() {
    // Sorted by the tick they arrive: jitter reorders them.
    std::stable_sort(inFlight.begin(), inFlight.end(),
                     [](const Packet& a, const Packet& b) { return a.deliverAt < b.deliverAt; });
    std::size_t due = 0;
    while (due < inFlight.size() && inFlight[due].deliverAt <= tick) ++due;
    for (std::size_t i = 0; i < due; ++i) {
      const Packet& packet = inFlight[i];
      if (gone[Index(packet.to)]) continue;
      RollbackSession& session = sessions[Index(packet.to)];
      if (packet.isHash) {
        ReceiveHash(session, packet.firstFrame, packet.hash);
      } else {
        ReceiveKeys(session, packet.from, packet.firstFrame, packet.keys);
        ObserveRemoteFrame(session, packet.from, packet.senderFrame,
                           2.0 * (conditions.delayTicks + conditions.jitterTicks / 2.0));
      }
    }
    inFlight.erase(inFlight.begin(), inFlight.begin() + static_cast<std::ptrdiff_t>(due));
  }

  void SendFrom(int m, bool lossy) {
    RollbackSession& session = sessions[Index(m)];
    const MachineQueue& own = session.machines[Index(m)];
    const std::uint32_t first = own.received > 40 ? own.received - 40 : 0;
    std::vector<Keys> keys;
    for (std::uint32_t frame = first; frame < own.received; ++frame) {
      keys.push_back(own.keys[frame % kKeyRing]);
    }
    for (int to = 0; to < Count(); ++to) {
      if (to == m || silent[Index(m)]) continue;
      for (const FrameHash& hash : session.hashesToSend) {
        inFlight.push_back({m, to, tick + Latency(), true, hash.frame, {}, hash.hash, 0});
      }
      if (keys.empty() ||
          (lossy && std::uniform_real_distribution<>(0, 1)(random) < conditions.loss)) {
        continue;
      }
      // Now and then a packet comes twice.
      const int copies = random() % 20 == 0 ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        inFlight.push_back({m, to, tick + Latency(), false, first, keys, 0, session.frame});
      }
    }
    session.hashesToSend.clear();
  }

  // One tick of every machine, each playing at most up to lastFrame.
  void Tick(std::uint32_t lastFrame, bool lossy = true) {
    Deliver();
    for (int m = 0; m < Count(); ++m) {
      if (gone[Index(m)]) continue;
      RollbackSession& session = sessions[Index(m)];
      if (session.frame < lastFrame) {
        AddLocalKeys(session, hands[Index(m)].Next(PlayerKeys(m + 1)));
        AdvanceFrame(session);
      } else {
        Reconcile(session);
      }
      mostAhead = std::max(mostAhead, session.frame - std::min(session.frame, session.confirmed));
      SendFrom(m, lossy);
    }
    ++tick;
  }

  // Plays to lastFrame, then lets the network settle without loss until
  // every machine has every key of those frames.
  bool AnyBehind(std::uint32_t lastFrame) const {
    for (int m = 0; m < Count(); ++m) {
      if (!gone[Index(m)] && sessions[Index(m)].frame < lastFrame) return true;
    }
    return false;
  }

  void PlayTo(std::uint32_t lastFrame) {
    while (AnyBehind(lastFrame)) {
      Tick(lastFrame);
      ASSERT_LT(tick, lastFrame * 20) << "the machines stopped advancing";
    }
    for (int settle = 0; settle < 200; ++settle) {
      bool settled = true;
      for (int m = 0; m < Count(); ++m) {
        const RollbackSession& s = sessions[Index(m)];
        settled =
            settled && (gone[Index(m)] || (s.confirmed >= lastFrame && s.recheckFrom == kNever));
      }
      if (settled) break;
      Tick(lastFrame, false);
    }
    for (RollbackSession& session : sessions) Reconcile(session);
  }
};

struct NetworkCase {
  const char* name;
  int machines;
  Conditions conditions;
  std::uint32_t inputDelay;
  bool expectRollbacks;
};

// The case's name, in place of its bytes, in the test's listing.
void PrintTo(const NetworkCase& c, std::ostream* out) { *out << c.name; }

class RollbackAgreement : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(RollbackAgreement, EveryMachineEndsInThePlaybackOfTheConfirmedKeys) {
  const NetworkCase& c = GetParam();
  constexpr std::uint32_t kFrames = 3000;
  Machines machines(c.machines, c.conditions, c.inputDelay, 1234);
  machines.PlayTo(kFrames);

  const RollbackSession& first = machines.sessions[0];
  ASSERT_GE(first.history.size(), kFrames);
  const std::vector<Keys> keys(first.history.begin(), first.history.begin() + kFrames);
  const std::uint64_t playback = toy::PlayBack(keys);
  std::uint64_t rollbacks = 0;
  for (int m = 0; m < c.machines; ++m) {
    const RollbackSession& session = machines.sessions[Machines::Index(m)];
    const toy::ToyGame& game = machines.games[Machines::Index(m)];
    SCOPED_TRACE(m);
    EXPECT_EQ(session.frame, kFrames);
    EXPECT_EQ(toy::Hash(game.world), playback);
    ASSERT_GE(session.history.size(), kFrames);
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), session.history.begin()));
    EXPECT_EQ(session.desyncFrame, kNever);
    // Each frame shown once, in order; the frames played again are never shown.
    ASSERT_EQ(game.shown.size(), kFrames);
    for (std::uint32_t frame = 0; frame < kFrames; ++frame) ASSERT_EQ(game.shown[frame], frame);
    EXPECT_EQ(game.quietFrames, session.stats.framesPlayedAgain);
    EXPECT_LE(session.stats.longestRollback, kMostPrediction);
    rollbacks += session.stats.rollbacks;
  }
  EXPECT_LE(machines.mostAhead, kMostPrediction);
  // Every machine's keys vary, so somebody must have played a player's keys before they came.
  for (int m = 0; m < c.machines; ++m) {
    EXPECT_NE(std::count_if(keys.begin(), keys.end(),
                            [m](Keys k) { return (k & PlayerKeys(m + 1)) != 0; }),
              0);
  }
  if (c.expectRollbacks) {
    EXPECT_GT(rollbacks, 0u);
  } else {
    EXPECT_EQ(rollbacks, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, RollbackAgreement,
    ::testing::Values(
        // name, machines, {delay, jitter, loss}, input delay, rollbacks expected
        // Each machine's keys of a tick reach the others the next tick.
        NetworkCase{"next_tick", 2, {0, 0, 0.0}, 1, false},
        NetworkCase{"next_tick_undelayed", 2, {0, 0, 0.0}, 0, true},
        NetworkCase{"two_lossy", 2, {2, 1, 0.05}, 0, true},
        NetworkCase{"three_lossy", 3, {2, 1, 0.05}, 0, true},
        NetworkCase{"four_lossy", 4, {2, 1, 0.05}, 0, true},
        NetworkCase{"four_beyond_prediction", 4, {6, 4, 0.2}, 0, true},
        // Keys delayed as long as they travel arrive before they are needed.
        NetworkCase{"delay_covers_latency", 3, {2, 0, 0.0}, 3, false},
        NetworkCase{"delay_short_of_latency", 3, {3, 0, 0.0}, 1, true}),
    [](const ::testing::TestParamInfo<NetworkCase>& param) { return param.param.name; });

TEST(Rollback, AMachineWithoutNewsWaitsAfterTheMostPredictedFrames) {
  Machines machines(2, {1, 0, 0.0}, 0, 7);
  machines.silent[1] = true;
  for (int tick = 0; tick < 50; ++tick) machines.Tick(1000);
  const RollbackSession& waiting = machines.sessions[0];
  EXPECT_EQ(waiting.confirmed, 0u);
  EXPECT_EQ(waiting.frame, kMostPrediction);
  EXPECT_EQ(waiting.stats.waits, 50u - kMostPrediction);
  // Once the news comes, it catches up.
  machines.silent[1] = false;
  machines.PlayTo(200);
  EXPECT_EQ(toy::Hash(machines.games[0].world), toy::Hash(machines.games[1].world));
}

TEST(Rollback, APlayerWhoLeavesHasNoKeysFromThatFrameAndTheOthersPlayOn) {
  Machines machines(3, {2, 1, 0.05}, 0, 99);
  machines.PlayTo(300);
  // The third machine goes; the others know its keys up to where it stopped.
  machines.silent[2] = true;
  machines.gone[2] = true;
  const std::uint32_t leaveFrame = machines.sessions[0].machines[2].received;
  ASSERT_EQ(machines.sessions[1].machines[2].received, leaveFrame);
  for (RollbackSession& session : machines.sessions) MachineLeaves(session, 2, leaveFrame);
  machines.PlayTo(800);
  // Keys of its players came before it left.
  const std::vector<Keys>& before = machines.sessions[0].history;
  EXPECT_NE(std::count_if(before.begin(), before.begin() + leaveFrame,
                          [](Keys k) { return (k & PlayerKeys(3)) != 0; }),
            0);
  const std::vector<Keys>& history = machines.sessions[0].history;
  ASSERT_GE(history.size(), 800u);
  for (std::uint32_t frame = leaveFrame; frame < 800; ++frame) {
    ASSERT_EQ(history[frame] & PlayerKeys(3), 0u) << frame;
  }
  EXPECT_EQ(toy::Hash(machines.games[0].world), toy::Hash(machines.games[1].world));
  EXPECT_EQ(toy::Hash(machines.games[0].world), toy::PlayBack(std::span(history.data(), 800)));
}

TEST(Rollback, AGameThatGoesItsOwnWayIsFoundAtTheNextComparedFrame) {
  Machines machines(2, {1, 1, 0.05}, 0, 5);
  machines.games[1].strayFrom = 100;
  while (machines.tick < 2000 && (machines.sessions[0].desyncFrame == kNever ||
                                  machines.sessions[1].desyncFrame == kNever)) {
    machines.Tick(400);
  }
  const std::uint32_t expected = (100 / kHashInterval + 1) * kHashInterval;
  EXPECT_EQ(machines.sessions[0].desyncFrame, expected);
  EXPECT_EQ(machines.sessions[1].desyncFrame, expected);
  // It stops there, a little ahead at most.
  EXPECT_LE(machines.sessions[0].frame, expected + 2 * kMostPrediction);
}

TEST(Rollback, ASpectatorPlaysOnlyConfirmedFramesAndEndsInTheSameWorld) {
  Machines machines(2, {2, 1, 0.05}, 0, 11);
  machines.PlayTo(500);
  toy::ToyGame watcher;
  RollbackSession spectator{};
  StartSession(spectator, toy::Seam(watcher), -1, {PlayerKeys(1), PlayerKeys(2)}, 0);
  const std::vector<Keys>& history = machines.sessions[0].history;
  // In pieces, one of them twice and one out of order, as a network brings them.
  ReceiveConfirmedKeys(spectator, 0, std::span(history.data(), 200));
  ReceiveConfirmedKeys(spectator, 300, std::span(history.data() + 300, 200));
  ReceiveConfirmedKeys(spectator, 100, std::span(history.data() + 100, 200));
  EXPECT_EQ(spectator.confirmed, 300u);
  while (AdvanceFrame(spectator) == Advance::advanced) {
  }
  EXPECT_EQ(spectator.frame, 300u);
  EXPECT_EQ(spectator.stats.rollbacks, 0u);
  ReceiveConfirmedKeys(spectator, 300, std::span(history.data() + 300, 200));
  while (AdvanceFrame(spectator) == Advance::advanced) {
  }
  EXPECT_EQ(spectator.frame, 500u);
  EXPECT_EQ(toy::Hash(watcher.world), toy::Hash(machines.games[0].world));
}

// A pause belongs to the machine whose F2 began it, so each machine's F2 has
// a bit of its own in the frame's keys; the host's stands in for a machine
// that has left, whose pause could otherwise never end.
TEST(Rollback, EachMachinesF2IsItsOwnInTheFramesKeys) {
  toy::ToyGame game;
  RollbackSession session{};
  const Keys f2 = kF2Key;
  StartSession(
      session, toy::Seam(game), 0,
      {PlayerKeys(1) | kControlKeys, PlayerKeys(2) | kF1Key | f2, PlayerKeys(3) | kF1Key | f2}, 0);
  const struct {
    Keys host, second, third;
    Keys merged;
  } frames[] = {
      {0, f2, 0, MergedF2Key(1)},
      {f2, 0, f2, kF2Key | MergedF2Key(2)},
      {0, kF1Key | f2, 0, kF1Key | MergedF2Key(1)},
      {f2, 0, 0, kF2Key},  // the third machine leaves here
      {f2, f2, 0, kF2Key | MergedF2Key(1) | MergedF2Key(2)},
      {0, f2, 0, MergedF2Key(1)},
  };
  for (std::uint32_t frame = 0; frame < std::size(frames); ++frame) {
    if (frame == 4) MachineLeaves(session, 2, 4);
    AddLocalKeys(session, frames[frame].host);
    ReceiveKeys(session, 1, frame, std::array<Keys, 1>{frames[frame].second});
    if (frame < 4) ReceiveKeys(session, 2, frame, std::array<Keys, 1>{frames[frame].third});
    ASSERT_EQ(AdvanceFrame(session), Advance::advanced);
    EXPECT_EQ(MergedKeys(session, frame), frames[frame].merged) << frame;
  }
  EXPECT_EQ(MergedF2Key(3), 1u << 25);
}

TEST(Rollback, OnlyAMachineMoreThanAFrameAheadSlowsDown) {
  toy::ToyGame game;
  RollbackSession session{};
  StartSession(session, toy::Seam(game), 0, {PlayerKeys(1), PlayerKeys(2), PlayerKeys(3)}, 0);
  for (int frame = 0; frame < 100; ++frame) {
    AddLocalKeys(session, 0);
    ReceiveKeys(session, 1, session.frame, std::array<Keys, 1>{0});
    ReceiveKeys(session, 2, session.frame, std::array<Keys, 1>{0});
    AdvanceFrame(session);
  }
  const struct {
    std::uint32_t machine1Frame, machine2Frame;
    bool slows;
  } cases[] = {
      {100, 100, false}, {99, 100, false}, {100, 96, true}, {110, 110, false}, {97, 110, true},
  };
  for (const auto& c : cases) {
    session.leads = {};
    for (int i = 0; i < 200; ++i) {
      ObserveRemoteFrame(session, 1, c.machine1Frame, 0);
      ObserveRemoteFrame(session, 2, c.machine2Frame, 0);
    }
    EXPECT_EQ(SlowdownMs(session, 30) > 0, c.slows) << c.machine1Frame << " " << c.machine2Frame;
  }
}

}  // namespace
}  // namespace escadrille::net
