// The score table: the file's byte layout, the merge, the faults a save must
// survive without losing the file, and the table drawn over the game.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/step.h"
#include "game/world.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "scratch_files.h"
#include "screens/score_table.h"
#include "screens/screens.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using files::Fault;
using files::FaultKind;
using files::Operation;
using scratch::OpenDescriptors;
using scratch::ReadFile;
using scratch::WriteFile;

constexpr std::size_t kFileBytes = 5150;
constexpr std::size_t kEntryBytes = 515;
constexpr uid_t kNobody = 65534;

// ---- The file as bytes, written here independently of the game's packing ----

struct Row {
  std::string name;
  std::string date;
  std::uint16_t score;
  std::uint8_t shipType;
};

void PutRow(std::uint8_t* entry, const Row& row) {
  entry[0] = static_cast<std::uint8_t>(row.name.size());
  std::copy(row.name.begin(), row.name.end(), entry + 1);
  entry[256] = static_cast<std::uint8_t>(row.date.size());
  std::copy(row.date.begin(), row.date.end(), entry + 257);
  entry[512] = static_cast<std::uint8_t>(row.score & 0xFF);
  entry[513] = static_cast<std::uint8_t>(row.score >> 8);
  entry[514] = row.shipType;
}

// Ranks from 1 in order; the ranks not given are all zero.
Bytes ImageOf(const std::vector<Row>& rows) {
  Bytes image(kFileBytes, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) PutRow(image.data() + kEntryBytes * i, rows[i]);
  return image;
}

// Ten entries named base + rank, scores from first down by step.
std::vector<Row> Ranks(const std::string& base, std::uint16_t first, std::uint16_t step) {
  std::vector<Row> rows;
  for (int rank = 1; rank <= 10; ++rank) {
    rows.push_back({base + std::to_string(rank), "0" + std::to_string(rank % 10) + "/01/1996",
                    static_cast<std::uint16_t>(first - step * (rank - 1)),
                    static_cast<std::uint8_t>(1 + rank % 4)});
  }
  return rows;
}

// A table whose every byte differs from its neighbours, also behind the
// strings' lengths; scores descending so that a merge keeps them in order.
Bytes NoisyImage() {
  Bytes image(kFileBytes);
  for (std::size_t i = 0; i < kFileBytes; ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t rank = 0; rank < 10; ++rank) {
    std::uint8_t* entry = image.data() + kEntryBytes * rank;
    entry[0] = static_cast<std::uint8_t>(3 + rank);
    entry[256] = static_cast<std::uint8_t>(250 - rank);
    entry[512] = 0;
    entry[513] = static_cast<std::uint8_t>(100 - 5 * rank);
  }
  return image;
}

Bytes TableImage() {
  ScoreFileImage image;
  PackScoreTable(scoreTable, image);
  return Bytes(image, image + kFileBytes);
}

void SetTable(const Bytes& bytes) {
  ScoreFileImage image;
  std::copy(bytes.begin(), bytes.end(), image);
  UnpackScoreTable(image, scoreTable);
}

std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

struct Craft {
  std::string name;
  std::uint16_t score;
  std::uint8_t shipType;
};

void SetCrafts(const std::array<Craft, 4>& crafts) {
  for (std::uint8_t player = 1; player <= 4; ++player) {
    const Craft& craft = crafts[player - 1];
    PlayerCraft& record = world.players[player];
    record.name.length = static_cast<std::uint8_t>(craft.name.size());
    std::copy(craft.name.begin(), craft.name.end(), record.name.characters);
    record.score = craft.score;
    record.shipType = craft.shipType;
  }
}

// Every case on a fresh machine, with a fresh game and table, in a directory
// of its own.
class ScoreTableTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ResetWorld();
    scoreTable = {};
    world.pulse = {};
    char pattern[] = "/tmp/escadrille-scores-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    files::ResetFaults();
    fs::current_path(previous_);
    fs::permissions(directory_, fs::perms::owner_all);
    fs::remove_all(directory_);
  }

  fs::path directory_;

 private:
  fs::path previous_;
};

// ---- Layout ------------------------------------------------------------------------

