// The command line: our options, the game's own switches passed on as they
// are, unknown "--" options set aside to be reported, bad values refused, and
// the options given winning over the settings file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace escadrille {
namespace {

// argv[0] is put in front because ReadCommandLine takes argc and argv as main gets them; the
// vector is a copy, and every pointer in it points to a string literal that outlives the call.
CommandLine Read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "escadrille");
  return ReadCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, OptionsAreReadAndSwitchesPassOnInOrder) {
  // Options come both as "--name value" and "--name=value"; plain words and slash switches keep
  // their order and their case, and "--frobnicate" is an option nobody knows.
  const CommandLine line = Read({"/strong",
                                 "--data-dir",
                                 "/usr/share/escadrille",
                                 "--save-dir=/tmp/s",
                                 "x",
                                 "--scale",
                                 "4",
                                 "--aspect=square",
                                 "--integer",
                                 "--fullscreen",
                                 "--no-focus-pause",
                                 "--sound",
                                 "--screenshot-dir",
                                 "shots",
                                 "--record",
                                 "a.demo",
                                 "/BIGGER",
                                 "--frobnicate",
                                 "--config",
                                 "mine.ini",
                                 "--print-keys"});
  // An unknown "--" option leaves the error empty: it is only collected into unknownOptions.
  EXPECT_TRUE(line.error.empty()) << line.error;
  EXPECT_EQ(line.dataDirectory, "/usr/share/escadrille");
  EXPECT_EQ(line.saveDirectory, "/tmp/s");
  EXPECT_EQ(line.screenshotDirectory, "shots");
  EXPECT_EQ(line.recordFile, "a.demo");
  EXPECT_EQ(line.configFile, "mine.ini");
  EXPECT_TRUE(line.printKeys);
  EXPECT_EQ(line.desktop.scale, 4);
  EXPECT_EQ(line.desktop.aspect, Aspect::square);
  EXPECT_EQ(line.desktop.integerScaling, true);
  EXPECT_EQ(line.desktop.fullscreen, true);
  // "--no-focus-pause" records a choice of false rather than leaving focus pause unchosen.
  EXPECT_EQ(line.desktop.focusPause, false);
  EXPECT_EQ(line.desktop.sound, true);
  EXPECT_EQ(line.gameArguments, (std::vector<std::string>{"/strong", "x", "/BIGGER"}));
  EXPECT_EQ(line.unknownOptions, std::vector<std::string>{"--frobnicate"});
}

TEST(CommandLine, WithoutOptionsTheGamePlaysAsItAlwaysDid) {
  const CommandLine line = Read({});
  EXPECT_TRUE(line.error.empty());
  const DesktopChoices& given = line.desktop;
  // With no options, every DesktopChoices member converts to false, which the single chained ||
  // checks at once.
  EXPECT_FALSE(given.aspect || given.scale || given.integerScaling || given.fullscreen ||
               given.focusPause || given.sound);
  EXPECT_TRUE(line.dataDirectory.empty() && line.saveDirectory.empty() && line.configFile.empty() &&
              !line.printKeys);
  EXPECT_TRUE(line.gameArguments.empty() && line.unknownOptions.empty());

  // ApplyCommandLine with an empty line must leave the defaults: 4:3, scale 0, focus pause on,
  // integer scaling, fullscreen and sound off.
  Settings settings = DefaultSettings();
  ApplyCommandLine(line, settings);
  const DesktopSettings desktop = settings.desktop;
  EXPECT_EQ(desktop.aspect, Aspect::fourThree);
  EXPECT_EQ(desktop.scale, 0);
  EXPECT_FALSE(desktop.integerScaling || desktop.fullscreen || desktop.sound);
  EXPECT_TRUE(desktop.focusPause);
}

