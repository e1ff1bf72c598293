// The settings file: its table of settings, read with inih, and the
// commented file of defaults.
#include "settings/settings.h"

#include <ini.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace escadrille {
namespace {

// The largest window factor the scale setting accepts; 0 is accepted as well and stands for the
// default size.
constexpr int kLargestScale = 16;
// Far more than any settings file needs; a bigger file is not one.
constexpr std::size_t kLargestFile = 64 * 1024;
// Mode for a newly written file of defaults: read and write for the owner, read only for everyone
// else.
constexpr std::uint32_t kFilePermissions = 0644;

// ---- Values -------------------------------------------------------------------

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Only spaces and tabs are cut, from both ends; other blanks stay part of the value.
  return text;
}

// Exact, case-sensitive comparisons with the listed words: "Yes" or "TRUE" match none of them. On
// a match value is set and true returned; otherwise value is left as it was and false is returned.
bool ReadYesNo(std::string_view text, bool& value) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (text == yes) return value = true, true;
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (text == no) return value = false, true;
  }
  return false;
}

// The inverse of ReadYesNo for writing a value back, always in its first spelling.
const char* YesNo(bool value) { return value ? "yes" : "no"; }

// A list of controls separated by commas; false, with the name that is no
// key, when one cannot be used.
bool ReadControls(std::string_view text, Controls& controls, std::string& why) {
  // The list is built apart and copied into controls only once every name has been read, so a bad
  // list leaves the caller's controls untouched. An empty text gives an empty list.
  Controls read;
  while (!text.empty()) {
    // With no comma left, find gives npos, substr takes the whole rest, and text becomes empty,
    // which ends the loop.
    const std::size_t comma = text.find(',');
    const std::string_view name = Trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Empty names from ",," or a trailing comma are skipped rather than reported.
    if (name.empty()) continue;
    const std::optional<Control> control = ControlNamed(name);
    if (!control) {
      why = "'" + std::string(name) + "' is no key nor pad button";
      // F12 is no control name here, so it takes the generic message first; this line replaces it
      // with the reason it cannot be used.
      if (name == "F12" || name == "f12") why = "F12 takes the screenshots";
      return false;
    }
    // The three keys of the whole game stay where they are.
    if (control->kind == Control::Kind::key && !control->key.grey) {
      // Only non-grey keys are checked against Escape, F1 and F2, so a grey key sharing one of
      // their make codes passes.
      const std::uint8_t make = control->key.makeCode;
      if (make == kEscapeMake || make == kF1Make || make == kF2Make) {
        why = ControlName(*control) + " stays the game's own key";
        return false;
      }
    }
    // The same control named twice in one list is kept twice; nothing removes duplicates.
    read.push_back(*control);
  }
  controls = read;
  return true;
}

std::string ControlsText(const Controls& controls) {
  // Names are joined with ", ", the form ReadControls splits again, so written text reads back to
  // the same list.
  std::string text;
  for (const Control& control : controls) {
    if (!text.empty()) text += ", ";
    text += ControlName(control);
  }
  return text;
}

// ---- The table of settings -------------------------------------------------------

// One setting: where it is, what it means, and how its value is read and
// written. `read` returns false with the reason when the value cannot be used.
struct SettingRow {
  const char* section;
  const char* name;
  const char* comment;  // for the file of defaults, and the command-line option
  // Each read lambda either sets its field and returns true, or fills why and returns false;
  // OnSetting also feeds it the text that write produced from the defaults, so every written value
  // must read back.
  bool (*read)(std::string_view text, Settings& settings, std::string& why);
  std::string (*write)(const Settings& settings);
};

