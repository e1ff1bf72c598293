// The native game's F12 picture of a demo's last frame: the demo played on
// the headless machine with the game's own code, then the Screen written by
// the routine behind F12. The page's picture of the same frame must be the
// same, pixel for pixel.
//
// usage: last_picture DEMO PLAY_DIR OUT.png
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "shell/demo.h"
#include "shell/demo_runs.h"

int main(int argc, char** argv) {
  using namespace escadrille;
  if (argc != 4) {
    std::fprintf(stderr, "usage: last_picture DEMO PLAY_DIR OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Demo demo;
  std::string error;
  if (!ParseDemo(bytes, demo, error)) {
    std::fprintf(stderr, "last_picture: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  headless::Reset();
  files::SetDirectory(files::Place::data, argv[2]);
  const std::uint32_t frames = PlayDemoAsFastAsPossible(demo);
  if (!headless::SaveScreenPng(argv[3])) {
    std::fprintf(stderr, "last_picture: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%s: the Screen after %u frames\n", argv[3], frames);
  return 0;
}
