// The world and its step: a saved world stepped again gives the same world
// and the same picture; a quiet step shows, sounds, waits for and writes
// nothing; F1 and F2 as frame keys go through a demo and come back on the
// same frames; and the sync test finds any state kept outside the world.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/random.h"
#include "game/step.h"
#include "game/world.h"
#include "headless_game.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "shell/demo_runs.h"
#include "shell/shell.h"
#include "shell/sync_test.h"
#include "shell/world_dump.h"
#include "video/frame_buffers.h"

namespace escadrille {
namespace {

const LineUp kFourPilots = {{{"UN", 1}, {"DEUX", 2}, {"TROIS", 3}, {"QUATRE", 3}}};

std::vector<std::uint8_t> ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WorldStepTest : public testing::Test {
 protected:
  void SetUp() override { StartHeadlessGame(kFourPilots, {}, 0xC0FFEE); }
  void TearDown() override { EndHeadlessGame(); }

  // A frame as the frame loop plays it: the step, then what is shown and heard.
  static StepOutcome PlayFrame(FrameKeys keys) {
    const StepOutcome outcome = StepWorld(keys, StepMode::live);
    ShowStep(outcome);
    return outcome;
  }
  // The presented Screen as F12 writes it.
  static std::vector<std::uint8_t> Screenshot() {
    EXPECT_TRUE(headless::SaveScreenPng("f12.png"));
    return ReadBytes("f12.png");
  }

  PlayDirectory play;
};

TEST_F(WorldStepTest, ASavedWorldSteppedAgainGivesTheSameWorldAndPicture) {
  RandomFrameKeys hands(7);
  FrameKeys keys = 0;
  // Well into a busy game, on a frame that runs the rules.
  for (int frame = 0; frame < 400 || world.phase != FramePhase::playing; ++frame) {
    keys = hands.Next() & ~kControlKeys;
    PlayFrame(keys);
  }
  World saved;
  SaveWorld(saved);
  const FrameKeys next = hands.Next() & ~kControlKeys;
  ASSERT_TRUE(PlayFrame(next).ranRules);
  const std::uint64_t once = GameStateHash();
  const std::vector<std::uint8_t> picture = Screenshot();

  for (const StepMode between : {StepMode::live, StepMode::quiet}) {
    LoadWorld(saved);
    StepWorld(next, between);  // the frame, played and thrown away
    LoadWorld(saved);
    PlayFrame(next);
    EXPECT_EQ(GameStateHash(), once);
    EXPECT_EQ(Screenshot(), picture) << "the same picture, to the byte";
  }
  EXPECT_NE(GameStateHash(saved), once) << "the frame did change the world";
}

TEST_F(WorldStepTest, AQuietStepShowsSoundsWaitsForAndWritesNothing) {
  RandomFrameKeys hands(11);
  std::uint32_t cues = 0, gameOvers = 0, pauses = 0;
  const std::vector<std::uint8_t> screen(ScreenMemory(), ScreenMemory() + kScreenBytes);
  const std::uint32_t beeps = headless::Beeps().count, now = headless::Now();
  files::ResetFaults();
  for (int frame = 0; frame < 6000; ++frame) {
    const StepOutcome outcome = StepWorld(hands.Next(), StepMode::quiet);
    cues += outcome.cues.count;
    gameOvers += outcome.gameOver;
    pauses += world.phase == FramePhase::paused;
  }
  // The world went through what makes sounds, waits, pictures and files.
  ASSERT_GT(cues, 0u);
  ASSERT_GT(gameOvers, 0u);
  ASSERT_GT(pauses, 0u);
  EXPECT_EQ(headless::Beeps().count, beeps);
  EXPECT_EQ(headless::Now(), now);
  EXPECT_EQ(files::OperationCount(), 0u);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), ScreenMemory()));
}

