// The player's settings file: every desktop option of the command line and
// each player's keys, in an INI file that the player edits and shares. The
// first run writes it, commented, with the defaults; the game never rewrites
// a file that is there. A setting that cannot be used is reported with the
// file's name and the line, and its default is used: the game always starts.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/one_based.h"
#include "input/key_names.h"
#include "input/keyboard.h"
#include "platform/platform.h"

namespace escadrille {

// A player's five actions, in the order of the key map: up, left, down,
// right, fire.
inline constexpr int kPlayerActions = 5;
inline constexpr KeyAction kPlayerActionOrder[kPlayerActions] = {
    KeyAction::up, KeyAction::left, KeyAction::down, KeyAction::right, KeyAction::fire};
const char* ActionName(KeyAction action);

using Controls = std::vector<Control>;

struct Settings {
  // Of the desktop settings, the window and the sound; the screenshot
  // directory goes by its name below.
  DesktopSettings desktop;
  std::string dataDirectory;  // empty: where the game finds its pictures by itself
  std::string saveDirectory;  // empty: likewise for "score.vq"
  std::string screenshotDirectory;
  // [player][action], the actions in kPlayerActionOrder.
  OneBased<std::array<Controls, kPlayerActions>, 4> keys;
};

// The defaults: the keys of the key map, everything else as without options.
Settings DefaultSettings();

// Reads the INI text of a settings file over `settings`. Each setting that
// cannot be used keeps its value and adds a line to `problems`, which names
// `fileName` and the line.
void ReadSettingsText(std::string_view text, std::string_view fileName, Settings& settings,
                      std::vector<std::string>& problems);

// The file the first run writes: every setting with its default, commented.
std::string DefaultSettingsText();

// Where the settings file is: $XDG_CONFIG_HOME/escadrille/escadrille.ini, or
// ~/.config/escadrille/escadrille.ini (a relative XDG_CONFIG_HOME counts as
// unset); empty when neither is known.
std::string DefaultSettingsPath();

// Reads the file at `path` over the defaults. A missing file is written with
// the defaults (a file that cannot be written is no problem); a directory, a
// FIFO, an unreadable or too large file is reported, and the defaults stand.
Settings LoadSettings(const std::string& path, std::vector<std::string>& problems);

// Keys or pad buttons that more than one action has: one line each, naming
// the key and both actions. Such a key sets all its flags.
std::vector<std::string> SharedControls(const Settings& settings);

// The keys in force as --print-keys lists them, one line per action.
std::string KeysText(const Settings& settings);

// The players' keys for the keyboard handler, and their pad buttons for the
// platform; F1, F2 and Escape stay where they are.
KeyMap MakeKeyMap(const Settings& settings);
PadButtonMap MakePadButtonMap(const Settings& settings);

}  // namespace escadrille
