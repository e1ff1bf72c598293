// A whole run of the program on the headless machine, as two players live it:
// the flame splash, Escape, the title sliding in, two names typed and two
// ship types chosen, Escape, a game with a pause, both craft flown into the
// enemies until they are destroyed, the score table and its file, F1, Escape,
// the closing picture and Escape again. The run is watched at its key moments
// through the Screen, the colours and the game's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/world.h"
#include "headless_game.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "screens/score_table.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

// A picture file as the game loads it: its pixels and its colours.
struct Picture {
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, kPaletteBytes> palette;
};

Picture LoadPicture(std::string_view name) {
  Picture picture{std::vector<std::uint8_t>(kBufferBytes), {}};
  LoadPcx(name, picture.pixels.data());
  std::memcpy(picture.palette.data(), Palette, kPaletteBytes);
  return picture;
}

// What the run looked like at one moment.
struct Snapshot {
  std::uint32_t at;
  std::vector<std::uint8_t> screen;
  std::array<DacColour, 256> colours;
  std::vector<std::uint8_t> gameBytes;  // the craft and enemy records, byte for byte
  World world;
  std::uint16_t scrollOffset;
  std::uint8_t pulseColour;
  std::optional<std::vector<std::uint8_t>> scoreFile;  // "score.vq" as it lies on the disk

  std::uint8_t At(int x, int y) const { return screen[static_cast<std::size_t>(320 * y + x)]; }
};

std::optional<std::vector<std::uint8_t>> ReadScoreFile() {
  std::ifstream file("score.vq", std::ios::binary);
  if (!file) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

Snapshot Take(std::uint32_t at) {
  Snapshot snapshot{at,
                    {ScreenMemory(), ScreenMemory() + kScreenBytes},
                    {},
                    {},
                    world,
                    world.scrollOffset,
                    world.pulse.colour,
                    ReadScoreFile()};
  for (std::size_t i = 0; i < 256; ++i) {
    snapshot.colours[i] = GetDacColour(static_cast<std::uint8_t>(i));
  }
  const auto* craft = reinterpret_cast<const std::uint8_t*>(&world.players);
  const auto* enemies = reinterpret_cast<const std::uint8_t*>(&world.enemies);
  snapshot.gameBytes.assign(craft, craft + sizeof world.players);
  snapshot.gameBytes.insert(snapshot.gameBytes.end(), enemies, enemies + sizeof world.enemies);
  return snapshot;
}

bool ColoursAre(const Snapshot& snapshot, const Picture& picture) {
  for (std::size_t i = 0; i < 256; ++i) {
    const DacColour dac = snapshot.colours[i];
    const std::uint8_t* wanted = &picture.palette[3 * i];
    if (dac.red != wanted[0] >> 2 || dac.green != wanted[1] >> 2 || dac.blue != wanted[2] >> 2) {
      return false;
    }
  }
  return true;
}

bool RowsAre(const Snapshot& snapshot, const Picture& picture, int firstRow, int lastRow) {
  const auto from = static_cast<std::ptrdiff_t>(320 * firstRow);
  const auto to = static_cast<std::ptrdiff_t>(320 * (lastRow + 1));
  return std::equal(snapshot.screen.begin() + from, snapshot.screen.begin() + to,
                    picture.pixels.begin() + from);
}

// Empty when the text stands on the Screen at (x, y) as DrawText puts it,
// every pixel of its glyphs in the colour; otherwise what is wrong.
std::string TextShown(const Snapshot& snapshot, int x, int y, std::string_view text,
                      std::uint8_t colour) {
  for (std::size_t i = 1; i <= text.size(); ++i) {
    const std::size_t found = FontChars.find(text[i - 1]);
    const Glyph& glyph = FontGlyphs[found == std::string_view::npos ? 0 : found + 1];
    for (int k = 1; k <= 5; ++k) {
      for (int j = 1; j <= 5; ++j) {
        if (glyph[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j - 1)] != '#') {
          continue;
        }
        const int px = x + 6 * static_cast<int>(i) + j;
        const int py = y + k;
        if (snapshot.At(px, py) != colour) {
          return "'" + std::string(text) + "' at " + std::to_string(x) + "," + std::to_string(y) +
                 ": pixel " + std::to_string(px) + "," + std::to_string(py) + " is " +
                 std::to_string(snapshot.At(px, py)) + ", not " + std::to_string(colour);
        }
      }
    }
  }
  return "";
}