// F1 and F2 are keys of their frames: a new game and a pause begin and end
// on frames that a recording names, and play back on the same frames.
TEST_F(WorldStepTest, F1AndF2GoThroughADemoOnTheirFrames) {
  const FrameKeys fire = KeyBit(kFireBit), f1 = KeyBit(kF1Bit), f2 = KeyBit(kF2Bit);
  // frame: 0..9 play, 10..11 F1 held, 12 play, 13 F2 held, 14 up (backdrop),
  // 15..16 up, 17 F2 down again, 18 up (play on), 19 play.
  const std::vector<FrameKeys> keys = {fire, fire, fire, fire,      fire, fire, fire,
                                       fire, fire, fire, f1 | fire, f1,   fire, f2,
                                       fire, 0,    0,    f2,        fire, fire};
  const std::vector<FramePhase> phases = {
      FramePhase::newGameHeld, FramePhase::newGameHeld, FramePhase::playing,
      FramePhase::pauseHeld,   FramePhase::paused,      FramePhase::paused,
      FramePhase::paused,      FramePhase::pauseEnding, FramePhase::playing};
  DemoHeader header{};
  header.seed = 1234;
  header.players[0] = {1, {3, {'A', 'N', 'A'}}};
  for (DemoHeader::Player& player : header.players) player.shipType = 1;
  EndHeadlessGame();  // the demo makes its own start
  ASSERT_TRUE(RecordKeys("keys.demo", header, keys));

  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(ReadBytes("keys.demo"), demo, error)) << error;
  EXPECT_EQ(demo.frames, keys);
  ASSERT_EQ(demo.newGames.size(), 1u);
  EXPECT_EQ(demo.newGames[0].frame, 10u);

  StartDemoWorld(demo);
  std::uint32_t pauseDraws = 0;
  for (std::size_t frame = 0; frame < keys.size(); ++frame) {
    const std::uint32_t before = world.randomState;
    const StepOutcome outcome = PlayDemoFrame(demo, frame, StepMode::quiet);
    EXPECT_EQ(outcome.newGame, frame == 10) << frame;
    EXPECT_EQ(outcome.ranRules, frame < 10 || frame == 12 || frame >= 18) << frame;
    if (frame >= 10 && frame <= 18) {
      EXPECT_EQ(world.phase, phases[frame - 10]) << frame;
    }
    if (frame == 13) pauseDraws = world.randomState != before;
    if (frame > 13 && frame < 18) {
      EXPECT_EQ(world.randomState, before) << "the pause draws nothing";
    }
    EXPECT_EQ(FrameHash(), demo.frameHashes[frame]) << frame;
  }
  EXPECT_EQ(pauseDraws, 1u) << "the backdrop is drawn as the pause begins";
  EXPECT_GE(world.pauseBackdrop, 1);
  EXPECT_LE(world.pauseBackdrop, 3);
  CloseGraphics();
}

// Online, any machine's F2 begins the pause and only that machine's F2 ends
// it; the first machine's pause leaves the world as a local game's does.
TEST_F(WorldStepTest, APauseEndsOnlyByTheF2OfTheMachineThatBeganIt) {
  const FrameKeys host = MachineF2(1), second = MachineF2(2), fourth = MachineF2(4);
  const struct {
    FrameKeys keys;
    FramePhase phase;
    std::uint8_t pausingMachine;
  } frames[] = {
      {second | fourth, FramePhase::pauseHeld, 2},  // the first held begins it
      {fourth, FramePhase::paused, 2},              // its own F2 is up
      {host, FramePhase::paused, 2},                // another's F2 does nothing
      {0, FramePhase::paused, 2},
      {second, FramePhase::pauseEnding, 2},
      {second | host, FramePhase::pauseEnding, 2},
      {host, FramePhase::playing, 0},  // its F2 up: the game goes on, the host's is ignored
      {0, FramePhase::playing, 0},
      {host, FramePhase::pauseHeld, 0},  // the host's pause, as a local game's
      {0, FramePhase::paused, 0},
      {fourth, FramePhase::paused, 0},
      {host, FramePhase::pauseEnding, 0},
      {0, FramePhase::playing, 0},
  };
  for (std::size_t frame = 0; frame < std::size(frames); ++frame) {
    StepWorld(frames[frame].keys, StepMode::quiet);
    EXPECT_EQ(world.phase, frames[frame].phase) << frame;
    EXPECT_EQ(world.pausingMachine, frames[frame].pausingMachine) << frame;
  }
  // The host's Escape ends the game in another machine's pause.
  StepWorld(MachineF2(3), StepMode::quiet);
  StepWorld(0, StepMode::quiet);
  StepWorld(KeyBit(kEscapeBit), StepMode::quiet);
  EXPECT_EQ(world.phase, FramePhase::over);
  // Only set, the pausing machine is part of the world's hash.
  world.pausingMachine = 0;
  World unset;
  SaveWorld(unset);
  world.pausingMachine = 3;
  EXPECT_NE(GameStateHash(), GameStateHash(unset));
  EXPECT_EQ(WorldDifferences(world, unset), std::vector<std::string>{"pausingMachine: 3 / absent"});
}

