// The rules of play, one routine at a time, on the headless machine: craft
// and fuel, weapons and shot slots, shots, enemies, kills and bonuses. Where
// chance decides, the test scripts the random numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "game/gameplay.h"
#include "game/random.h"
#include "game/step.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "video/frame_buffers.h"
#include "video/sprite_atlas.h"

namespace escadrille {
namespace {

// Explosion pixels are painted in this value, while the sheet pattern below only produces 1 to 97.
// Because of that gap, counting 99s in the back buffer counts explosion pixels and nothing else.
constexpr std::uint8_t kExplosionColour = 99;

// Every test starts from a reset headless machine and a reset world. No key is held, scrolling is
// zero, the patterned sheet is loaded, the back buffer is empty, and beeps collect into the
// fixture's cues.
class GameplayTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ResetWorld();
    keyState = {};
    world.scrollOffset = 0;
    // The sheet is filled only after graphics are open. Tests compare drawn pixels with
    // SheetPixel, so whatever the sheet holds here is what the rules draw from.
    OpenGraphics();
    // Every sprite cell shows its own position, so a picture tells where it
    // was cut from; the explosion is one solid colour, easy to count.
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Cell (0, 0) holds 1, (96, 0) holds 97, (97, 0) wraps back to 1, and (0, 1) holds 8. No
        // cell is 0, so a 0 in the back buffer means nothing was drawn there.
        SpriteSheet()[y * kScreenWidth + x] = static_cast<std::uint8_t>(1 + (x + 7 * y) % 97);
      }
    }
    // This overwrites the explosion's rectangle in the pattern, so every pixel an explosion draws
    // is kExplosionColour.
    for (int y = 0; y < ExplosionSprite.height; ++y) {
      std::memset(SpriteSheet() + (ExplosionSprite.sy + y) * kScreenWidth + ExplosionSprite.sx,
                  kExplosionColour, ExplosionSprite.width);
    }
    // With the buffer cleared, a Pixel of 0 means untouched. Tests that loop over cases clear it
    // again themselves.
    ClearBuffer(BackBuffer());
    // The rules append their beeps to this member until TearDown passes nullptr. BonusEffects
    // clears it between cases with cues = {}.
    CollectCues(&cues);
  }
  void TearDown() override {
    // This detaches the cue sink before the fixture, which owns cues, is destroyed.
    CollectCues(nullptr);
    CloseGraphics();
  }

  // The beeps of the rules so far: "frequency/milliseconds", and "wait n".
  std::string CueText() const {
    std::string text;
    for (std::uint8_t i = 0; i < cues.count; ++i) {
      const SoundCue& cue = cues.cues[i];
      if (!text.empty()) text += ' ';
      text += cue.frequency == 0
                  ? "wait " + std::to_string(cue.milliseconds)
                  : std::to_string(cue.frequency) + "/" + std::to_string(cue.milliseconds);
    }
    return text;
  }

  FrameCues cues{};

  // Player p takes part with this ship type; ResetGame starts the game.
  static PlayerCraft& Join(std::uint8_t player, std::uint8_t shipType = 1) {
    // A name of length 1 is what makes a player take part: in the ResetGame test, players with a
    // ship type but no name stay dead. The returned reference points into world.players, so tests
    // can reposition the craft after ResetGame.
    PlayerCraft& craft = world.players[player];
    craft.name.length = 1;
    craft.name.characters[0] = 'P';
    craft.shipType = shipType;
    // Player 1 gets colour 40 and player 3 gets 60. These differ from the shot colour 7, the enemy
    // shot colour 44 and the explosion colour 99 that tests look for.
    craft.colour = static_cast<std::uint8_t>(30 + 10 * player);
    return craft;
  }

  // Fills a slot directly, without SpawnEnemy and its random numbers. The default dx of -2 moves
  // the enemy left and the default dy of 0 keeps it level.
  static Enemy& PlaceEnemy(std::uint8_t slot, std::uint8_t kind, int x, int y, int hitPoints = 1,
                           int dx = -2, int dy = 0) {
    // Index 0 is a placeholder so the table can be indexed by kind. The sizes for kinds 1 to 8 are
    // the ones SpawnTableBoundaries expects SpawnEnemy to give.
    static constexpr struct {
      std::uint8_t width, height;
    } kSizes[] = {{0, 0},   {16, 9},  {16, 11},  {16, 8},  {16, 11},
                  {11, 11}, {47, 25}, {104, 37}, {160, 35}};
    Enemy& enemy = world.enemies[slot];
    enemy.active = 1;
    enemy.kind = kind;
    enemy.x = static_cast<std::int16_t>(x);
    enemy.y = static_cast<std::int16_t>(y);
    enemy.hitPoints = static_cast<std::uint8_t>(hitPoints);
    enemy.dx = static_cast<std::int8_t>(dx);
    enemy.dy = static_cast<std::int8_t>(dy);
    if (kind <= 8) {
      enemy.width = kSizes[kind].width;
      enemy.height = kSizes[kind].height;
    } else {
      enemy.width = kind == 28 ? 14 : 7;
      enemy.height = kind == 28 ? 7 : 9;
    }
    return enemy;
  }

  // Each explosion in these tests adds 169 pixels. The count only adds up if explosions do not
  // overlap, which is why the screen bomb test scripts positions far apart.
  static int ExplosionPixels() {
    int count = 0;
    for (std::size_t i = 0; i < kBufferBytes; ++i) count += BackBuffer()[i] == kExplosionColour;
    return count;
  }
  // Row-major, with no bounds check, so callers must pass on-screen coordinates.
  static std::uint8_t Pixel(int x, int y) { return BackBuffer()[y * kScreenWidth + x]; }
  static std::uint8_t SheetPixel(int x, int y) { return SpriteSheet()[y * kScreenWidth + x]; }
  // The next value the generator gives, to tell how many numbers were drawn.
  static std::uint16_t NextScripted() { return Random(60000); }
};

// ---- New game ---------------------------------------------------------------