TEST_F(ScoreTableTest, EntriesLieInTheFileByteForByte) {
  const Bytes image = NoisyImage();
  SetTable(image);
  for (std::size_t rank = 1; rank <= 10; ++rank) {
    SCOPED_TRACE(rank);
    const std::uint8_t* entry = image.data() + kEntryBytes * (rank - 1);
    const ScoreEntry& read = scoreTable[rank];
    EXPECT_EQ(read.name.length, entry[0]);
    EXPECT_EQ(read.name.characters[0], static_cast<char>(entry[1]));
    EXPECT_EQ(read.name.characters[254], static_cast<char>(entry[255]));
    EXPECT_EQ(read.date.length, entry[256]);
    EXPECT_EQ(read.date.characters[0], static_cast<char>(entry[257]));
    EXPECT_EQ(read.date.characters[254], static_cast<char>(entry[511]));
    EXPECT_EQ(read.score, entry[512] | entry[513] << 8);
    EXPECT_EQ(read.shipType, entry[514]);
  }
  // Bytes behind the lengths go along too.
  EXPECT_EQ(TableImage(), image);
}

// ---- The merge -------------------------------------------------------------------------

struct Switches {
  std::uint8_t strong, tanker, bigger;
};

struct MergeCase {
  const char* what;
  std::optional<std::vector<Row>> file;  // none: no "score.vq"
  std::array<Craft, 4> crafts;
  Date today;
  Switches switches;
  std::vector<Row> after;
};

constexpr Date kMarch5{2026, 3, 5};
constexpr Date kDecember25{2025, 12, 25};

std::vector<MergeCase> MergeCases() {
  const std::vector<Row> tens = Ranks("R", 1000, 100);  // 1000, 900, ..., 100
  const auto shifted = [&](std::size_t rank, std::vector<Row> entered) {
    // tens with the entered rows from rank on, the rest moved down.
    std::vector<Row> rows(tens.begin(), tens.begin() + static_cast<std::ptrdiff_t>(rank - 1));
    rows.insert(rows.end(), entered.begin(), entered.end());
    rows.insert(rows.end(), tens.begin() + static_cast<std::ptrdiff_t>(rank - 1), tens.end());
    rows.resize(10);
    return rows;
  };
  const std::vector<Row> high = {{"HAUT", "01/01/1990", 32767, 1}, {"BAS", "02/01/1990", 300, 2}};
  return {
      {"an empty table takes player 1 at rank 1, nobody else",
       std::nullopt,
       {{{"ALICE", 120, 2}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0}}},
       kMarch5,
       {},
       {{"ALICE", "05/03/2026", 120, 2}}},
      {"a file of ten empty entries is the same",
       std::vector<Row>{},
       {{{"ALICE", 120, 2}, {}, {}, {}}},
       kDecember25,
       {},
       {{"ALICE", "25/12/2025", 120, 2}}},
      {"a tie with rank 3 goes to rank 4, the old rank 10 is dropped",
       tens,
       {{{"EGAL", 800, 1}, {}, {}, {}}},
       kMarch5,
       {},
       shifted(4, {{"EGAL", "05/03/2026", 800, 1}})},
      {"equal players 2 and 3 above the whole table: 2 first",
       tens,
       {{{}, {"BOB", 5000, 3}, {"CLARA", 5000, 1}, {}}},
       kMarch5,
       {},
       shifted(1, {{"BOB", "05/03/2026", 5000, 3}, {"CLARA", "05/03/2026", 5000, 1}})},
      {"each player merged after the ones before",
       tens,
       {{{"UN", 450, 1}, {"DEUX", 100, 2}, {"TROIS", 450, 3}, {"QUATRE", 1000, 4}}},
       kDecember25,
       {},
       {tens[0],
        {"QUATRE", "25/12/2025", 1000, 4},
        tens[1],
        tens[2],
        tens[3],
        tens[4],
        tens[5],
        {"UN", "25/12/2025", 450, 1},
        {"TROIS", "25/12/2025", 450, 3},
        tens[6]}},
      {"a score too low for rank 10 does not enter",
       tens,
       {{{"FAIBLE", 100, 1}, {}, {}, {}}},
       kMarch5,
       {},
       tens},
      {"scores above 32767 rank above the lower half",
       high,
       {{{"GRAND", 40000, 2}, {}, {}, {"MAXIMUM", 65535, 4}}},
       kMarch5,
       {},
       {{"MAXIMUM", "05/03/2026", 65535, 4}, {"GRAND", "05/03/2026", 40000, 2}, high[0], high[1]}},
      {"strong: nothing enters", tens, {{{"FORT", 5000, 1}, {}, {}, {}}}, kMarch5, {1, 0, 0}, tens},
      {"tanker: nothing enters",
       tens,
       {{{"PLEIN", 5000, 1}, {}, {}, {}}},
       kMarch5,
       {0, 1, 0},
       tens},
      {"bigger: nothing enters", tens, {{{"GROS", 5000, 4}, {}, {}, {}}}, kMarch5, {0, 0, 1}, tens},
      {"a switch on and no file: ten empty entries are written",
       std::nullopt,
       {{{"FORT", 5000, 1}, {}, {}, {}}},
       kMarch5,
       {1, 1, 1},
       {}},
      {"a name of 8 characters enters whole",
       std::nullopt,
       {{{"ABCDEFGH", 7, 1}, {}, {}, {}}},
       Date{1999, 10, 9},
       {},
       {{"ABCDEFGH", "09/10/1999", 7, 1}}},
  };
}

