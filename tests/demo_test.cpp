// Demos: a game recorded on the headless machine plays back to the same
// state; one changed key is caught at the next state check; damaged files are
// refused with a reason, never played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/crc32.h"
#include "game/world.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "play_directory.h"
#include "scratch_files.h"
#include "shell/demo.h"
#include "shell/demo_runs.h"
#include "video/frame_buffers.h"

namespace escadrille {
namespace {

// Make codes pressed by RecordRun: keypad 6, keypad 0, Tab and S.
constexpr std::uint8_t kKeypad6 = 0x4D, kKeypad0 = 0x52, kTab = 0x0F, kS = 0x1F;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives the iterators nothing to read, so a missing path reads as
  // an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class DemoTest : public testing::Test {
 protected:
  void SetUp() override { PowerOn(); }
  // Both are undone after each test so the next one starts with the keyboard restored and graphics
  // closed.
  void TearDown() override {
    RestoreKeyboard();
    CloseGraphics();
  }
  // Brings the headless machine and the world to one starting state; recording and every playback
  // must start from it, which is why the tests call it again before each Verify.
  static void PowerOn() {
    headless::Reset();
    headless::SetTimeLimit(120000);
    ResetWorld();
    keyState = {};
    world.scrollOffset = 0;
  }

  // A whole run through the intro: two names typed during the splash
  // (player 1) and on the setup screen (player 4, after Up), a game with
  // both craft flying and firing, a pause, a new game, and Escape. Without
  // names, no craft flies and the score table stands from the first frame.
  static int RecordRun(const std::string& path, bool names = true) {
    // A fixed time of day, so that each recording starts from the same clock.
    headless::SetTimeOfDay(4242);
    headless::SchedulePress(0, kEscapeMake);
    headless::ScheduleRelease(3, kEscapeMake);
    if (names) headless::ScheduleTyping(5, "ana");
    // The extended flag marks the grey Up key rather than keypad 8, which shares its make code.
    headless::SchedulePress(2150, 0x48, true);  // grey Up: the cursor wraps to player 4
    headless::ScheduleRelease(2160, 0x48, true);
    if (names) headless::ScheduleTyping(2200, "bo");
    headless::SchedulePress(2400, kEscapeMake);
    // The game begins after this Escape leaves the setup screen.
    headless::ScheduleRelease(2440, kEscapeMake);
    // The game starts a little after 2440 ms.
    headless::SchedulePress(3000, kKeypad6);
    headless::SchedulePress(3000, kKeypad0);
    headless::SchedulePress(3100, kTab);
    headless::SchedulePress(3500, kS);
    headless::ScheduleRelease(5000, kKeypad6);
    headless::ScheduleRelease(6000, kS);
    // F2 tapped twice begins and then ends the pause; F1 at 9000 starts the new game.
    headless::ScheduleTap(7000, kF2Make, 100);
    headless::ScheduleTap(7500, kF2Make, 100);
    headless::ScheduleTap(9000, kF1Make, 200);
    headless::SchedulePress(10000, kKeypad6);
    headless::ScheduleRelease(11000, kKeypad6);
    headless::ScheduleRelease(14000, kKeypad0);
    headless::ScheduleRelease(14000, kTab);
    // The last Escape is pressed and never released; it closes the run.
    headless::SchedulePress(16000, kEscapeMake);
    headless::ScheduleRelease(16100, kEscapeMake);
    headless::SchedulePress(16200, kEscapeMake);
    // Records to path and returns the exit code, which callers expect to be 0.
    return RecordOrPlay({}, path);  // no arguments
  }

