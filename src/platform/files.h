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

int OpenForReading(std::string_view name, File& file);
int OpenForReadingAndWriting(std::string_view name, File& file);
// A file that must not exist yet, for writing, with the given permission bits
// (less the umask, as for every new file).
int CreateNew(std::string_view name, std::uint32_t permissions, File& file);

// Up to bytes bytes into into; fewer (got) only at the end of the file.
int Read(File file, std::uint8_t* into, std::size_t bytes, std::size_t& got);
// All count bytes, or an error.
int Write(File file, const std::uint8_t* bytes, std::size_t count);
int Seek(File file, std::int64_t position);
int Size(File file, std::int64_t& size);
// The permission bits of the file's mode (07777).
int Permissions(File file, std::uint32_t& permissions);
int Truncate(File file, std::int64_t size);
// Waits until the file's contents are on the disk.
int Flush(File file);
// The file is closed even when an error is reported.
int Close(File& file);

// Replaces to by from in one step, whatever happens to the machine meanwhile.
int Rename(std::string_view from, std::string_view to);
int Remove(std::string_view name);
// Waits until the current directory's entries (a rename) are on the disk.
int SyncDirectory();

}  // namespace escadrille::files