TEST_F(GameplayTest, ResetGameStartsEveryNamedCraftAndOnlyThose) {
  // Players 1 and 3 are named. Players 2 and 4 only get a ship type, yet the table below shows
  // they still receive that type's size, speed, shield and fuel; only alive stays 0.
  Join(1, 1);
  Join(3, 3);
  world.players[2].shipType = 2;  // no name: takes no part
  world.players[4].shipType = 4;
  world.players[1].score = 999;
  // Player 1 is type 1, which starts with weapon 2. This 0 must be replaced by ResetGame.
  world.players[1].weapon = 0;
  world.players[1].shots[5].active = 1;
  PlaceEnemy(7, 3, 40, 50);
  world.enemies[7].shots[2].active = 1;
  world.scoresSaved = 1;
  // ResetGame frees every shot and enemy slot, clears scores and scoresSaved, and places the
  // craft.
  ResetGame();

  struct Expected {
    std::int16_t y;
    std::uint8_t alive, width, height, speed, weapon;
    std::uint16_t shieldMax;
    std::int32_t fuelMax;
  };
  // One row per player. Start rows step by 55 from 10 (10, 65, 120, 175). By type: type 1 is 35x25
  // with speed 1, weapon 2, 80 shield, 3000 fuel; type 2 is 16x11 with 2, 1, 15, 2000; type 3 is
  // 16x6 with 3, 0, 2, 1000; type 4 is 160x35 with 3, 2, 80, 3000.
  const Expected expected[] = {{10, 1, 35, 25, 1, 2, 80, 3000},
                               {65, 0, 16, 11, 2, 1, 15, 2000},
                               {120, 1, 16, 6, 3, 0, 2, 1000},
                               {175, 0, 160, 35, 3, 2, 80, 3000}};
  for (std::uint8_t p = 1; p <= 4; ++p) {
    const PlayerCraft& craft = world.players[p];
    const Expected& e = expected[p - 1];
    EXPECT_EQ(craft.x, 10) << p;
    EXPECT_EQ(craft.y, e.y) << p;
    EXPECT_EQ(craft.alive, e.alive) << p;
    EXPECT_EQ(craft.width, e.width) << p;
    EXPECT_EQ(craft.height, e.height) << p;
    EXPECT_EQ(craft.speed, e.speed) << p;
    EXPECT_EQ(craft.weapon, e.weapon) << p << ": a weapon won from a bonus is lost";
    EXPECT_EQ(craft.shield, e.shieldMax) << p;
    EXPECT_EQ(craft.fuel, e.fuelMax) << p;
    EXPECT_EQ(craft.score, 0) << p;
    for (const Shot& shot : craft.shots) EXPECT_EQ(shot.active, 0) << p;
  }
  const Enemy& slot = world.enemies[7];
  EXPECT_EQ(slot.active, 0);
  EXPECT_EQ(slot.shots[2].active, 0);
  EXPECT_EQ(slot.kind, 3) << "a freed slot keeps its last occupant's fields";
  EXPECT_EQ(slot.x, 40);
  EXPECT_EQ(world.scoresSaved, 0);
}

// ---- Movement, fuel, play area --------------------------------------------------