  PlayDirectory play;
};

// Where each record of a version 2 file starts, by frame: frame f's keys
// are at records[f] + 1.
std::vector<std::size_t> FrameRecords(const std::vector<std::uint8_t>& bytes) {
  // Skips the header and stops before the checksum; a frame tag advances by a frame record, any
  // other byte by a check record.
  std::vector<std::size_t> records;
  for (std::size_t at = kDemoHeaderBytes; at + kDemoChecksumBytes < bytes.size();) {
    if (bytes[at] == kFrameTag) {
      // records[f] is where frame f's record starts, at its tag byte.
      records.push_back(at);
      at += kFrameRecordBytes;
    } else {
      at += kCheckRecordBytes;
    }
  }
  return records;
}

// The file's checksum made right again after a change, so that the change
// reaches the game instead of being refused at the door.
void Reseal(std::vector<std::uint8_t>& bytes) {
  // CRC-32 over every byte before the checksum, stored low byte first: a CRC of 0x11223344 is
  // written as 44 33 22 11.
  const std::size_t end = bytes.size() - kDemoChecksumBytes;
  const std::uint32_t crc = Crc32(0, bytes.data(), end);
  for (std::size_t i = 0; i < 4; ++i) bytes[end + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

int Verify(const std::string& file, std::string& said) {
  // Messages may go to either stream, so both are captured and joined for the searches below.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = VerifyDemo(file);
  said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  return code;
}

TEST_F(DemoTest, ARecordedRunVerifiesFrameByFrame) {
  ASSERT_EQ(RecordRun("run.demo"), 0);
  const std::uint64_t endOfRun = GameStateHash();
  const std::vector<std::uint8_t> bytes = ReadFile("run.demo");
  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(bytes, demo, error)) << error;
  // The ".part" file must be gone once recording has ended.
  EXPECT_FALSE(std::filesystem::exists("run.demo.part"));

  // What was recorded: the players, a pause (F2 pressed to begin it and
  // again to end it), a new game, the closing Escape.
  EXPECT_EQ(demo.version, kDemoVersion);
  EXPECT_EQ(demo.header.players[0].name.View(), "ANA");
  EXPECT_EQ(demo.header.players[3].name.View(), "BO");
  EXPECT_TRUE(demo.header.players[1].name.Empty());
  int f2Presses = 0, movesOfPlayer4 = 0;
  FrameKeys before = 0;
  for (const FrameKeys keys : demo.frames) {
    // Counts only frames where F2 goes down after being up, so F2 held for several frames counts
    // once; the two presses begin and end the pause.
    f2Presses += Held(keys, kF2Bit) && !Held(before, kF2Bit);
    movesOfPlayer4 += Held(keys, kDownBit, 4);
    before = keys;
  }
  EXPECT_EQ(f2Presses, 2);
  ASSERT_EQ(demo.newGames.size(), 1u) << "the hash before the new game is kept";
  // newGames[0].frame indexes the frame that begins the new game, and that frame holds F1.
  EXPECT_TRUE(Held(demo.frames[demo.newGames[0].frame], kF1Bit));
  EXPECT_GT(movesOfPlayer4, 0);
  EXPECT_TRUE(Held(demo.frames.back(), kEscapeBit));
  // A version 2 file keeps one hash per frame.
  EXPECT_EQ(demo.frameHashes.size(), demo.frames.size());
  // With a hash in every frame record, the end record is the only check.
  ASSERT_EQ(demo.checks.size(), 1u);
  EXPECT_EQ(demo.checks.back().hash, endOfRun) << "the end is the state the run ended in";

  // Playback must start from the same reset state the recording did.
  PowerOn();
  std::string said;
  EXPECT_EQ(Verify("run.demo", said), 0) << said;
  EXPECT_NE(said.find("every frame matches"), std::string::npos) << said;
  EXPECT_EQ(GameStateHash(), endOfRun) << "played back to the very same state";

  // One byte changed anywhere is refused at the door; changed with the
  // checksum made right, it fails at the very frame it changes. The keys
  // changed are a frame's Right of player 1 while its craft flies, before
  // the new game and after it: a new game no longer hides a difference.
  const std::vector<std::size_t> records = FrameRecords(bytes);
  ASSERT_EQ(records.size(), demo.frames.size());
  // Returns the first frame from `from` on with Right held and no control key, or frames.size()
  // when there is none, which the asserts below then reject.
  const auto flying = [&](std::size_t from) {
    for (std::size_t f = from; f < demo.frames.size(); ++f) {
      if (Held(demo.frames[f], kRightBit) && (demo.frames[f] & kControlKeys) == 0) return f;
    }
    return demo.frames.size();
  };
  const std::size_t beforeNewGame = flying(10);
  const std::size_t afterNewGame = flying(demo.newGames[0].frame + 5);
  // Each changed frame must lie on its named side of the new game, or that case would show
  // nothing.
  ASSERT_LT(beforeNewGame, demo.newGames[0].frame);
  ASSERT_LT(afterNewGame, demo.frames.size());
  // The new game's record stands directly before the frame record it begins, so it starts one
  // check record earlier.
  const std::size_t newGameRecord = records[demo.newGames[0].frame] - kCheckRecordBytes;
  ASSERT_EQ(bytes[newGameRecord], kNewGameTag);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t flip;
    std::size_t frame;  // 1-based frame named as the first difference
  };
  // kRightBit / 8 picks the key byte after the tag and kRightBit % 8 the bit in it; were kRightBit
  // 10, that would be the third key byte with mask 0x04. Frames are named 1-based, so index f is
  // reported as f + 1.
  const Case cases[] = {
      {"the seed", 12, 0x01, 1},
      {"a key before the new game", records[beforeNewGame] + 1 + kRightBit / 8, 1 << kRightBit % 8,
       beforeNewGame + 1},
      {"a key after the new game", records[afterNewGame] + 1 + kRightBit / 8, 1 << kRightBit % 8,
       afterNewGame + 1},
      {"a frame's hash", records[records.size() / 2] + 5, 0x10, records.size() / 2 + 1},
      {"the hash before the new game", newGameRecord + 7, 0x04, demo.newGames[0].frame + 1},
      {"the end", bytes.size() - kDemoChecksumBytes - 2, 0x01, demo.frames.size()},
  };
  // Each change is tried twice: with the old checksum it must be refused with code 2 before play;
  // resealed, it must play and fail with code 1 at the expected frame.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> changed = bytes;
    changed[c.at] ^= c.flip;
    WriteFile("changed.demo", changed);
    PowerOn();
    EXPECT_EQ(Verify("changed.demo", said), 2) << said;
    EXPECT_NE(said.find("checksum does not match"), std::string::npos) << said;
    Reseal(changed);
    WriteFile("changed.demo", changed);
    PowerOn();
    EXPECT_EQ(Verify("changed.demo", said), 1) << said;
    // The trailing newline keeps "at frame 1" from matching "at frame 12".
    EXPECT_NE(said.find("at frame " + std::to_string(c.frame) + "\n"), std::string::npos) << said;
  }
  std::vector<std::uint8_t> checksum = bytes;
  // Damage to the checksum alone must also be refused.
  checksum.back() ^= 0x80;
  WriteFile("changed.demo", checksum);
  PowerOn();
  EXPECT_EQ(Verify("changed.demo", said), 2) << "the checksum itself: " << said;
}

