// The file seam: only regular files are opened, nothing ever waits on a FIFO,
// and the tests' fault hook counts and fails exactly the operation it is set for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "scratch_files.h"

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

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/escadrille-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    // The old working directory is saved so TearDown can go back to it before removing the scratch
    // directory; every relative name the tests use, such as "a" or "thing", lands in the scratch
    // directory.
    previous_ = fs::current_path();
    fs::current_path(directory_);
    // Any open that waited on a FIFO would hang the test: end it instead.
    ::alarm(60);
  }
  void TearDown() override {
    ::alarm(0);
    // A fault left set would make the next test's file operations fail, so it is cleared here even
    // when a test already reset it.
    files::ResetFaults();
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

 private:
  fs::path directory_;
  fs::path previous_;
};

// One kind of file that is not regular: what labels the trace, make creates it in the current
// directory, and name is the path the test then tries to open.
struct Stranger {
  const char* what;
  std::function<void()> make;
  const char* name;
};

// Every case but the device is created under the name "thing"; the device already exists as
// /dev/zero, so its make does nothing.
std::vector<Stranger> Strangers() {
  return {
      {"a directory", [] { fs::create_directory("thing"); }, "thing"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("thing", 0666), 0); }, "thing"},
      {"a link to a FIFO",
       [] {
         // The link itself is not a FIFO; the test still expects kNotAFile, so the check must
         // apply to what the link leads to.
         ASSERT_EQ(::mkfifo("fifo", 0666), 0);
         fs::create_symlink("fifo", "thing");
       },
       "thing"},
      {"a socket",
       [] {
         // Binding a Unix socket to a path leaves a socket file named "thing" that stays after the
         // socket is closed.
         const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(sock, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "thing");
         ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(sock);
       },
       "thing"},
      {"a device", [] {}, "/dev/zero"},
  };
}

TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingWaits) {
  for (const Stranger& stranger : Strangers()) {
    SCOPED_TRACE(stranger.what);
    // Each case creates "thing" again, so a leftover from the previous case would make mkfifo or
    // bind fail.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    stranger.make();
    // Taken before the opens, so the final check catches a descriptor that a refused open left
    // behind.
    const std::size_t descriptors = OpenDescriptors();
    files::File file;
    EXPECT_EQ(files::OpenForReading(stranger.name, file), files::kNotAFile);
    EXPECT_EQ(files::OpenForReadingAndWriting(stranger.name, file), files::kNotAFile);
    EXPECT_EQ(file.descriptor, -1);
    // O_EXCL: a new file never opens what already has the name.
    if (std::string(stranger.name) == "thing") {
      // Only the names in the scratch directory are tried, so /dev/zero is skipped here.
      EXPECT_EQ(files::CreateNew(stranger.name, 0644, file), EEXIST);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST_F(FilesTest, AnOpenedFileReadsAndWritesAsUsual) {
  files::File file;
  ASSERT_EQ(files::CreateNew("a", 0640, file), 0);
  // Results are errno values with 0 for success; the second create of "a" shows the exclusive
  // creation.
  EXPECT_EQ(files::CreateNew("a", 0640, file), EEXIST);
  const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(files::Write(file, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(files::Flush(file), 0);
  EXPECT_EQ(files::Close(file), 0);
  EXPECT_EQ(file.descriptor, -1);

  ASSERT_EQ(files::OpenForReadingAndWriting("a", file), 0);
  // Blocking again once it is known to be a regular file.
  EXPECT_EQ(::fcntl(file.descriptor, F_GETFL) & O_NONBLOCK, 0);
  std::int64_t size = 0;
  EXPECT_EQ(files::Size(file, size), 0);
  EXPECT_EQ(size, 9);
  std::uint32_t permissions = 0;
  EXPECT_EQ(files::Permissions(file, permissions), 0);
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The mode given to CreateNew loses the umask bits: with umask 077, 0640 becomes 0600.
  EXPECT_EQ(permissions, 0640u & ~static_cast<std::uint32_t>(mask));
  // Six of the nine bytes are skipped, so an 8-byte read returns only 3, starting with the value
  // 7.
  EXPECT_EQ(files::Seek(file, 6), 0);
  std::uint8_t read[8] = {};
  std::size_t got = 0;
  EXPECT_EQ(files::Read(file, read, sizeof read, got), 0);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(read[0], 7);
  EXPECT_EQ(files::Truncate(file, 4), 0);
  EXPECT_EQ(files::Close(file), 0);
  EXPECT_EQ(ReadFile("a"), (Bytes{1, 2, 3, 4}));

  EXPECT_EQ(files::Rename("a", "b"), 0);
  EXPECT_EQ(files::SyncDirectory("."), 0);
  EXPECT_EQ(files::OpenForReading("a", file), ENOENT);
  EXPECT_EQ(files::Remove("b"), 0);
  EXPECT_EQ(files::Remove("b"), ENOENT);
}

TEST_F(FilesTest, FaultHitsExactlyTheOperationItIsSetFor) {
  WriteFile("a", Bytes(10, 1));
  // Reports the open and both reads; the file is closed only if the open worked, and the close is
  // a fourth operation.
  const auto readTwice = [] {
    files::File file;
    std::uint8_t bytes[4];
    std::size_t got = 0;
    const int opened = files::OpenForReading("a", file);
    const int first = files::Read(file, bytes, sizeof bytes, got);
    const int second = files::Read(file, bytes, sizeof bytes, got);
    if (opened == 0) files::Close(file);
    return std::vector<int>{opened, first, second};
  };

  // The number counts only operations of the given kind: of open, read, read, close, the second
  // read fails and the first one does not.
  files::SetFault({Operation::kRead, 2, EIO, FaultKind::kFail});
  EXPECT_EQ(readTwice(), (std::vector<int>{0, 0, EIO}));
  EXPECT_EQ(files::OperationCount(), 4u);

  // With kAny the count covers every operation, so the first one, the open, fails.
  files::SetFault({Operation::kAny, 1, EMFILE, FaultKind::kFail});
  EXPECT_EQ(readTwice()[0], EMFILE);

  // After a crash nothing has an effect, but descriptors still go.
  const std::size_t descriptors = OpenDescriptors();
  // The open before the first read still works, and from that read on every operation returns EIO,
  // yet the descriptor count shows the close still released the open's descriptor.
  files::SetFault({Operation::kRead, 1, EIO, FaultKind::kCrash});
  EXPECT_EQ(readTwice(), (std::vector<int>{0, EIO, EIO}));
  EXPECT_EQ(files::Remove("a"), EIO);
  EXPECT_TRUE(fs::exists("a"));
  EXPECT_EQ(OpenDescriptors(), descriptors);

  files::ResetFaults();
  EXPECT_EQ(readTwice(), (std::vector<int>{0, 0, 0}));
}

TEST_F(FilesTest, WriteFailingHalfWayLeavesHalf) {
  files::File file;
  ASSERT_EQ(files::CreateNew("a", 0644, file), 0);
  // A half-way fault writes half the bytes before failing: 5150 requested, 2575 on disk.
  files::SetFault({Operation::kWrite, 1, ENOSPC, FaultKind::kFailHalfWay});
  const Bytes bytes(5150, 9);
  EXPECT_EQ(files::Write(file, bytes.data(), bytes.size()), ENOSPC);
  files::Close(file);
  EXPECT_EQ(ReadFile("a"), Bytes(2575, 9));
}

std::vector<std::pair<Operation, std::uint32_t>> seen;
// A plain function cannot capture, so Record appends to this file-level vector, which the test
// clears first.
void Record(Operation operation, std::uint32_t number) { seen.emplace_back(operation, number); }

TEST_F(FilesTest, ObserverSeesEveryOperationInOrder) {
  seen.clear();
  files::SetObserver(Record);
  files::File file;
  files::CreateNew("a", 0644, file);
  files::Close(file);
  files::Remove("a");
  files::Remove("a");
  files::SetObserver(nullptr);
  // Numbers run across operations of every kind, and a Remove that fails with ENOENT is still
  // reported.
  EXPECT_EQ(seen, (std::vector<std::pair<Operation, std::uint32_t>>{{Operation::kCreate, 1},
                                                                    {Operation::kClose, 2},
                                                                    {Operation::kRemove, 3},
                                                                    {Operation::kRemove, 4}}));
}

}  // namespace
}  // namespace escadrille
