// The names players give keys and pad buttons in the settings: SDL's names of
// the physical keys (the key's place on the board, whatever its legend), and
// "Pad N" with the button's name for the pad in slot N.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/keyboard.h"
#include "platform/platform.h"

namespace escadrille {

struct KeyName {
  const char* name;
  KeyCode key;
};

// SDL's scancode names, for every key the keyboard sends to the game. Two
// names may share a key: backslash and "#" are one key on US and ISO boards.
// clang-format off
inline constexpr KeyName kKeyNames[] = {
    // name           make  grey
    {"Escape",        {0x01, false}},
    {"1",             {0x02, false}},
    {"2",             {0x03, false}},
    {"3",             {0x04, false}},
    {"4",             {0x05, false}},
    {"5",             {0x06, false}},
    {"6",             {0x07, false}},
    {"7",             {0x08, false}},
    {"8",             {0x09, false}},
    {"9",             {0x0A, false}},
    {"0",             {0x0B, false}},
    {"-",             {0x0C, false}},
    {"=",             {0x0D, false}},
    {"Backspace",     {0x0E, false}},
    {"Tab",           {0x0F, false}},
    {"Q",             {0x10, false}},
    {"W",             {0x11, false}},
    {"E",             {0x12, false}},
    {"R",             {0x13, false}},
    {"T",             {0x14, false}},
    {"Y",             {0x15, false}},
    {"U",             {0x16, false}},
    {"I",             {0x17, false}},
    {"O",             {0x18, false}},
    {"P",             {0x19, false}},
    {"[",             {0x1A, false}},
    {"]",             {0x1B, false}},
    {"Return",        {0x1C, false}},
    {"Left Ctrl",     {0x1D, false}},
    {"A",             {0x1E, false}},
    {"S",             {0x1F, false}},
    {"D",             {0x20, false}},
    {"F",             {0x21, false}},
    {"G",             {0x22, false}},
    {"H",             {0x23, false}},
    {"J",             {0x24, false}},
    {"K",             {0x25, false}},
    {"L",             {0x26, false}},
    {";",             {0x27, false}},
    {"'",             {0x28, false}},
    {"`",             {0x29, false}},
    {"Left Shift",    {0x2A, false}},
    {"\\",            {0x2B, false}},
    {"#",             {0x2B, false}},
    {"Z",             {0x2C, false}},
    {"X",             {0x2D, false}},
    {"C",             {0x2E, false}},
    {"V",             {0x2F, false}},
    {"B",             {0x30, false}},
    {"N",             {0x31, false}},
    {"M",             {0x32, false}},
    {",",             {0x33, false}},
    {".",             {0x34, false}},
    {"/",             {0x35, false}},
    {"Right Shift",   {0x36, false}},
    {"Keypad *",      {0x37, false}},
    {"Left Alt",      {0x38, false}},
    {"Space",         {0x39, false}},
    {"CapsLock",      {0x3A, false}},
    {"F1",            {0x3B, false}},
    {"F2",            {0x3C, false}},
    {"F3",            {0x3D, false}},
    {"F4",            {0x3E, false}},
    {"F5",            {0x3F, false}},
    {"F6",            {0x40, false}},
    {"F7",            {0x41, false}},
    {"F8",            {0x42, false}},
    {"F9",            {0x43, false}},
    {"F10",           {0x44, false}},
    {"Numlock",       {0x45, false}},
    {"ScrollLock",    {0x46, false}},
    {"Keypad 7",      {0x47, false}},
    {"Keypad 8",      {0x48, false}},
    {"Keypad 9",      {0x49, false}},
    {"Keypad -",      {0x4A, false}},
    {"Keypad 4",      {0x4B, false}},
    {"Keypad 5",      {0x4C, false}},
    {"Keypad 6",      {0x4D, false}},
    {"Keypad +",      {0x4E, false}},
    {"Keypad 1",      {0x4F, false}},
    {"Keypad 2",      {0x50, false}},
    {"Keypad 3",      {0x51, false}},
    {"Keypad 0",      {0x52, false}},
    {"Keypad .",      {0x53, false}},
    {"F11",           {0x57, false}},
    {"Keypad Enter",  {0x1C, true}},
    {"Right Ctrl",    {0x1D, true}},
    {"Keypad /",      {0x35, true}},
    {"Right Alt",     {0x38, true}},
    {"Home",          {0x47, true}},
    {"Up",            {0x48, true}},
    {"PageUp",        {0x49, true}},
    {"Left",          {0x4B, true}},
    {"Right",         {0x4D, true}},
    {"End",           {0x4F, true}},
    {"Down",          {0x50, true}},
    {"PageDown",      {0x51, true}},
    {"Insert",        {0x52, true}},
    {"Delete",        {0x53, true}},
    {"Left GUI",      {0x5B, true}},
    {"Right GUI",     {0x5C, true}},
    {"Application",   {0x5D, true}},
};
// clang-format on

struct PadButtonName {
  const char* name;
  PadButton button;
};

// SDL's names of a game controller's buttons.
// clang-format off
inline constexpr PadButtonName kPadButtonNames[] = {
    {"A",             PadButton::a},
    {"B",             PadButton::b},
    {"X",             PadButton::x},
    {"Y",             PadButton::y},
    {"Back",          PadButton::back},
    {"Guide",         PadButton::guide},
    {"Start",         PadButton::start},
    {"LeftStick",     PadButton::leftStick},
    {"RightStick",    PadButton::rightStick},
    {"LeftShoulder",  PadButton::leftShoulder},
    {"RightShoulder", PadButton::rightShoulder},
    {"DpUp",          PadButton::dpadUp},
    {"DpDown",        PadButton::dpadDown},
    {"DpLeft",        PadButton::dpadLeft},
    {"DpRight",       PadButton::dpadRight},
};
// clang-format on

// A key or a pad button, as the settings name it.
struct Control {
  enum class Kind : std::uint8_t { key, padButton };
  Kind kind;
  KeyCode key;       // a key
  std::uint8_t pad;  // a pad button: the pad's slot, 1..4
  PadButton button;
};
bool SameControl(const Control& a, const Control& b);

// The control a name gives, letters in either case ("keypad 8", "Pad 2 a");
// nothing for a name that is neither a key nor a pad button.
std::optional<Control> ControlNamed(std::string_view name);
// The name the settings write for a control: the first name of its key, but
// "Semicolon" and "Comma" for ";" and ",", which an INI line would take for
// a comment and for the end of a name.
std::string ControlName(const Control& control);

}  // namespace escadrille