TEST_F(GameplayTest, EachDirectionKeySpendsFuelAndTheLastUnitMovesOnce) {
  // Each held key costs one unit of fuel, and keys are charged in the order up, down, left, right.
  // When fuel runs out part way, only the keys already charged move the craft. A type 1 craft
  // moves at speed 1, so every move is one pixel.
  struct Case {
    const char* what;
    std::int32_t fuel;
    bool up, down, left, right, tanker;
    int dx, dy;
    std::int32_t fuelAfter;
  };
  const Case cases[] = {
      {"one key", 100, false, true, false, false, false, 0, 1, 99},
      {"opposite keys cancel and both cost", 100, true, true, false, false, false, 0, 0, 98},
      {"all four keys", 100, true, true, true, true, false, 0, 0, 96},
      {"the last unit goes to the first key in order", 1, true, false, false, true, false, 0, -1,
       0},
      {"down before left", 1, false, true, true, false, false, 0, 1, 0},
      {"two units, three keys", 2, false, true, false, true, false, 1, 1, 0},
      {"empty tank", 0, true, true, true, true, false, 0, 0, 0},
      {"tanker keeps the fuel", 5, false, true, false, true, true, 1, 1, 5},
      {"tanker cannot fill an empty tank", 0, false, true, false, true, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The world is rebuilt for every case. keyState is not reset, but all four direction keys are
    // set in each case anyway.
    ResetWorld();
    PlayerCraft& craft = Join(2, 1);
    ResetGame();
    craft.x = 100;
    craft.y = 100;
    craft.fuel = c.fuel;
    world.tankerMode = c.tanker;
    keyState.up[2] = c.up;
    keyState.down[2] = c.down;
    keyState.left[2] = c.left;
    keyState.right[2] = c.right;
    // The keys reach the rules through HeldFrameKeys, which reads the keyState set just above.
    UpdatePlayer(2, HeldFrameKeys());
    EXPECT_EQ(craft.x, 100 + c.dx) << c.what;
    EXPECT_EQ(craft.y, 100 + c.dy) << c.what;
    EXPECT_EQ(craft.fuel, c.fuelAfter) << c.what;
  }
}

TEST_F(GameplayTest, CraftStayInTheirPlayArea) {
  struct Case {
    const char* what;
    std::uint8_t player, shipType;
    bool reset;  // first update after ResetGame, no key
    std::int16_t x, y;
    bool up, down, left, right;
    std::int16_t expectedX, expectedY;
  };
  // The expected clamps fit x in [7, 312 - width] and y in [7, 192 - height]. For example, type 1
  // (35 by 25) stops at x 277 and y 167, and type 4 (160 by 35) at x 152 and y 157. Player 4 of
  // type 2 starts at y 175, which is inside its limit of 181.
  const Case cases[] = {
      {"player 4 of type 1 starts below its lowest row", 4, 1, true, 0, 0, false, false, false,
       false, 10, 167},
      {"player 4 of type 4 likewise", 4, 4, true, 0, 0, false, false, false, false, 10, 157},
      {"player 4 of type 2 starts inside", 4, 2, true, 0, 0, false, false, false, false, 10, 175},
      {"left edge", 1, 3, false, 8, 50, false, false, true, false, 7, 50},
      {"top edge", 1, 3, false, 50, 9, true, false, false, false, 50, 7},
      {"right edge of type 1", 1, 1, false, 277, 50, false, false, false, true, 277, 50},
      {"right edge of type 4", 1, 4, false, 151, 50, false, false, false, true, 152, 50},
      {"type 4 one step past", 1, 4, false, 150, 50, false, false, false, true, 152, 50},
      {"bottom of type 3", 1, 3, false, 50, 185, false, true, false, false, 50, 186},
      {"bottom of type 3 overshot", 1, 3, false, 50, 186, false, true, false, false, 50, 186},
  };
  for (const Case& c : cases) {
    ResetWorld();
    keyState = {};
    PlayerCraft& craft = Join(c.player, c.shipType);
    // Every case runs with biggerMode set, and it is set before ResetGame.
    world.biggerMode = 1;
    ResetGame();
    if (!c.reset) {
      craft.x = c.x;
      craft.y = c.y;
    }
    keyState.up[c.player] = c.up;
    keyState.down[c.player] = c.down;
    keyState.left[c.player] = c.left;
    keyState.right[c.player] = c.right;
    const std::int32_t fuelBefore = craft.fuel;
    UpdatePlayer(c.player, HeldFrameKeys());
    EXPECT_EQ(craft.x, c.expectedX) << c.what;
    EXPECT_EQ(craft.y, c.expectedY) << c.what;
    // A key pushing against an edge is still charged. At the left edge, x goes from 8 to 5 and is
    // then clamped to 7, yet one unit is spent.
    EXPECT_EQ(craft.fuel, fuelBefore - (c.up + c.down + c.left + c.right))
        << c.what << ": a clamp gives no fuel back";
  }
}

TEST_F(GameplayTest, DeadCraftIsNotMovedFiredOrDrawnButItsShotsFlyOn) {
  PlayerCraft& craft = Join(1, 2);
  ResetGame();
  craft.alive = 0;
  // A type 2 shot at velocity 2 steps by 2.2, which rounds to 2, landing at 102.
  craft.shots[3] = {.x = 100, .y = 30, .active = 1, .velocity = 2};
  keyState.right[1] = keyState.fire[1] = 1;
  UpdatePlayer(1, HeldFrameKeys());
  EXPECT_EQ(craft.x, 10);
  // 2000 is type 2's full tank, so holding right spent nothing.
  EXPECT_EQ(craft.fuel, 2000);
  EXPECT_EQ(craft.shots[1].active, 0) << "no volley";
  EXPECT_EQ(craft.shots[3].x, 102);
  // (10, 10) is where player 1 of type 2 would be drawn after ResetGame.
  EXPECT_EQ(Pixel(10, 10), 0) << "not drawn";
  // Shots of the dead craft are still drawn, in the craft's colour: 40 for player 1.
  EXPECT_EQ(Pixel(102, 30), craft.colour);
}

TEST_F(GameplayTest, CraftIsDrawnFromItsOwnPicture) {
  PlayerCraft& craft = Join(3, 2);
  ResetGame();
  UpdatePlayer(3, HeldFrameKeys());
  // The picture is chosen by both ship type and player. Because the pattern differs cell by cell,
  // a pixel-for-pixel match shows exactly where the picture was cut from.
  const SpriteRect sprite = ShipSprite(2, 3);
  for (int y = 0; y < craft.height; ++y) {
    for (int x = 0; x < craft.width; ++x) {
      ASSERT_EQ(Pixel(craft.x + x, craft.y + y), SheetPixel(sprite.sx + x, sprite.sy + y));
    }
  }
  // The column just right of the craft stays blank, so exactly width columns are drawn.
  EXPECT_EQ(Pixel(craft.x + craft.width, craft.y), 0);
}

// ---- Weapons and shot slots -------------------------------------------------------

TEST_F(GameplayTest, VolleysTakeTheLowestFreeSlotsOrFireNothing) {
  struct Case {
    const char* what;
    std::uint8_t weapon;
    std::uint32_t busySlots;  // bit k - 1 for slot k
    std::uint32_t firedSlots;
  };
  constexpr std::uint32_t kAll = (1u << 20) - 1;
  // A weapon's volley only fires if all of its shots find free slots, lowest first. Two-shot
  // weapons 1 and 2 fire nothing when only one slot is free. In the weapon 2 case, busy mask
  // 0b1011 marks slots 1, 2 and 4 as busy, so the volley goes to slots 3 and 5.
  const Case cases[] = {
      {"weapon 0, all free: slot 1", 0, 0, 1u << 0},
      {"weapon 0 reuses a freed low slot", 0, kAll & ~(1u << 4) & ~(1u << 9), 1u << 4},
      {"weapon 0, one free slot", 0, kAll & ~(1u << 19), 1u << 19},
      {"weapon 0, none free", 0, kAll, 0},
      {"weapon 1, all free: slots 1 and 2", 1, 0, 0b11},
      {"weapon 2 skips busy slots", 2, 0b1011, (1u << 2) | (1u << 4)},
      {"weapon 1, one free slot: nothing", 1, kAll & ~(1u << 7), 0},
      {"weapon 2, one free slot: nothing", 2, kAll & ~(1u << 0), 0},
      {"weapon 3 fires nothing", 3, 0, 0},
  };
  for (const Case& c : cases) {
    ResetWorld();
    PlayerCraft& craft = Join(1, 1);
    ResetGame();
    craft.weapon = c.weapon;
    for (std::uint8_t slot = 1; slot <= 20; ++slot) {
      // Busy shots far outside the screen, where they cannot change anything.
      craft.shots[slot] = {.x = 0, .y = 5, .active = 0, .velocity = 0};
      // Busy shots sit at x 0 with velocity 0. Their step of 0.2 rounds back to 0, so they stay in
      // place above the play area. Their later state does not matter because the check below skips
      // busy slots.
      if (c.busySlots >> (slot - 1) & 1) craft.shots[slot].active = 1;
    }
    keyState.fire[1] = 1;
    // Only the volley, not the flight: fire, then look before the shots move.
    UpdatePlayer(1, HeldFrameKeys());
    for (std::uint8_t slot = 1; slot <= 20; ++slot) {
      // A fired slot is one that was free before the update and is active after it.
      const bool fired = !(c.busySlots >> (slot - 1) & 1) && craft.shots[slot].active;
      EXPECT_EQ(fired, (c.firedSlots >> (slot - 1) & 1) != 0) << c.what << ", slot " << +slot;
    }
  }
}

TEST_F(GameplayTest, VolleysLeaveFromTheCraftsEdgesAtItsSpeed) {
  // Forward shots leave from x + width and backward shots from x. The y offsets fit height / 2 for
  // weapons 0 and 1, and height / 3 and 2 * height / 3 for weapon 2: for type 1, 25/2 = 12, 25/3 =
  // 8, 50/3 = 16; for type 4, 35/3 = 11, 70/3 = 23. Velocity starts at plus or minus the craft's
  // speed.
  struct Case {
    std::uint8_t shipType, weapon;
    std::int16_t firstX, firstY, secondX, secondY;
    double firstVelocity, secondVelocity;
  };
  // Craft at (100, 60); the shots are seen after their first step, which
  // adds the speed plus 0.2, rounded.
  const Case cases[] = {
      {1, 0, 135 + 1, 60 + 12, 0, 0, 1.2, 0},
      {2, 1, 116 + 2, 60 + 5, 100 - 2, 60 + 5, 2.2, -2.2},
      {1, 2, 135 + 1, 60 + 8, 135 + 1, 60 + 16, 1.2, 1.2},
      {4, 2, 260 + 3, 60 + 11, 260 + 3, 60 + 23, 3.2, 3.2},
      {3, 1, 116 + 3, 60 + 3, 100 - 3, 60 + 3, 3.2, -3.2},
  };
  for (const Case& c : cases) {
    ResetWorld();
    PlayerCraft& craft = Join(1, c.shipType);
    ResetGame();
    craft.x = 100;
    craft.y = 60;
    craft.weapon = c.weapon;
    keyState.fire[1] = 1;
    UpdatePlayer(1, HeldFrameKeys());
    const std::string what =
        "type " + std::to_string(c.shipType) + " weapon " + std::to_string(c.weapon);
    EXPECT_EQ(craft.shots[1].x, c.firstX) << what;
    EXPECT_EQ(craft.shots[1].y, c.firstY) << what;
    EXPECT_DOUBLE_EQ(craft.shots[1].velocity, c.firstVelocity) << what;
    EXPECT_EQ(craft.shots[2].active, c.weapon != 0) << what;
    if (c.weapon != 0) {
      EXPECT_EQ(craft.shots[2].x, c.secondX) << what;
      EXPECT_EQ(craft.shots[2].y, c.secondY) << what;
      EXPECT_DOUBLE_EQ(craft.shots[2].velocity, c.secondVelocity) << what;
    }
  }
}

TEST_F(GameplayTest, EmptyTankStillFiresAndDraws) {
  PlayerCraft& craft = Join(1, 3);
  ResetGame();
  craft.fuel = 0;
  keyState.fire[1] = keyState.down[1] = 1;
  UpdatePlayer(1, HeldFrameKeys());
  // An empty tank blocks the move down, so player 1 stays on its start row of 10.
  EXPECT_EQ(craft.y, 10);
  EXPECT_EQ(craft.shots[1].active, 1);
  EXPECT_NE(Pixel(craft.x, craft.y + 1), 0);
}

// ---- Shots ---------------------------------------------------------------------------

TEST_F(GameplayTest, ShotsSpeedUpByAFifthOfAPixelEachFrameBothWays) {
  // Velocity grows by 0.2 before each step and the shot moves by the rounded velocity: 1.2 and 1.4
  // move 1, 1.6 through 2.4 move 2, 2.6 through 3.4 move 3, and 3.6 moves 4. Negative velocities
  // round the same way in mirror image.
  const int distances[] = {1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4};
  for (const int direction : {+1, -1}) {
    Shot shot{.x = 160, .y = 100, .active = 1, .velocity = static_cast<double>(direction)};
    for (const int distance : distances) {
      const std::int16_t before = shot.x;
      AdvanceShot(shot, 7);
      ASSERT_EQ(shot.x - before, direction * distance) << "from " << before;
      ASSERT_EQ(Pixel(shot.x, 100), 7);
    }
  }
}

TEST_F(GameplayTest, ShotsLeavingTheScreenAreFreedAndNotDrawn) {
  struct Case {
    std::int16_t x;
    double velocity;
    bool staysActive;
  };
  // Columns 0 to 319 are on screen. From 316 at velocity 3, the shot lands on 319 and stays. From
  // 317 it reaches 320 and is freed. Going left, 3 - 3.2 rounds to 0 and stays, while 2 - 3.2
  // reaches -1 and is freed.
  const Case cases[] = {{316, 3, true}, {317, 3, false}, {3, -3, true}, {2, -3, false}};
  for (const Case& c : cases) {
    ClearBuffer(BackBuffer());
    Shot shot{.x = c.x, .y = 50, .active = 1, .velocity = c.velocity};
    AdvanceShot(shot, 7);
    EXPECT_EQ(shot.active, c.staysActive) << c.x;
    if (c.staysActive) {
      EXPECT_EQ(Pixel(shot.x, 50), 7);
    }
    int drawn = 0;
    for (int x = 0; x < kScreenWidth; ++x) drawn += Pixel(x, 50) == 7;
    EXPECT_EQ(drawn, c.staysActive ? 1 : 0) << c.x;
  }
}

TEST_F(GameplayTest, CraftShotsHitEnemiesInsideBothEndsOfTheirRectangle) {
  struct Case {
    const char* what;
    std::int16_t shotX, shotY;  // where the shot lands after its step of 1
    bool hit;
  };
  // Enemy kind 1 (16 x 9) at (100, 50).
  const Case cases[] = {
      {"left column", 100, 54, true},
      {"column x + width", 116, 54, true},
      {"one past x + width", 117, 54, false},
      {"one before x", 99, 54, false},
      {"top row", 108, 50, true},
      {"row y + height", 108, 59, true},
      {"one below y + height", 108, 60, false},
      {"one above", 108, 49, false},
  };
  for (const Case& c : cases) {
    ResetWorld();
    PlayerCraft& craft = Join(1, 1);
    ResetGame();
    Enemy& enemy = PlaceEnemy(1, 1, 100, 50, 3);
    craft.shots[1] = {
        .x = static_cast<std::int16_t>(c.shotX - 1), .y = c.shotY, .active = 1, .velocity = 1};
    UpdatePlayerShots(1);
    // Each hit costs one hit point and frees the shot.
    EXPECT_EQ(enemy.hitPoints, c.hit ? 2 : 3) << c.what;
    EXPECT_EQ(craft.shots[1].active, !c.hit) << c.what;
  }
}

TEST_F(GameplayTest, OneShotHitsEveryEnemyItOverlapsAndStillHitsAsItLeaves) {
  PlayerCraft& craft = Join(1, 1);
  ResetGame();
  // Kind 7 reaching past the right edge, with a kind 2 over it.
  Enemy& big = PlaceEnemy(2, 7, 250, 40, 150);
  // The shot ends at x 320, which lies inside both rectangles: columns 250 to 354 for the kind 7
  // and 305 to 321 for the kind 2. Row 50 is inside both as well, so both take a hit even though
  // the shot is freed for leaving the screen.
  Enemy& small = PlaceEnemy(5, 2, 305, 45, 2);
  craft.shots[4] = {.x = 317, .y = 50, .active = 1, .velocity = 3};
  UpdatePlayerShots(1);
  EXPECT_EQ(craft.shots[4].active, 0);
  EXPECT_EQ(craft.shots[4].x, 320) << "past the edge";
  EXPECT_EQ(big.hitPoints, 149);
  EXPECT_EQ(small.hitPoints, 1);
  EXPECT_EQ(Pixel(319, 50), 0) << "not drawn";
}

TEST_F(GameplayTest, ShotsPassThroughBonuses) {
  PlayerCraft& craft = Join(1, 1);
  ResetGame();
  // A bonus slot has kind 15 and 0 hit points. Both shots land inside it (at 100 and 104 on row
  // 52).
  Enemy& bonus = PlaceEnemy(3, 15, 100, 50, 0, -1);
  craft.shots[1] = {.x = 99, .y = 52, .active = 1, .velocity = 1};
  // Slot 4 holds no enemy, yet UpdateEnemyShots still moves its shots, so shots outlive their
  // owner's slot.
  world.enemies[4].shots[1] = {.x = 105, .y = 52, .active = 1, .velocity = -1};
  UpdatePlayerShots(1);
  UpdateEnemyShots(4);
  EXPECT_EQ(craft.shots[1].active, 1);
  EXPECT_EQ(world.enemies[4].shots[1].active, 1);
  EXPECT_EQ(bonus.active, 1);
  EXPECT_EQ(bonus.hitPoints, 0);
}

TEST_F(GameplayTest, EnemyShotsHitEveryCraftAndEnemyTheyOverlap) {
  PlayerCraft& first = Join(1, 1);
  PlayerCraft& second = Join(2, 1);
  ResetGame();
  first.x = second.x = 100;
  first.y = 40;
  second.y = 50;
  // The shot lands at (110, 60). That point is inside both craft (rows 40 to 65 and 50 to 75),
  // inside the shooter's own kind 4, and inside the kind 1 next to it.
  Enemy& own = PlaceEnemy(6, 4, 102, 55, 5);
  // With one hit point, this kind 1 is destroyed. The kill draws one number, and a nonzero number
  // leaves no bonus.
  Enemy& other = PlaceEnemy(9, 1, 110, 58, 1);
  headless::ScriptRandom({1});  // the kill leaves no bonus
  world.enemies[6].shots[2] = {.x = 111, .y = 60, .active = 1, .velocity = -1};
  UpdateEnemyShots(6);
  EXPECT_EQ(first.shield, 79);
  EXPECT_EQ(second.shield, 79);
  EXPECT_EQ(own.hitPoints, 4) << "the slot's own enemy too";
  EXPECT_EQ(other.active, 0);
  EXPECT_EQ(first.score + second.score, 0) << "nobody scores";
  EXPECT_EQ(world.enemies[6].shots[2].active, 0);
  EXPECT_EQ(Pixel(110, 60), 44) << "enemy shots are drawn in colour 44";
}

TEST_F(GameplayTest, DamageCraftTakesAShieldPointAndDestroysAtZero) {
  struct Case {
    std::uint16_t shield;
    bool strong;
    std::uint16_t shieldAfter;
    std::uint8_t aliveAfter;
  };
  // Strong mode leaves the shield untouched even when it is at 1. Otherwise the hit that reaches 0
  // clears alive and draws one explosion.
  const Case cases[] = {{5, false, 4, 1}, {1, false, 0, 0}, {1, true, 1, 1}, {80, true, 80, 1}};
  for (const Case& c : cases) {
    ResetWorld();
    ClearBuffer(BackBuffer());
    PlayerCraft& craft = Join(2, 2);
    ResetGame();
    craft.x = 50;
    craft.y = 60;
    craft.shield = c.shield;
    world.strongMode = c.strong;
    DamageCraft(2);
    EXPECT_EQ(craft.shield, c.shieldAfter);
    EXPECT_EQ(craft.alive, c.aliveAfter);
    // One explosion over the middle: (50 + 8 - 7, 60 + 5 - 7).
    EXPECT_EQ(ExplosionPixels(), c.aliveAfter ? 0 : 169);
    if (!c.aliveAfter) {
      EXPECT_EQ(Pixel(51, 58), kExplosionColour);
    }
  }
}

TEST_F(GameplayTest, ShotOfADeadCraftKillsWithoutPoints) {
  PlayerCraft& craft = Join(3, 1);
  ResetGame();
  craft.alive = 0;
  craft.score = 40;
  Enemy& enemy = PlaceEnemy(1, 1, 200, 100, 1);
  // A kill draws first whether a bonus is left (0 means yes) and then which one: 51 gives kind 27.
  // Kind 27 sets weapon 2, as BonusEffects shows.
  headless::ScriptRandom({0, 51});  // and leaves a bonus, weapon 2
  craft.shots[1] = {.x = 199, .y = 104, .active = 1, .velocity = 1};
  UpdatePlayerShots(3);
  EXPECT_EQ(craft.score, 40);
  EXPECT_EQ(ExplosionPixels(), 169);
  EXPECT_EQ(enemy.active, 1);
  // The slot stays active and becomes the bonus, kept at the dead enemy's position.
  EXPECT_EQ(enemy.kind, 27);
}

// ---- Enemies -------------------------------------------------------------------------

TEST_F(GameplayTest, SpawnTableBoundaries) {
  struct Case {
    std::uint16_t roll;
    std::uint8_t kind, hitPoints;
    std::int8_t dx, dyMultiplier;
    std::uint8_t width, height;
  };
  // The roll picks the kind: 0 gives 8; 1 to 5 give 6; 6 to 15 give 7; 16 to 500 give 1; 501 to
  // 1000 give 2; 1001 to 1300 give 3; 1301 to 1700 give 4; 1701 to 1999 give 5.
  const Case cases[] = {
      {0, 8, 200, -3, 3, 160, 35}, {1, 6, 100, -2, 2, 47, 25},   {5, 6, 100, -2, 2, 47, 25},
      {6, 7, 150, -2, 2, 104, 37}, {15, 7, 150, -2, 2, 104, 37}, {16, 1, 1, -3, 3, 16, 9},
      {500, 1, 1, -3, 3, 16, 9},   {501, 2, 2, -2, 2, 16, 11},   {1000, 2, 2, -2, 2, 16, 11},
      {1001, 3, 3, -3, 3, 16, 8},  {1300, 3, 3, -3, 3, 16, 8},   {1301, 4, 5, -2, 2, 16, 11},
      {1700, 4, 5, -2, 2, 16, 11}, {1701, 5, 10, -1, 1, 11, 11}, {1999, 5, 10, -1, 1, 11, 11},
  };
  for (const Case& c : cases) {
    for (const std::uint16_t tilt : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2}}) {
      ResetWorld();
      world.enemies[4].shots[3] = {.x = 5, .y = 6, .active = 1, .velocity = -2};
      // In this order: 30, 2000, 3, then 186 - height for the row.
      headless::ScriptRandom({0, c.roll, tilt, 1000, 4321});
      SpawnEnemy(4);
      const Enemy& enemy = world.enemies[4];
      EXPECT_EQ(enemy.active, 1);
      EXPECT_EQ(enemy.kind, c.kind) << c.roll;
      EXPECT_EQ(enemy.hitPoints, c.hitPoints) << c.roll;
      EXPECT_EQ(enemy.dx, c.dx) << c.roll;
      // The third number picks the vertical step: 0 gives -m, 1 gives 0 and 2 gives +m, where m is
      // the kind's multiplier.
      EXPECT_EQ(enemy.dy, c.dyMultiplier * (tilt - 1)) << c.roll;
      EXPECT_EQ(enemy.width, c.width) << c.roll;
      EXPECT_EQ(enemy.height, c.height) << c.roll;
      EXPECT_EQ(enemy.x, 320);
      // The scripted 1000 is reduced by the row bound. For kind 1, 186 - 9 = 177, so 1000 % 177 =
      // 115 and the row is 122.
      EXPECT_EQ(enemy.y, 7 + 1000 % (186 - c.height)) << c.roll;
      EXPECT_EQ(enemy.shots[3].x, 5) << "the slot's shots are left alone";
      // Reading a value that is not a leftover spawn number proves SpawnEnemy drew exactly four
      // numbers.
      EXPECT_EQ(NextScripted(), 4321) << "exactly four numbers drawn";
    }
  }
}