TEST_F(ScoreTableTest, MergeRanksTheCraftsAndSavesTheTable) {
  for (const MergeCase& merge : MergeCases()) {
    SCOPED_TRACE(merge.what);
    fs::remove("score.vq");
    scoreTable = {};
    ResetWorld();
    if (merge.file) WriteFile("score.vq", ImageOf(*merge.file));
    SetCrafts(merge.crafts);
    world.strongMode = merge.switches.strong;
    world.tankerMode = merge.switches.tanker;
    world.biggerMode = merge.switches.bigger;
    headless::SetDate(merge.today);

    SaveScores();

    EXPECT_EQ(TableImage(), ImageOf(merge.after));
    EXPECT_EQ(ReadFile("score.vq"), ImageOf(merge.after));
    EXPECT_EQ(Names(), std::set<std::string>{"score.vq"});
  }
}

TEST_F(ScoreTableTest, MovedEntriesKeepTheBytesBehindTheirStrings) {
  // Scores 100*256 - 5*256*rank: a new score between ranks 2 and 3 enters at 3.
  const Bytes before = NoisyImage();
  WriteFile("score.vq", before);
  SetCrafts({{{"NEUF", 24000, 2}, {}, {}, {}}});
  headless::SetDate(kMarch5);
  SaveScores();

  Bytes expected = before;
  // Ranks 3..9 move to 4..10, whole; rank 3 keeps its bytes behind the new strings.
  std::copy(before.begin() + 2 * kEntryBytes, before.begin() + 9 * kEntryBytes,
            expected.begin() + 3 * kEntryBytes);
  std::uint8_t* third = expected.data() + 2 * kEntryBytes;
  third[0] = 4;
  std::copy_n("NEUF", 4, third + 1);
  third[256] = 10;
  std::copy_n("05/03/2026", 10, third + 257);
  third[512] = 24000 & 0xFF;
  third[513] = 24000 >> 8;
  third[514] = 2;
  EXPECT_EQ(ReadFile("score.vq"), expected);
  EXPECT_EQ(TableImage(), expected);
}

TEST_F(ScoreTableTest, SwitchOnWritesTheFileBackByteForByte) {
  const Bytes before = NoisyImage();
  for (const Switches switches : {Switches{1, 0, 0}, Switches{0, 1, 0}, Switches{0, 0, 1}}) {
    WriteFile("score.vq", before);
    world.strongMode = switches.strong;
    world.tankerMode = switches.tanker;
    world.biggerMode = switches.bigger;
    SetCrafts({{{"A", 65535, 1}, {"B", 65535, 1}, {}, {}}});
    SaveScores();
    EXPECT_EQ(ReadFile("score.vq"), before);
    EXPECT_EQ(TableImage(), before);
  }
}

// ---- Faults ------------------------------------------------------------------------------

// In every fault case the table in memory before the save differs from the
// file's, and player 1's score beats both.
const std::vector<Row> kMemoryRows = Ranks("MEMOIRE", 900, 50);
const std::vector<Row> kFileRows = Ranks("FICHIER", 1000, 100);
const Craft kWinner{"GAGNANT", 5000, 3};

Bytes FileTable(std::size_t size = kFileBytes) {
  Bytes bytes = ImageOf(kFileRows);
  bytes.resize(size, 0x77);
  return bytes;
}

// What the merge makes of a table: the winner at rank 1, the rest moved down;
// rank 1 keeps its bytes behind the winner's strings.
Bytes WithWinnerOnTop(Bytes image) {
  std::copy_backward(image.begin(), image.end() - kEntryBytes, image.end());
  std::uint8_t* first = image.data();
  first[0] = static_cast<std::uint8_t>(kWinner.name.size());
  std::copy(kWinner.name.begin(), kWinner.name.end(), first + 1);
  first[256] = 10;
  std::copy_n("12/12/2026", 10, first + 257);
  first[512] = static_cast<std::uint8_t>(kWinner.score & 0xFF);
  first[513] = static_cast<std::uint8_t>(kWinner.score >> 8);
  first[514] = kWinner.shipType;
  return image;
}