// Version 1 files, which kept a hash every 350 frames, still play and verify.
TEST_F(DemoTest, VersionOneFilesStillVerify) {
  // ESCADRILLE_DEMO_DIR comes from the build and names the directory of recorded fixtures.
  const std::string path = std::string(ESCADRILLE_DEMO_DIR) + "/four-players-version1.demo";
  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(ReadFile(path), demo, error)) << error;
  ASSERT_EQ(demo.version, kDemoVersionOne);
  std::string said;
  EXPECT_EQ(Verify(path, said), 0) << said;
  EXPECT_NE(said.find("every state check matches"), std::string::npos) << said;
  // After a version 1 playback, VersionOneStateHash must equal the end record's hash.
  EXPECT_EQ(VersionOneStateHash(), demo.checks.back().hash);
}

TEST_F(DemoTest, PlayingBackLeavesTheScoreFileAlone) {
  // Without names no craft flies, yet the run still writes score.vq; removing it means any file
  // seen later would come from the playback.
  ASSERT_EQ(RecordRun("empty.demo", false), 0);
  ASSERT_TRUE(std::filesystem::exists("score.vq")) << "the recorded run saved its table";
  std::filesystem::remove("score.vq");
  PowerOn();
  testing::internal::CaptureStdout();
  EXPECT_EQ(VerifyDemo("empty.demo"), 0);
  testing::internal::GetCapturedStdout();
  // scoresSaved shows the table was merged during playback, while the file staying absent shows
  // the playback wrote nothing to disk.
  EXPECT_TRUE(world.scoresSaved) << "the table was merged in the played game";
  EXPECT_FALSE(std::filesystem::exists("score.vq"));
}