TEST_F(GameplayTest, SpawnDrawsNothingForABusySlotAndOnlyOneNumberWhenItWaits) {
  PlaceEnemy(2, 3, 100, 100);
  headless::ScriptRandom({0, 777});
  SpawnEnemy(2);
  // The 0 read back is the first scripted number, so the busy slot drew nothing.
  EXPECT_EQ(NextScripted(), 0) << "no number for a busy slot";
  EXPECT_EQ(NextScripted(), 777);
  headless::ScriptRandom({1, 555});
  // A nonzero first number means the slot waits: nothing is placed and only that one number is
  // used.
  SpawnEnemy(3);
  EXPECT_EQ(world.enemies[3].active, 0);
  EXPECT_EQ(NextScripted(), 555);
}

TEST_F(GameplayTest, ANewEnemyFirstShowsItsFirstColumnsInItsLeftwardPicture) {
  struct Case {
    std::uint16_t roll;
    std::uint8_t kind;
    int visibleColumns;
  };
  const Case cases[] = {{16, 1, 3}, {501, 2, 2}, {1701, 5, 1}, {0, 8, 3}, {6, 7, 2}};
  for (const Case& c : cases) {
    ResetWorld();
    ClearBuffer(BackBuffer());
    // Kind 5 draws no fire number, so for it the trailing 1 goes unused.
    headless::ScriptRandom({0, c.roll, 1, 0, 1});  // no vertical step, top row, no fire
    SpawnEnemy(1);
    UpdateEnemy(1);
    const Enemy& enemy = world.enemies[1];
    // The new enemy enters at x 320 and moves once by its dx, so dx of -3, -2 or -1 shows 3, 2 or
    // 1 columns.
    ASSERT_EQ(enemy.x, 320 - c.visibleColumns);
    const SpriteRect leftward = EnemySprite(c.kind, Facing::leftward);
    for (int y = 0; y < enemy.height; ++y) {
      for (int column = 0; column < c.visibleColumns; ++column) {
        ASSERT_EQ(Pixel(enemy.x + column, 7 + y), SheetPixel(leftward.sx + column, leftward.sy + y))
            << "kind " << +c.kind;
      }
    }
  }
}

