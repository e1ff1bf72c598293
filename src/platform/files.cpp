// The game's files on a POSIX system, and the counting and failing of their
// operations that the tests arm.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_faults.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In the browser the files live in memory, and a directory is on the disk
// once the page has copied it into IndexedDB: every change since the last
// copy in one transaction, which a closed tab cancels whole. The page queues
// the copies one after the other.
EM_JS(void, PersistDirectory, (const char* path), {
  if (Module['persistDirectory']) Module['persistDirectory'](UTF8ToString(path));
});
#endif

namespace escadrille::files {
namespace {

// ---- Faults -------------------------------------------------------------------

constexpr std::size_t kKinds = static_cast<std::size_t>(Operation::kAny) + 1;

// The one armed fault, the counters since it was armed, and the crashed flag. SetFault and
// ResetFaults both assign {}, which zeroes the counters and clears crashed.
struct FaultState {
  Fault fault;
  std::uint32_t counts[kKinds];  // per kind; the last one counts all kinds
  bool crashed;
  Observer observer;
};

// Zero-initialized at namespace scope, so nothing is armed until SetFault is called.
FaultState faults;

// Enter returns kHalfWay only for a write; Write is the only caller that acts on it.
enum class Verdict : std::uint8_t { kRun, kFail, kHalfWay };

struct Gate {
  Verdict verdict;
  int error;
};

// Every operation passes here first: counted, shown to the observer, and
// failed when the armed fault says so.
Gate Enter(Operation operation) {
  // Counts are 1-based. The first operation after a reset is number 1. A fault of {kAny,
  // occurrence 3} hits the third operation of any kind, while {kWrite, 2} hits the second write,
  // however many other operations come between.
  const std::uint32_t number = ++faults.counts[static_cast<std::size_t>(Operation::kAny)];
  const std::uint32_t ofKind = ++faults.counts[static_cast<std::size_t>(operation)];
  // The observer sees every operation, before its verdict, including those after a crash.
  if (faults.observer != nullptr) faults.observer(operation, number);
  const Fault& fault = faults.fault;
  // Checked after counting, so the counters keep rising while every operation fails with the
  // fault's error.
  if (faults.crashed) return {Verdict::kFail, fault.error};
  // An occurrence of 0 arms nothing, so a zeroed Fault lets every operation run.
  const bool hit =
      fault.occurrence != 0 && (fault.operation == Operation::kAny
                                    ? number == fault.occurrence
                                    : fault.operation == operation && ofKind == fault.occurrence);
  if (!hit) return {Verdict::kRun, 0};
  switch (fault.kind) {
    // From this operation on, every operation fails until SetFault or ResetFaults.
    case FaultKind::kCrash: faults.crashed = true; return {Verdict::kFail, fault.error};
    case FaultKind::kFailHalfWay:
      // Only a write can stop half way; for any other operation kFailHalfWay is a plain failure.
      if (operation == Operation::kWrite) return {Verdict::kHalfWay, fault.error};
      return {Verdict::kFail, fault.error};
    case FaultKind::kFail: break;
  }
  return {Verdict::kFail, fault.error};
}

// ---- Names --------------------------------------------------------------------

struct Places {
  // Indexed by Place (data 0, save 1). The text is not NUL-terminated and length holds its size; a
  // length of 0 means the current directory.
  char directory[2][kMaxPath];
  std::size_t length[2];
};
Places places;

// The name as the system takes it: NUL-terminated, or false when too long.
bool ToPath(std::string_view name, char (&path)[kMaxPath]) {
  // The name must be shorter than kMaxPath to leave room for the NUL, so a name of exactly 4096
  // characters is refused.
  if (name.size() >= kMaxPath) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return true;
}

// Flags are the access mode. The descriptor is stored only on success; on any failure file is left
// as it was.
int Opened(int flags, std::string_view name, File& file) {
  char path[kMaxPath];
  if (!ToPath(name, path)) return ENAMETOOLONG;
  // Looked at before opening: opening a device may already do something.
  struct stat status;
  // A failed stat, such as a missing name, is not reported here; the open below reports it.
  if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return kNotAFile;
  // Without O_NONBLOCK, a FIFO put there since would hold the open until a
  // writer came, and no signal would end the wait.
  const int descriptor = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A missing name fails here with ENOENT.
  if (descriptor < 0) return errno;
  int error = 0;
  // Checks the object actually opened, since the name may have been replaced between the stat and
  // the open.
  if (::fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = kNotAFile;
  } else {
    // Clears O_NONBLOCK so later reads and writes on the file behave normally.
    const int mode = ::fcntl(descriptor, F_GETFL);
    if (mode < 0 || ::fcntl(descriptor, F_SETFL, mode & ~O_NONBLOCK) != 0) error = errno;
  }
  // Every failure after the open closes the descriptor, so none is left behind.
  if (error != 0) {
    ::close(descriptor);
    return error;
  }
  file.descriptor = descriptor;
  return 0;
}

}  // namespace

// ---- The operations -------------------------------------------------------------

int OpenForReading(std::string_view name, File& file) {
  // Counted as kOpen before the name is checked. A failing gate returns the fault's error without
  // touching the system.
  const Gate gate = Enter(Operation::kOpen);
  if (gate.verdict != Verdict::kRun) return gate.error;
  return Opened(O_RDONLY, name, file);
}

int OpenForReadingAndWriting(std::string_view name, File& file) {
  const Gate gate = Enter(Operation::kOpen);
  if (gate.verdict != Verdict::kRun) return gate.error;
  return Opened(O_RDWR, name, file);
}

// Each step goes through its own counted routine. Replacing an existing file costs six operations:
// open, close, remove, create, write, close.
int WriteWholeFile(std::string_view name, const std::uint8_t* bytes, std::size_t count) {
  File existing;
  const int opened = OpenForReading(name, existing);
  // Other open errors, such as ENOENT, fall through to CreateNew, which reports any real obstacle.
  if (opened == kNotAFile) return kNotAFile;
  if (opened == 0) {
    Close(existing);
    // The old file must go first, because CreateNew's O_EXCL would fail with EEXIST.
    if (const int removed = Remove(name); removed != 0) return removed;
  }
  File file;
  if (const int created = CreateNew(name, 0644, file); created != 0) return created;
  int failure = Write(file, bytes, count);
  // Close always runs. Its error is reported only when the write succeeded, so a write error takes
  // precedence.
  if (const int closed = Close(file); failure == 0) failure = closed;
  // Removes the partly written file; the result of the removal is not reported.
  if (failure != 0) Remove(name);
  return failure;
}

int CreateNew(std::string_view name, std::uint32_t permissions, File& file) {
  const Gate gate = Enter(Operation::kCreate);
  if (gate.verdict != Verdict::kRun) return gate.error;
  char path[kMaxPath];
  // The gate has already counted the operation even when the name is then refused.
  if (!ToPath(name, path)) return ENAMETOOLONG;
  // O_EXCL: whatever already has the name, even a FIFO or a link, is never opened.
  const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                static_cast<mode_t>(permissions & 07777));
  if (descriptor < 0) return errno;
  file.descriptor = descriptor;
  return 0;
}