// A file that says the opposite of every default, and a command line that
// gives some options: each option given wins, the file holds the rest.
TEST(CommandLine, TheOptionsGivenWinOverTheSettingsFile) {
  // Every value here is the opposite of its default, so any setting taken from the file rather
  // than the defaults shows up.
  const char* file =
      "[window]\naspect = square\nscale = 5\ninteger = yes\nfullscreen = yes\n"
      "focus-pause = no\n[sound]\nbeeps = yes\n"
      "[directories]\ndata = /d\nsave = /s\nscreenshots = /p\n";
  struct Case {
    std::vector<const char*> arguments;
    Aspect aspect;
    int scale;
    bool integer, fullscreen, focusPause, sound;
    const char *data, *save, *screenshots;
  };
  // clang-format off
  const Case cases[] = {
      // options                                   aspect             scale  integer fullscreen
      //                                           focus-pause sound  data, save, screenshots
      {{},                                         Aspect::square,    5, true, true,
                                                   false, true,       "/d", "/s", "/p"},
      {{"--aspect", "4:3", "--scale", "2"},        Aspect::fourThree, 2, true, true,
                                                   false, true,       "/d", "/s", "/p"},
      {{"--data-dir", "here", "--save-dir", "there", "--screenshot-dir", "shots"},
                                                   Aspect::square,    5, true, true,
                                                   false, true,       "here", "there", "shots"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Names each case by its first argument; the empty case has none to name.
    SCOPED_TRACE(c.arguments.empty() ? "no options" : c.arguments[0]);
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(file, "test.ini", settings, problems);
    // The streamed message is only built when the expectation fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The file is read first and the command line applied after it; this order is what lets the
    // options given win.
    ApplyCommandLine(Read(c.arguments), settings);
    const DesktopSettings& desktop = settings.desktop;
    EXPECT_EQ(desktop.aspect, c.aspect);
    EXPECT_EQ(desktop.scale, c.scale);
    EXPECT_EQ(desktop.integerScaling, c.integer);
    EXPECT_EQ(desktop.fullscreen, c.fullscreen);
    EXPECT_EQ(desktop.focusPause, c.focusPause);
    EXPECT_EQ(desktop.sound, c.sound);
    EXPECT_EQ(settings.dataDirectory, c.data);
    EXPECT_EQ(settings.saveDirectory, c.save);
    EXPECT_EQ(settings.screenshotDirectory, c.screenshots);
  }
  // Flags that only switch on win over a file that has them off.
  Settings settings = DefaultSettings();
  // Starting from the defaults, each of these flags moves its setting away from the default.
  ApplyCommandLine(Read({"--integer", "--fullscreen", "--sound", "--no-focus-pause"}), settings);
  EXPECT_TRUE(settings.desktop.integerScaling && settings.desktop.fullscreen &&
              settings.desktop.sound);
  EXPECT_FALSE(settings.desktop.focusPause);
}

TEST(CommandLine, BadValuesAreRefused) {
  // Each case must be refused: a scale that is not a number, 0 or 17 (while 4 is accepted above),
  // an unknown aspect, a missing value, or two demo modes at once.
  const std::vector<std::vector<const char*>> cases = {
      {"--scale", "abc"}, {"--scale", "0"},
      {"--scale", "17"},  {"--aspect", "16:9"},
      {"--record"},       {"--verify", "a", "--timedemo", "b"},
      {"--data-dir"},     {"--playdemo", "a", "--record", "b"},
  };
  for (const auto& arguments : cases) {
    EXPECT_FALSE(Read(arguments).error.empty()) << arguments[0];
  }
}

TEST(CommandLine, OnlineOptionsAreRead) {
  using Online = CommandLine::Online;
  const struct {
    std::vector<const char*> arguments;
    Online online;
    const char* host;
    std::uint16_t port;
    std::vector<std::string> gameArguments;
  } cases[] = {
      {{"--host"}, Online::host, "", 27960, {}},
      {{"--host", "27961", "/strong"}, Online::host, "", 27961, {"/strong"}},
      {{"--host=27962"}, Online::host, "", 27962, {}},
      {{"--host", "/tanker"}, Online::host, "", 27960, {"/tanker"}},
      {{"--join", "example.org"}, Online::join, "example.org", 27960, {}},
      {{"--join", "192.168.1.20:1234"}, Online::join, "192.168.1.20", 1234, {}},
      {{"--watch", "h:65535"}, Online::watch, "h", 65535, {}},
  };
  // Without a port, 27960 is expected; a word starting with "/" after "--host" is a game switch,
  // not a port; "--join" and "--watch" split host and port at the colon.
  for (const auto& c : cases) {
    const CommandLine line = Read(c.arguments);
    SCOPED_TRACE(c.arguments[0]);
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.online, c.online);
    EXPECT_EQ(line.onlineHost, c.host);
    EXPECT_EQ(line.onlinePort, c.port);
    // "/strong" and "/tanker" still reach the game, while a port after "--host" is consumed and
    // does not.
    EXPECT_EQ(line.gameArguments, c.gameArguments);
  }
  // Local options combine with "--join", and "--record" is accepted alongside an online mode,
  // unlike the demo playing modes refused below.
  const CommandLine line = Read({"--join", "h", "--players", "2", "--input-delay", "3",
                                 "--windowless", "--input-from", "k.demo", "--record", "r.demo"});
  EXPECT_TRUE(line.error.empty()) << line.error;
  EXPECT_EQ(line.localPlayers, 2);
  EXPECT_EQ(line.inputDelay, 3u);
  EXPECT_TRUE(line.windowless);
  EXPECT_EQ(line.inputFrom, "k.demo");
  EXPECT_EQ(line.recordFile, "r.demo");
  // Without any of the three modes, online is none.
  EXPECT_EQ(Read({}).online, Online::none);
}

TEST(CommandLine, BadOnlineValuesAreRefused) {
  // Refused: two modes at once, ports 0 and above 65535, an empty host or port, a port with
  // letters, 5 or 0 players, an input delay of 9, "--windowless" without an online mode, and demo
  // playing with an online mode.
  const std::vector<std::vector<const char*>> cases = {
      {"--host", "--join", "h"},
      {"--join", "h", "--watch", "h"},
      {"--host=0"},
      {"--host=70000"},
      {"--join", ":27960"},
      {"--join", "h:"},
      {"--join", "h:65536"},
      {"--join", "h:12ab"},
      {"--watch", "h:0"},
      {"--host", "--players", "5"},
      {"--host", "--players", "0"},
      {"--host", "--input-delay", "9"},
      {"--windowless"},
      {"--host", "--verify", "a"},
      {"--join", "h", "--playdemo", "a"},
  };
  for (const auto& arguments : cases) {
    std::string joined;
    // Joins the case's arguments so that a failure names the whole line.
    for (const char* argument : arguments) joined += std::string(argument) + " ";
    EXPECT_FALSE(Read(arguments).error.empty()) << joined;
  }
}

TEST(CommandLine, HelpListsEveryOptionAndSwitch) {
  // Each option and switch must occur somewhere in the help text.
  const std::string help = HelpText();
  for (const char* option :
       {"--help",    "--version",     "--data-dir",   "--save-dir",   "--screenshot-dir",
        "--aspect",  "--scale",       "--integer",    "--fullscreen", "--no-focus-pause",
        "--sound",   "--record",      "--playdemo",   "--timedemo",   "--verify",
        "--config",  "--print-keys",  "--host",       "--join",       "--watch",
        "--players", "--input-delay", "--windowless", "--input-from", "/strong",
        "/tanker",   "/bigger"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The help must also state exit code 3 for a missing display.
  EXPECT_NE(help.find("3 when no display can be opened"), std::string::npos) << help;
}

}  // namespace
}  // namespace escadrille
