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

TEST(CommandLine, HelpListsEveryOptionAndSwitch) {
  const std::string help = HelpText();
  for (const char* option :
       {"--help", "--version", "--data-dir", "--save-dir", "--screenshot-dir", "--aspect",
        "--scale", "--integer", "--fullscreen", "--no-focus-pause", "--sound", "--record",
        "--playdemo", "--timedemo", "--verify", "/strong", "/tanker", "/bigger"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace escadrille