// got is zeroed first, so a failing gate reports 0 bytes. Reading a 10-byte file with bytes = 16
// returns 0 with got = 10. On a system error, got keeps the bytes read so far.
int Read(File file, std::uint8_t* into, std::size_t bytes, std::size_t& got) {
  got = 0;
  const Gate gate = Enter(Operation::kRead);
  if (gate.verdict != Verdict::kRun) return gate.error;
  while (got < bytes) {
    const ssize_t n = ::read(file.descriptor, into + got, bytes - got);
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return errno;
    }
    // A read of 0 means end of file, which ends the loop without an error.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// Loops because write may take fewer bytes than asked.
int WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(descriptor, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write of 0 bytes while bytes remain is reported as ENOSPC, so the loop cannot spin.
    if (n == 0) return ENOSPC;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

// One Write counts as one operation, however many write calls it takes.
int Write(File file, const std::uint8_t* bytes, std::size_t count) {
  const Gate gate = Enter(Operation::kWrite);
  if (gate.verdict == Verdict::kFail) return gate.error;
  if (gate.verdict == Verdict::kHalfWay) {
    // Writes the first half, rounded down (7 bytes writes 3), then returns the fault's error, or
    // the system's error if that partial write itself failed.
    const int error = WriteAll(file.descriptor, bytes, count / 2);
    return error != 0 ? error : gate.error;
  }
  return WriteAll(file.descriptor, bytes, count);
}

int Seek(File file, std::int64_t position) {
  const Gate gate = Enter(Operation::kSeek);
  if (gate.verdict != Verdict::kRun) return gate.error;
  // Always positions from the start of the file.
  if (::lseek(file.descriptor, static_cast<off_t>(position), SEEK_SET) < 0) return errno;
  return 0;
}

int Size(File file, std::int64_t& size) {
  const Gate gate = Enter(Operation::kSize);
  if (gate.verdict != Verdict::kRun) return gate.error;
  struct stat status;
  if (::fstat(file.descriptor, &status) != 0) return errno;
  size = status.st_size;
  return 0;
}

int Permissions(File file, std::uint32_t& permissions) {
  const Gate gate = Enter(Operation::kPermissions);
  if (gate.verdict != Verdict::kRun) return gate.error;
  struct stat status;
  if (::fstat(file.descriptor, &status) != 0) return errno;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type.
  permissions = status.st_mode & 07777;
  return 0;
}

int Owner(File file, std::uint32_t& user, std::uint32_t& group) {
  const Gate gate = Enter(Operation::kOwner);
  if (gate.verdict != Verdict::kRun) return gate.error;
  struct stat status;
  if (::fstat(file.descriptor, &status) != 0) return errno;
  user = status.st_uid;
  group = status.st_gid;
  return 0;
}

int SetOwner(File file, std::uint32_t user, std::uint32_t group) {
  const Gate gate = Enter(Operation::kSetOwner);
  if (gate.verdict != Verdict::kRun) return gate.error;
  if (::fchown(file.descriptor, user, group) == 0) return 0;
  const int error = errno;
  // A uid of -1 leaves the owner as it is and changes only the group. When both attempts fail, the
  // first attempt's error is returned.
  if (::fchown(file.descriptor, static_cast<uid_t>(-1), group) == 0) return 0;
  return error;
}

int Truncate(File file, std::int64_t size) {
  const Gate gate = Enter(Operation::kTruncate);
  if (gate.verdict != Verdict::kRun) return gate.error;
  if (::ftruncate(file.descriptor, static_cast<off_t>(size)) != 0) return errno;
  return 0;
}

int Flush(File file) {
  const Gate gate = Enter(Operation::kFlush);
  if (gate.verdict != Verdict::kRun) return gate.error;
  if (::fsync(file.descriptor) != 0) return errno;
  return 0;
}

// The caller's File is marked -1 before anything else, so it reads as closed on every path.
int Close(File& file) {
  const Gate gate = Enter(Operation::kClose);
  const int descriptor = file.descriptor;
  file.descriptor = -1;
  if (gate.verdict != Verdict::kRun) {
    // A failed close still lets the descriptor go, as a crashed process's would.
    ::close(descriptor);
    return gate.error;
  }
  if (::close(descriptor) != 0) return errno;
  return 0;
}

int Rename(std::string_view from, std::string_view to) {
  const Gate gate = Enter(Operation::kRename);
  if (gate.verdict != Verdict::kRun) return gate.error;
  char fromPath[kMaxPath], toPath[kMaxPath];
  // Either name being too long gives ENAMETOOLONG.
  if (!ToPath(from, fromPath) || !ToPath(to, toPath)) return ENAMETOOLONG;
  if (std::rename(fromPath, toPath) != 0) return errno;
  return 0;
}

int Remove(std::string_view name) {
  const Gate gate = Enter(Operation::kRemove);
  if (gate.verdict != Verdict::kRun) return gate.error;
  char path[kMaxPath];
  if (!ToPath(name, path)) return ENAMETOOLONG;
  // unlink removes a name that is not a directory.
  if (::unlink(path) != 0) return errno;
  return 0;
}

int SyncDirectory(std::string_view directory) {
  const Gate gate = Enter(Operation::kSyncDirectory);
  if (gate.verdict != Verdict::kRun) return gate.error;
  char path[kMaxPath];
  if (!ToPath(directory, path)) return ENAMETOOLONG;
#ifdef __EMSCRIPTEN__
  // Asks the page to copy the directory into IndexedDB; the fsync below still runs.
  PersistDirectory(path);
#endif
  // O_DIRECTORY makes the open fail when the name is not a directory.
  const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  // errno is captured before close can change it.
  const int error = ::fsync(descriptor) != 0 ? errno : 0;
  ::close(descriptor);
  return error;
}

// ---- Places ---------------------------------------------------------------------

bool SetDirectory(Place place, std::string_view directory) {
  const auto index = static_cast<std::size_t>(place);
  // A name that is too long leaves the place's previous setting unchanged.
  if (directory.size() >= kMaxPath) return false;
  // Setting an empty string gives a length of 0, which makes the place the current directory
  // again.
  std::memcpy(places.directory[index], directory.data(), directory.size());
  places.length[index] = directory.size();
  return true;
}

std::string_view DirectoryOf(Place place) {
  const auto index = static_cast<std::size_t>(place);
  if (places.length[index] == 0) return ".";
  return {places.directory[index], places.length[index]};
}

Path PathIn(Place place, std::string_view name) {
  Path path{};
  const auto index = static_cast<std::size_t>(place);
  const std::string_view directory(places.directory[index], places.length[index]);
  const auto append = [&path](std::string_view part) {
    // Room runs to kMaxPath + 1 characters, which can fill text with no NUL. An over-long result
    // therefore stays over-long, and ToPath refuses it.
    const std::size_t room = kMaxPath + 1 - path.length;
    const std::size_t taken = std::min(part.size(), room);
    std::memcpy(path.text + path.length, part.data(), taken);
    path.length += taken;
  };
  // Names that are already absolute, and the current directory, need no prefix.
  if (!directory.empty() && !name.starts_with('/')) {
    append(directory);
    // With directory "/d" and name "x", the separator is added, giving "/d/x". With "/d/", it is
    // not added.
    if (!directory.ends_with('/')) append("/");
  }
  append(name);
  return path;
}

Path FinalTarget(std::string_view name) {
  Path path{};
  const auto set = [&path](std::string_view text) {
    // Capped at kMaxPath, a length that ToPath refuses, so an over-long name ends the loop below.
    path.length = std::min(text.size(), kMaxPath);
    std::memcpy(path.text, text.data(), path.length);
  };
  set(name);
  // As many links as the system itself follows; a loop ends at the last.
  for (int links = 0; links < 40; ++links) {
    char current[kMaxPath];
    if (!ToPath(path.View(), current)) break;
    struct stat status;
    // A name that cannot be looked at, or is not a link, ends the search and is itself the answer.
    if (::lstat(current, &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[kMaxPath];
    const ssize_t length = ::readlink(current, target, sizeof target);
    // readlink adds no NUL. A result that fills the buffer may be cut short, so the search stops
    // there.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const std::string_view link(target, static_cast<std::size_t>(length));
    // An absolute link replaces the whole path.
    if (link.starts_with('/')) {
      set(link);
      continue;
    }
    // Relative to the directory that holds the link.
    const std::string_view here = path.View();
    // The link is joined to everything up to and including the last slash. "saves/score" linking
    // to "../x" becomes "saves/../x".
    const std::size_t slash = here.rfind('/');
    // Large enough for two names each shorter than kMaxPath; set then caps the join at kMaxPath.
    char joined[2 * kMaxPath];
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view() : here.substr(0, slash + 1);
    if (!directory.empty()) std::memcpy(joined, directory.data(), directory.size());
    std::memcpy(joined + directory.size(), link.data(), link.size());
    set({joined, directory.size() + link.size()});
  }
  return path;
}

// "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".". The result views path's text, so path
// must outlive it.
std::string_view DirectoryPart(const Path& path) {
  const std::string_view name = path.View();
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool FindInstalledPlaces() {
  char binary[kMaxPath];
  // One byte is held back for the NUL added below.
  const ssize_t length = ::readlink("/proc/self/exe", binary, sizeof binary - 1);
  if (length <= 0) return false;
  binary[length] = '\0';
  // PREFIX/bin/escadrille -> PREFIX
  std::string_view prefix(binary, static_cast<std::size_t>(length));
  // Strips two components: "/usr/bin/escadrille" becomes "/usr/bin", then "/usr".
  for (int level = 0; level < 2; ++level) {
    const std::size_t slash = prefix.rfind('/');
    // A name with fewer than two slashes has no prefix to find.
    if (slash == std::string_view::npos) return false;
    prefix = prefix.substr(0, slash);
  }
  char pictures[kMaxPath];
  const int written = std::snprintf(pictures, sizeof pictures, "%.*s/share/escadrille",
                                    static_cast<int>(prefix.size()), prefix.data());
  // The 8 spare bytes fit "/vq.pcx" (7 characters) and its NUL in sheet.
  if (written <= 0 || static_cast<std::size_t>(written) + 8 >= sizeof pictures) return false;
  char sheet[kMaxPath + 8];
  std::snprintf(sheet, sizeof sheet, "%s/vq.pcx", pictures);
  struct stat status;
  // The install counts only when vq.pcx is there and is a regular file.
  if (::stat(sheet, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // The data place is set before any save place is chosen, so it stays set even when the next step
  // finds no home.
  SetDirectory(Place::data, pictures);

  char saves[kMaxPath];
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_DATA_HOME is to be ignored.
  if (dataHome != nullptr && dataHome[0] == '/') {
    std::snprintf(saves, sizeof saves, "%s/escadrille", dataHome);
  } else if (home != nullptr && home[0] == '/') {
    std::snprintf(saves, sizeof saves, "%s/.local/share/escadrille", home);
  } else {
    // The data place is already set; the save place keeps its earlier value.
    return true;  // nowhere better than the current directory
  }
  // The directory is only named here; MakeDirectory(Place::save) creates it.
  SetDirectory(Place::save, saves);
  return true;
}

// An unset place gives ".", which already exists.
int MakeDirectory(Place place) { return MakeDirectories(DirectoryOf(place)); }

// Runs no gate, so it is never counted or failed by a fault.
int MakeDirectories(std::string_view directory) {
  char path[kMaxPath];
  if (!ToPath(directory, path)) return ENAMETOOLONG;
  // Each parent in turn, as mkdir -p does.
  for (char* slash = std::strchr(path + 1, '/');; slash = std::strchr(slash + 1, '/')) {
    if (slash != nullptr) *slash = '\0';
    // A component that already exists is not an error.
    if (::mkdir(path, 0755) != 0 && errno != EEXIST) return errno;
    // When no slash is left, the whole name has just been made.
    if (slash == nullptr) return 0;
    *slash = '/';
  }
}

// ---- Tests' controls ----------------------------------------------------------------

void SetFault(Fault fault) {
  // Keeps the observer, but zeroes the counters and the crashed flag.
  const Observer observer = faults.observer;
  faults = {};
  faults.fault = fault;
  faults.observer = observer;
}

// Also drops the observer.
void ResetFaults() { faults = {}; }

// Operations of every kind since the last SetFault or ResetFaults.
std::uint32_t OperationCount() { return faults.counts[static_cast<std::size_t>(Operation::kAny)]; }

void SetObserver(Observer observer) { faults.observer = observer; }

}  // namespace escadrille::files