// clang-format off
const SettingRow kSettingRows[] = {
    {"window", "aspect", "4:3 (pixels 1.2 times as tall as wide, as on the screens of the time) "
                         "or square; --aspect",
     [](std::string_view text, Settings& s, std::string& why) {
       // The comma operator assigns the aspect and then yields true as the lambda's result.
       if (text == "4:3") return s.desktop.aspect = Aspect::fourThree, true;
       if (text == "square") return s.desktop.aspect = Aspect::square, true;
       why = "takes 4:3 or square";
       return false;
     },
     [](const Settings& s) -> std::string {
       return s.desktop.aspect == Aspect::square ? "square" : "4:3";
     }},
    {"window", "scale", "the window N x 320 pixels wide, 1 to 16; 0 for the default size; --scale",
     [](std::string_view text, Settings& s, std::string& why) {
       int scale = -1;
       // from_chars must consume the whole text: "3x" stops at 'x', end differs from the text's
       // end, and it is rejected just like "-1" or "17".
       const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
       if (error != std::errc() || end != text.data() + text.size() || scale < 0 ||
           scale > kLargestScale) {
         why = "takes a whole number from 0 to " + std::to_string(kLargestScale);
         return false;
       }
       s.desktop.scale = scale;
       return true;
     },
     [](const Settings& s) { return std::to_string(s.desktop.scale); }},
    {"window", "integer", "yes: scale by whole factors only, with black bars; --integer",
     [](std::string_view text, Settings& s, std::string& why) {
       // why is filled before reading; on success the caller never looks at it.
       why = "takes yes or no";
       return ReadYesNo(text, s.desktop.integerScaling);
     },
     [](const Settings& s) -> std::string { return YesNo(s.desktop.integerScaling); }},
    {"window", "fullscreen", "yes: start in fullscreen (Alt+Enter toggles it); --fullscreen",
     [](std::string_view text, Settings& s, std::string& why) {
       why = "takes yes or no";
       return ReadYesNo(text, s.desktop.fullscreen);
     },
     [](const Settings& s) -> std::string { return YesNo(s.desktop.fullscreen); }},
    {"window", "focus-pause", "no: the game runs on while the window does not have the focus; "
                              "--no-focus-pause",
     [](std::string_view text, Settings& s, std::string& why) {
       why = "takes yes or no";
       return ReadYesNo(text, s.desktop.focusPause);
     },
     [](const Settings& s) -> std::string { return YesNo(s.desktop.focusPause); }},
    {"sound", "beeps", "yes: play the game's beeps as the PC speaker did; --sound",
     [](std::string_view text, Settings& s, std::string& why) {
       why = "takes yes or no";
       return ReadYesNo(text, s.desktop.sound);
     },
     [](const Settings& s) -> std::string { return YesNo(s.desktop.sound); }},
    {"directories", "data", "where the pictures are read; empty: where the game finds them; --data-dir",
     [](std::string_view text, Settings& s, std::string&) {
       // Any text is taken as a directory, including an empty one, which the row's comment gives
       // as "where the game finds them".
       s.dataDirectory = text;
       return true;
     },
     [](const Settings& s) { return s.dataDirectory; }},
    {"directories", "save", "where \"score.vq\" is kept; empty: where the game keeps it; --save-dir",
     [](std::string_view text, Settings& s, std::string&) {
       s.saveDirectory = text;
       return true;
     },
     [](const Settings& s) { return s.saveDirectory; }},
    {"directories", "screenshots", "where F12 writes its screenshots; empty: the current "
                                   "directory; --screenshot-dir",
     [](std::string_view text, Settings& s, std::string&) {
       s.screenshotDirectory = text;
       return true;
     },
     [](const Settings& s) { return s.screenshotDirectory; }},
};
// clang-format on

const char* const kPlayerSections[] = {"player 1", "player 2", "player 3", "player 4"};

// ---- Reading ------------------------------------------------------------------------

// The text that inih reads line by line, counted so that every report can
// name its line.
struct Reading {
  // at is the offset of the next line in text, and line is the number of the line last handed to
  // inih; OnSetting reads it to name the line a report is about.
  std::string_view text;
  std::size_t at;
  int line;
  std::string_view fileName;
  Settings* settings;
  // A private copy of the defaults, the values a bad setting is reset to.
  Settings defaults;
  // Borrowed from the caller; reports are appended and never cleared.
  std::vector<std::string>* problems;
};

void Report(Reading& reading, int line, const std::string& what) {
  reading.problems->push_back(std::string(reading.fileName) + ":" + std::to_string(line) + ": " +
                              what);
}

// inih's reader: the next line, cut to the buffer's size. A longer line is
// reported and handed on as a comment, so that no part of it is taken for a
// setting of its own.
char* NextLine(char* into, int size, void* stream) {
  Reading& reading = *static_cast<Reading*>(stream);
  // Returning nullptr tells inih the stream has ended.
  if (reading.at >= reading.text.size()) return nullptr;
  ++reading.line;
  const std::string_view rest = reading.text.substr(reading.at);
  const std::size_t newline = rest.find('\n');
  // The length includes the newline, so the text copied to inih keeps its '\n'.
  const std::size_t length = newline == std::string_view::npos ? rest.size() : newline + 1;
  reading.at += length;
  // size counts the terminating null, so at most size - 1 characters fit.
  const auto room = static_cast<std::size_t>(size - 1);
  if (length > room) {
    Report(reading, reading.line,
           "the line is longer than " + std::to_string(room - 1) + " characters; ignored");
    // The replacement begins with ';', which inih treats as a comment, so nothing of the long line
    // reaches OnSetting or counts as a syntax error.
    std::strcpy(into, ";\n");
    return into;
  }
  std::memcpy(into, rest.data(), length);
  into[length] = '\0';
  return into;
}

