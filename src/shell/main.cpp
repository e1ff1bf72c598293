// The program entry: the command line and the settings file, the places of
// the game's files, then the game itself, or a demo played back.
#include <cstdio>
#include <span>
#include <vector>

#include "input/keyboard.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "shell/command_line.h"
#include "shell/demo_runs.h"
#include "shell/online.h"
#include "shell/shell.h"

namespace {

using namespace escadrille;

// Finds the installed places first, then replaces the data and save directories with those named
// in the settings; an empty setting keeps the installed place, and a refused directory makes Run
// print that a name is too long and exit with 2.
bool ChoosePlaces(const Settings& settings) {
  files::FindInstalledPlaces();
  if (!settings.dataDirectory.empty() &&
      !files::SetDirectory(files::Place::data, settings.dataDirectory)) {
    return false;
  }
  if (!settings.saveDirectory.empty() &&
      !files::SetDirectory(files::Place::save, settings.saveDirectory)) {
    return false;
  }
  return true;
}

// The settings file's, with the command line over them. Whatever cannot be
// used is told on standard error; the game starts all the same.
Settings ChooseSettings(const CommandLine& line) {
  std::vector<std::string> problems;
  // The defaults stand when no settings file is named and DefaultSettingsPath gives an empty path;
  // a file named on the command line is read instead of the default one.
  Settings settings = DefaultSettings();
  if (!line.configFile.empty()) {
    settings = LoadSettings(line.configFile, problems);
  } else if (const std::string path = DefaultSettingsPath(); !path.empty()) {
    settings = LoadSettings(path, problems);
  }
  // Controls that SharedControls reports are warned about together with the file's problems; none
  // of them stops the start.
  for (const std::string& shared : SharedControls(settings)) problems.push_back(shared);
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "escadrille: %s\n", problem.c_str());
  }
  // Applied last, so the command line wins over the settings file.
  ApplyCommandLine(line, settings);
  return settings;
}

int Run(int argc, char** argv) {
  const CommandLine line = ReadCommandLine(argc, argv);
  // A command-line error exits with 2 before help or version is looked at.
  if (!line.error.empty()) {
    std::fprintf(stderr, "escadrille: %s (escadrille --help lists the options)\n",
                 line.error.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("Escadrille %s\n", ESCADRILLE_VERSION);
    return 0;
  }
  for (const std::string& unknown : line.unknownOptions) {
    std::fprintf(stderr, "escadrille: unknown option %s, ignored\n", unknown.c_str());
  }
  const Settings settings = ChooseSettings(line);
  // Comes after ChooseSettings, so the keys printed are the ones the file and the command line
  // chose together.
  if (line.printKeys) {
    std::fputs(KeysText(settings).c_str(), stdout);
    return 0;
  }
  if (!ChoosePlaces(settings)) {
    std::fprintf(stderr, "escadrille: a directory's name is too long\n");
    return 2;
  }
  keyMap = MakeKeyMap(settings);
  SetPadButtonMap(MakePadButtonMap(settings));
  DesktopSettings desktop = settings.desktop;
  // Timing, verifying, the sync test and the world dump always run without a window; a plain demo
  // playback has one unless windowless was asked for.
  desktop.windowless = !line.timeDemoFile.empty() || !line.verifyFile.empty() ||
                       !line.syncTestFile.empty() || !line.dumpWorldFile.empty() || line.windowless;
  if (!settings.screenshotDirectory.empty()) {
    desktop.screenshotDirectory = settings.screenshotDirectory.c_str();
  }
  // Online, the others play on: a window without the focus must too.
  if (line.online != CommandLine::Online::none) desktop.focusPause = false;
  ConfigureDesktop(desktop);

  // The first demo file that is set decides the run, in this order. The frame counts are
  // dereferenced, so the command line must have set them whenever their file is set.
  if (!line.playDemoFile.empty()) return PlayDemo(line.playDemoFile);
  if (!line.timeDemoFile.empty()) return TimeDemo(line.timeDemoFile);
  if (!line.verifyFile.empty()) return VerifyDemo(line.verifyFile);
  if (!line.syncTestFile.empty()) return SyncTestDemo(line.syncTestFile, *line.syncTestFrames);
  if (!line.dumpWorldFile.empty()) return DumpWorld(line.dumpWorldFile, *line.dumpWorldFrame);

  std::vector<const char*> gameArguments;
  // The pointers borrow from line.gameArguments, which outlives both calls below.
  for (const std::string& argument : line.gameArguments) gameArguments.push_back(argument.c_str());
  if (line.online != CommandLine::Online::none) {
    OnlineOptions online;
    // Host stays host, join becomes a player, and any other online choice is a spectator.
    online.node.role = line.online == CommandLine::Online::host   ? net::NodeRole::host
                       : line.online == CommandLine::Online::join ? net::NodeRole::player
                                                                  : net::NodeRole::spectator;
    online.node.address = line.onlineHost;
    online.node.port = line.onlinePort;
    online.node.localPlayers = line.localPlayers;
    online.node.inputDelay = line.inputDelay;
    online.node.version = ESCADRILLE_VERSION;
    online.inputFrom = line.inputFrom;
    online.windowless = line.windowless;
    online.machines = line.machines;
    online.seed = line.seed;
    online.recordFile = line.recordFile;
    return RunOnline(gameArguments, online);
  }
  // Offline play, recorded only when recordFile is not empty.
  return RecordOrPlay(gameArguments, line.recordFile, line.seed);
}

}  // namespace

int main(int argc, char** argv) {
  StartPlatform();
  // Run's exit code goes through StopPlatform, and what StopPlatform returns is the process's exit
  // code.
  return StopPlatform(Run(argc, argv));
}