TEST_F(GameplayTest, PicturesAreCutOnlyWhenCrossingTheRightEdgeAndFaceTheirWay) {
  struct Case {
    std::uint8_t kind;
    std::int16_t xAfterMove;
    std::int8_t dx;
    int columns;
    Facing facing;
  };
  // Kind 1 at 305 shows columns 305 to 319, which is 15. Kind 6 at 280 shows 40 of its 47 columns
  // and is drawn facing left even though dx is positive. A bonus uses its own picture and is cut
  // the same way.
  const Case cases[] = {
      {1, 304, -3, 16, Facing::leftward},  // right edge at 319: whole
      {1, 305, -3, 15, Facing::leftward},  // one further: cut
      {3, 200, 3, 16, Facing::rightward},  // moving right
      {6, 280, 2, 40, Facing::leftward},   // crossing the edge while moving right
      {15, 314, -1, 6, Facing::leftward},  // a bonus, cut
  };
  for (const Case& c : cases) {
    ResetWorld();
    ClearBuffer(BackBuffer());
    Enemy& enemy = PlaceEnemy(1, c.kind, c.xAfterMove - c.dx, 60, 100, c.dx);
    headless::ScriptRandom({1});
    UpdateEnemy(1);
    ASSERT_EQ(enemy.x, c.xAfterMove);
    const SpriteRect sprite = c.kind >= 10 ? BonusSprite(c.kind) : EnemySprite(c.kind, c.facing);
    // The loop stops at the screen's right edge and compares sprite row 3 against screen row 63,
    // which is 60 + 3.
    for (int column = 0; column < enemy.width && enemy.x + column < kScreenWidth; ++column) {
      const std::uint8_t expected =
          column < c.columns ? SheetPixel(sprite.sx + column, sprite.sy + 3) : 0;
      ASSERT_EQ(Pixel(enemy.x + column, 63), expected)
          << "kind " << +c.kind << " column " << column;
    }
  }
}

