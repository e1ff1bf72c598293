// A game is its seed and its keys: two runs from the same seed with the same
// key script go through the same states, and one key press more that moves a
// craft makes another game.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/world.h"
#include "headless_game.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "shell/shell.h"

namespace escadrille {
namespace {

constexpr int kFrames = 3000;
constexpr std::uint32_t kSeed = 0x5EED;
// The random hands start late, so that the extra press lands on a craft
// that nothing else moves.
constexpr int kHandsFrom = 10;
constexpr int kExtraPressFrame = 3;

struct Replay {
  std::vector<std::uint64_t> hashes;  // after each frame
  std::int16_t player1XAfterPress;
};

Replay Play(bool extraPress) {
  const LineUp lineUp = {{{"UN", 1}, {"DEUX", 2}, {"TROIS", 3}, {"QUATRE", 1}}};
  StartHeadlessGame(lineUp, {}, kSeed);
  RandomHands hands(99, 0);  // no F1: a new game would put craft 1 back where it started
  Replay replay{};
  for (int frame = 1; frame <= kFrames; ++frame) {
    if (frame >= kHandsFrom) hands.Schedule(headless::Now());
    if (extraPress && frame == kExtraPressFrame) {
      // Down during this frame's wait and up during the next one's: held
      // for exactly one frame.
      headless::ScheduleTap(headless::Now(), MakeCodeOf(KeyAction::right, 1), 45);
    }
    PlayPass();
    if (frame == kExtraPressFrame + 1) replay.player1XAfterPress = world.players[1].x;
    replay.hashes.push_back(GameStateHash());
  }
  EndHeadlessGame();
  return replay;
}

TEST(GameplayReplayTest, SameSeedAndKeysPlayTheSameGame) {
  PlayDirectory play;
  const Replay first = Play(false);
  const Replay second = Play(false);
  for (std::size_t frame = 0; frame < first.hashes.size(); ++frame) {
    ASSERT_EQ(first.hashes[frame], second.hashes[frame]) << "frame " << frame + 1;
  }
  // A game that stood still would match itself too.
  EXPECT_NE(first.hashes.front(), first.hashes.back());
}

TEST(GameplayReplayTest, OneMorePressThatMovesACraftPlaysAnotherGame) {
  PlayDirectory play;
  const Replay plain = Play(false);
  const Replay pressed = Play(true);
  ASSERT_EQ(plain.player1XAfterPress, 10);
  ASSERT_EQ(pressed.player1XAfterPress, 11) << "the press moved craft 1 one pixel right";
  EXPECT_EQ(plain.hashes[kExtraPressFrame - 1], pressed.hashes[kExtraPressFrame - 1])
      << "the same game until the press";
  EXPECT_NE(plain.hashes.back(), pressed.hashes.back());
}

}  // namespace
}  // namespace escadrille
