// The whole game played for a long while by random hands, under the
// sanitizers, with the rules that every record keeps checked after each
// frame. ESCADRILLE_SOAK_FRAMES sets the length (`make soak` plays a million
// frames); the frames per second are printed at the end.
#include <gtest/gtest.h>

#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/world.h"
#include "headless_game.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "shell/shell.h"

namespace escadrille {
namespace {

constexpr std::uint64_t kDefaultFrames = 20000;

std::uint64_t SoakFrames() {
  const char* text = std::getenv("ESCADRILLE_SOAK_FRAMES");
  if (text == nullptr || *text == '\0') return kDefaultFrames;
  return std::strtoull(text, nullptr, 10);
}

struct SoakRun {
  LineUp lineUp;
  Switches switches;
  std::uint32_t gameSeed;
  std::uint32_t handsSeed;
};

// The soak is shared between these runs, each from program start. Names and
// ship types stay for a whole run, as the setup screen leaves them.
const SoakRun kRuns[] = {
    {{{{"UN", 1}, {"DEUX", 2}, {"TROIS", 3}, {"QUATRE", 4}}}, {0, 0, 1}, 1, 101},
    {{{{"ALICE", 4}, {"", 1}, {"BOB", 2}, {"CHARLOTT", 1}}}, {0, 0, 1}, 2, 202},
    {{{{"UN", 1}, {"DEUX", 1}, {"TROIS", 1}, {"QUATRE", 1}}}, {0, 1, 0}, 3, 303},
    {{{{"X", 3}, {"Y", 3}, {"Z", 2}, {"", 4}}}, {1, 0, 1}, 4, 404},
};

// F1 comes in one frame in this many.
constexpr std::uint32_t kF1Chance = 1000;

std::string Describe(const PlayerCraft& craft) {
  char text[160];
  std::snprintf(
      text, sizeof text,
      "x %d y %d alive %u shipType %u %ux%u shield %u/%u fuel %d/%d weapon %u name '%.*s'", craft.x,
      craft.y, craft.alive, craft.shipType, craft.width, craft.height, craft.shield,
      craft.shieldMax, craft.fuel, craft.fuelMax, craft.weapon, static_cast<int>(craft.name.length),
      craft.name.characters);
  return text;
}

std::string Describe(const Enemy& enemy) {
  char text[120];
  std::snprintf(text, sizeof text, "x %d y %d active %u kind %u %ux%u dx %d dy %d hitPoints %u",
                enemy.x, enemy.y, enemy.active, enemy.kind, enemy.width, enemy.height, enemy.dx,
                enemy.dy, enemy.hitPoints);
  return text;
}

std::string Describe(const Shot& shot) {
  char text[80];
  std::snprintf(text, sizeof text, "x %d y %d velocity %.1f", shot.x, shot.y, shot.velocity);
  return text;
}

bool IsEnemyOrBonusKind(std::uint8_t kind) {
  return (kind >= 1 && kind <= 8) || (kind >= 10 && kind <= 28);
}

// The first rule that the records break after a frame, or an empty text.
// A craft's play area is checked only once it has been updated since the
// last new game: player 4 of the tall types starts below it.
std::string BrokenRule(bool craftUpdated) {
  for (std::uint8_t p = 1; p <= 4; ++p) {
    const PlayerCraft& craft = world.players[p];
    const std::string where = "player " + std::to_string(p) + " (" + Describe(craft) + "): ";
    if (craft.shield > craft.shieldMax) return where + "shield above shieldMax";
    if (craft.fuel < 0 || craft.fuel > craft.fuelMax) return where + "fuel outside 0..fuelMax";
    if (craft.alive && craft.name.Empty()) return where + "alive without a name";
    if (craft.alive && craftUpdated &&
        (craft.x < 7 || craft.x > 312 - craft.width || craft.y < 7 ||
         craft.y > 192 - craft.height)) {
      return where + "outside its play area";
    }
    for (std::size_t s = 1; s <= 20; ++s) {
      const Shot& shot = craft.shots[s];
      if (shot.active && (shot.x < 0 || shot.x > 319)) {
        return where + "shot " + std::to_string(s) + " (" + Describe(shot) + ") off the screen";
      }
    }
  }
  for (std::uint8_t e = 1; e <= 10; ++e) {
    const Enemy& enemy = world.enemies[e];
    const std::string where = "slot " + std::to_string(e) + " (" + Describe(enemy) + "): ";
    if (enemy.active && !IsEnemyOrBonusKind(enemy.kind)) return where + "no such kind";
    for (std::size_t s = 1; s <= 10; ++s) {
      const Shot& shot = enemy.shots[s];
      if (shot.active && (shot.x < 0 || shot.x > 319)) {
        return where + "shot " + std::to_string(s) + " (" + Describe(shot) + ") off the screen";
      }
    }
  }
  return {};
}

// What the soak went through, so that a quiet world cannot pass for a busy one.
struct Seen {
  std::bitset<29> kinds;
  std::uint64_t newGames = 0;
  std::uint64_t craftLost = 0;
  std::uint64_t gameOverFrames = 0;
  std::uint64_t fullShotSlots = 0;  // frames in which a craft had all 20 shots in flight