TEST_F(GameplayTest, EnemiesBounceOffThePlayAreaEdges) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::int16_t x, y;
    std::int8_t dx, dy;
    std::int16_t x1, y1, x2, y2;  // after one and after two updates
    std::uint8_t activeAfter;
  };
  // An enemy may step one move outside the area and turns back on the next update. It turns at the
  // left and right edges only when moving toward them. A bonus that crosses the left edge is freed
  // instead of turning, and an inactive slot is not moved again.
  const Case cases[] = {
      {"top: out by 3, back next frame", 1, 150, 7, -3, -3, 147, 4, 144, 7, 1},
      {"bottom of kind 2", 2, 150, 181, -2, 2, 148, 183, 146, 181, 1},
      {"left edge", 1, 9, 100, -3, 0, 6, 100, 9, 100, 1},
      {"right edge while moving right", 1, 295, 100, 3, 0, 298, 100, 295, 100, 1},
      {"no turn at the right edge while moving left", 1, 320, 100, -3, 0, 317, 100, 314, 100, 1},
      {"a bonus leaves at the left edge", 20, 7, 100, -1, 0, 6, 100, 6, 100, 0},
  };
  for (const Case& c : cases) {
    ResetWorld();
    Enemy& enemy = PlaceEnemy(1, c.kind, c.x, c.y, 50, c.dx, c.dy);
    headless::ScriptRandom({1, 1});  // no fire
    UpdateEnemy(1);
    EXPECT_EQ(enemy.x, c.x1) << c.what;
    EXPECT_EQ(enemy.y, c.y1) << c.what;
    UpdateEnemy(1);
    EXPECT_EQ(enemy.x, c.x2) << c.what;
    EXPECT_EQ(enemy.y, c.y2) << c.what;
    EXPECT_EQ(enemy.active, c.activeAfter) << c.what;
  }
}

TEST_F(GameplayTest, CraftAndEnemyCollideOnlyWhenTheyShareAPixel) {
  struct Case {
    const char* what;
    std::int16_t enemyX, enemyY;  // after its move of dx = -2
    bool strong;
    bool contact;
  };
  // Craft of type 1 (35 x 25) at (100, 100); enemy kind 4 (16 x 11).
  const Case cases[] = {
      {"touching on the right", 135, 110, false, false},
      {"one pixel in on the right", 134, 110, false, true},
      {"touching on the left", 84, 110, false, false},
      {"one pixel in on the left", 85, 110, false, true},
      {"touching below", 110, 125, false, false},
      {"touching above", 110, 89, false, false},
      {"one pixel in above", 110, 90, false, true},
      {"strong craft loses nothing", 110, 110, true, true},
  };
  for (const Case& c : cases) {
    ResetWorld();
    PlayerCraft& craft = Join(1, 1);
    ResetGame();
    craft.x = 100;
    craft.y = 100;
    world.strongMode = c.strong;
    // The +2 undoes the enemy's move of -2 during UpdateEnemy.
    Enemy& enemy = PlaceEnemy(1, 4, c.enemyX + 2, c.enemyY, 5);
    headless::ScriptRandom({1});
    UpdateEnemy(1);
    EXPECT_EQ(enemy.hitPoints, c.contact ? 4 : 5) << c.what;
    EXPECT_EQ(craft.shield, c.contact && !c.strong ? 79 : 80) << c.what;
  }
}

TEST_F(GameplayTest, OverlappingEnemiesWearEachOtherDown) {
  // The first moves to 100 and covers columns 100 to 115 and rows 100 to 110. That overlaps the
  // second at columns 112 to 127 and rows 104 to 114.
  Enemy& first = PlaceEnemy(2, 4, 102, 100, 5);
  Enemy& second = PlaceEnemy(7, 2, 112, 104, 2);
  headless::ScriptRandom({1, 1});
  UpdateEnemy(2);
  EXPECT_EQ(first.hitPoints, 4);
  EXPECT_EQ(second.hitPoints, 1);
  // Still overlapping when the second is updated: each loses one more.
  headless::ScriptRandom({1, 1});  // the second's kill leaves no bonus, no fire
  // The second moves to 110 and still overlaps, so its last hit point goes and it explodes once,
  // while the first drops to 3.
  UpdateEnemy(7);
  EXPECT_EQ(first.hitPoints, 3);
  EXPECT_EQ(second.active, 0);
  EXPECT_EQ(ExplosionPixels(), 169);
}

TEST_F(GameplayTest, OnlyKindsThatFireDrawTheirNumberAndAimFromTheirFront) {
  struct Case {
    std::uint8_t kind;
    std::int8_t dx;
    std::uint16_t roll;
    bool fires;
    std::int16_t shotX;
  };
  // A roll of 0 fires. The shot leaves from the enemy's front after its move: the left edge when
  // moving left (97 for kind 1 and kind 8), or x + width when moving right (102 + 16 for kind 4).
  const Case cases[] = {
      {5, -1, 0, false, 0},          {1, -3, 1, false, 0}, {1, -3, 0, true, 97},
      {4, 2, 0, true, 100 + 2 + 16}, {8, -3, 0, true, 97}, {20, -1, 0, false, 0},
  };
  for (const Case& c : cases) {
    ResetWorld();
    Enemy& enemy = PlaceEnemy(3, c.kind, 100, 50, 50, c.dx);
    headless::ScriptRandom({c.roll, 4242});
    UpdateEnemy(3);
    // Kind 5 and bonuses draw no fire number, so the scripted roll is still the next value.
    const bool drew = c.kind != 5 && c.kind < 10;
    EXPECT_EQ(NextScripted(), drew ? 4242 : c.roll) << "kind " << +c.kind;
    EXPECT_EQ(enemy.shots[1].active, c.fires) << "kind " << +c.kind;
    if (c.fires) {
      // Seen after its first step: velocity dx - 0.2 or dx + 0.2, rounded.
      EXPECT_EQ(enemy.shots[1].x, c.shotX + c.dx) << "kind " << +c.kind;
      // The shot row is the middle of the enemy, 50 + height / 2, because dy is 0.
      EXPECT_EQ(enemy.shots[1].y, 50 + enemy.height / 2);
    }
  }
}

