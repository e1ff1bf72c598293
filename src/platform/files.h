// The game's files: every picture and the score file is opened, read and
// written through these routines, with names relative to the current
// directory. Only regular files are opened; a directory, a FIFO or a device in
// a file's place is refused at once, never waited on.
//
// Each routine returns 0 or the system's error number (an errno value), or
// kNotAFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace escadrille::files {

// The name is there, but it is a directory, a FIFO, a device or a socket.
inline constexpr int kNotAFile = -1;

struct File {
  int descriptor = -1;
};

inline constexpr std::size_t kMaxPath = 4096;

// The two places of the game's files: where the pictures are read and where
// the score file is kept. Both are the current directory unless set.
enum class Place : std::uint8_t { data, save };
// False when the directory's name is too long to be used.
bool SetDirectory(Place place, std::string_view directory);
std::string_view DirectoryOf(Place place);  // "." when not set

// A file's name within its place, as the routines below take it. A name too
// long for the system is kept too long, so that opening it fails.
struct Path {
  char text[kMaxPath + 1];
  std::size_t length;
  std::string_view View() const { return {text, length}; }
};
Path PathIn(Place place, std::string_view name);
// The file a name stands for, following symbolic links (a relative link from
// the link's own directory); the name itself when it is no link. The file at
// the end need not exist.
Path FinalTarget(std::string_view name);
// The directory part of a name: "." for a name without one.
std::string_view DirectoryPart(const Path& path);

// An installed game (its binary in PREFIX/bin, its pictures in
// PREFIX/share/escadrille) reads its pictures from there and keeps its score
// file in $XDG_DATA_HOME/escadrille (~/.local/share/escadrille); run from
// anywhere else, both stay the current directory. True when installed.
bool FindInstalledPlaces();

// Makes the place's directory, and its parents, where they are missing.
int MakeDirectory(Place place);
// Likewise for any directory.
int MakeDirectories(std::string_view directory);

int OpenForReading(std::string_view name, File& file);
int OpenForReadingAndWriting(std::string_view name, File& file);
// A file that must not exist yet, for writing, with the given permission bits
// (less the umask, as for every new file).
int CreateNew(std::string_view name, std::uint32_t permissions, File& file);

// A regular file of that name made anew with these bytes (mode 0644 less the
// umask), or none at all: a file half written is removed. Whatever else has
// the name (a directory, a FIFO, a device) is left alone and refused.
int WriteWholeFile(std::string_view name, const std::uint8_t* bytes, std::size_t count);

// Up to bytes bytes into into; fewer (got) only at the end of the file.
int Read(File file, std::uint8_t* into, std::size_t bytes, std::size_t& got);
// All count bytes, or an error.
int Write(File file, const std::uint8_t* bytes, std::size_t count);
int Seek(File file, std::int64_t position);
int Size(File file, std::int64_t& size);
// The permission bits of the file's mode (07777).
int Permissions(File file, std::uint32_t& permissions);
// The file's owner and group.
int Owner(File file, std::uint32_t& user, std::uint32_t& group);
// Gives the file that owner and group, or where only the group may be set
// (an ordinary user, in one of their own groups), that group alone.
int SetOwner(File file, std::uint32_t user, std::uint32_t group);
int Truncate(File file, std::int64_t size);
// Waits until the file's contents are on the disk.
int Flush(File file);
// The file is closed even when an error is reported.
int Close(File& file);

// Replaces to by from in one step, whatever happens to the machine meanwhile.
int Rename(std::string_view from, std::string_view to);
int Remove(std::string_view name);
// Waits until a directory's entries (a rename) are on the disk.
int SyncDirectory(std::string_view directory);

}  // namespace escadrille::files
