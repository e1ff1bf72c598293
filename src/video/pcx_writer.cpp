// Writes pictures in the PCX subset the loader reads, with a complete header
// so that common image tools open them too: 320 x 200, 8 bits, one plane,
// run-length encoded row by row, then the byte 12 and the 256 colours.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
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

}  // namespace

bool SavePcx(std::string_view name, const std::uint8_t* pixels,
             const std::uint8_t (&palette)[kPaletteBytes]) {
  std::uint8_t header[kHeaderBytes];
  MakeHeader(header);
  std::vector<std::uint8_t> bytes(std::begin(header), std::end(header));
  // At worst every pixel takes a count byte and a value byte.
  std::uint8_t encoded[2 * kWidth];
  for (std::size_t y = 0; y < kHeight; ++y) {
    const std::size_t count = EncodeRow(pixels + y * kWidth, encoded);
    bytes.insert(bytes.end(), encoded, encoded + count);
  }
  bytes.push_back(kPaletteMarker);
  bytes.insert(bytes.end(), palette, palette + kPaletteBytes);
  return files::WriteWholeFile(name, bytes.data(), bytes.size()) == 0;
}

}  // namespace escadrille
