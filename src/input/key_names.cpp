// Names of keys and pad buttons, both ways.
#include "input/key_names.h"

#include <cctype>

namespace escadrille {
namespace {

// PadButtonNamed compares the first four characters of a name against this prefix, so the prefix
// must stay four characters long.
constexpr std::string_view kPadPrefix = "pad ";

// The two keys whose own names cannot stand in a list of keys.
struct SpelledKey {
  const char* spelling;
  const char* name;
};
// KeyNamed turns each spelling into its key name before looking in kKeyNames, and ControlName
// turns the name back, so "semicolon" and ";" name the same key.
constexpr SpelledKey kSpelledKeys[] = {{"Semicolon", ";"}, {"Comma", ","}};

// Compares without regard to case, byte by byte. The cast to unsigned char keeps tolower defined
// for bytes above 127. Strings of different lengths never match.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<Control> KeyNamed(std::string_view name) {
  for (const SpelledKey& spelled : kSpelledKeys) {
    if (SameLetters(name, spelled.spelling)) name = spelled.name;
  }
  // The first row with a matching name wins. The pad and button fields are fillers, which
  // SameControl ignores for keys.
  for (const KeyName& key : kKeyNames) {
    if (SameLetters(name, key.name)) return Control{Control::Kind::key, key.key, 0, PadButton::a};
  }
  return std::nullopt;
}

// "Pad N BUTTON", N from 1 to 4.
std::optional<Control> PadButtonNamed(std::string_view name) {
  // The name needs the prefix plus a digit, a space and at least one letter, seven characters in
  // all: "Pad 2 a" passes and "Pad 2" does not.
  if (name.size() < kPadPrefix.size() + 3 || !SameLetters(name.substr(0, 4), kPadPrefix)) {
    return std::nullopt;
  }
  name.remove_prefix(kPadPrefix.size());
  const char slot = name[0];
  // The slot digit becomes the pad number, so "Pad 3 Start" gives pad 3 with button start.
  if (slot < '1' || slot > '4' || name[1] != ' ') return std::nullopt;
  name.remove_prefix(2);
  for (const PadButtonName& button : kPadButtonNames) {
    if (SameLetters(name, button.name)) {
      return Control{
          Control::Kind::padButton, {}, static_cast<std::uint8_t>(slot - '0'), button.button};
    }
  }
  return std::nullopt;
}

}  // namespace

// Compares only the fields that the kind uses: make code and grey flag for a key, pad and button
// for a pad button.
bool SameControl(const Control& a, const Control& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Control::Kind::key) {
    return a.key.makeCode == b.key.makeCode && a.key.grey == b.key.grey;
  }
  return a.pad == b.pad && a.button == b.button;
}

std::optional<Control> ControlNamed(std::string_view name) {
  if (std::optional<Control> key = KeyNamed(name)) return key;
  return PadButtonNamed(name);
}

std::string ControlName(const Control& control) {
  if (control.kind == Control::Kind::padButton) {
    for (const PadButtonName& button : kPadButtonNames) {
      if (button.button == control.button) {
        // If the button has no row in kPadButtonNames, the result is "Pad N" alone, which
        // ControlNamed cannot read back.
        return "Pad " + std::to_string(control.pad) + " " + button.name;
      }
    }
    return "Pad " + std::to_string(control.pad);
  }
  for (const KeyName& key : kKeyNames) {
    // The first row for a key wins, so make code 0x2B is written as "\\", never as "#".
    if (key.key.makeCode != control.key.makeCode || key.key.grey != control.key.grey) continue;
    for (const SpelledKey& spelled : kSpelledKeys) {
      if (std::string_view(key.name) == spelled.name) return spelled.spelling;
    }
    return key.name;
  }
  // "?" matches no key name and has no pad prefix, so ControlNamed reads it as nothing.
  return "?";
}

}  // namespace escadrille