// What is at "score.vq": nothing, a file and its bytes, or something else.
struct Snapshot {
  fs::file_type type;
  Bytes bytes;
  bool operator==(const Snapshot&) const = default;
};

Snapshot TakeSnapshot() {
  const fs::file_type type = fs::symlink_status("score.vq").type();
  return {type, type == fs::file_type::regular ? ReadFile("score.vq") : Bytes{}};
}

bool Root() { return ::geteuid() == 0; }

// A child process running body, which may write to channel; it ends after body.
struct Child {
  pid_t pid;
  int channel;  // the parent's reading end
};

Child StartChild(const std::function<void(int channel)>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return {-1, -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    body(channel[1]);
    ::_exit(0);
  }
  ::close(channel[1]);
  return {pid, channel[0]};
}

// Runs SaveScores as an ordinary user: when the tests run as root, in a child
// that has become one (in `group` too, if given), whose table comes back
// through a pipe.
void SaveScoresAsOrdinaryUser(gid_t group = 0) {
  if (!Root()) {
    SaveScores();
    return;
  }
  const Child child = StartChild([group](int channel) {
    if (::setgroups(group != 0 ? 1 : 0, &group) != 0 || ::setgid(kNobody) != 0 ||
        ::setuid(kNobody) != 0) {
      ::_exit(99);
    }
    SaveScores();
    ScoreFileImage image;
    PackScoreTable(scoreTable, image);
    if (::write(channel, image, sizeof image) != sizeof image) ::_exit(98);
  });
  ASSERT_GE(child.pid, 0);
  ScoreFileImage image;
  std::size_t got = 0;
  for (ssize_t n = 1; got < sizeof image && n > 0; got += static_cast<std::size_t>(n)) {
    n = std::max<ssize_t>(::read(child.channel, image + got, sizeof image - got), 0);
  }
  ::close(child.channel);
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  ASSERT_EQ(got, sizeof image);
  UnpackScoreTable(image, scoreTable);
}

enum class Disk : std::uint8_t {
  kOld,  // "score.vq" exactly as it was, or still absent
  kNew,  // "score.vq" holds exactly the merged table
};

struct FaultCase {
  const char* what;
  std::function<void()> prepare;  // makes what lies in the directory before the save
  Fault fault;                    // occurrence 0: none
  bool ordinaryUser;
  bool readOnlyDirectory;
  std::size_t bytesRead;  // of the file's table, taken in before the merge
  Disk disk;
};

std::vector<FaultCase> FaultCases() {
  const auto file = [](std::size_t size, fs::perms mode = fs::perms(0644)) {
    return [size, mode] {
      WriteFile("score.vq", FileTable(size));
      fs::permissions("score.vq", mode);
    };
  };
  const auto none = [] {};
  const Fault noFault{Operation::kAny, 0, 0, FaultKind::kFail};
  const auto fail = [](Operation operation, int error) {
    return Fault{operation, 1, error, FaultKind::kFail};
  };
  const fs::perms readOnly = fs::perms(0444);
  return {
      {"missing", none, noFault, false, false, 0, Disk::kNew},
      {"0 bytes", file(0), noFault, false, false, 0, Disk::kNew},
      {"514 bytes", file(514), noFault, false, false, 514, Disk::kNew},
      {"5149 bytes", file(5149), noFault, false, false, 5149, Disk::kNew},
      {"5150 bytes", file(5150), noFault, false, false, 5150, Disk::kNew},
      {"5151 bytes", file(5151), noFault, false, false, 5150, Disk::kNew},
      {"read-only file", file(5150, readOnly), noFault, false, false, 0, Disk::kOld},
      {"read-only file, ordinary user", file(5150, readOnly), noFault, true, false, 0, Disk::kOld},
      {"read-only directory, no file", none, noFault, true, true, 0, Disk::kOld},
      {"read-only directory, writable file", file(5150), noFault, true, true, 5150, Disk::kNew},
      {"read-only directory, writable file of 5151 bytes", file(5151), noFault, true, true, 5150,
       Disk::kNew},
      {"read-only directory, read-only file", file(5150, readOnly), noFault, true, true, 0,
       Disk::kOld},
      {"new file refused, writable file", file(5150), fail(Operation::kCreate, EACCES), false,
       false, 5150, Disk::kNew},
      {"new file refused, no file", none, fail(Operation::kCreate, EROFS), false, false, 0,
       Disk::kOld},
      {"a directory named score.vq", [] { fs::create_directory("score.vq"); }, noFault, false,
       false, 0, Disk::kOld},
      {"a FIFO named score.vq", [] { ASSERT_EQ(::mkfifo("score.vq", 0644), 0); }, noFault, false,
       false, 0, Disk::kOld},
      {"full disk", file(5150), fail(Operation::kWrite, ENOSPC), false, false, 5150, Disk::kOld},
      {"a write failing half-way", file(5150),
       Fault{Operation::kWrite, 1, ENOSPC, FaultKind::kFailHalfWay}, false, false, 5150,
       Disk::kOld},
      {"a failed flush", file(5150), fail(Operation::kFlush, EIO), false, false, 5150, Disk::kOld},
      // The first close is that of the file read.
      {"a failed close of the new file", file(5150),
       Fault{Operation::kClose, 2, EIO, FaultKind::kFail}, false, false, 5150, Disk::kOld},
      {"a failed rename", file(5150), fail(Operation::kRename, EIO), false, false, 5150,
       Disk::kOld},
      {"a failed directory flush after the rename", file(5150),
       fail(Operation::kSyncDirectory, EIO), false, false, 5150, Disk::kNew},
      {"a failed read: the file is kept", file(5150), fail(Operation::kRead, EIO), false, false, 0,
       Disk::kOld},
      {"a new file left by a killed save",
       [] {
         WriteFile("score.vq", FileTable());
         WriteFile("score.vq.tmp", Bytes(100, 1));
       },
       noFault, false, false, 5150, Disk::kNew},
  };
}