  void Frame(const std::array<std::uint8_t, 4>& aliveBefore) {
    bool anyAlive = false;
    for (std::uint8_t p = 1; p <= 4; ++p) {
      const PlayerCraft& craft = world.players[p];
      anyAlive = anyAlive || craft.alive;
      if (aliveBefore[p - 1U] && !craft.alive) ++craftLost;
      std::size_t inFlight = 0;
      for (const Shot& shot : craft.shots) inFlight += shot.active;
      if (inFlight == 20) ++fullShotSlots;
    }
    if (!anyAlive) ++gameOverFrames;
    for (const Enemy& enemy : world.enemies) {
      if (enemy.active && enemy.kind < kinds.size()) kinds.set(enemy.kind);
    }
  }
};

std::array<std::uint8_t, 4> AliveFlags() {
  std::array<std::uint8_t, 4> alive{};
  for (std::uint8_t p = 1; p <= 4; ++p) alive[p - 1U] = world.players[p].alive;
  return alive;
}

TEST(GameplaySoakTest, RecordsKeepTheirRulesUnderRandomHands) {
  PlayDirectory play;
  const std::uint64_t frames = SoakFrames();
  const std::uint64_t framesPerRun = frames / std::size(kRuns);
  Seen seen;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t r = 0; r < std::size(kRuns); ++r) {
    const SoakRun& run = kRuns[r];
    StartHeadlessGame(run.lineUp, run.switches, run.gameSeed);
    RandomHands hands(run.handsSeed, kF1Chance);
    for (std::uint64_t frame = 1; frame <= framesPerRun; ++frame) {
      hands.Schedule(headless::Now());
      const auto aliveBefore = AliveFlags();
      RunFrame();
      const std::string broken = BrokenRule(true);
      ASSERT_TRUE(broken.empty()) << "run " << r + 1 << ", frame " << frame << ": " << broken;
      seen.Frame(aliveBefore);
      if (AnswerF1()) {
        ++seen.newGames;
        ASSERT_EQ(BrokenRule(false), "") << "run " << r + 1 << ", new game at " << frame;
      }
    }
    EndHeadlessGame();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::string kinds;
  for (std::size_t kind = 1; kind < seen.kinds.size(); ++kind) {
    if (seen.kinds[kind]) kinds += " " + std::to_string(kind);
  }
  std::printf(
      "soak: %llu frames in %.1f s, %.0f frames per second\n"
      "soak: %llu new games, %llu craft lost, %llu frames of game over, %llu frames with a "
      "craft's 20 shots in flight\nsoak: kinds seen:%s\n",
      static_cast<unsigned long long>(framesPerRun * std::size(kRuns)), seconds,
      static_cast<double>(framesPerRun * std::size(kRuns)) / seconds,
      static_cast<unsigned long long>(seen.newGames),
      static_cast<unsigned long long>(seen.craftLost),
      static_cast<unsigned long long>(seen.gameOverFrames),
      static_cast<unsigned long long>(seen.fullShotSlots), kinds.c_str());

  // The world was busy: the common enemies came, kills left bonuses, craft
  // were lost, shot slots ran full and F1 started new games.
  for (std::uint8_t kind = 1; kind <= 5; ++kind) EXPECT_TRUE(seen.kinds[kind]) << "kind " << +kind;
  EXPECT_GT((seen.kinds >> 10).count(), 0u) << "no bonus was ever dropped";
  EXPECT_GT(seen.craftLost, 0u);
  EXPECT_GT(seen.fullShotSlots, 0u);
  EXPECT_GT(seen.newGames, 0u);
}

}  // namespace
}  // namespace escadrille