int InkCount(const Snapshot& snapshot, std::uint8_t colour, int x, int y, int width, int height) {
  int count = 0;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) count += snapshot.At(column, row) == colour;
  }
  return count;
}

std::string Hud(const PlayerCraft& craft) {
  return std::string(craft.name.View()) + " : " + std::to_string(craft.score);
}

// One result written into an entry of a score file image, by the layout:
// name at byte 0, date at 256, score at 512 (low byte first), ship type at
// 514. The bytes behind a string's length keep what the entry held before.
struct Result {
  std::string_view name;
  std::uint16_t score;
  std::uint8_t shipType;
};
void WriteEntry(std::vector<std::uint8_t>& image, std::size_t rank, const Result& result,
                std::string_view date) {
  std::uint8_t* entry = image.data() + 515 * (rank - 1);
  entry[0] = static_cast<std::uint8_t>(result.name.size());
  std::copy(result.name.begin(), result.name.end(), entry + 1);
  entry[256] = static_cast<std::uint8_t>(date.size());
  std::copy(date.begin(), date.end(), entry + 257);
  entry[512] = static_cast<std::uint8_t>(result.score & 0xFF);
  entry[513] = static_cast<std::uint8_t>(result.score >> 8);
  entry[514] = result.shipType;
}

enum class Moment {
  splashBurning,
  splashLater,
  titleSliding,
  titleStanding,
  setupNamed,
  gameStarted,
  pauseAsked,    // F2 down, the pause not yet begun
  pauseShown,    // F2 up: the backdrop
  pauseStillOn,  // F2 down again
  pauseLeft,     // F2 up again: the moment the pause ends
  gameResumed,
  scoreTable,    // just after the last craft was destroyed
  newGame,       // F1 held
  newGameShown,  // F1 up, the new game running
  closingPicture,
};

// Players 1 and 2 take part: "anne" flies ship type 3 and "bob" ship type 2.
constexpr std::string_view kName1 = "ANNE", kName2 = "BOB";
constexpr std::uint8_t kType1 = 3, kType2 = 2;
constexpr Date kToday = {2026, 3, 5};
constexpr std::string_view kTodayText = "05/03/2026";
// The time of day that seeds the games: with it, the scripted flight gives
// both players points before they are destroyed.
constexpr std::uint32_t kTimeOfDay = 4523100;

constexpr std::uint32_t kSplashEscape = 400;
constexpr std::uint32_t kSlideStepMs = 31;  // the Escape test's millisecond and a 30 ms wait
constexpr std::uint32_t kSweepMs = 1200;    // the craft turn between climbing and diving

class WholeRunTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    keyState = {};
    ResetWorld();
    scoreTable = {};
    world.scrollOffset = 0;
    tarvik = LoadPicture("tarvik.pcx");
    image3 = LoadPicture("image3.pcx");
    title = LoadPicture("title.pcx");
    for (std::size_t n = 1; n <= 3; ++n) {
      backdrops[n - 1] = LoadPicture("image" + std::to_string(n) + ".pcx");
    }
    vq = LoadPicture("vq.pcx");
    thanks = LoadPicture("thanks.pcx");
    headless::SetDate(kToday);
    headless::SetTimeOfDay(kTimeOfDay);
    headless::SetTimeLimit(300000);
    headless::SetTickObserver([this](std::uint32_t now) { Observe(now); });
  }
  void TearDown() override {
    headless::SetTickObserver(nullptr);
    RestoreKeyboard();
    CloseGraphics();
  }

  int Run() {
    return RunEscadrille({});  // no arguments
  }

  void At(std::uint32_t t, Moment moment) { planned[t] = moment; }

  // The script: the intro by the clock, then each phase from the moment it
  // is seen to begin.
  void Observe(std::uint32_t now) {
    if (now == 1) PlanIntro();
    if (setupStart == 0 && world.scrollOffset != 0) {
      setupStart = now;
      PlanSetup(now);
    }
    if (gameStart == 0 && GetKeyboardVector() == KeyboardInterrupt) {
      gameStart = now;
      PlanGame(now);
    }
    if (flying && now % kSweepMs == 0) Sweep(now);
    if (flying && !world.players[1].alive && !world.players[2].alive) {
      flying = false;
      PlanGameOver(now);
    }
    const auto plannedMoment = planned.find(now);
    if (plannedMoment != planned.end()) seen.emplace(plannedMoment->second, Take(now));
  }

  void PlanIntro() {
    At(200, Moment::splashBurning);
    At(300, Moment::splashLater);
    headless::SchedulePress(kSplashEscape, kEscapeMake);
    // Up before the slide-in's first look at the key, so the title slides in whole.
    headless::ScheduleRelease(kSplashEscape + 1, kEscapeMake);
    At(kSplashEscape + 40 * kSlideStepMs, Moment::titleSliding);
    At(kSplashEscape + 160 * kSlideStepMs + 1000, Moment::titleStanding);
  }

  void PlanSetup(std::uint32_t t) {
    constexpr std::uint8_t kEnterMake = 0x1C, kDownMake = 0x50;
    headless::ScheduleTyping(t + 100, "anne");
    headless::ScheduleTap(t + 200, kEnterMake, 40);
    headless::ScheduleTap(t + 300, kEnterMake, 40);
    headless::SchedulePress(t + 400, kDownMake, true);
    headless::ScheduleRelease(t + 440, kDownMake, true);
    headless::ScheduleTyping(t + 500, "bob");
    headless::ScheduleTap(t + 600, kEnterMake, 40);
    At(t + 1200, Moment::setupNamed);
    // Held across one of the screen's frames, whose end test sees it.
    headless::ScheduleTap(t + 1500, kEscapeMake, 60);
  }

  void PlanGame(std::uint32_t t) {
    At(t + 300, Moment::gameStarted);
    headless::SchedulePress(t + 600, kF2Make);
    At(t + 600, Moment::pauseAsked);
    headless::ScheduleRelease(t + 800, kF2Make);
    At(t + 900, Moment::pauseShown);
    headless::SchedulePress(t + 1000, kF2Make);
    At(t + 1100, Moment::pauseStillOn);
    headless::ScheduleRelease(t + 1200, kF2Make);
    At(t + 1200, Moment::pauseLeft);
    At(t + 1500, Moment::gameResumed);
    // Both craft fly to the right edge, where the enemies come in, firing.
    for (std::uint8_t player = 1; player <= 2; ++player) {
      headless::SchedulePress(t + 1600, MakeCodeOf(KeyAction::right, player));
      headless::SchedulePress(t + 1600, MakeCodeOf(KeyAction::fire, player));
    }
    flyingFrom = t + 1600;
    flying = true;
  }

  // Up and down in turns, across the enemies' paths.
  void Sweep(std::uint32_t now) {
    if (now < flyingFrom) return;
    const bool climb = (now / kSweepMs) % 2 == 0;
    for (std::uint8_t player = 1; player <= 2; ++player) {
      const std::uint8_t up = MakeCodeOf(KeyAction::up, player);
      const std::uint8_t down = MakeCodeOf(KeyAction::down, player);
      headless::SchedulePress(now + 1, climb ? up : down);
      headless::ScheduleRelease(now + 1, climb ? down : up);
    }
  }

  void PlanGameOver(std::uint32_t t) {
    finalScores = {world.players[1].score, world.players[2].score};
    At(t, Moment::scoreTable);
    for (std::uint8_t player = 1; player <= 2; ++player) {
      for (KeyAction action : {KeyAction::up, KeyAction::down, KeyAction::right, KeyAction::fire}) {
        headless::ScheduleRelease(t + 1, MakeCodeOf(action, player));
      }
    }
    headless::SchedulePress(t + 300, kF1Make);
    At(t + 350, Moment::newGame);
    headless::ScheduleRelease(t + 400, kF1Make);
    At(t + 600, Moment::newGameShown);
    headless::SchedulePress(t + 800, kEscapeMake);
    headless::ScheduleRelease(t + 1100, kEscapeMake);
    At(t + 1200, Moment::closingPicture);
    headless::SchedulePress(t + 1300, kEscapeMake);
  }

  const Snapshot& Seen(Moment moment) const {
    const auto found = seen.find(moment);
    if (found == seen.end()) throw std::runtime_error("a moment of the run never came");
    return found->second;
  }

  PlayDirectory play;
  Picture tarvik, image3, title, vq, thanks;
  std::array<Picture, 3> backdrops;
  std::map<std::uint32_t, Moment> planned;
  std::map<Moment, Snapshot> seen;
  std::uint32_t setupStart = 0;
  std::uint32_t gameStart = 0;
  std::uint32_t flyingFrom = 0;
  bool flying = false;
  std::array<std::uint16_t, 2> finalScores{};
};