// The recorded fixtures in tests/demos hold what their names say; ctest
// verifies each of them on top of this.
TEST_F(DemoTest, TheFixturesHoldWhatTheirNamesSay) {
  const auto load = [](const char* name) {
    Demo demo;
    std::string error;
    const std::string path = std::string(ESCADRILLE_DEMO_DIR) + "/" + name;
    // EXPECT rather than ASSERT: a failed parse still returns the demo, so the remaining checks
    // report too.
    EXPECT_TRUE(ParseDemo(ReadFile(path), demo, error)) << name << ": " << error;
    return demo;
  };
  const auto count = [](const Demo& demo, int bit) {
    int frames = 0;
    // >> binds tighter than &, so this reads bit `bit` of each frame's keys.
    for (const FrameKeys keys : demo.frames) frames += static_cast<int>(keys >> bit & 1);
    return frames;
  };

  const Demo four = load("four-players.demo");
  for (const DemoHeader::Player& player : four.header.players) EXPECT_FALSE(player.name.Empty());
  EXPECT_GE(count(four, kF2Bit), 1) << "a pause";
  EXPECT_GE(count(four, kF1Bit), 1) << "a new game";
  EXPECT_GT(four.frames.size(), 2000u);

  const Demo alone = load("one-player-game-over.demo");
  EXPECT_EQ(alone.header.players[0].name.View(), "SOLO");
  for (int p = 1; p < 4; ++p) EXPECT_TRUE(alone.header.players[p].name.Empty());
  // Playing returns the number of frames played, which must be every frame in the file.
  EXPECT_EQ(PlayDemoAsFastAsPossible(alone), alone.frames.size());
  EXPECT_EQ(world.players[1].alive, 0) << "the game is over";
  EXPECT_EQ(world.scoresSaved, 1);

  const struct {
    const char* name;
    std::uint8_t strong, tanker, bigger;
  } switches[] = {{"switch-strong.demo", 1, 0, 0},
                  {"switch-tanker.demo", 0, 1, 0},
                  {"switch-bigger.demo", 0, 0, 1}};
  for (const auto& with : switches) {
    const Demo demo = load(with.name);
    EXPECT_EQ(demo.header.strongMode, with.strong) << with.name;
    EXPECT_EQ(demo.header.tankerMode, with.tanker) << with.name;
    EXPECT_EQ(demo.header.biggerMode, with.bigger) << with.name;
  }
  // The /bigger fixture gives player 1 ship type 4, a type the header may hold only with /bigger.
  EXPECT_EQ(load("switch-bigger.demo").header.players[0].shipType, 4);
}

// ---- Damaged files -------------------------------------------------------------------

std::vector<std::uint8_t> SmallDemo(std::uint32_t frames, bool withChecks = true) {
  // Builds a version 1 file: header, one frame record per frame with fire on every third frame, a
  // check after each kDemoCheckInterval frames, then an end record carrying the frame count.
  DemoHeader header{};
  header.seed = 99;
  header.scrollOffset = 12;
  header.players[0] = {1, {3, {'A', 'N', 'A'}}};
  // Every other player gets ship type 1, since a ship type of 0 is refused.
  for (int p = 1; p < 4; ++p) header.players[p].shipType = 1;
  std::uint8_t head[kDemoHeaderBytes];
  EncodeDemoHeader(header, kDemoVersionOne, head);
  std::vector<std::uint8_t> bytes(std::begin(head), std::end(head));
  for (std::uint32_t frame = 1; frame <= frames; ++frame) {
    std::uint8_t record[kVersionOneFrameBytes];
    EncodeVersionOneFrame(frame % 3 == 0 ? 1u << kFireBit : 0, record);
    bytes.insert(bytes.end(), std::begin(record), std::end(record));
    if (withChecks && frame % kDemoCheckInterval == 0) {
      std::uint8_t check[kCheckRecordBytes];
      // These files are only parsed, never played, so the hash values 7 and 8 are never compared.
      EncodeCheck(kCheckTag, {frame, 7}, check);
      bytes.insert(bytes.end(), std::begin(check), std::end(check));
    }
  }
  std::uint8_t end[kCheckRecordBytes];
  EncodeCheck(kEndTag, {frames, 8}, end);
  bytes.insert(bytes.end(), std::begin(end), std::end(end));
  return bytes;
}

