// The seven pictures of the game, each made from the sources in assets/, and
// what the tool does with them besides writing them: the contact sheet, the
// previews and the icon.
#pragma once

#include <string>
#include <vector>

#include "picture_kit.h"
#include "screens/flame_regions.h"

namespace escadrille::pictures {

struct NamedPicture {
  std::string fileName;  // as the game loads it
  Picture picture;
};

Picture MakeSpriteSheet(const std::string& assets);    // vq.pcx
Picture MakeSplash(const std::string& assets);         // tarvik.pcx
Picture MakeTitleBackdrop(const std::string& assets);  // image3.pcx
Picture MakeTitle(const std::string& assets);          // title.pcx
Picture MakePauseDawn(const std::string& assets);      // image1.pcx
Picture MakePauseNebula(const std::string& assets);    // image2.pcx
Picture MakeThanks(const std::string& assets);         // thanks.pcx

// All seven, in the order the game first shows them.
std::vector<NamedPicture> MakeAllPictures(const std::string& assets);

// The band of the pause texts ("PAUSE" at row 175, the second line at 185),
// kept dark in every pause backdrop.
inline constexpr int kPauseBandTop = 170;
inline constexpr int kPauseBandBottom = 194;
inline constexpr int kPauseTextColour = 100;

// PNG files, 8 bits a channel.
bool WriteRgbPng(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb);
// The desktop icon: a sprite of the sheet, scaled by a whole factor and
// centred on a transparent square of size x size pixels.
bool WriteIconPng(const std::string& path, const Picture& sheet, int sx, int sy, int width,
                  int height, int size);
// A picture in its own colours, each pixel scale x scale.
bool WritePicturePng(const std::string& path, const Picture& picture, int scale);

// One PNG: the seven pictures and the sprite atlas with its rectangles drawn.
bool WriteContactSheet(const std::string& path, const std::vector<NamedPicture>& pictures);

}  // namespace escadrille::pictures
