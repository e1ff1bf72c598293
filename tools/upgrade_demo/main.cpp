// Writes a version 1 demo anew in version 2: the same games, each frame's
// keys as the step takes them, a hash after every frame. The recorded demos
// under tests/demos were made so; both files end in the same world.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/world.h"
#include "platform/platform.h"
#include "shell/demo.h"
#include "shell/demo_runs.h"

int main(int argc, char** argv) {
  using namespace escadrille;
  if (argc != 3) {
    std::fprintf(stderr, "usage: upgrade_demo VERSION-1-DEMO NEW-DEMO (in the play directory)\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Demo old;
  std::string error;
  if (!ParseDemo(bytes, old, error) || old.version != kDemoVersionOne) {
    std::fprintf(stderr, "upgrade_demo: %s: %s\n", argv[1],
                 error.empty() ? "already version 2" : error.c_str());
    return 2;
  }
  StartPlatform();
  PlayDemoAsFastAsPossible(old);
  const std::uint64_t oldEnd = VersionOneStateHash();
  const std::vector<FrameKeys> keys = StepKeysOfVersionOne(old);
  if (!RecordKeys(argv[2], old.header, keys)) return 1;
  if (VersionOneStateHash() != oldEnd) {
    std::fprintf(stderr, "upgrade_demo: %s does not end where %s does\n", argv[2], argv[1]);
    return 1;
  }
  std::printf("%s: %zu frames, from %zu of version 1\n", argv[2], keys.size(), old.frames.size());
  return 0;
}
