// Writes a demo of a long random game: four players, random hands with new
// games and pauses, from a given seed. Run in a directory with the pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "headless_game.h"
#include "platform/headless/headless.h"
#include "shell/demo_runs.h"

int main(int argc, char** argv) {
  using namespace escadrille;
  if (argc != 4) {
    std::fprintf(stderr, "usage: random_demo FILE FRAMES SEED\n");
    return 2;
  }
  const auto frames = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  DemoHeader header{};
  header.seed = seed;
  const char* names[] = {"UN", "DEUX", "TROIS", "QUATRE"};
  for (int p = 0; p < 4; ++p) {
    header.players[p].shipType = static_cast<std::uint8_t>(1 + p % 3);
    header.players[p].name.length = static_cast<std::uint8_t>(std::strlen(names[p]));
    std::memcpy(header.players[p].name.characters, names[p], header.players[p].name.length);
  }
  RandomFrameKeys hands(seed);
  std::vector<FrameKeys> keys(frames);
  for (FrameKeys& frame : keys) frame = hands.Next();
  headless::Reset();
  if (!RecordKeys(argv[1], header, keys)) return 1;
  std::printf("%s: %zu random frames\n", argv[1], frames);
  return 0;
}
