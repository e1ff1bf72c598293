/*
 * Turns the program's arguments into a CommandLine and lays its window, sound and directory
 * choices over the Settings. MakeOptions builds the single cxxopts table that both HelpText and
 * ReadCommandLine use, so --help lists exactly what is parsed. ReadCommandLine first reads the
 * plain options, then sorts what cxxopts did not match into unknown "--" options and game
 * arguments. It then takes the demo files of --synctest and --dump-world off the front of the game
 * arguments, lets ReadOnline check the online options, and last refuses demo modes that cannot be
 * combined. Each failure ends up as text in line.error instead of an exception; ApplyCommandLine
 * copies over the settings only the options that were given.
 */
#include "shell/command_line.h"

#include <cxxopts.hpp>

namespace escadrille {

namespace {

cxxopts::Options MakeOptions() {
  cxxopts::Options options("escadrille",
                           "Escadrille: a space shooter for one to four players on one keyboard.");
  options.custom_help("[options]");
  options.positional_help("[/strong] [/tanker] [/bigger]");
  // Arguments that match no option, the game's "/strong" switches among them, are kept in
  // result.unmatched() instead of throwing; ReadCommandLine sorts them.
  options.allow_unrecognised_options();
  // clang-format off
  options.add_options()
      ("help", "print the options and exit")
      ("version", "print the version and exit")
      ("config", "read the settings from FILE instead of "
                 "$XDG_CONFIG_HOME/escadrille/escadrille.ini (written with the defaults if "
                 "missing)", cxxopts::value<std::string>(), "FILE")
      ("print-keys", "print the keys in force and exit");
  // HelpText names these group titles, so an option in a new group does not show up in --help
  // until its title is added to that list.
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
  // Because of the implicit value, a bare --host yields an empty string, meaning the default port,
  // and a port written after a space is left among the unmatched arguments, where ReadOnline picks
  // it back up.
  options.add_options("Online")
      ("host", "host a game for up to four machines on PORT (27960 unless given)",
       cxxopts::value<std::string>()->implicit_value(""), "[PORT]")
      ("join", "join the game hosted at HOST", cxxopts::value<std::string>(), "HOST[:PORT]")
      ("watch", "watch the game hosted at HOST, a little behind",
       cxxopts::value<std::string>(), "HOST[:PORT]")
      ("players", "players at this machine's keyboard (1 unless given)",
       cxxopts::value<int>(), "N")
      ("input-delay", "play this machine's keys N frames late (0 to 8): fewer corrections "
                      "of the others' keys", cxxopts::value<std::uint32_t>(), "N")
      ("windowless", "no window: with --input-from, for scripts and tests")
      ("input-from", "take this machine's keys from DEMO's frames, and its players' names and "
                     "ship types from its start", cxxopts::value<std::string>(), "DEMO")
      ("machines", "without a window, the host starts once N machines are in (2 unless given)",
       cxxopts::value<int>(), "N");
  // clang-format on
  return options;
}

// --scale accepts 1 to this, so the widest window is 16 x 320 = 5120 pixels.
constexpr int kLargestScale = 16;
constexpr std::size_t kLongestHostName = 253;

// "HOST" or "HOST:PORT"; false when either is not one.
bool ReadHostAndPort(const std::string& text, std::string& host, std::uint16_t& port) {
  // The last colon splits the text, so "a:b:80" gives host "a:b" and port 80; with no colon,
  // substr takes the whole text as the host and the port keeps the caller's value. The host is
  // assigned even when the function then returns false.
  const std::size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  if (host.empty() || host.size() > kLongestHostName) return false;
  if (colon == std::string::npos) return true;
  const std::string digits = text.substr(colon + 1);
  // Five digits at most, so stoul cannot overflow; 99999 still gets through to the range check
  // below.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(digits);
  if (value < 1 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

void ReadOnline(const cxxopts::ParseResult& result, CommandLine& line) {
  const int ways =
      static_cast<int>(result.count("host") + result.count("join") + result.count("watch"));
  // Only one of the three may be given; with more, nothing else here is checked.
  if (ways > 1) {
    line.error = "--host, --join and --watch go one at a time";
    return;
  }
  if (result.count("host") != 0) {
    line.online = CommandLine::Online::host;
    std::string port = result["host"].as<std::string>();
    // "--host 27961": the port comes as the next argument.
    if (port.empty() && !line.gameArguments.empty() &&
        line.gameArguments.front().find_first_not_of("0123456789") == std::string::npos) {
      port = line.gameArguments.front();
      line.gameArguments.erase(line.gameArguments.begin());
    }
    // Prefixing a placeholder host lets ReadHostAndPort apply its digit and range rules to the
    // port alone: "0" or "70000" fails and sets the error; the placeholder host goes into
    // `ignored`.
    std::string ignored = "host";
    if (!port.empty() && !ReadHostAndPort("host:" + port, ignored, line.onlinePort)) {
      line.error = "--host takes a port from 1 to 65535, not '" + port + "'";
    }
  }
  // Because of the check on `ways`, at most one of these is present; the first letter tells join
  // from watch.
  for (const char* way : {"join", "watch"}) {
    if (result.count(way) == 0) continue;
    line.online = way[0] == 'j' ? CommandLine::Online::join : CommandLine::Online::watch;
    const std::string address = result[way].as<std::string>();
    if (!ReadHostAndPort(address, line.onlineHost, line.onlinePort)) {
      line.error = std::string("--") + way + " takes HOST or HOST:PORT, not '" + address + "'";
    }
  }
  if (result.count("players") != 0) {
    line.localPlayers = result["players"].as<int>();
    // Each later failing check overwrites line.error, so the last wrong option is the one
    // reported.
    if (line.localPlayers < 1 || line.localPlayers > 4) line.error = "--players takes 1 to 4";
  }
  if (result.count("input-delay") != 0) {
    line.inputDelay = result["input-delay"].as<std::uint32_t>();
    if (line.inputDelay > 8) line.error = "--input-delay takes 0 to 8";
  }
  if (result.count("machines") != 0) {
    line.machines = result["machines"].as<int>();
    if (line.machines < 1 || line.machines > 4) line.error = "--machines takes 1 to 4";
  }
  if (result.count("input-from") != 0) line.inputFrom = result["input-from"].as<std::string>();
  line.windowless = result.count("windowless") != 0;
  // Checked only when nothing else failed, so a wrong value is reported ahead of this combination
  // rule.
  if (line.error.empty() && line.windowless && line.online == CommandLine::Online::none) {
    line.error = "--windowless goes with --host, --join or --watch";
  }
}

}  // namespace

std::string HelpText() {
  // The default group "" holds the options added without a group title (help, version, config,
  // print-keys) and is printed first.
  return MakeOptions().help({"", "File", "Window and sound", "Demo", "Online"}) +
         "\nSwitches (the game's own; with any of them on, no score enters the table):\n"
         "  /strong, /STRONG   craft lose no shield\n"
         "  /tanker, /TANKER   moving spends no fuel\n"
         "  /bigger, /BIGGER   ship type 4, the big one, can be chosen\n"
         "\nThe settings file holds every option of the window, the sound and the\n"
         "directories, and each player's keys; the options given here win over it.\n"
         "\nExit codes: 0 at the end of the game; 1 when the window fails or a demo\n"
         "does not match; 2 for a wrong command line; " +
         std::to_string(kNoDisplayExitCode) +
         " when no display can be opened\n(no X server, no Wayland); N after \"Runtime error N\" "
         "(2: a picture is missing);\n128 + N after signal N.\n";
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  cxxopts::Options options = MakeOptions();
  // cxxopts throws on malformed input such as "--scale abc"; the catch below turns that into
  // line.error, and the checks on demo modes still run afterwards.
  try {
    const cxxopts::ParseResult result = options.parse(argc, argv);
    line.help = result.count("help") != 0;
    line.version = result.count("version") != 0;
    line.printKeys = result.count("print-keys") != 0;
    // An option that is absent leaves its string empty, and empty means "not given" everywhere
    // these are read.
    const auto text = [&](const char* name, std::string& into) {
      if (result.count(name) != 0) into = result[name].as<std::string>();
    };
    text("config", line.configFile);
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
      // The out-of-range value stays in desktop.scale; the caller is expected to stop on
      // line.error instead of using it.
      if (*line.desktop.scale < 1 || *line.desktop.scale > kLargestScale) {
        line.error = "--scale takes a whole number from 1 to " + std::to_string(kLargestScale);
      }
    }
    if (result.count("integer") != 0) line.desktop.integerScaling = true;
    if (result.count("fullscreen") != 0) line.desktop.fullscreen = true;
    if (result.count("no-focus-pause") != 0) line.desktop.focusPause = false;
    if (result.count("sound") != 0) line.desktop.sound = true;
    // Unlike `text`, an absent number stays std::nullopt, so a given 0 can be told from "not
    // given".
    const auto number = [&](const char* name, std::optional<std::uint32_t>& into) {
      if (result.count(name) != 0) into = result[name].as<std::uint32_t>();
    };
    number("synctest", line.syncTestFrames);
    number("dump-world", line.dumpWorldFrame);
    number("seed", line.seed);
    // Any argument that does not start with "--", a single-dash one included, goes to the game's
    // arguments in its original order.
    for (const std::string& argument : result.unmatched()) {
      if (argument.starts_with("--")) {
        line.unknownOptions.push_back(argument);
      } else {
        line.gameArguments.push_back(argument);
      }
    }
    // The demo of --synctest and --dump-world follows their number.
    const auto demoArgument = [&](const char* option, std::string& into) {
      // Demo files are taken from the front in the order --synctest, then --dump-world, and before
      // ReadOnline looks for a host port: with "--synctest 5 a --dump-world 9 b", a goes to
      // --synctest and b to --dump-world.
      if (line.gameArguments.empty()) {
        line.error = std::string("--") + option + " needs a demo file after its number";
        return;
      }
      into = line.gameArguments.front();
      line.gameArguments.erase(line.gameArguments.begin());
    };
    if (line.syncTestFrames) demoArgument("synctest", line.syncTestFile);
    if (line.dumpWorldFrame && line.error.empty()) demoArgument("dump-world", line.dumpWorldFile);
    if (line.error.empty()) ReadOnline(result, line);
  } catch (const cxxopts::exceptions::exception& problem) {
    line.error = problem.what();
  }
  // Each non-empty file name adds one; --input-from is not counted as a demo mode.
  const int demoModes = !line.playDemoFile.empty() + !line.timeDemoFile.empty() +
                        !line.verifyFile.empty() + !line.recordFile.empty() +
                        !line.syncTestFile.empty() + !line.dumpWorldFile.empty();
  if (line.error.empty() && demoModes > 1) {
    line.error =
        "--record, --playdemo, --timedemo, --verify, --synctest and --dump-world go one at a time";
  }
  // Recording is the only demo mode allowed online: with --host and --record, demoModes is 1 and
  // the right side is 1, so this passes; with --host and --playdemo it is 1 > 0 and fails.
  if (line.error.empty() && line.online != CommandLine::Online::none &&
      demoModes > !line.recordFile.empty()) {
    line.error = "an online game plays no demo back (only --record goes with it)";
  }
  return line;
}

// Only options that were given replace settings values; since an empty directory means "not
// given", the command line cannot clear a directory set in the settings file, and the flag options
// can only set their value, never undo it.
void ApplyCommandLine(const CommandLine& line, Settings& settings) {
  DesktopSettings& desktop = settings.desktop;
  const DesktopChoices& given = line.desktop;
  if (given.aspect) desktop.aspect = *given.aspect;
  if (given.scale) desktop.scale = *given.scale;
  if (given.integerScaling) desktop.integerScaling = *given.integerScaling;
  if (given.fullscreen) desktop.fullscreen = *given.fullscreen;
  if (given.focusPause) desktop.focusPause = *given.focusPause;
  if (given.sound) desktop.sound = *given.sound;
  if (!line.dataDirectory.empty()) settings.dataDirectory = line.dataDirectory;
  if (!line.saveDirectory.empty()) settings.saveDirectory = line.saveDirectory;
  if (!line.screenshotDirectory.empty()) settings.screenshotDirectory = line.screenshotDirectory;
}

}  // namespace escadrille
