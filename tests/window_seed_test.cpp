// The seed of the window tests: from it, with no key held, no enemy or bonus
// comes into the corner where those tests fly the craft of players 1 and 2,
// nor an enemy into the rows where player 1's first shots fly, for the first
// 400 frames (thirteen seconds; the tests need a hundred or two). Until
// something touches an enemy, the enemies fly the same way whatever the craft
// do, so the window tests can count on it however their keys fall into the
// frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "game/step.h"
#include "game/world.h"
#include "headless_game.h"
#include "play_directory.h"
#include "video/sprite_atlas.h"

namespace escadrille {
namespace {

constexpr int kFrames = 400;

struct Area {
  int left, top, right, bottom;  // right and bottom excluded
};
// The craft start at 10, 10 and 10, 65 and fly a little right and down:
// their 35x25 pictures stay in here.
constexpr Area kCraftCorner = {0, 0, 100, 110};
// Player 1's twin gun's rows, and as far right as the shots looked at fly.
constexpr Area kShotRows = {0, 20, 170, 56};

bool Inside(const Enemy& enemy, const Area& area) {
  return enemy.x < area.right && enemy.x + enemy.width > area.left && enemy.y < area.bottom &&
         enemy.y + enemy.height > area.top;
}

// The first frame (1-based) at which something comes too near; none within
// kFrames.
std::optional<int> FirstIntrusion(std::uint32_t seed) {
  StartHeadlessGame({{{"UN", 1}, {"DEUX", 1}, {"", 1}, {"", 1}}}, {}, seed);
  std::optional<int> intrusion;
  for (int frame = 1; frame <= kFrames && !intrusion; ++frame) {
    StepWorld(0, StepMode::quiet);
    for (const Enemy& enemy : world.enemies) {
      if (!enemy.active) continue;
      const bool bonus = enemy.kind >= kFirstBonusKind;
      if (Inside(enemy, kCraftCorner) || (!bonus && Inside(enemy, kShotRows))) intrusion = frame;
    }
  }
  EndHeadlessGame();
  return intrusion;
}

// "game_seed=${E2E_SEED:-N}" in the window tests' shared script.
std::uint32_t WindowTestSeed() {
  std::ifstream script(ESCADRILLE_E2E_LIB);
  const std::regex setting(R"(^game_seed=\$\{E2E_SEED:-([0-9]+)\}$)");
  std::smatch match;
  for (std::string line; std::getline(script, line);) {
    if (std::regex_match(line, match, setting))
      return static_cast<std::uint32_t>(std::stoul(match[1]));
  }
  ADD_FAILURE() << "no game_seed in " << ESCADRILLE_E2E_LIB;
  return 0;
}

TEST(WindowSeedTest, KeepsTheEnemiesAwayFromTheCraft) {
  PlayDirectory play;
  const std::optional<int> intrusion = FirstIntrusion(WindowTestSeed());
  EXPECT_FALSE(intrusion) << "something comes near the craft at frame " << *intrusion;
}

// Most seeds bring an enemy near within a few seconds, seed 1 among them.
TEST(WindowSeedTest, AnotherSeedBringsAnEnemyNear) {
  PlayDirectory play;
  EXPECT_TRUE(FirstIntrusion(1).has_value());
}

}  // namespace
}  // namespace escadrille