TEST_F(GameplayTest, AnEnemyWithAllTenShotsInFlightFiresNothing) {
  Enemy& enemy = PlaceEnemy(1, 8, 100, 60, 200);
  for (Shot& shot : enemy.shots) shot = {.x = 150, .y = 2, .active = 1, .velocity = -9};
  headless::ScriptRandom({0});
  UpdateEnemy(1);
  // 150 plus a velocity of -9.2, rounded, gives 141 for every shot. This shows all of them moved
  // and none was replaced by a new shot.
  for (const Shot& shot : enemy.shots) EXPECT_EQ(shot.x, 141) << "each moved, none refired";
}

// The oddities that follow from the update running to its end after the slot
// was freed or changed.
TEST_F(GameplayTest, AFreedSlotStillHurtsLaterCraftAndWrapsItsHitPoints) {
  PlayerCraft& first = Join(1, 1);
  PlayerCraft& second = Join(2, 1);
  ResetGame();
  first.x = second.x = 100;
  first.y = second.y = 100;
  // The enemy moves to 110 and overlaps both craft at once.
  Enemy& enemy = PlaceEnemy(1, 1, 112, 105, 1);
  headless::ScriptRandom({1, 0});  // no bonus; then the freed slot fires
  // Contact with the first craft kills the enemy and gives the first craft 10 points. The update
  // then continues: contact with the second craft subtracts again without scoring, and the fire
  // roll of 0 launches a shot.
  UpdateEnemy(1);
  EXPECT_EQ(enemy.active, 0);
  // hitPoints is one byte, so 0 - 1 wraps to 255.
  EXPECT_EQ(enemy.hitPoints, 255) << "0 - 1 wraps";
  EXPECT_EQ(first.score, 10);
  EXPECT_EQ(second.score, 0);
  // One point each from the contact, one each from the shot that the freed
  // slot fired into both craft.
  EXPECT_EQ(first.shield, 78);
  EXPECT_EQ(second.shield, 78);
  // The shot starts at -2, the new enemy's dx, and becomes -2.2 after its first step.
  EXPECT_DOUBLE_EQ(enemy.shots[1].velocity, -2.2) << "a freed slot may still fire";
}

TEST_F(GameplayTest, ABonusLeftByAKillIsPickedUpByALaterCraftAtOnce) {
  PlayerCraft& first = Join(1, 1);
  PlayerCraft& second = Join(2, 1);
  ResetGame();
  first.x = second.x = 100;
  first.y = second.y = 100;
  first.score = second.score = 0;
  Enemy& enemy = PlaceEnemy(1, 1, 112, 105, 1);
  headless::ScriptRandom({0, 35});  // a bonus of 25 points
  // The kill turns the slot into a kind 20 bonus. Contact with the second craft in the same update
  // picks it up, freeing the slot and adding kind 20's 25 points.
  UpdateEnemy(1);
  EXPECT_EQ(enemy.active, 0);
  EXPECT_EQ(enemy.kind, 20);
  EXPECT_EQ(first.score, 10);
  EXPECT_EQ(second.score, 25);
}

TEST_F(GameplayTest, ABonusIsGivenToEveryCraftOverItAndStillToOneAtTheEdge) {
  PlayerCraft& first = Join(1, 1);
  PlayerCraft& second = Join(3, 1);
  ResetGame();
  first.x = second.x = 7;
  first.y = second.y = 100;
  // A bonus crossing the left edge is removed but still picked up.
  Enemy& bonus = PlaceEnemy(4, 22, 7, 105, 0, -1);
  // The bonus moves to 6, crossing the left edge. Both craft still overlap it, and each gets kind
  // 22's 100 points.
  UpdateEnemy(4);
  EXPECT_EQ(bonus.active, 0);
  EXPECT_EQ(first.score, 100);
  EXPECT_EQ(second.score, 100) << "the second craft receives it as well";
  EXPECT_NE(Pixel(6, 105 + 3), 0) << "still drawn in this frame";
  // Each pickup adds the tone, pause, tone triple once.
  EXPECT_EQ(CueText(), "2000/10 wait 10 3000/10 2000/10 wait 10 3000/10")
      << "each pickup beeps twice with 10 ms between";
}

// ---- Kills and bonuses -----------------------------------------------------------------

TEST_F(GameplayTest, PointsPerKind) {
  // Points for kinds 1 to 8, in kind order.
  const int points[] = {10, 12, 25, 20, 15, 100, 150, 250};
  for (std::uint8_t kind = 1; kind <= 8; ++kind) EXPECT_EQ(PointsFor(kind), points[kind - 1]);
}

TEST_F(GameplayTest, ScoresWrapAt65536) {
  PlayerCraft& craft = Join(1, 1);
  ResetGame();
  // The score is 16 bits: 65530 + 10 = 65540 wraps to 4.
  craft.score = 65530;
  PlaceEnemy(1, 1, 100, 100, 0);
  headless::ScriptRandom({1});
  DestroyEnemy(1, 1);
  EXPECT_EQ(craft.score, 4);
  EXPECT_EQ(CueText(), "1000/20") << "the explosion's beep";
}

TEST_F(GameplayTest, AKillSometimesLeavesABonusAtTheEnemysCorner) {
  struct Case {
    std::uint16_t roll;
    std::uint8_t kind;
  };
  // The second number picks the bonus kind: 0 gives 28; 1 to 5 give 10; 6 to 9 give 11; 10 to 12
  // give 12; 13 to 14 give 13; 15 gives 14; 16 to 20 give 15; 21 to 24 give 16; 25 to 27 give 17;
  // 28 to 29 give 18; 30 gives 19; 31 to 35 give 20; 36 to 39 give 21; 40 to 42 give 22; 43 to 44
  // give 23; 45 gives 24; 46 to 48 give 25; 49 to 50 give 26; 51 gives 27.
  const Case cases[] = {{0, 28},  {1, 10},  {5, 10},  {6, 11},  {9, 11},  {10, 12}, {12, 12},
                        {13, 13}, {14, 13}, {15, 14}, {16, 15}, {20, 15}, {21, 16}, {24, 16},
                        {25, 17}, {27, 17}, {28, 18}, {29, 18}, {30, 19}, {31, 20}, {35, 20},
                        {36, 21}, {39, 21}, {40, 22}, {42, 22}, {43, 23}, {44, 23}, {45, 24},
                        {46, 25}, {48, 25}, {49, 26}, {50, 26}, {51, 27}};
  for (const Case& c : cases) {
    ResetWorld();
    Enemy& enemy = PlaceEnemy(6, 8, 90, 80, 0, -3, 3);
    // Eight explosions of two numbers each, then 50 and 52.
    headless::ScriptRandom({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.roll});
    DestroyEnemy(6, kNobody);
    EXPECT_EQ(enemy.active, 1);
    EXPECT_EQ(enemy.kind, c.kind) << c.roll;
    EXPECT_EQ(enemy.x, 90);
    EXPECT_EQ(enemy.y, 80);
    // The bonus keeps the enemy's corner but always drifts left at -1 with no vertical step,
    // resized to bonus size.
    EXPECT_EQ(enemy.dx, -1);
    EXPECT_EQ(enemy.dy, 0);
    EXPECT_EQ(enemy.width, c.kind == 28 ? 14 : 7);
    EXPECT_EQ(enemy.height, c.kind == 28 ? 7 : 9);
  }
  ResetWorld();
  Enemy& freed = PlaceEnemy(6, 3, 90, 80, 0);
  // Kind 3 explodes once without drawing numbers. The only number is the bonus decision, and 49 is
  // nonzero, so the slot is freed with its kind kept.
  headless::ScriptRandom({49});
  DestroyEnemy(6, kNobody);
  EXPECT_EQ(freed.active, 0);
  EXPECT_EQ(freed.kind, 3);
}

