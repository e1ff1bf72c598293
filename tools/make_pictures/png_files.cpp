// PNG output of the tool: previews, the contact sheet.
#include <png.h>

#include <cstdio>
#include <memory>

#include "pictures.h"

namespace escadrille::pictures {

bool WriteRgbPng(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png,
                  rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePicturePng(const std::string& path, const Picture& picture, int scale) {
  const int width = kWidth * scale, height = kHeight * scale;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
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