TEST_F(WholeRunTest, FromTheFlameSplashToTheClosingPicture) {
  int exitCode = -1;
  ASSERT_NO_THROW(exitCode = Run()) << "the run did not reach its end within the time limit";
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(GraphicsModeOn());
  EXPECT_EQ(GetKeyboardVector(), nullptr) << "the keyboard is given back";
  ASSERT_EQ(seen.size(), 15u) << "the run went off its script";

  {
    SCOPED_TRACE("the flame splash");
    const Snapshot& burning = Seen(Moment::splashBurning);
    const Snapshot& later = Seen(Moment::splashLater);
    EXPECT_TRUE(ColoursAre(burning, tarvik));
    // Only the rows of the flames change; everything else is the picture.
    EXPECT_TRUE(RowsAre(burning, tarvik, 0, 49));
    EXPECT_TRUE(RowsAre(burning, tarvik, 93, 199));
    EXPECT_FALSE(std::equal(burning.screen.begin() + 320 * 50, burning.screen.begin() + 320 * 93,
                            later.screen.begin() + 320 * 50))
        << "the flames move";
    int hot = 0;
    for (int y = 50; y <= 92; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t index = burning.At(x, y);
        if (index < 30 || index > 90) continue;
        const DacColour colour = burning.colours[index];
        EXPECT_TRUE(colour.red > colour.blue && colour.red >= colour.green)
            << "flame colour " << int{index} << " is not a fire colour";
        ++hot;
      }
    }
    EXPECT_GT(hot, 500) << "bright flames burn";
  }

  {
    SCOPED_TRACE("the title slides in and stands");
    const Snapshot& sliding = Seen(Moment::titleSliding);
    const Snapshot& standing = Seen(Moment::titleStanding);
    EXPECT_FALSE(ColoursAre(sliding, tarvik)) << "the title's colours are set";
    // Half-way, the middle of the screen is still the backdrop alone.
    for (int y = 0; y < 200; ++y) {
      for (int x = 60; x < 260; ++x) {
        ASSERT_EQ(sliding.At(x, y), image3.pixels[static_cast<std::size_t>(320 * y + x)])
            << x << "," << y;
      }
    }
    EXPECT_NE(sliding.screen, standing.screen);
    int covered = 0;
    for (int y = 0; y < 199; ++y) {
      for (int x = 60; x < 260; ++x) {
        covered += standing.At(x, y) != image3.pixels[static_cast<std::size_t>(320 * y + x)];
      }
    }
    EXPECT_GT(covered, 1000) << "the whole title stands over the backdrop";
    EXPECT_TRUE(ColoursAre(standing, title));
  }

  {
    SCOPED_TRACE("the setup screen with two names typed");
    const Snapshot& setup = Seen(Moment::setupNamed);
    EXPECT_EQ(setup.world.players[1].name.View(), kName1);
    EXPECT_EQ(setup.world.players[2].name.View(), kName2);
    EXPECT_EQ(setup.world.players[1].shipType, kType1);
    EXPECT_EQ(setup.world.players[2].shipType, kType2);
    EXPECT_TRUE(ColoursAre(setup, vq));
    EXPECT_EQ(TextShown(setup, 60, 40, "NOM DU JOUEUR 1 : ANNE", 40), "");
    EXPECT_EQ(TextShown(setup, 60, 55, "SUR RED 3", 40), "");
    EXPECT_EQ(TextShown(setup, 60, 80, "NOM DU JOUEUR 2 : BOB", 50), "");
    EXPECT_EQ(TextShown(setup, 60, 95, "SUR RED 2", 50), "");
    EXPECT_EQ(TextShown(setup, 60, 120, "NOM DU JOUEUR 3 : ", 60), "");
    EXPECT_EQ(InkCount(setup, 60, 60, 135, 60, 7), 0) << "player 3 has no ship without a name";
  }

  {
    SCOPED_TRACE("the game with its head-up display");
    const Snapshot& start = Seen(Moment::gameStarted);
    EXPECT_TRUE(start.world.players[1].alive && start.world.players[2].alive);
    EXPECT_FALSE(start.world.players[3].alive || start.world.players[4].alive);
    const std::string right = Hud(start.world.players[2]);
    EXPECT_EQ(TextShown(start, 0, 0, Hud(start.world.players[1]), 40), "");
    EXPECT_EQ(TextShown(start, 310 - 6 * static_cast<int>(right.size()), 0, right, 50), "");
    EXPECT_EQ(start.At(7, 8), 40) << "player 1's shield bar";
    EXPECT_EQ(start.At(319, 8), 50) << "player 2's shield bar";
    EXPECT_EQ(InkCount(start, 60, 0, 189, 320, 11), 0) << "player 3 shows nothing";
  }

  {
    SCOPED_TRACE("F2 pauses over a backdrop; F2 again goes back to the game");
    const Snapshot& asked = Seen(Moment::pauseAsked);
    const Snapshot& shown = Seen(Moment::pauseShown);
    const Snapshot& stillOn = Seen(Moment::pauseStillOn);
    const Snapshot& left = Seen(Moment::pauseLeft);
    const Snapshot& resumed = Seen(Moment::gameResumed);
    std::size_t backdrop = 0;
    for (std::size_t n = 1; n <= 3; ++n) {
      if (RowsAre(shown, backdrops[n - 1], 0, 175) && ColoursAre(shown, backdrops[n - 1])) {
        backdrop = n;
      }
    }
    EXPECT_NE(backdrop, 0u) << "one of the three backdrops, in its own colours";
    EXPECT_EQ(TextShown(shown, 132, 175, "PAUSE", 100), "");
    EXPECT_EQ(TextShown(shown, 70, 185, "APPUYER SUR F2 POUR QUITTER", 100), "");
    EXPECT_EQ(stillOn.screen, shown.screen) << "F2 down again does not end the pause";
    EXPECT_EQ(left.gameBytes, asked.gameBytes) << "nothing of the game changed while paused";
    EXPECT_NE(resumed.scrollOffset, left.scrollOffset) << "frames come again";
    EXPECT_TRUE(ColoursAre(resumed, vq)) << "the game's colours are back";
    EXPECT_EQ(TextShown(resumed, 0, 0, Hud(resumed.world.players[1]), 40), "");
  }

  {
    SCOPED_TRACE("every craft destroyed: the score table and its file");
    const Snapshot& over = Seen(Moment::scoreTable);
    ASSERT_GT(finalScores[0], 0) << "the scripted flight gives both players points";
    ASSERT_GT(finalScores[1], 0) << "the scripted flight gives both players points";
    EXPECT_EQ(over.world.scoresSaved, 1);
    // A fresh table is all zero. Player 1 merges first, into rank 1; player 2
    // goes above it only with a higher score, and then writes its name over
    // the first characters of player 1's, which has moved down whole.
    const Result anne{kName1, finalScores[0], kType1}, bob{kName2, finalScores[1], kType2};
    std::vector<std::uint8_t> wanted(5150, 0);
    std::vector<Result> ranks;
    WriteEntry(wanted, 1, anne, kTodayText);
    if (bob.score > anne.score) {
      WriteEntry(wanted, 2, anne, kTodayText);
      WriteEntry(wanted, 1, bob, kTodayText);
      ranks = {bob, anne};
    } else {
      WriteEntry(wanted, 2, bob, kTodayText);
      ranks = {anne, bob};
    }
    ASSERT_TRUE(over.scoreFile.has_value()) << "score.vq is on the disk";
    ASSERT_EQ(over.scoreFile->size(), wanted.size());
    const auto differ =
        std::mismatch(over.scoreFile->begin(), over.scoreFile->end(), wanted.begin());
    EXPECT_TRUE(differ.first == over.scoreFile->end())
        << "score.vq differs at byte " << (differ.first - over.scoreFile->begin());

    const std::uint8_t colour = over.pulseColour;
    EXPECT_EQ(TextShown(over, 100, 40, "TABLEAU DES SCORES", colour), "");
    for (std::size_t r = 1; r <= 10; ++r) {
      const int y = 50 + 10 * static_cast<int>(r);
      const bool entered = r <= ranks.size();
      const Result result = entered ? ranks[r - 1] : Result{"", 0, 0};
      EXPECT_EQ(TextShown(over, 26, y, result.name, colour), "");
      EXPECT_EQ(TextShown(over, 80, y, " : " + std::to_string(result.score), colour), "");
      EXPECT_EQ(TextShown(over, 140, y, "LE " + std::string(entered ? kTodayText : ""), colour),
                "");
      EXPECT_EQ(TextShown(over, 230, y, "SUR RED " + std::to_string(result.shipType), colour), "");
    }
  }

  {
    SCOPED_TRACE("F1 starts a new game with the same players");
    const Snapshot& fresh = Seen(Moment::newGame);
    const Snapshot& shown = Seen(Moment::newGameShown);
    for (std::uint8_t player = 1; player <= 2; ++player) {
      EXPECT_TRUE(fresh.world.players[player].alive);
      EXPECT_EQ(fresh.world.players[player].score, 0);
      EXPECT_EQ(fresh.world.players[player].x, 10);
    }
    EXPECT_EQ(fresh.world.scoresSaved, 0);
    EXPECT_EQ(TextShown(shown, 0, 0, Hud(shown.world.players[1]), 40), "");
    EXPECT_NE(TextShown(shown, 100, 40, "TABLEAU DES SCORES", shown.pulseColour), "")
        << "the table is gone";
    EXPECT_EQ(ReadScoreFile(), Seen(Moment::scoreTable).scoreFile) << "the file stays as saved";
  }

  {
    SCOPED_TRACE("Escape: the closing picture");
    const Snapshot& closing = Seen(Moment::closingPicture);
    EXPECT_EQ(closing.screen, thanks.pixels);
    EXPECT_TRUE(ColoursAre(closing, thanks));
  }
}

}  // namespace
}  // namespace escadrille