TEST(DemoFile, WellFormedFilesReadBack) {
  // Counts around the check interval: with a check every 350 frames, 700 frames give 2 checks plus
  // the end, 3 in all, as the formula below expects.
  for (const std::uint32_t frames : {0u, 1u, 349u, 350u, 351u, 700u}) {
    Demo demo;
    std::string error;
    ASSERT_TRUE(ParseDemo(SmallDemo(frames), demo, error)) << frames << ": " << error;
    EXPECT_EQ(demo.frames.size(), frames);
    EXPECT_EQ(demo.checks.size(), frames / kDemoCheckInterval + 1);
    EXPECT_EQ(demo.header.seed, 99u);
    EXPECT_EQ(demo.header.scrollOffset, 12);
    EXPECT_EQ(demo.header.players[0].name.View(), "ANA");
  }
}

TEST(DemoFile, DamagedFilesAreRefusedWithAReason) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes good = SmallDemo(400);
  const auto with = [&good](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const std::size_t firstFrame = kDemoHeaderBytes;
  // Version 1 frames carry no hash and no check stands before frame 350, so the check after frame
  // 350 starts right after 350 frame records.
  const std::size_t check350 = kDemoHeaderBytes + 350 * kVersionOneFrameBytes;
  const std::size_t end = good.size() - kCheckRecordBytes;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  // Header offsets as the cases use them: version at 8, switches at 10, scroll at 16..17, player
  // 1's ship type at 18 and name length at 19, player 2's ship type ten bytes later at 28. Setting
  // byte 17 to 2 turns the scroll of 12 into 12 + 2 * 256 = 524.
  const Case cases[] = {
      {"empty", {}, "not an Escadrille demo"},
      {"a picture", Bytes{10, 5, 1, 8, 0, 0, 0, 0, 0, 0}, "not an Escadrille demo"},
      {"cut in the header", Bytes(good.begin(), good.begin() + 30), "truncated in its header"},
      {"another version", with(8, 3), "version 3"},
      {"unknown switch", with(10, 8), "switches are damaged"},
      {"scroll 524", with(17, 2), "scroll position is damaged"},
      {"ship type 0", with(18, 0), "player 1 is damaged"},
      {"ship type 4 without /bigger", with(28, 4), "player 2 is damaged"},
      {"name of 9", with(19, 9), "player 1 is damaged"},
      {"control character in a name", with(20, 5), "player 1 is damaged"},
      {"unknown record", with(firstFrame, 'X'), "damaged after frame 0"},
      {"unknown key bit", with(firstFrame + 4, 0x80), "frame 1 is damaged"},
      {"cut in a frame", Bytes(good.begin(), good.begin() + kDemoHeaderBytes + 7), "truncated"},
      {"no end", Bytes(good.begin(), good.end() - kCheckRecordBytes), "truncated"},
      {"check misplaced", with(check350 + 1, 95), "check after frame 350 is damaged"},
      {"end miscounted", with(end + 1, 1), "check after frame 400 is damaged"},
      {"bytes after the end",
       [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }(),
       "after its end"},
      {"check missing", SmallDemo(400, false), "check after frame 350 is missing"},
      {"too large", Bytes(kLargestDemoBytes + 1, 0), "larger than"},
  };
  // Every case must be refused, and the error must hold the expected reason.
  for (const Case& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(ParseDemo(c.bytes, demo, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Version 2: a frame record holds a hash too, a new game's record stands
// before the frame that begins it, and a checksum closes the file.
std::vector<std::uint8_t> SmallDemoVersion2(std::uint32_t frames, bool newGameAt3 = true) {
  DemoHeader header{};
  header.seed = 99;
  header.players[0] = {2, {2, {'J', 'O'}}};
  for (int p = 1; p < 4; ++p) header.players[p].shipType = 1;
  std::uint8_t head[kDemoHeaderBytes];
  EncodeDemoHeader(header, kDemoVersion, head);
  std::vector<std::uint8_t> bytes(std::begin(head), std::end(head));
  // Frames count from 0 here; the new game's record goes in before frame 3's record, and frame 3
  // holds F1, as in a recorded new game.
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    if (newGameAt3 && frame == 3) {
      std::uint8_t check[kCheckRecordBytes];
      EncodeCheck(kNewGameTag, {frame, 0x1122334455667788u}, check);
      bytes.insert(bytes.end(), std::begin(check), std::end(check));
    }
    std::uint8_t record[kFrameRecordBytes];
    // Frame hashes are 0xA0000000 plus the frame, so frame 5's hash is 0xA0000005.
    EncodeFrame(frame == 3 ? KeyBit(kF1Bit) : KeyBit(kFireBit), 0xA0000000u + frame, record);
    bytes.insert(bytes.end(), std::begin(record), std::end(record));
  }
  std::uint8_t end[kCheckRecordBytes];
  EncodeCheck(kEndTag, {frames, 8}, end);
  bytes.insert(bytes.end(), std::begin(end), std::end(end));
  // Room for the checksum is added first; Reseal then fills it.
  bytes.resize(bytes.size() + kDemoChecksumBytes);
  Reseal(bytes);
  return bytes;
}

TEST(DemoFile, VersionTwoReadsBackAndRefusesAnyDamagedByte) {
  const std::vector<std::uint8_t> good = SmallDemoVersion2(6);
  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(good, demo, error)) << error;
  EXPECT_EQ(demo.frames.size(), 6u);
  EXPECT_EQ(demo.frameHashes[5], 0xA0000005u);
  ASSERT_EQ(demo.newGames.size(), 1u);
  EXPECT_EQ(demo.newGames[0].frame, 3u);
  EXPECT_EQ(demo.newGames[0].hash, 0x1122334455667788u);
  EXPECT_EQ(demo.checks.back().frame, 6u);

  // Every byte, every bit: nothing damaged ever reads as a demo.
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<std::uint8_t> damaged = good;
      damaged[at] ^= static_cast<std::uint8_t>(1 << bit);
      ASSERT_FALSE(ParseDemo(damaged, demo, error)) << "byte " << at << ", bit " << bit;
    }
  }
}