// ---- The sync test ---------------------------------------------------------------

std::vector<FrameKeys> RandomGame(std::uint32_t frames, std::uint32_t seed) {
  RandomFrameKeys hands(seed);
  std::vector<FrameKeys> keys(frames);
  for (FrameKeys& frame : keys) frame = hands.Next();
  return keys;
}

TEST_F(WorldStepTest, SyncTestOfALongRandomGameFindsNoDifference) {
  const std::uint32_t frames = 5000;
  const std::vector<FrameKeys> keys = RandomGame(frames, 3);
  for (const std::uint32_t rollback : {1u, 8u}) {
    EndHeadlessGame();
    StartHeadlessGame(kFourPilots, {}, 0xC0FFEE);
    const SyncTestReport report =
        RunSyncTest(frames, rollback, [&keys](std::uint32_t frame, StepMode mode) {
          const StepOutcome outcome = StepWorld(keys[frame], mode);
          if (mode == StepMode::live) ShowStep(outcome);
        });
    EXPECT_EQ(report.firstDifference, 0u) << report.fields.front();
    EXPECT_EQ(report.frames, frames);
    EXPECT_GE(report.replayedFrames, (frames - rollback) * rollback);
  }
}

// Two faults the sync test is there to find, planted around the real step:
// a count kept outside the world that the rules read, and a beep that draws
// a random number when it is heard. Each is named at the frame it begins.
TEST_F(WorldStepTest, SyncTestFindsStateKeptOutsideTheWorld) {
  const std::vector<FrameKeys> keys = RandomGame(600, 5);
  struct Case {
    const char* what;
    std::function<void(std::uint32_t, StepMode)> advance;
    const std::uint32_t* expectedFrame;  // where the fault comes in, found as it runs
    const char* field;
  };
  std::uint32_t stepsTaken = 0, bumped = 0, firstBeep = 0;
  const Case cases[] = {
      {"a count outside the world",
       [&](std::uint32_t frame, StepMode mode) {
         StepWorld(keys[frame], mode);
         // The 300th step taken, first run and replays together, bumps a
         // score: the run it falls in parts from the other at that frame.
         if (++stepsTaken == 300) {
           ++world.players[1].score;
           bumped = frame + 1;
         }
       },
       &bumped, "players[1].score"},
      {"a beep with a side effect",
       [&](std::uint32_t frame, StepMode mode) {
         const StepOutcome outcome = StepWorld(keys[frame], mode);
         if (mode == StepMode::live && outcome.cues.count > 0) {
           if (firstBeep == 0) firstBeep = frame + 1;
           Random(2);
         }
       },
       &firstBeep, "randomState"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndHeadlessGame();
    StartHeadlessGame(kFourPilots, {}, 0xC0FFEE);
    const SyncTestReport report = RunSyncTest(600, 8, c.advance);
    const std::uint32_t expected = *c.expectedFrame;
    ASSERT_NE(expected, 0u);
    EXPECT_EQ(report.firstDifference, expected);
    ASSERT_FALSE(report.fields.empty());
    EXPECT_EQ(report.fields.front().rfind(c.field, 0), 0u) << report.fields.front();
  }
}

}  // namespace
}  // namespace escadrille
