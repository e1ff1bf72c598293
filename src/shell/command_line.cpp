#include "shell/command_line.h"

#include <cxxopts.hpp>

namespace escadrille {

namespace {

cxxopts::Options MakeOptions() {
  cxxopts::Options options("escadrille",
                           "Escadrille: a space shooter for one to four players on one keyboard.");
  options.custom_help("[options]");
  options.positional_help("[/strong] [/tanker] [/bigger]");
  options.allow_unrecognised_options();
  // clang-format off
  options.add_options()
      ("help", "print the options and exit")
      ("version", "print the version and exit");
  options.add_options("File")
      ("data-dir", "read the pictures from DIR", cxxopts::value<std::string>(), "DIR")
      ("save-dir", "keep the score file \"score.vq\" in DIR", cxxopts::value<std::string>(), "DIR")
      ("screenshot-dir", "write the F12 screenshots into DIR", cxxopts::value<std::string>(), "DIR");
  options.add_options("Window and sound")
      ("aspect", "4:3 (the default: pixels 1.2 times as tall as wide, as on the screens of the "
                 "time) or square", cxxopts::value<std::string>(), "4:3|square")
      ("scale", "open the window N x 320 pixels wide", cxxopts::value<int>(), "N")
      ("integer", "scale by whole factors only, with black bars")
      ("fullscreen", "start in fullscreen (Alt+Enter toggles it)")
      ("no-focus-pause", "keep the game running while the window does not have the focus")
      ("sound", "play the game's beeps as the PC speaker did");
  options.add_options("Demo")
      ("record", "record the games of this run into FILE", cxxopts::value<std::string>(), "FILE")
      ("playdemo", "play FILE back in the window; Escape ends it",
       cxxopts::value<std::string>(), "FILE")
      ("timedemo", "play FILE back without a window, as fast as possible, and print frames "
                   "and frames per second", cxxopts::value<std::string>(), "FILE")
      ("verify", "play FILE back without a window; exit 0 when every state check in it "
                 "matches, 1 otherwise", cxxopts::value<std::string>(), "FILE")
      ("synctest", "play DEMO without a window, and after every frame play the last N frames "
                   "again from a saved world; exit 0 when they always come out the same, 1 at "
                   "the first frame that does not", cxxopts::value<std::uint32_t>(), "N DEMO")
      ("dump-world", "print the world after FRAME frames of DEMO as JSON",
       cxxopts::value<std::uint32_t>(), "FRAME DEMO")
      ("seed", "start the first game from generator state N instead of the time of day",
       cxxopts::value<std::uint32_t>(), "N");
  // clang-format on
  return options;
}

constexpr int kLargestScale = 16;

}  // namespace

std::string HelpText() {
  return MakeOptions().help({"", "File", "Window and sound", "Demo"}) +
         "\nSwitches (the game's own; with any of them on, no score enters the table):\n"
         "  /strong, /STRONG   craft lose no shield\n"
         "  /tanker, /TANKER   moving spends no fuel\n"
         "  /bigger, /BIGGER   ship type 4, the big one, can be chosen\n";
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  cxxopts::Options options = MakeOptions();
  try {
    const cxxopts::ParseResult result = options.parse(argc, argv);
    line.help = result.count("help") != 0;
    line.version = result.count("version") != 0;
    const auto text = [&](const char* name, std::string& into) {
      if (result.count(name) != 0) into = result[name].as<std::string>();
    };
    text("data-dir", line.dataDirectory);
    text("save-dir", line.saveDirectory);
    text("screenshot-dir", line.screenshotDirectory);
    text("record", line.recordFile);
    text("playdemo", line.playDemoFile);
    text("timedemo", line.timeDemoFile);
    text("verify", line.verifyFile);
    if (result.count("aspect") != 0) {
      const std::string aspect = result["aspect"].as<std::string>();
      if (aspect == "4:3") {
        line.desktop.aspect = Aspect::fourThree;
      } else if (aspect == "square") {
        line.desktop.aspect = Aspect::square;
      } else {
        line.error = "--aspect takes 4:3 or square, not '" + aspect + "'";
      }
    }
    if (result.count("scale") != 0) {
      line.desktop.scale = result["scale"].as<int>();
      if (line.desktop.scale < 1 || line.desktop.scale > kLargestScale) {
        line.error = "--scale takes a whole number from 1 to " + std::to_string(kLargestScale);
      }
    }
    line.desktop.integerScaling = result.count("integer") != 0;
    line.desktop.fullscreen = result.count("fullscreen") != 0;
    line.desktop.focusPause = result.count("no-focus-pause") == 0;
    line.desktop.sound = result.count("sound") != 0;
    const auto number = [&](const char* name, std::optional<std::uint32_t>& into) {
      if (result.count(name) != 0) into = result[name].as<std::uint32_t>();
    };
    number("synctest", line.syncTestFrames);
    number("dump-world", line.dumpWorldFrame);
    number("seed", line.seed);
    for (const std::string& argument : result.unmatched()) {
      if (argument.starts_with("--")) {
        line.unknownOptions.push_back(argument);
      } else {
        line.gameArguments.push_back(argument);
      }
    }
    // The demo of --synctest and --dump-world follows their number.
    const auto demoArgument = [&](const char* option, std::string& into) {
      if (line.gameArguments.empty()) {
        line.error = std::string("--") + option + " needs a demo file after its number";
        return;
      }
      into = line.gameArguments.front();
      line.gameArguments.erase(line.gameArguments.begin());
    };
    if (line.syncTestFrames) demoArgument("synctest", line.syncTestFile);
    if (line.dumpWorldFrame && line.error.empty()) demoArgument("dump-world", line.dumpWorldFile);
  } catch (const cxxopts::exceptions::exception& problem) {
    line.error = problem.what();
  }
  const int demoModes = !line.playDemoFile.empty() + !line.timeDemoFile.empty() +
                        !line.verifyFile.empty() + !line.recordFile.empty() +
                        !line.syncTestFile.empty() + !line.dumpWorldFile.empty();
  if (line.error.empty() && demoModes > 1) {
    line.error =
        "--record, --playdemo, --timedemo, --verify, --synctest and --dump-world go one at a time";
  }
  return line;
}

}  // namespace escadrille
