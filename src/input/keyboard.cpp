#include "input/keyboard.h"

namespace escadrille {

KeyState keyState;

namespace {

// The system's handler, kept while the game's is in place.
KeyboardHandler savedKeyboardVector;

// Make code -> binding, built once from the key map.
struct KeyLookup {
  const KeyBinding* byMake[128];
};

constexpr KeyLookup BuildLookup() {
  KeyLookup lookup{};
  for (const KeyBinding& binding : kKeyMap) lookup.byMake[binding.makeCode] = &binding;
  return lookup;
}

constexpr KeyLookup kLookup = BuildLookup();

}  // namespace

std::uint8_t& FlagFor(KeyAction action, std::uint8_t player) {
  switch (action) {
    case KeyAction::f1: return keyState.f1;
    case KeyAction::f2: return keyState.f2;
    case KeyAction::esc: return keyState.esc;
    case KeyAction::up: return keyState.up[player];
    case KeyAction::left: return keyState.left[player];
    case KeyAction::down: return keyState.down[player];
    case KeyAction::right: return keyState.right[player];
    case KeyAction::fire: return keyState.fire[player];
  }
  return keyState.esc;  // not reached: every action is handled above
}

void KeyboardInterrupt() {
  const std::uint8_t byte = KeyboardDataPort();
  const KeyBinding* binding = kLookup.byMake[byte & ~kBreakBit];
  if (binding == nullptr) return;
  FlagFor(binding->action, binding->player) = (byte & kBreakBit) ? 0 : 1;
}

void InstallKeyboard() {
  savedKeyboardVector = GetKeyboardVector();
  SetKeyboardVector(KeyboardInterrupt);
}

void RestoreKeyboard() {
  if (GetKeyboardVector() == KeyboardInterrupt) SetKeyboardVector(savedKeyboardVector);
}

bool keysFromDemo = false;

void WaitForKeyUp(std::uint8_t& flag) {
  if (keysFromDemo) {
    flag = 0;
    return;
  }
  while (flag) Idle();
}

void WaitForKeyDown(std::uint8_t& flag) {
  if (keysFromDemo) {
    flag = 1;
    return;
  }
  while (!flag) Idle();
}

}  // namespace escadrille
