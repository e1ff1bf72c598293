// Writes pictures in the PCX subset the loader reads, with a complete header
// so that common image tools open them too: 320 x 200, 8 bits, one plane,
// run-length encoded row by row, then the byte 12 and the 256 colours.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "video/pcx.h"

namespace escadrille {

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kWidth = 320;
constexpr std::size_t kHeight = 200;
constexpr std::uint8_t kCountFlag = 192;
constexpr std::size_t kLongestRun = 63;
constexpr std::uint8_t kPaletteMarker = 12;

void PutWord(std::uint8_t* at, unsigned value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void MakeHeader(std::uint8_t (&header)[kHeaderBytes]) {
  std::memset(header, 0, sizeof header);
  header[0] = 10;          // manufacturer: ZSoft
  header[1] = 5;           // version: 256-colour palette at the end
  header[2] = 1;           // run-length encoding
  header[3] = 8;           // bits per pixel and plane
  PutWord(header + 4, 0);  // window: left, top, right, bottom (inclusive)
  PutWord(header + 6, 0);
  PutWord(header + 8, kWidth - 1);
  PutWord(header + 10, kHeight - 1);
  PutWord(header + 12, 72);  // dots per inch, across and down
  PutWord(header + 14, 72);
  // Bytes 16..63, the 16-colour palette, stay 0: the real one is at the end.
  header[65] = 1;                // planes
  PutWord(header + 66, kWidth);  // bytes per line (even, as the format wants)
  PutWord(header + 68, 1);       // palette info: colour
  PutWord(header + 70, kWidth);  // screen size
  PutWord(header + 72, kHeight);
}

// One row as runs that never cross into the next row, which some readers
// require; a value that looks like a count byte always goes with a count.
std::size_t EncodeRow(const std::uint8_t* row, std::uint8_t* out) {
  std::size_t written = 0;
  for (std::size_t x = 0; x < kWidth;) {
    const std::uint8_t value = row[x];
    std::size_t run = 1;
    while (x + run < kWidth && run < kLongestRun && row[x + run] == value) ++run;
    if (run > 1 || value >= kCountFlag) {
      out[written++] = static_cast<std::uint8_t>(kCountFlag + run);
    }
    out[written++] = value;
    x += run;
  }
  return written;
}

class OutputFile {
 public:
  explicit OutputFile(std::string path)
      : path_(std::move(path)),
        descriptor_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (descriptor_ >= 0) Discard();
  }

  bool IsOpen() const { return descriptor_ >= 0; }

  bool Write(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      const ssize_t n = ::write(descriptor_, bytes, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Finish() {
    const bool regular = IsRegular();
    if (::close(std::exchange(descriptor_, -1)) == 0) return true;
    if (regular) ::unlink(path_.c_str());
    return false;
  }

 private:
  // A picture not finished is not left behind; only a regular file is
  // removed, never a device that happened to be named.
  void Discard() {
    const bool regular = IsRegular();
    ::close(std::exchange(descriptor_, -1));
    if (regular) ::unlink(path_.c_str());
  }

  bool IsRegular() const {
    struct stat status;
    return ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
  }

  std::string path_;
  int descriptor_;
};

}  // namespace

bool SavePcx(std::string_view name, const std::uint8_t* pixels,
             const std::uint8_t (&palette)[kPaletteBytes]) {
  OutputFile file{std::string(name)};
  if (!file.IsOpen()) return false;

  std::uint8_t header[kHeaderBytes];
  MakeHeader(header);
  if (!file.Write(header, sizeof header)) return false;

  // At worst every pixel takes a count byte and a value byte.
  std::uint8_t encoded[2 * kWidth];
  for (std::size_t y = 0; y < kHeight; ++y) {
    const std::size_t bytes = EncodeRow(pixels + y * kWidth, encoded);
    if (!file.Write(encoded, bytes)) return false;
  }

  const std::uint8_t marker = kPaletteMarker;
  if (!file.Write(&marker, 1) || !file.Write(palette, kPaletteBytes)) return false;
  return file.Finish();
}

}  // namespace escadrille
