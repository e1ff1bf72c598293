// F12's PNG without libpng: the rows go into the zlib stream as one stored
// (uncompressed) block, which every PNG reader takes. 200 rows of 321 bytes
// fit in one block.
#include <array>
#include <cstddef>

#include "platform/screen_png.h"

namespace escadrille::machine {
namespace {

constexpr std::size_t kRowBytes = 1 + kScreenWidth;  // the filter byte (none), then the row
constexpr std::size_t kImageBytes = kRowBytes * kScreenHeight;
static_assert(kImageBytes <= 0xFFFF, "one stored block holds at most 65535 bytes");

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // The reflected CRC-32 polynomial that PNG chunks use, applied bit by bit for each of the 256
    // byte values.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

struct Chunk {
  std::vector<std::uint8_t>& out;
  std::uint32_t crc = 0xFFFFFFFFu;

  void Raw(const std::uint8_t* bytes, std::size_t count) {
    out.insert(out.end(), bytes, bytes + count);
  }
  void Bytes(const std::uint8_t* bytes, std::size_t count) {
    // Table-driven CRC update, low byte first; Raw alone skips it, so the chunk length stays
    // outside the CRC.
    for (std::size_t i = 0; i < count; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    Raw(bytes, count);
  }
  void Byte(std::uint8_t byte) { Bytes(&byte, 1); }
  void BigEndian(std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    Bytes(bytes, sizeof bytes);
  }
  // Length and type; the CRC covers the type and the data.
  void Begin(const char (&type)[5], std::uint32_t length) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    Raw(bytes, sizeof bytes);
    // Reset here, so each chunk's CRC starts afresh and covers only its type and data.
    crc = 0xFFFFFFFFu;
    Bytes(reinterpret_cast<const std::uint8_t*>(type), 4);
  }
  void End() {
    // The final inversion that CRC-32 requires, written big-endian after the data.
    const std::uint32_t value = crc ^ 0xFFFFFFFFu;
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    Raw(bytes, sizeof bytes);
  }
};

}  // namespace

bool EncodeScreenPng(const std::uint8_t* screen, const DacColour (&dac)[256],
                     std::vector<std::uint8_t>& out) {
  // Room for everything appended: 8 signature bytes, IHDR 25 (12 of framing plus 13), PLTE 780 (12
  // plus 768), the rows, IDAT's 23 other bytes (12 of framing, 2 zlib, 5 block header, 4 Adler)
  // and IEND 12.
  out.reserve(out.size() + 8 + 25 + 780 + kImageBytes + 23 + 12);
  Chunk png{out};
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.Raw(kSignature, sizeof kSignature);

  png.Begin("IHDR", 13);
  png.BigEndian(kScreenWidth);
  png.BigEndian(kScreenHeight);
  constexpr std::uint8_t kHeader[5] = {8, 3, 0, 0,
                                       0};  // 8 bits, palette, deflate, no filter, no interlace
  png.Bytes(kHeader, sizeof kHeader);
  png.End();

  png.Begin("PLTE", 3 * 256);
  for (const DacColour& colour : dac) {
    png.Byte(EightBitLevel(colour.red));
    png.Byte(EightBitLevel(colour.green));
    png.Byte(EightBitLevel(colour.blue));
  }
  png.End();

  // zlib header (deflate, 32K window, no dictionary), one final stored block,
  // then the Adler-32 of the rows.
  png.Begin("IDAT", 2 + 5 + kImageBytes + 4);
  // 0x7801 is 30721 = 31 × 991, so the zlib check over the two header bytes holds.
  png.Byte(0x78);
  png.Byte(0x01);
  // One bit for the final block, then block type 00 (stored), with the rest of the byte as
  // padding.
  png.Byte(0x01);
  // LEN in little-endian order, then NLEN, its one's complement, which readers compare against it.
  png.Byte(static_cast<std::uint8_t>(kImageBytes & 0xFF));
  png.Byte(static_cast<std::uint8_t>(kImageBytes >> 8));
  png.Byte(static_cast<std::uint8_t>(~kImageBytes & 0xFF));
  png.Byte(static_cast<std::uint8_t>((~kImageBytes >> 8) & 0xFF));
  // Adler-32 runs over the uncompressed zlib data, filter bytes included, starting from A = 1, B =
  // 0.
  std::uint32_t sumA = 1, sumB = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = screen + y * kScreenWidth;
    png.Byte(0);
    // The filter byte 0 leaves A unchanged, but B still adds A.
    sumB = (sumB + sumA) % 65521;
    png.Bytes(row, kScreenWidth);
    for (int x = 0; x < kScreenWidth; ++x) {
      sumA = (sumA + row[x]) % 65521;
      sumB = (sumB + sumA) % 65521;
    }
  }
  // Adler-32 is stored big-endian, with B in the high half.
  png.BigEndian(sumB << 16 | sumA);
  png.End();

  png.Begin("IEND", 0);
  png.End();
  return true;
}

}  // namespace escadrille::machine
