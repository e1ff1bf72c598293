// The picture loader and the colour table. The game's pictures are all 320 x 200,
// 8 bits a pixel, run-length encoded, with the 256 colours in the last 768 bytes
// of the file; the header is never read, so a file of another shape is decoded
// as if it were one of these.
#include "video/pcx.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace escadrille {

std::uint8_t Palette[kPaletteBytes];

namespace {

constexpr std::int64_t kHeaderBytes = 128;
// The pixel data is read in blocks of this size into a buffer on the stack.
constexpr std::size_t kBlockBytes = 1000;
constexpr std::uint8_t kCountFlag = 192;  // a byte from 192 up is a count: 0..63 pixels

// The error stop reports DOS error numbers, as the game always has. How the
// system's errors map onto them:
//
//   errno                                  | DOS | meaning
//   ---------------------------------------+-----+---------------------------
//   ENOENT                                 |   2 | file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP           |   3 | path not found
//   EMFILE, ENFILE                         |   4 | too many open files
//   EACCES, EPERM, EROFS, ETXTBSY, EISDIR  |   5 | file access denied
//   not a regular file (a directory, a     |   5 |
//    FIFO, a device)                       |     |
//   EBADF                                  |   6 | invalid file handle
//   ENOMEM                                 |   8 | not enough memory
//   any other error of open                |   5 | file access denied
//   any other error of size, seek, read,   | 100 | disk read error
//   close                                  |     |
//   palette read shorter than 768 bytes    | 100 | disk read error (short read)
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kReadError = 100;

int DosError(int error, int otherwise) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case files::kNotAFile: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    default: return otherwise;
  }
}

// One picture file, open for reading from the constructor to Close. Every
// operation is checked and a failure is the error stop; an error stop thrown
// while the file is open still closes it on the way out.
class PictureFile {
 public:
  PictureFile(const char* operation, std::string_view name) {
    // The game's strings hold at most 255 characters.
    const std::size_t length = std::min<std::size_t>(name.size(), kMaxName);
    std::memcpy(path_, name.data(), length);
    path_[length] = '\0';
    std::snprintf(location_, sizeof location_, "%s(%s)", operation, path_);

    const int error =
        files::OpenForReading(files::PathIn(files::Place::data, {path_, length}).View(), file_);
    if (error != 0) Fail(DosError(error, kAccessDenied));
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  ~PictureFile() {
    if (file_.descriptor >= 0) files::Close(file_);
  }

  std::int64_t Size() {
    std::int64_t size = 0;
    Check(files::Size(file_, size));
    return size;
  }

  void Seek(std::int64_t position) { Check(files::Seek(file_, position)); }

  // Up to bytes bytes; fewer only at the end of the file.
  std::size_t Read(std::uint8_t* into, std::size_t bytes) {
    std::size_t got = 0;
    Check(files::Read(file_, into, bytes, got));
    return got;
  }

  // The file is closed even when close reports an error.
  void Close() { Check(files::Close(file_)); }

  [[noreturn]] void Fail(int number) const { RuntimeError(number, location_); }

 private:
  void Check(int error) const {
    if (error != 0) Fail(DosError(error, kReadError));
  }

  static constexpr std::size_t kMaxName = 255;
  char path_[kMaxName + 1];
  char location_[kMaxName + 32];
  files::File file_;
};

// Steps shared by both loads: the last 768 bytes become Palette and are sent
// to the colour table.
void ReadPalette(PictureFile& file) {
  const std::int64_t size = file.Size();
  // Too short to hold a palette: a short read, without seeking before the start.
  if (size < static_cast<std::int64_t>(kPaletteBytes)) file.Fail(kReadError);
  file.Seek(size - static_cast<std::int64_t>(kPaletteBytes));
  std::uint8_t colours[kPaletteBytes];
  if (file.Read(colours, kPaletteBytes) != kPaletteBytes) file.Fail(kReadError);
  std::memcpy(Palette, colours, kPaletteBytes);
  SetPalette();
}

// The run-length stream from byte 128 on, read through one block at a time.
// Once the file has no more bytes, every pixel still missing is 0: a picture
// that ends early always shows the same, whatever was loaded before it.
void DecodePixels(PictureFile& file, PixelBuffer destination) {
  std::uint8_t block[kBlockBytes];
  std::size_t filled = 0;  // bytes the last fill got
  std::size_t next = 0;    // next unused byte of the block
  std::size_t pixel = 0;

  // The next byte of the stream, refilling the block when it is used up;
  // false once the file has nothing more.
  const auto nextByte = [&](std::uint8_t& byte) {
    if (next == filled) {
      filled = file.Read(block, kBlockBytes);
      next = 0;
      if (filled == 0) return false;
    }
    byte = block[next++];
    return true;
  };

  while (pixel < kBufferBytes) {
    // Plain pixels within the block, without the refill test for each byte.
    while (next < filled && block[next] < kCountFlag && pixel < kBufferBytes) {
      destination[pixel++] = block[next++];
    }
    if (pixel == kBufferBytes) break;

    std::uint8_t code;
    if (!nextByte(code)) break;
    if (code < kCountFlag) {
      destination[pixel++] = code;
      continue;
    }
    // The value byte may be the first byte of the next block.
    std::uint8_t value;
    if (!nextByte(value)) break;
    // A run reaching past the last pixel is cut there.
    const std::size_t count =
        std::min(static_cast<std::size_t>(code - kCountFlag), kBufferBytes - pixel);
    std::memset(destination + pixel, value, count);
    pixel += count;
  }
  std::memset(destination + pixel, 0, kBufferBytes - pixel);
}

}  // namespace

void SetPalette() {
  for (std::size_t entry = 0; entry < 256; ++entry) {
    const std::uint8_t* colour = Palette + 3 * entry;
    SetDacColour(static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(colour[0] >> 2),
                 static_cast<std::uint8_t>(colour[1] >> 2),
                 static_cast<std::uint8_t>(colour[2] >> 2));
  }
}

void LoadPcx(std::string_view name, PixelBuffer destination) {
  PictureFile file("LoadPcx", name);
  ReadPalette(file);
  file.Seek(kHeaderBytes);
  DecodePixels(file, destination);
  file.Close();
}

void LoadPalette(std::string_view name) {
  PictureFile file("LoadPalette", name);
  ReadPalette(file);
  file.Close();
}

}  // namespace escadrille