// Sections and names in either case, as Windows' INI files have them.
bool SameWord(std::string_view word, const char* lowerCase) {
  // Each character of word is folded to lower case and compared with the second argument exactly
  // as given.
  if (word.size() != std::strlen(lowerCase)) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != lowerCase[i]) return false;
  }
  return true;
}

int OnSetting(void* user, const char* section, const char* name, const char* value) {
  Reading& reading = *static_cast<Reading*>(user);
  Settings& settings = *reading.settings;
  const std::string_view text = value;
  // Taken before the loops: reading.line is still the line inih is handling, since no further line
  // has been read.
  const int line = reading.line;
  for (const SettingRow& row : kSettingRows) {
    if (!SameWord(section, row.section) || !SameWord(name, row.name)) continue;
    std::string why;
    if (!row.read(text, settings, why)) {
      // The default's written text is read back into settings, so a rejected value leaves the
      // default in place rather than a half-set field. Example: scale = 40 fails, write gives "0",
      // and reading "0" sets scale to 0.
      row.read(row.write(reading.defaults), settings, why);
      Report(reading, line,
             std::string(row.name) + " " + why + ", not '" + std::string(text) +
                 "'; the default, " + row.write(reading.defaults) + ", is used");
    }
    // Returning 1 on every path, including unknown names, keeps inih from counting the line as an
    // error; only lines that are no INI syntax reach the returned line number.
    return 1;
  }
  for (std::size_t player = 1; player <= 4; ++player) {
    if (!SameWord(section, kPlayerSections[player - 1])) continue;
    for (int action = 0; action < kPlayerActions; ++action) {
      if (!SameWord(name, ActionName(kPlayerActionOrder[action]))) continue;
      // settings.keys is indexed by player 1..4 and by the action's position in
      // kPlayerActionOrder, the same order the file of defaults writes.
      Controls& controls = settings.keys[player][static_cast<std::size_t>(action)];
      std::string why;
      if (!ReadControls(text, controls, why)) {
        controls = reading.defaults.keys[player][static_cast<std::size_t>(action)];
        Report(reading, line,
               why + "; player " + std::to_string(player) + "'s " + name + " keeps its default, " +
                   ControlsText(controls));
      }
      return 1;
    }
  }
  Report(reading, line,
         "no setting '" + std::string(name) + "' in [" + std::string(section) + "]; ignored");
  return 1;
}

// The handler for the passes that only look for further bad lines: every setting was already
// applied on the first pass.
int Ignore(void*, const char*, const char*, const char*) { return 1; }

// ---- The file ------------------------------------------------------------------------

std::string FileError(int error) {
  // kNotAFile is a code of the files layer, not an errno value, so strerror would not know it.
  if (error == files::kNotAFile) return "not a file (a directory, a FIFO or a device)";
  return std::strerror(error);
}

// The defaults written where no file is yet. Any failure leaves no file and
// is not reported: the game runs on its defaults all the same.
void WriteDefaults(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The parent directories are made first; a path whose only slash leads, like "/x.ini", has none
  // to make.
  if (slash != std::string::npos && slash > 0) files::MakeDirectories(path.substr(0, slash));
  files::File file;
  if (files::CreateNew(path, kFilePermissions, file) != 0) return;
  const std::string text = DefaultSettingsText();
  bool written =
      files::Write(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) == 0;
  written = files::Close(file) == 0 && written;
  // A partly written file is removed, so the next run retries the defaults instead of reading a
  // truncated file.
  if (!written) files::Remove(path);
}

}  // namespace