TEST_F(GameplayTest, BonusEffects) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::uint8_t shipType;
    std::uint16_t shield;
    std::int32_t fuel;
    std::uint16_t shieldAfter;
    std::int32_t fuelAfter;
    std::uint16_t scoreAfter;  // from 1000
    std::uint8_t weaponAfter;  // type 1 starts with weapon 2
  };
  // Kinds 10 to 12 raise the shield by 1/16, 1/8 and 1/4 of its maximum, rounded down: 5, 10 and
  // 20 for 80, and 0 for type 3's maximum of 2. Kind 14 fills the shield. Kinds 15 to 18 add 187,
  // 375, 750 and 1500 fuel, and kind 19 fills the tank. Both are capped at their maximum. Kinds 20
  // to 24 add 25 to 400 points, and kinds 25 to 27 set weapon 0, 1 or 2.
  const Case cases[] = {
      {"type 3, kind 10: step 0", 10, 3, 1, 1000, 1, 1000, 1000, 0},
      {"type 3, kind 11: step 0", 11, 3, 1, 1000, 1, 1000, 1000, 0},
      {"type 3, kind 12: step 0", 12, 3, 1, 1000, 1, 1000, 1000, 0},
      {"type 3, kind 13: step 1 is not above 1", 13, 3, 1, 1000, 2, 1000, 1000, 0},
      {"shieldMax 15, kind 13, shield 6", 13, 2, 6, 2000, 13, 2000, 1000, 1},
      {"shieldMax 15, kind 13, shield 7", 13, 2, 7, 2000, 15, 2000, 1000, 1},
      {"shieldMax 80, kind 10, shield 74", 10, 1, 74, 3000, 79, 3000, 1000, 2},
      {"shieldMax 80, kind 10, shield 75", 10, 1, 75, 3000, 80, 3000, 1000, 2},
      {"kind 11, step 10", 11, 1, 20, 3000, 30, 3000, 1000, 2},
      {"kind 12, step 20", 12, 1, 60, 3000, 80, 3000, 1000, 2},
      {"kind 14", 14, 1, 3, 3000, 80, 3000, 1000, 2},
      {"kind 15, step 187, below", 15, 1, 80, 2812, 80, 2999, 1000, 2},
      {"kind 15, step 187, at", 15, 1, 80, 2813, 80, 3000, 1000, 2},
      {"kind 16, step 375", 16, 1, 80, 100, 80, 475, 1000, 2},
      {"kind 17, step 750", 17, 1, 80, 2251, 80, 3000, 1000, 2},
      {"kind 18, step 1500, below", 18, 1, 80, 1499, 80, 2999, 1000, 2},
      {"kind 18, step 1500, at", 18, 1, 80, 1500, 80, 3000, 1000, 2},
      {"kind 19", 19, 1, 80, 0, 80, 3000, 1000, 2},
      {"kind 20", 20, 1, 80, 3000, 80, 3000, 1025, 2},
      {"kind 21", 21, 1, 80, 3000, 80, 3000, 1050, 2},
      {"kind 22", 22, 1, 80, 3000, 80, 3000, 1100, 2},
      {"kind 23", 23, 1, 80, 3000, 80, 3000, 1200, 2},
      {"kind 24", 24, 1, 80, 3000, 80, 3000, 1400, 2},
      {"kind 25", 25, 1, 80, 3000, 80, 3000, 1000, 0},
      {"kind 26", 26, 1, 80, 3000, 80, 3000, 1000, 1},
      {"kind 27", 27, 3, 2, 1000, 2, 1000, 1000, 2},
      {"an empty screen bomb", 28, 1, 80, 3000, 80, 3000, 1000, 2},
  };
  for (const Case& c : cases) {
    ResetWorld();
    headless::Reset();
    PlayerCraft& craft = Join(2, c.shipType);
    ResetGame();
    craft.shield = c.shield;
    craft.fuel = c.fuel;
    craft.score = 1000;
    Enemy& bonus = PlaceEnemy(5, c.kind, 50, 50, 0, -1);
    // Previous cases' beeps are dropped so that CueText shows only this pickup.
    cues = {};
    ApplyBonus(2, 5);
    EXPECT_EQ(bonus.active, 0) << c.what;
    // Shield and fuel never pass their maximum: 2251 + 750 stops at 3000.
    EXPECT_EQ(craft.shield, c.shieldAfter) << c.what;
    EXPECT_EQ(craft.fuel, c.fuelAfter) << c.what;
    EXPECT_EQ(craft.score, c.scoreAfter) << c.what;
    EXPECT_EQ(craft.weapon, c.weaponAfter) << c.what;
    EXPECT_EQ(CueText().substr(0, 26), "2000/10 wait 10 3000/10")
        << c.what << ": the pickup's beeps and its 10 ms";
  }
}

TEST_F(GameplayTest, ScreenBombDestroysEveryEnemyWhateverItsStrength) {
  PlayerCraft& craft = Join(1, 1);
  ResetGame();
  PlaceEnemy(1, 1, 20, 20, 1);
  Enemy& big = PlaceEnemy(2, 6, 100, 40, 100);
  Enemy& biggest = PlaceEnemy(3, 8, 100, 120, 200);
  // A bonus (kind 12) and a freed slot (slot 5) are both left out of the bomb.
  Enemy& bonus = PlaceEnemy(4, 12, 250, 20, 0, -1);
  Enemy& freed = PlaceEnemy(5, 2, 250, 160, 2);
  freed.active = 0;
  PlaceEnemy(8, 28, 60, 170, 0, -1);
  // Explosions far enough apart to count: x before y for each of them.
  headless::ScriptRandom({1,                                               // slot 1: no bonus
                          0, 0, 20, 0, 40, 0, 0,  24, 20, 24, 40,  24, 1,  // slot 2
                          0, 0, 20, 0, 40, 0, 60, 0,  80, 0,  100, 0,  120, 0, 140, 0, 1});
  // The bomb is slot 8. The score follows points for kinds 1, 6 and 8. Kind 1 gets one explosion
  // with no numbers; kind 6 gets six scripted (x, y) pairs and kind 8 gets eight, each followed by
  // a bonus decision of 1. That makes 1 + 6 + 8 = 15 explosions.
  ApplyBonus(1, 8);
  EXPECT_EQ(craft.score, 10 + 100 + 250);
  EXPECT_EQ(ExplosionPixels(), 15 * 169);
  // Each explosion's corner is 7 left of and 7 above its point. Kind 1's middle is (28, 24), so
  // the corner is (21, 17). Kind 6's point is (100 + 20, 40 + 24), giving a corner of (113, 57).
  // Kind 8's point is (100 + 140, 120 + 0), giving (233, 113).
  EXPECT_EQ(Pixel(21, 17), kExplosionColour) << "kind 1: one over its middle";
  EXPECT_EQ(Pixel(113, 57), kExplosionColour) << "kind 6: random x 20, y 24";
  EXPECT_EQ(Pixel(233, 113), kExplosionColour) << "kind 8: random x 140, y 0";
  EXPECT_EQ(big.active, 0);
  EXPECT_EQ(big.hitPoints, 100) << "hit points are not consulted";
  EXPECT_EQ(biggest.active, 0);
  EXPECT_EQ(bonus.active, 1) << "bonuses stay";
  EXPECT_EQ(freed.active, 0);
}

}  // namespace
}  // namespace escadrille
