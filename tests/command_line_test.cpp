// The command line: our options, the game's own switches passed on as they
// are, unknown "--" options set aside to be reported, bad values refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace escadrille {
namespace {

CommandLine Read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "escadrille");
  return ReadCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, OptionsAreReadAndSwitchesPassOnInOrder) {
  const CommandLine line =
      Read({"/strong", "--data-dir", "/usr/share/escadrille", "--save-dir=/tmp/s", "x", "--scale",
            "4", "--aspect=square", "--integer", "--fullscreen", "--no-focus-pause", "--sound",
            "--screenshot-dir", "shots", "--record", "a.demo", "/BIGGER", "--frobnicate"});
  EXPECT_TRUE(line.error.empty()) << line.error;
  EXPECT_EQ(line.dataDirectory, "/usr/share/escadrille");
  EXPECT_EQ(line.saveDirectory, "/tmp/s");
  EXPECT_EQ(line.screenshotDirectory, "shots");
  EXPECT_EQ(line.recordFile, "a.demo");
  EXPECT_EQ(line.desktop.scale, 4);
  EXPECT_EQ(line.desktop.aspect, Aspect::square);
  EXPECT_TRUE(line.desktop.integerScaling);
  EXPECT_TRUE(line.desktop.fullscreen);
  EXPECT_FALSE(line.desktop.focusPause);
  EXPECT_TRUE(line.desktop.sound);
  EXPECT_EQ(line.gameArguments, (std::vector<std::string>{"/strong", "x", "/BIGGER"}));
  EXPECT_EQ(line.unknownOptions, std::vector<std::string>{"--frobnicate"});
}

TEST(CommandLine, WithoutOptionsTheGamePlaysAsItAlwaysDid) {
  const CommandLine line = Read({});
  EXPECT_TRUE(line.error.empty());
  EXPECT_EQ(line.desktop.aspect, Aspect::fourThree);
  EXPECT_EQ(line.desktop.scale, 0);
  EXPECT_FALSE(line.desktop.integerScaling || line.desktop.fullscreen || line.desktop.sound);
  EXPECT_TRUE(line.desktop.focusPause);
  EXPECT_TRUE(line.dataDirectory.empty() && line.saveDirectory.empty());
  EXPECT_TRUE(line.gameArguments.empty() && line.unknownOptions.empty());
}

TEST(CommandLine, BadValuesAreRefused) {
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
  for (const auto& c : cases) {
    const CommandLine line = Read(c.arguments);
    SCOPED_TRACE(c.arguments[0]);
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.online, c.online);
    EXPECT_EQ(line.onlineHost, c.host);
    EXPECT_EQ(line.onlinePort, c.port);
    EXPECT_EQ(line.gameArguments, c.gameArguments);
  }
  const CommandLine line = Read({"--join", "h", "--players", "2", "--input-delay", "3",
                                 "--windowless", "--input-from", "k.demo", "--record", "r.demo"});
  EXPECT_TRUE(line.error.empty()) << line.error;
  EXPECT_EQ(line.localPlayers, 2);
  EXPECT_EQ(line.inputDelay, 3u);
  EXPECT_TRUE(line.windowless);
  EXPECT_EQ(line.inputFrom, "k.demo");
  EXPECT_EQ(line.recordFile, "r.demo");
  EXPECT_EQ(Read({}).online, Online::none);
}

TEST(CommandLine, BadOnlineValuesAreRefused) {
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
    for (const char* argument : arguments) joined += std::string(argument) + " ";
    EXPECT_FALSE(Read(arguments).error.empty()) << joined;
  }
}

TEST(CommandLine, HelpListsEveryOptionAndSwitch) {
  const std::string help = HelpText();
  for (const char* option :
       {"--help",       "--version",    "--data-dir", "--save-dir",   "--screenshot-dir",
        "--aspect",     "--scale",      "--integer",  "--fullscreen", "--no-focus-pause",
        "--sound",      "--record",     "--playdemo", "--timedemo",   "--verify",
        "--host",       "--join",       "--watch",    "--players",    "--input-delay",
        "--windowless", "--input-from", "/strong",    "/tanker",      "/bigger"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace escadrille