// Ownership and modes for a case run as an ordinary user, when root runs the tests.
void HandOver(const fs::path& directory, bool toNobody, bool readOnly) {
  if (toNobody) {
    ASSERT_EQ(::chown(directory.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::directory_iterator(directory)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
  }
  fs::permissions(directory, readOnly ? fs::perms(0555) : fs::perms(0755));
}

TEST_F(ScoreTableTest, FaultsLeaveTheOldOrTheNewTableWholeAndNothingElse) {
  // A FIFO opened the wrong way would wait for ever: end the test instead.
  ::alarm(120);
  for (const FaultCase& fault : FaultCases()) {
    SCOPED_TRACE(fault.what);
    fs::permissions(directory_, fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    headless::Reset();
    ResetWorld();
    SetCrafts({kWinner, Craft{}, Craft{}, Craft{}});
    SetTable(ImageOf(kMemoryRows));
    fault.prepare();
    HandOver(directory_, fault.ordinaryUser && Root(), fault.readOnlyDirectory);
    const Snapshot before = TakeSnapshot();
    const std::size_t descriptors = OpenDescriptors();

    files::SetFault(fault.fault);
    if (fault.ordinaryUser) {
      SaveScoresAsOrdinaryUser();
    } else {
      SaveScores();
    }
    files::ResetFaults();

    Bytes taken = ImageOf(kMemoryRows);
    const Bytes onDisk = FileTable();
    std::copy_n(onDisk.begin(), fault.bytesRead, taken.begin());
    const Bytes merged = WithWinnerOnTop(taken);
    EXPECT_EQ(TableImage(), merged) << "the table shown";
    if (fault.disk == Disk::kOld) {
      EXPECT_TRUE(TakeSnapshot() == before) << "score.vq changed";
    } else {
      EXPECT_EQ(ReadFile("score.vq"), merged);
    }
    const std::set<std::string> names = Names();
    EXPECT_EQ(names.count("score.vq.tmp"), 0u) << "the new file was left behind";
    EXPECT_LE(names.size(), 1u);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file was left open";
  }
  ::alarm(0);
}

// Fails each operation of a save in turn, then stops the process before each
// (simulated), then kills a real process before each: "score.vq" is always
// the old or the new table, whole, and the next save leaves no new file.
class SaveStepsTest : public ScoreTableTest {
 protected:
  void SetUp() override {
    ScoreTableTest::SetUp();
    SetCrafts({kWinner, Craft{}, Craft{}, Craft{}});
    Prepare();
    SaveScores();
    steps_ = files::OperationCount();
    ASSERT_GE(steps_, 8u);  // open, mode, read, close, remove, create, write, flush, ...
  }

  void Prepare() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    WriteFile("score.vq", FileTable());
    SetTable(ImageOf(kMemoryRows));
    files::ResetFaults();
  }

  void ExpectOldOrNew() {
    const Bytes found = ReadFile("score.vq");
    EXPECT_TRUE(found == FileTable() || found == WithWinnerOnTop(FileTable()))
        << "score.vq holds " << found.size() << " bytes of neither table";
  }

  // After a crash: the next save removes the new file left behind.
  void ExpectNextSaveCleansUp() {
    files::ResetFaults();
    SaveScores();
    EXPECT_EQ(Names(), std::set<std::string>{"score.vq"});
    EXPECT_EQ(ReadFile("score.vq"), TableImage());
  }

  std::uint32_t steps_ = 0;
};

TEST_F(SaveStepsTest, EachStepFailing) {
  for (std::uint32_t step = 1; step <= steps_; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    Prepare();
    const std::size_t descriptors = OpenDescriptors();
    files::SetFault({Operation::kAny, step, EIO, FaultKind::kFail});
    SaveScores();
    ExpectOldOrNew();
    EXPECT_EQ(Names(), std::set<std::string>{"score.vq"});
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST_F(SaveStepsTest, StoppedBeforeEachStep) {
  for (std::uint32_t step = 1; step <= steps_ + 1; ++step) {
    SCOPED_TRACE("stopped before step " + std::to_string(step));
    Prepare();
    files::SetFault({Operation::kAny, step, EIO, FaultKind::kCrash});
    SaveScores();
    ExpectOldOrNew();
    ExpectNextSaveCleansUp();
  }
}

// The child writes a byte here when it reaches the step, then waits to be killed.
int killChannel = -1;
std::uint32_t killStep = 0;

void WaitForKillAt(Operation, std::uint32_t number) {
  if (number != killStep) return;
  const std::uint8_t reached = 1;
  if (::write(killChannel, &reached, 1) != 1) ::_exit(97);
  for (;;) ::pause();
}

TEST_F(SaveStepsTest, KilledBeforeEachStep) {
  for (std::uint32_t step = 1; step <= steps_; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    Prepare();
    const Child child = StartChild([step](int channel) {
      killChannel = channel;
      killStep = step;
      files::SetObserver(WaitForKillAt);
      SaveScores();
    });
    ASSERT_GE(child.pid, 0);
    std::uint8_t reached = 0;
    const ssize_t got = ::read(child.channel, &reached, 1);
    ::close(child.channel);
    ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    ASSERT_EQ(got, 1) << "the save ended before the step";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ExpectOldOrNew();
    ExpectNextSaveCleansUp();
  }
}

// ---- Links and owners -------------------------------------------------------------

// A score file reached through symbolic links is saved through to the file at
// their end, and every link stays as it was; the new file keeps the old one's
// owner, group and mode, as far as the one who plays may set them.
TEST_F(ScoreTableTest, LinksAreSavedThroughAndOwnersKeptWherePermitted) {
  constexpr gid_t kShared = 4242;  // a group of players sharing the file
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* target;  // the file that must hold the new table
    bool byPlayer;       // saved by an ordinary user (nobody), else by root
    gid_t playerGroup;
    mode_t umask;
    uid_t owner;
    gid_t group;
    unsigned mode;
    bool saved;
  };
  const fs::path here = directory_;
  const auto fileAt = [](const char* name, unsigned mode, uid_t user, gid_t group) {
    WriteFile(name, FileTable());
    ASSERT_EQ(::chown(name, user, group), 0);
    fs::permissions(name, fs::perms(mode));
  };
  const Case cases[] = {
      {"a relative link to another directory",
       [&] {
         fs::create_directory("kept");
         fileAt("kept/real.vq", 0640, 0, 0);
         fs::create_symlink("kept/real.vq", "score.vq");
       },
       "kept/real.vq", false, 0, 022, 0, 0, 0640, true},
      {"an absolute link",
       [&] {
         fs::create_directory("kept");
         fileAt("kept/real.vq", 0600, 0, 0);
         fs::create_symlink(here / "kept" / "real.vq", "score.vq");
       },
       "kept/real.vq", false, 0, 022, 0, 0, 0600, true},
      {"a link to a link, each relative to its own directory",
       [&] {
         fs::create_directories("a/b");
         fileAt("a/b/real.vq", 0644, 0, 0);
         fs::create_symlink("b/real.vq", "a/link.vq");
         fs::create_symlink("a/link.vq", "score.vq");
       },
       "a/b/real.vq", false, 0, 022, 0, 0, 0644, true},
      {"a link to a file not made yet",
       [&] {
         fs::create_directory("kept");
         fs::create_symlink("kept/new.vq", "score.vq");
       },
       "kept/new.vq", false, 0, 022, 0, 0, 0644, true},
      {"a player's file, saved by root", [&] { fileAt("score.vq", 0640, kNobody, kNobody); },
       "score.vq", false, 0, 022, kNobody, kNobody, 0640, true},
      // The mode as a rewrite always made it: the old one's, less the umask.
      {"a root-owned file the player may write: saved, the owner cannot be kept",
       [&] { fileAt("score.vq", 0666, 0, 0); }, "score.vq", true, 0, 022, kNobody, kNobody, 0644,
       true},
      {"a root-owned file the player may not write: left alone",
       [&] { fileAt("score.vq", 0644, 0, 0); }, "score.vq", true, 0, 022, 0, 0, 0644, false},
      {"a group's file, saved by a player of the group: the group is kept",
       [&] { fileAt("score.vq", 0664, 0, kShared); }, "score.vq", true, kShared, 002, kNobody,
       kShared, 0664, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.byPlayer && !Root()) continue;  // the owners are made by root
    fs::current_path(directory_);
    for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    const mode_t umask = ::umask(c.umask);
    headless::Reset();
    ResetWorld();
    SetCrafts({kWinner, Craft{}, Craft{}, Craft{}});
    SetTable(ImageOf(kMemoryRows));
    c.prepare();
    if (c.byPlayer) {
      ASSERT_EQ(::chown(directory_.c_str(), kNobody, kNobody), 0);
    }
    std::vector<std::pair<fs::path, fs::path>> links;
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      if (entry.is_symlink()) links.emplace_back(entry.path(), fs::read_symlink(entry.path()));
    }

    const bool existed = fs::exists(c.target);
    if (c.byPlayer) {
      SaveScoresAsOrdinaryUser(c.playerGroup);
    } else {
      SaveScores();
    }
    ::umask(umask);

    for (const auto& [link, target] : links) {
      ASSERT_TRUE(fs::is_symlink(link)) << link << " is no longer a link";
      EXPECT_EQ(fs::read_symlink(link), target) << link;
    }
    const Bytes merged = WithWinnerOnTop(existed ? FileTable() : ImageOf(kMemoryRows));
    if (c.saved) {
      EXPECT_EQ(ReadFile(c.target), merged);
    } else {
      EXPECT_EQ(ReadFile(c.target), FileTable());
    }
    struct stat status {};
    ASSERT_EQ(::stat(c.target, &status), 0);
    EXPECT_EQ(status.st_uid, c.owner);
    EXPECT_EQ(status.st_gid, c.group);
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      EXPECT_NE(entry.path().extension(), ".tmp") << "the new file was left behind";
    }
    ASSERT_EQ(::chown(directory_.c_str(), 0, 0), 0);
  }
}

TEST_F(ScoreTableTest, AFailedSaveLeavesPicturesLoading) {
  const std::uint8_t palette[kPaletteBytes] = {};
  const Bytes pixels(kBufferBytes, 7);
  ASSERT_TRUE(SavePcx("image1.pcx", pixels.data(), palette));
  fs::permissions(".", fs::perms(0555));
  for (const Fault fault : {Fault{Operation::kCreate, 1, EROFS, FaultKind::kFail},
                            Fault{Operation::kRename, 1, EIO, FaultKind::kFail}}) {
    files::SetFault(fault);
    SaveScores();
    files::ResetFaults();
    Bytes loaded(kBufferBytes, 0);
    LoadPcx("image1.pcx", loaded.data());
    EXPECT_EQ(loaded, pixels);
  }
}

// ---- Drawing -------------------------------------------------------------------------------

class ScoreDrawingTest : public ScoreTableTest {
 protected:
  void SetUp() override {
    ScoreTableTest::SetUp();
    OpenGraphics();
    std::fill_n(BackBuffer(), kBufferBytes, 0);
  }
  void TearDown() override {
    CloseGraphics();
    ScoreTableTest::TearDown();
  }

  static Bytes Frame() { return Bytes(BackBuffer(), BackBuffer() + kBufferBytes); }

  // A frame while no craft flies, as the frame loop has it: the world's
  // game-over test, the merge on the frame that ends the game, the table.
  static void GameOverFrame() {
    if (UpdateGameOver()) SaveScores();
    DrawScoreTable();
  }

  // The frame the table should give, drawn text by text with DrawText.
  static Bytes Expected(const std::vector<std::array<std::string, 4>>& lines, std::uint8_t colour) {
    const Bytes saved = Frame();
    std::fill_n(BackBuffer(), kBufferBytes, 0);
    DrawText(100, 40, "TABLEAU DES SCORES", colour);
    for (std::size_t rank = 1; rank <= 10; ++rank) {
      const auto y = static_cast<std::int16_t>(50 + 10 * rank);
      const auto& line = lines[rank - 1];
      DrawText(26, y, line[0], colour);
      DrawText(80, y, line[1], colour);
      DrawText(140, y, line[2], colour);
      DrawText(230, y, line[3], colour);
    }
    const Bytes expected = Frame();
    std::copy(saved.begin(), saved.end(), BackBuffer());
    return expected;
  }
};

TEST_F(ScoreDrawingTest, EveryRankIsDrawnAndEmptyOnesToo) {
  WriteFile("score.vq", ImageOf({{"ZED", "05/03/2026", 40000, 2}, {"MAX", "01/01/2000", 7, 4}}));
  ASSERT_EQ(world.scoresSaved, 0);
  GameOverFrame();
  EXPECT_EQ(world.scoresSaved, 1);

  std::vector<std::array<std::string, 4>> lines(10, {"", " : 0", "LE ", "SUR RED 0"});
  lines[0] = {"ZED", " : 40000", "LE 05/03/2026", "SUR RED 2"};
  lines[1] = {"MAX", " : 7", "LE 01/01/2000", "SUR RED 4"};
  EXPECT_TRUE(Frame() == Expected(lines, 41));
}

TEST_F(ScoreDrawingTest, TitleColourPulsesFromTheFirstCallOfAGame) {
  const std::vector<std::uint8_t> colours = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 50, 49,
                                             48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 40, 41, 42};
  for (int game_ = 0; game_ < 2; ++game_) {
    world.scoresSaved = 0;   // as ResetGame leaves it
    world.pulse = {45, -1};  // whatever the setup screen or the last game left
    for (std::size_t frame = 0; frame < colours.size(); ++frame) {
      GameOverFrame();
      // T's top row starts at (107, 41).
      ASSERT_EQ(BackBuffer()[kScreenWidth * 41 + 107], colours[frame]) << "frame " << frame;
    }
  }
}

