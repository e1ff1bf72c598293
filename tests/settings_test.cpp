// The settings file: the defaults written on the first run and read back,
// a player's file never rewritten, every kind of bad file reported with its
// line while the defaults stand, keys shared by two actions, the file's place
// by the XDG rules, and chosen keys driving the keyboard handler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/key_names.h"
#include "input/keyboard.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace escadrille {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// Everything a setting decides, as text, so that two settings compare whole.
std::string Everything(const Settings& settings) {
  const DesktopSettings& d = settings.desktop;
  std::ostringstream text;
  text << static_cast<int>(d.aspect) << ' ' << d.scale << ' ' << d.integerScaling << ' '
       << d.fullscreen << ' ' << d.focusPause << ' ' << d.sound << " [" << settings.dataDirectory
       << "] [" << settings.saveDirectory << "] [" << settings.screenshotDirectory << "]\n"
       << KeysText(settings);
  return text.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    directory = fs::temp_directory_path() / (std::string("escadrille-settings-") + test->name() +
                                             "-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    files::ResetFaults();
  }
  void TearDown() override {
    files::ResetFaults();
    fs::remove_all(directory);
  }
  fs::path directory;
};

TEST_F(SettingsTest, TheFirstRunWritesTheDefaultsWhichReadBackAsTheDefaults) {
  const fs::path path = directory / "new" / "escadrille" / "escadrille.ini";
  std::vector<std::string> problems;
  const Settings first = LoadSettings(path, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  ASSERT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(Contents(path), DefaultSettingsText());
  EXPECT_EQ(Everything(first), Everything(DefaultSettings()));

  // Read back, the written file holds exactly the defaults, without a word
  // of complaint.
  const Settings again = LoadSettings(path, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  EXPECT_EQ(Everything(again), Everything(DefaultSettings()));

  // Every setting is in the file, for a player to find.
  const std::string text = Contents(path);
  for (const char* name :
       {"[window]", "aspect =", "scale =", "integer =", "fullscreen =", "focus-pause =", "[sound]",
        "beeps =", "[directories]", "data =", "save =", "screenshots =", "[player 1]", "[player 4]",
        "up = Keypad 8, Up", "fire = Keypad 0, Insert", "left = Semicolon", "fire = Tab"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
}

// The default keys are those of the key map: every physical key sets the
// flags it set before there were settings.
TEST_F(SettingsTest, TheDefaultKeysAreTheKeyMapsOwn) {
  const KeyMap chosen = MakeKeyMap(DefaultSettings());
  const KeyMap original = DefaultKeyMap();
  for (const KeyName& key : kKeyNames) {
    const int row = key.key.grey ? 1 : 0;
    EXPECT_EQ(chosen.flags[row][key.key.makeCode], original.flags[row][key.key.makeCode])
        << key.name;
  }
  EXPECT_TRUE(SharedControls(DefaultSettings()).empty());
  const PadButtonMap pads = MakePadButtonMap(DefaultSettings());
  for (std::size_t slot = 1; slot <= 4; ++slot) {
    for (const bool chosenButton : pads.chosen[slot]) EXPECT_FALSE(chosenButton);
  }
}

TEST_F(SettingsTest, AFileThatIsThereIsReadAndNeverRewritten) {
  const fs::path path = directory / "mine.ini";
  const std::string text =
      "; my own order, my own comments\n"
      "[player 2]\nfire = Right Ctrl   ; easier to reach\nup = Pad 1 LeftShoulder, I\n"
      "[Window]\nScale = 4\nfullscreen = on\n[directories]\nsave = /tmp/scores\n";
  Write(path, text);
  std::vector<std::string> problems;
  const Settings settings = LoadSettings(path, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  EXPECT_EQ(Contents(path), text);
  EXPECT_EQ(settings.desktop.scale, 4);
  EXPECT_TRUE(settings.desktop.fullscreen);
  EXPECT_EQ(settings.saveDirectory, "/tmp/scores");
  const std::string keys = KeysText(settings);
  EXPECT_NE(keys.find("player 2 fire: Right Ctrl\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("player 2 up: Pad 1 LeftShoulder, I\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("player 1 up: Keypad 8, Up\n"), std::string::npos) << keys;  // untouched
}

// Each kind of bad setting: reported with the file and the line, the
// setting's default used, every other setting read.
TEST_F(SettingsTest, EachBadLineIsReportedWithItsLineAndItsDefaultStands) {
  struct Case {
    const char* name;
    std::string text;
    const char* report;  // part of the one report expected
  };
  const Case cases[] = {
      {"an unknown setting", "[window]\nscale = 3\nzoom = 2\n", "bad.ini:3: no setting 'zoom'"},
      {"an unknown section", "[window]\nscale = 3\n[colours]\nred = 1\n",
       "bad.ini:4: no setting 'red' in [colours]"},
      {"an aspect that is not", "[window]\nscale = 3\naspect = 16:9\n",
       "bad.ini:3: aspect takes 4:3 or square, not '16:9'; the default, 4:3, is used"},
      {"a scale too large", "[window]\naspect = 4:3\nscale = 17\nscale = 3\n",
       "bad.ini:3: scale takes a whole number from 0 to 16, not '17'"},
      {"a yes that is not", "[window]\nscale = 3\nfullscreen = sure\n",
       "bad.ini:3: fullscreen takes yes or no, not 'sure'; the default, no, is used"},
      {"a line that is no INI", "[window]\nscale = 3\nthis is not a setting\n",
       "bad.ini:3: not a setting (NAME = VALUE) nor a [section]"},
      {"a section left open", "[window]\nscale = 3\n[player 1\n", "bad.ini:3: not a setting"},
      {"a key with no name", "[window]\nscale = 3\n[player 3]\nfire = Hyper 7\n",
       "bad.ini:4: 'Hyper 7' is no key nor pad button; player 3's fire keeps its default, V"},
      {"a pad that is not", "[window]\nscale = 3\n[player 3]\nfire = Pad 5 A\n",
       "bad.ini:4: 'Pad 5 A' is no key nor pad button"},
      {"the new game's key", "[window]\nscale = 3\n[player 1]\nup = F1\n",
       "bad.ini:4: F1 stays the game's own key; player 1's up keeps its default, Keypad 8, Up"},
      {"the quit key", "[window]\nscale = 3\n[player 4]\nfire = escape\n",
       "bad.ini:4: Escape stays the game's own key"},
      {"the screenshot key", "[window]\nscale = 3\n[player 4]\nfire = F12\n",
       "bad.ini:4: F12 takes the screenshots"},
      {"a line too long", "[window]\nscale = 3\n[player 2]\nup = W" + std::string(250, ' ') + "\n",
       "bad.ini:4: the line is longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(c.text, "bad.ini", settings, problems);
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find(c.report), std::string::npos) << problems[0];
    // The good lines around the bad one were read; the bad setting is its default.
    EXPECT_EQ(settings.desktop.scale, 3);
    EXPECT_EQ(settings.desktop.aspect, Aspect::fourThree);
    EXPECT_FALSE(settings.desktop.fullscreen);
    Settings expected = DefaultSettings();
    expected.desktop.scale = 3;
    EXPECT_EQ(KeysText(settings), KeysText(expected));
  }
}

TEST_F(SettingsTest, EveryLineThatIsNoIniIsReportedNotOnlyTheFirst) {
  Settings settings = DefaultSettings();
  std::vector<std::string> problems;
  ReadSettingsText("junk\n[window]\nmore junk\nscale = 2\n\n# fine\nstill junk\nsound\n", "f.ini",
                   settings, problems);
  ASSERT_EQ(problems.size(), 4u) << Joined(problems);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const int lines[] = {1, 3, 7, 8};
    EXPECT_EQ(problems[i].rfind("f.ini:" + std::to_string(lines[i]) + ": not a setting", 0), 0u)
        << problems[i];
  }
  EXPECT_EQ(settings.desktop.scale, 2);
}

// Files that are no settings file at all: reported with their name, the
// defaults stand, nothing is written over them.
TEST_F(SettingsTest, AFileThatCannotBeReadIsReportedAndTheDefaultsStand) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& path);
    files::Fault fault;
    const char* report;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& path) { fs::create_directory(path); }, {}, "not a file"},
      {"a FIFO",
       [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       {},
       "not a file"},
      // Root reads any file whatever its mode: the system's refusal is
      // played by a fault.
      {"a file the player may not read",
       [](const fs::path& path) {
         Write(path, "[window]\nscale = 3\n");
         fs::permissions(path, fs::perms::none);
       },
       {files::Operation::kOpen, 1, EACCES, files::FaultKind::kFail},
       "Permission denied"},
      {"a file whose reading fails",
       [](const fs::path& path) { Write(path, "[window]\nscale = 3\n"); },
       {files::Operation::kRead, 1, EIO, files::FaultKind::kFail},
       "Input/output error"},
      {"a file far too large",
       [](const fs::path& path) { Write(path, std::string(100000, '#') + "\n[window]\n"); },
       {},
       "larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = directory / "settings.ini";
    fs::remove_all(path);
    c.make(path);
    const auto type = fs::symlink_status(path).type();
    files::SetFault(c.fault);
    std::vector<std::string> problems;
    const Settings settings = LoadSettings(path, problems);
    files::ResetFaults();
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_EQ(problems[0].rfind(path.string() + ": ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(c.report), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("the defaults are used"), std::string::npos) << problems[0];
    EXPECT_EQ(Everything(settings), Everything(DefaultSettings()));
    EXPECT_EQ(fs::symlink_status(path).type(), type);
  }
  fs::remove_all(directory / "settings.ini");
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenOnTheFirstRunIsNoProblem) {
  // A file where the settings' directory would be: nothing can be made there.
  Write(directory / "blocked", "");
  std::vector<std::string> problems;
  const Settings settings =
      LoadSettings(directory / "blocked" / "escadrille" / "escadrille.ini", problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  EXPECT_EQ(Everything(settings), Everything(DefaultSettings()));

  // A write that fails half-way leaves no half file behind.
  const fs::path path = directory / "escadrille.ini";
  files::SetFault({files::Operation::kWrite, 1, ENOSPC, files::FaultKind::kFailHalfWay});
  LoadSettings(path, problems);
  files::ResetFaults();
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsTest, AKeyOfTwoActionsIsReportedWithBothAndSetsBoth) {
  Settings settings = DefaultSettings();
  std::vector<std::string> problems;
  ReadSettingsText("[player 1]\nup = W\n[player 3]\nfire = Pad 2 A\n[player 2]\nfire = pad 2 a\n",
                   "two.ini", settings, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  const std::vector<std::string> shared = SharedControls(settings);
  ASSERT_EQ(shared.size(), 2u) << Joined(shared);
  EXPECT_EQ(shared[0], "Pad 2 A is both player 2's fire and player 3's fire; it works as both");
  EXPECT_EQ(shared[1], "W is both player 1's up and player 4's up; it works as both");

  const KeyMap map = MakeKeyMap(settings);
  EXPECT_EQ(map.flags[0][0x11], ActionBit(KeyAction::up, 1) | ActionBit(KeyAction::up, 4));
  EXPECT_EQ(map.flags[0][0x48], 0u);  // keypad 8 is no longer anybody's
  const PadButtonMap pads = MakePadButtonMap(settings);
  const auto a = static_cast<std::size_t>(PadButton::a);
  EXPECT_TRUE(pads.chosen[2][a]);
  EXPECT_EQ(pads.flags[2][a], ActionBit(KeyAction::fire, 2) | ActionBit(KeyAction::fire, 3));
  EXPECT_FALSE(pads.chosen[1][a]);
}

// The settings file's place, by the XDG rules.
TEST_F(SettingsTest, TheFileIsWhereXdgSaysAndARelativeConfigHomeIsIgnored) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string keptConfig = savedConfig ? savedConfig : "";
  const std::string keptHome = savedHome ? savedHome : "";
  struct Case {
    const char* configHome;  // nullptr: unset
    const char* home;
    const char* path;
  };
  const Case cases[] = {
      {"/cfg", "/home/p", "/cfg/escadrille/escadrille.ini"},
      {nullptr, "/home/p", "/home/p/.config/escadrille/escadrille.ini"},
      {"", "/home/p", "/home/p/.config/escadrille/escadrille.ini"},
      {"relative/cfg", "/home/p", "/home/p/.config/escadrille/escadrille.ini"},
      {"relative/cfg", "also/relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configHome ? c.configHome : "unset");
    if (c.configHome) {
      ::setenv("XDG_CONFIG_HOME", c.configHome, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    if (c.home) {
      ::setenv("HOME", c.home, 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(DefaultSettingsPath(), c.path);
  }
  if (savedConfig) {
    ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  if (savedHome) {
    ::setenv("HOME", keptHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

TEST(KeyNames, EveryNameGivesItsKeyInEitherCaseAndBack) {
  for (const KeyName& key : kKeyNames) {
    SCOPED_TRACE(key.name);
    std::string lower = key.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& name : {std::string(key.name), lower}) {
      const std::optional<Control> control = ControlNamed(name);
      ASSERT_TRUE(control.has_value()) << name;
      EXPECT_EQ(control->kind, Control::Kind::key);
      EXPECT_EQ(control->key.makeCode, key.key.makeCode);
      EXPECT_EQ(control->key.grey, key.key.grey);
      // The name written for it names the same key again.
      const std::optional<Control> again = ControlNamed(ControlName(*control));
      ASSERT_TRUE(again.has_value()) << ControlName(*control);
      EXPECT_TRUE(SameControl(*again, *control));
    }
  }
  for (const PadButtonName& button : kPadButtonNames) {
    for (int pad = 1; pad <= 4; ++pad) {
      const std::string name = "Pad " + std::to_string(pad) + " " + button.name;
      const std::optional<Control> control = ControlNamed(name);
      ASSERT_TRUE(control.has_value()) << name;
      EXPECT_EQ(control->kind, Control::Kind::padButton);
      EXPECT_EQ(control->pad, pad);
      EXPECT_EQ(control->button, button.button);
      EXPECT_EQ(ControlName(*control), name);
    }
  }
  for (const char* nothing : {"", "Pad", "Pad 0 A", "Pad 1", "Pad 1 Z", "Keypad", "Up ", "F12"}) {
    EXPECT_FALSE(ControlNamed(nothing).has_value()) << nothing;
  }
  // Two names of one key, and the spelled-out names of the list's own signs.
  EXPECT_TRUE(SameControl(*ControlNamed("#"), *ControlNamed("\\")));
  EXPECT_TRUE(SameControl(*ControlNamed("Semicolon"), *ControlNamed(";")));
  EXPECT_TRUE(SameControl(*ControlNamed("comma"), *ControlNamed(",")));
}

// Chosen keys in the keyboard handler: player 2 on the grey arrows and Right
// Ctrl, player 1 left on its keypad keys only, so that a grey key and its
// keypad twin now drive two players at once.
TEST(ChosenKeys, TheHandlerTellsGreyKeysFromTheirTwinsAndLetsGoOfNothingElse) {
  headless::Reset();
  keyState = {};
  Settings settings = DefaultSettings();
  std::vector<std::string> problems;
  ReadSettingsText(
      "[player 1]\nup = Keypad 8\nfire = Keypad 0\n"
      "[player 2]\nup = Up\nfire = Right Ctrl, Space\n",
      "keys.ini", settings, problems);
  ASSERT_TRUE(problems.empty()) << Joined(problems);
  keyMap = MakeKeyMap(settings);
  InstallKeyboard();
  const auto send = [](std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) headless::ScheduleKeyByte(headless::Now(), byte);
    Idle();
  };
  send({0xE0, 0x48});  // grey Up
  EXPECT_EQ(keyState.up[2], 1);
  EXPECT_EQ(keyState.up[1], 0);
  send({0x48});  // keypad 8, Up still held
  EXPECT_EQ(keyState.up[1], 1);
  send({0xE0, 0xC8});  // Up let go
  EXPECT_EQ(keyState.up[2], 0);
  EXPECT_EQ(keyState.up[1], 1);
  send({0xC8});
  EXPECT_EQ(keyState.up[1], 0);
  // Right Ctrl is grey; Left Ctrl, its plain twin, is nobody's.
  send({0x1D});
  EXPECT_EQ(keyState.fire[2], 0);
  send({0xE0, 0x1D});
  EXPECT_EQ(keyState.fire[2], 1);
  send({0xE0, 0x9D});
  EXPECT_EQ(keyState.fire[2], 0);
  send({0x39});  // Space
  EXPECT_EQ(keyState.fire[2], 1);
  // Player 2's old keys and the grey Insert are nobody's now; the game's own
  // keys stay.
  send({0x1A, 0x26, 0xE0, 0x52});
  EXPECT_EQ(keyState.up[2] + keyState.fire[1], 0);
  send({0x3B, 0x3C, 0x01});
  EXPECT_EQ(keyState.f1 + keyState.f2 + keyState.esc, 3);
  RestoreKeyboard();
  keyMap = DefaultKeyMap();
}

}  // namespace
}  // namespace escadrille