const char* ActionName(KeyAction action) {
  switch (action) {
    case KeyAction::up: return "up";
    case KeyAction::left: return "left";
    case KeyAction::down: return "down";
    case KeyAction::right: return "right";
    case KeyAction::fire: return "fire";
    case KeyAction::f1: return "F1";
    case KeyAction::f2: return "F2";
    case KeyAction::esc: return "Escape";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

Settings DefaultSettings() {
  Settings settings;
  for (const KeyBinding& binding : kKeyMap) {
    // Bindings with player 0 belong to no player and are skipped; only the four players' actions
    // get default controls.
    if (binding.player == 0) continue;
    for (int action = 0; action < kPlayerActions; ++action) {
      // A binding adds its key only to the action it names, so an action with no binding in
      // kKeyMap keeps an empty list.
      if (kPlayerActionOrder[action] != binding.action) continue;
      Controls& controls = settings.keys[binding.player][static_cast<std::size_t>(action)];
      controls.push_back({Control::Kind::key, {binding.makeCode, false}, 0, PadButton::a});
      // Player 1's keypad keys have grey twins: the arrows and Insert.
      if (binding.player == 1) {
        // The same make code is added a second time with grey set, so player 1 gets both keys for
        // each of these actions.
        controls.push_back({Control::Kind::key, {binding.makeCode, true}, 0, PadButton::a});
      }
    }
  }
  return settings;
}

void ReadSettingsText(std::string_view text, std::string_view fileName, Settings& settings,
                      std::vector<std::string>& problems) {
  Reading reading{text, 0, 0, fileName, &settings, DefaultSettings(), &problems};
  // inih returns 0 when every line parsed, or the number of the first line that did not.
  int bad = ini_parse_stream(NextLine, &reading, OnSetting, &reading);
  // inih names only the first line that is no INI; each further one is
  // found by reading on from the line after it.
  while (bad > 0) {
    Report(reading, bad, "not a setting (NAME = VALUE) nor a [section]; ignored");
    std::size_t at = 0;
    for (int line = 0; line < bad && at < text.size(); ++line) {
      const std::size_t newline = text.find('\n', at);
      at = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    const int offset = bad;
    std::vector<std::string> unused;
    // rest starts at line offset and reports into a throwaway vector, so its long-line reports do
    // not repeat those of the first pass.
    Reading rest{text.substr(at), 0, offset, fileName, &settings, reading.defaults, &unused};
    const int next = ini_parse_stream(NextLine, &rest, Ignore, &rest);
    bad = next > 0 ? offset + next : 0;
  }
}

std::string DefaultSettingsText() {
  const Settings defaults = DefaultSettings();
  std::string text =
      "# Escadrille's settings. The game wrote this file with the defaults on its\n"
      "# first run and never writes it again: change what you like, share it.\n"
      "# The command line's options win over this file; --config FILE reads another.\n"
      "# Lines that start with # or ; are comments.\n";
  // A section header is written each time the rows' section changes, so rows of one section must
  // stand next to each other in kSettingRows.
  const char* section = "";
  for (const SettingRow& row : kSettingRows) {
    if (std::strcmp(section, row.section) != 0) {
      section = row.section;
      text += std::string("\n[") + section + "]\n";
    }
    text += std::string("# ") + row.comment + "\n";
    const std::string value = row.write(defaults);
    // An empty value is written "name =" with no trailing space.
    text += std::string(row.name) + (value.empty() ? " =" : " = ") + value + "\n";
  }
  text +=
      "\n# Each player's keys, by the names of the physical keys wherever their\n"
      "# legends are (SDL's names: A, Tab, Left Shift, Keypad 8, Up, [, ', \\ ...),\n"
      "# several separated by commas; ; and , are written Semicolon and Comma.\n"
      "# A pad's button may be given too: \"Pad 1 A\" is button A of the first\n"
      "# pad (A B X Y Back Start LeftShoulder RightShoulder LeftStick RightStick\n"
      "# DpUp DpDown DpLeft DpRight). A pad's buttons not named here drive its\n"
      "# own player. F1, F2, Escape and F12 cannot be chosen.\n"
      "# escadrille --print-keys lists the keys in force.\n";
  for (std::size_t player = 1; player <= 4; ++player) {
    text += std::string("\n[") + kPlayerSections[player - 1] + "]\n";
    // The actions are written in kPlayerActionOrder, the order OnSetting and the key maps index
    // by.
    for (int action = 0; action < kPlayerActions; ++action) {
      text += std::string(ActionName(kPlayerActionOrder[action])) + " = " +
              ControlsText(defaults.keys[player][static_cast<std::size_t>(action)]) + "\n";
    }
  }
  return text;
}

std::string DefaultSettingsPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // The XDG rules: a relative path in the variable is to be ignored.
  if (configHome != nullptr && configHome[0] == '/') {
    return std::string(configHome) + "/escadrille/escadrille.ini";
  }
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config/escadrille/escadrille.ini";
  }
  // An empty path when neither variable gives an absolute directory.
  return {};
}

Settings LoadSettings(const std::string& path, std::vector<std::string>& problems) {
  Settings settings = DefaultSettings();
  files::File file;
  int error = files::OpenForReading(path, file);
  // Not there; or a file stands where one of its directories would be.
  if (error == ENOENT || error == ENOTDIR) {
    // Only missing paths get a file of defaults; any other open error is reported instead.
    WriteDefaults(path);
    return settings;
  }
  if (error != 0) {
    problems.push_back(path + ": " + FileError(error) + "; the defaults are used");
    return settings;
  }
  // One byte more than the limit is asked for, so a file over 64 KiB shows up as got above
  // kLargestFile.
  std::string text(kLargestFile + 1, '\0');
  std::size_t got = 0;
  // The file is closed before the read's result is checked, so it is closed on both paths.
  error = files::Read(file, reinterpret_cast<std::uint8_t*>(text.data()), text.size(), got);
  files::Close(file);
  if (error != 0) {
    problems.push_back(path + ": " + FileError(error) + "; the defaults are used");
    return settings;
  }
  if (got > kLargestFile) {
    problems.push_back(path + ": larger than " + std::to_string(kLargestFile / 1024) +
                       " KiB, not a settings file; the defaults are used");
    return settings;
  }
  // The buffer is cut to what was read, so no trailing nulls reach inih.
  text.resize(got);
  ReadSettingsText(text, path, settings, problems);
  return settings;
}

// Every control is compared with all those met before it, so a control used three times is
// reported once against each of its earlier uses.
std::vector<std::string> SharedControls(const Settings& settings) {
  struct Use {
    Control control;
    std::size_t player;
    KeyAction action;
  };
  std::vector<Use> uses;
  std::vector<std::string> shared;
  for (std::size_t player = 1; player <= 4; ++player) {
    for (int action = 0; action < kPlayerActions; ++action) {
      for (const Control& control : settings.keys[player][static_cast<std::size_t>(action)]) {
        const Use use{control, player, kPlayerActionOrder[action]};
        for (const Use& earlier : uses) {
          if (!SameControl(earlier.control, control)) continue;
          // The same control listed twice for one player's one action is no clash and is not
          // reported.
          if (earlier.player == player && earlier.action == use.action) continue;
          shared.push_back(ControlName(control) + " is both player " +
                           std::to_string(earlier.player) + "'s " + ActionName(earlier.action) +
                           " and player " + std::to_string(player) + "'s " +
                           ActionName(use.action) + "; it works as both");
        }
        uses.push_back(use);
      }
    }
  }
  return shared;
}

std::string KeysText(const Settings& settings) {
  std::string text;
  for (std::size_t player = 1; player <= 4; ++player) {
    for (int action = 0; action < kPlayerActions; ++action) {
      text += "player " + std::to_string(player) + " " + ActionName(kPlayerActionOrder[action]) +
              ": " + ControlsText(settings.keys[player][static_cast<std::size_t>(action)]) + "\n";
    }
  }
  // The whole-game keys are fixed and appended after the players' own, whatever the settings say.
  text += "new game: F1\npause: F2\nquit: Escape\nscreenshot: F12\n";
  return text;
}

KeyMap MakeKeyMap(const Settings& settings) {
  // Starts all zero: only Escape, F1, F2 and the controls the settings name set any bits.
  KeyMap map{};
  // F1, F2 and Escape as in the default map, grey or not.
  const KeyMap defaults = DefaultKeyMap();
  for (const std::uint8_t make : {kEscapeMake, kF1Make, kF2Make}) {
    // Row 0 holds non-grey keys and row 1 grey ones; both are copied for the three keys.
    map.flags[0][make] = defaults.flags[0][make];
    map.flags[1][make] = defaults.flags[1][make];
  }
  for (std::uint8_t player = 1; player <= 4; ++player) {
    for (int action = 0; action < kPlayerActions; ++action) {
      const ActionBits bit = ActionBit(kPlayerActionOrder[action], player);
      for (const Control& control : settings.keys[player][static_cast<std::size_t>(action)]) {
        if (control.kind != Control::Kind::key) continue;
        // Several controls of one action set the same bit, and a key named for several actions or
        // players collects all their bits. The make code is masked to its low seven bits before
        // indexing.
        map.flags[control.key.grey ? 1 : 0][control.key.makeCode & 0x7F] |= bit;
      }
    }
  }
  return map;
}

PadButtonMap MakePadButtonMap(const Settings& settings) {
  PadButtonMap map{};
  for (std::uint8_t player = 1; player <= 4; ++player) {
    for (int action = 0; action < kPlayerActions; ++action) {
      const ActionBits bit = ActionBit(kPlayerActionOrder[action], player);
      for (const Control& control : settings.keys[player][static_cast<std::size_t>(action)]) {
        if (control.kind != Control::Kind::padButton) continue;
        const auto button = static_cast<std::size_t>(control.button);
        // chosen records that the settings name this button of this pad, for whichever player;
        // flags holds which actions it drives.
        map.chosen[control.pad][button] = true;
        map.flags[control.pad][button] |= bit;
      }
    }
  }
  return map;
}

}  // namespace escadrille