TEST_F(ScoreDrawingTest, SavesOnceAGameAndReadsTheFileAgainNextGame) {
  SetCrafts({{{"UN", 10, 1}, {}, {}, {}}});
  GameOverFrame();
  const std::uint32_t firstSave = files::OperationCount();
  EXPECT_GT(firstSave, 0u);
  for (int frame = 0; frame < 5; ++frame) GameOverFrame();
  EXPECT_EQ(files::OperationCount(), firstSave) << "the file was touched again in the same game";
  EXPECT_EQ(TableImage(), ImageOf({{"UN", "12/12/2026", 10, 1}}));

  // Changed between two games: taken up by the next save.
  WriteFile("score.vq", ImageOf({{"AUTRE", "01/02/2003", 20, 2}}));
  world.scoresSaved = 0;
  GameOverFrame();
  EXPECT_EQ(TableImage(), ImageOf({{"AUTRE", "01/02/2003", 20, 2}, {"UN", "12/12/2026", 10, 1}}));
}

TEST_F(ScoreDrawingTest, StringsOf255CharactersAreCutAtTheRightEdge) {
  // A foreign or damaged file: every string at its longest, W's (drawn up to
  // their cells' last column) and bytes outside the font.
  Bytes image(kFileBytes);
  for (std::size_t i = 0; i < kFileBytes; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
  for (std::size_t rank = 0; rank < 10; ++rank) {
    std::uint8_t* entry = image.data() + kEntryBytes * rank;
    entry[0] = 255;
    entry[256] = 255;
    if (rank % 2 == 0) {
      std::fill_n(entry + 1, 255, 'W');
      std::fill_n(entry + 257, 255, 'W');
    }
    entry[514] = 255;
  }
  WriteFile("score.vq", image);
  world.strongMode = 1;
  GameOverFrame();

  // Name cells end at 26 + 6 * 48 + 5 = 319, date cells at 140 + 6 * 29 + 5 = 319.
  std::vector<std::array<std::string, 4>> lines;
  for (std::size_t rank = 0; rank < 10; ++rank) {
    const std::uint8_t* entry = image.data() + kEntryBytes * rank;
    const std::string name(entry + 1, entry + 1 + 48);
    const std::string date(entry + 257, entry + 257 + 26);
    const auto score = static_cast<unsigned>(entry[512] | entry[513] << 8);
    lines.push_back({name, " : " + std::to_string(score), "LE " + date, "SUR RED 255"});
  }
  EXPECT_TRUE(Frame() == Expected(lines, 41));
  // The cut is at the edge: the last column holds the W's last pixels.
  EXPECT_EQ(BackBuffer()[kScreenWidth * 61 + 319], 41);
}

}  // namespace
}  // namespace escadrille
