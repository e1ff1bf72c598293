// PNG output of the tool: previews, the contact sheet.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "pictures.h"

namespace escadrille::pictures {

namespace {

// 8 bits a channel, `channels` 3 (RGB) or 4 (RGBA).
bool WritePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels) {
  // fclose runs on every return path, including the error jump below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on a later write error; the structs are freed and false returned, and a
  // null info takes the same cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  // Fixed 8 bits per channel, no interlacing; channels picks RGB or RGBA.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // pixels is read as packed rows of width x channels bytes and must hold height of them.
    png_write_row(png, pixels.data() + static_cast<std::size_t>(y * width * channels));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteRgbPng(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb) {
  return WritePng(path, width, height, 3, rgb);
}

bool WriteIconPng(const std::string& path, const Picture& sheet, int sx, int sy, int width,
                  int height, int size) {
  // Whole pixels only, so the craft keeps its crisp edges; centred.
  const int scale = std::max(1, std::min(size / width, size / height));
  // The largest whole factor fitting both sides, at least 1: size 64 and a 16 x 12 sprite give 4,
  // an image 64 x 48 with left 0 and top 8.
  const int left = (size - width * scale) / 2, top = (size - height * scale) / 2;
  // Zero-filled, so every pixel not written below stays fully transparent.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size) * 4);  // transparent
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x) {
      // Nearest neighbour: each sheet pixel becomes a scale x scale block.
      const std::uint8_t index = sheet.At(sx + x / scale, sy + y / scale);
      if (index == 0) continue;  // colour 0 is the sprites' transparent colour
      const Rgb colour = sheet.Colour(index);
      const auto at = static_cast<std::size_t>((top + y) * size + left + x) * 4;
      rgba[at] = colour.red;
      rgba[at + 1] = colour.green;
      rgba[at + 2] = colour.blue;
      rgba[at + 3] = 255;
    }
  }
  return WritePng(path, size, size, 4, rgba);
}

bool WritePicturePng(const std::string& path, const Picture& picture, int scale) {
  const int width = kWidth * scale, height = kHeight * scale;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each output pixel reads the source at x / scale, y / scale, so every picture pixel becomes
      // a square before the palette lookup.
      const Rgb colour = picture.Colour(picture.At(x / scale, y / scale));
      const auto at = static_cast<std::size_t>(y * width + x) * 3;
      rgb[at] = colour.red;
      rgb[at + 1] = colour.green;
      rgb[at + 2] = colour.blue;
    }
  }
  return WriteRgbPng(path, width, height, rgb);
}

}  // namespace escadrille::pictures