TEST(DemoFile, VersionTwoRecordsOutOfPlaceAreRefusedEvenWithTheirChecksum) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes good = SmallDemoVersion2(6);
  // The new game record follows the header and three frame records, those of frames 0, 1 and 2.
  const std::size_t newGame = kDemoHeaderBytes + 3 * kFrameRecordBytes;
  const std::size_t end = good.size() - kDemoChecksumBytes - kCheckRecordBytes;
  // Resealing after the change lets the checksum pass, so the misplaced or unknown record itself
  // must be what gets refused.
  const auto resealed = [&good](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    Reseal(bytes);
    return bytes;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"no checksum", Bytes(good.begin(), good.end() - 4), "checksum"},
      {"nothing after the header", Bytes(good.begin(), good.begin() + kDemoHeaderBytes),
       "truncated"},
      {"new game misplaced", resealed(newGame + 1, 4), "state check at frame 3 is damaged"},
      {"end miscounted", resealed(end + 1, 5), "state check at frame 6 is damaged"},
      {"unknown record", resealed(kDemoHeaderBytes, 'X'), "damaged after frame 0"},
      {"a version 1 check", resealed(newGame, kCheckTag), "damaged after frame 3"},
      {"unknown key bit", resealed(kDemoHeaderBytes + 4, 0x80), "frame 1 is damaged"},
  };
  for (const Case& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(ParseDemo(c.bytes, demo, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Covers a file cut 3 bytes short, one that does not exist, a picture and a directory; each of the
// three playing modes must end with code 2, name the file and leave graphics off.
TEST_F(DemoTest, DamagedOrMissingFilesEndWithCode2AndNeverPlay) {
  const std::vector<std::uint8_t> whole = SmallDemo(10);
  WriteFile("cut.demo", std::vector<std::uint8_t>(whole.begin(), whole.end() - 3));
  const char* files[] = {"cut.demo", "missing.demo", "vq.pcx", "."};
  for (const char* file : files) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(VerifyDemo(file), 2) << file;
    EXPECT_EQ(PlayDemo(file), 2) << file;
    EXPECT_EQ(TimeDemo(file), 2) << file;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(file), std::string::npos);
    EXPECT_FALSE(GraphicsModeOn()) << file;
  }
}

}  // namespace
}  // namespace escadrille
