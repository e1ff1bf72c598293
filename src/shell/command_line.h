// The command line: the options of today's desktop, the demos and the places
// of the game's files, and the game's own switches ("/strong" and the others),
// which go on to the intro as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings.h"

namespace escadrille {

// The desktop options given on the command line; those not given leave the
// settings file's value alone.
struct DesktopChoices {
  std::optional<Aspect> aspect;
  std::optional<int> scale;
  std::optional<bool> integerScaling, fullscreen, focusPause, sound;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  bool printKeys = false;
  std::string configFile;     // empty: the settings file in its usual place
  std::string dataDirectory;  // empty: not given
  std::string saveDirectory;
  std::string screenshotDirectory;
  DesktopChoices desktop;
  std::string recordFile, playDemoFile, timeDemoFile, verifyFile;
  // --synctest N DEMO and --dump-world FRAME DEMO: the demo is the first
  // argument that is not an option.
  std::optional<std::uint32_t> syncTestFrames, dumpWorldFrame;
  std::string syncTestFile, dumpWorldFile;
  // The first game's generator state; none: the time of day.
  std::optional<std::uint32_t> seed;
  // Online: one of host, join and watch, with its port (or the host's name and port).
  enum class Online : std::uint8_t { none, host, join, watch } online = Online::none;
  std::string onlineHost;  // join, watch
  std::uint16_t onlinePort = 27960;
  int localPlayers = 1;
  std::uint32_t inputDelay = 0;
  std::string inputFrom;
  bool windowless = false;
  int machines = 2;
  // Everything that is not an option of ours, in order: the intro picks out
  // the switches and ignores the rest.
  std::vector<std::string> gameArguments;
  // Arguments that start with "--" but name no option: reported, then ignored.
  std::vector<std::string> unknownOptions;
  // Set when an option's value is missing or wrong; the program says so and stops.
  std::string error;
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

// The command line's options over the settings: each option given wins.
void ApplyCommandLine(const CommandLine& line, Settings& settings);

// What --help prints.
std::string HelpText();

}  // namespace escadrille
