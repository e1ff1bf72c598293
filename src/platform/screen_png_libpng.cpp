// F12's PNG through libpng, compressed, made in memory.
#include <png.h>

#include "platform/screen_png.h"

namespace escadrille::machine {
namespace {

// libpng's write callback: each piece of encoded output libpng hands over is appended to the
// vector given as the io pointer, so the PNG builds up in memory after whatever `out` already
// held.
void AppendToPng(png_structp png, png_bytep bytes, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + count);
}

}  // namespace

bool EncodeScreenPng(const std::uint8_t* screen, const DacColour (&dac)[256],
                     std::vector<std::uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when a later libpng call fails and jumps back here; both failure paths
  // free the write and info structs and return false.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToPng, nullptr);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    // The 6-bit DAC levels become 8-bit palette entries, e.g. 63 gives 252 | 3 = 255.
    colours[i] = {EightBitLevel(dac[i].red), EightBitLevel(dac[i].green),
                  EightBitLevel(dac[i].blue)};
  }
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  // Each of the 200 rows is 320 palette indices, one byte per pixel at bit depth 8.
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, screen + y * kScreenWidth);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace escadrille::machine
