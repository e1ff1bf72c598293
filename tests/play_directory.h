// A directory of its own for a test that runs the game: it holds a copy of
// the game's pictures and is the current directory while the test runs, so
// that whatever the game writes (screenshots, the score file) goes there.
#pragma once

#include <unistd.h>

#include <filesystem>

namespace escadrille {

class PlayDirectory {
 public:
  PlayDirectory() {
    char name[] = "/tmp/escadrille-play-XXXXXX";
    directory_ = mkdtemp(name);
    for (const auto& entry : std::filesystem::directory_iterator(ESCADRILLE_PLAY_DIR)) {
      if (entry.path().extension() == ".pcx") {
        std::filesystem::copy_file(entry.path(), directory_ / entry.path().filename());
      }
    }
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }
  ~PlayDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  PlayDirectory(const PlayDirectory&) = delete;
  PlayDirectory& operator=(const PlayDirectory&) = delete;

  void Remove(const char* picture) { std::filesystem::remove(directory_ / picture); }

 private:
  std::filesystem::path directory_, previous_;
};

}  // namespace escadrille
