// make_pictures: draws Escadrille's seven pictures from the sources in
// assets/ and writes them as the PCX files the game loads.
//
//   make_pictures --assets DIR --out DIR          the seven .pcx files
//   make_pictures --assets DIR --sheet FILE       the contact sheet (PNG)
//   make_pictures --assets DIR --preview DIR      each picture as a PNG, 3x
//   make_pictures --assets DIR --icon FILE        the desktop icon (PNG, 128 x 128)
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "pictures.h"
#include "video/pcx.h"
#include "video/sprite_atlas.h"

namespace escadrille::pictures {
namespace {

int Run(int argc, char** argv) {
  std::string assets, out, sheet, preview, icon;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    std::string* target = option == "--assets"    ? &assets
                          : option == "--out"     ? &out
                          : option == "--sheet"   ? &sheet
                          : option == "--preview" ? &preview
                          : option == "--icon"    ? &icon
                                                  : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "make_pictures: unknown option %s\n", argv[i]);
      return 2;
    }
    *target = argv[i + 1];
  }
  if (argc % 2 == 0 || assets.empty()) {
    std::fprintf(stderr,
                 "usage: make_pictures --assets DIR [--out DIR] [--sheet FILE] [--preview DIR]\n"
                 "                     [--icon FILE]\n");
    return 2;
  }
  const std::vector<NamedPicture> pictures = MakeAllPictures(assets);
  for (const NamedPicture& named : pictures) {
    if (!out.empty()) {
      const std::string path = out + "/" + named.fileName;
      std::uint8_t palette[kPaletteBytes];
      std::copy(named.picture.palette.begin(), named.picture.palette.end(), palette);
      if (!SavePcx(path, named.picture.pixels.data(), palette)) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    if (!preview.empty()) {
      const std::string name = named.fileName.substr(0, named.fileName.size() - 4);
      WritePicturePng(preview + "/" + name + ".png", named.picture, 3);
    }
  }
  if (!icon.empty()) {
    // Player 1's craft of ship type 1, from the sprite sheet.
    const auto sheetPicture =
        std::find_if(pictures.begin(), pictures.end(),
                     [](const NamedPicture& p) { return p.fileName == "vq.pcx"; });
    const SpriteRect craft = ShipSprite(1, 1);
    if (sheetPicture == pictures.end() || !WriteIconPng(icon, sheetPicture->picture, craft.sx,
                                                        craft.sy, craft.width, craft.height, 128)) {
      std::fprintf(stderr, "make_pictures: cannot write %s\n", icon.c_str());
      return 1;
    }
  }
  if (!sheet.empty() && !WriteContactSheet(sheet, pictures)) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", sheet.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace escadrille::pictures

int main(int argc, char** argv) {
  try {
    return escadrille::pictures::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_pictures: %s\n", error.what());
    return 1;
  }
}
