/*
 * Keeps the flags of keyState from two sources: raw keyboard bytes through KeyboardInterrupt and
 * pad states through GamepadInterrupt. Each handler first records what its own device holds in
 * heldKeys. It then writes the keyState flag as the OR of the key's hold and the pad's hold, so
 * one source letting go leaves the other's press standing. keyMap turns a scan code into
 * ActionBits, and the handler walks kKeyMap to find the flag each bit names. InstallKeyboard
 * clears heldKeys and the prefix state before the handlers go in; RestoreKeyboard takes them out
 * again.
 */
#include "input/keyboard.h"

namespace escadrille {

KeyState keyState;
HeldKeys heldKeys;

namespace {

// The system's handler, kept while the game's is in place.
KeyboardHandler savedKeyboardVector;

// Whether the last byte was the E0h prefix of a grey key.
bool afterPrefix = false;
constexpr std::uint8_t kExtendedPrefix = 0xE0;

// Returns a reference, so callers write through it. player indexes the one-based arrays, 1 to 4,
// and is ignored for f1, f2 and esc.
std::uint8_t& FlagIn(KeyState& flags, KeyAction action, std::uint8_t player) {
  switch (action) {
    case KeyAction::f1: return flags.f1;
    case KeyAction::f2: return flags.f2;
    case KeyAction::esc: return flags.esc;
    case KeyAction::up: return flags.up[player];
    case KeyAction::left: return flags.left[player];
    case KeyAction::down: return flags.down[player];
    case KeyAction::right: return flags.right[player];
    case KeyAction::fire: return flags.fire[player];
  }
  return flags.esc;  // not reached: every action is handled above
}

// What the pads hold of an action; no pad has an Escape.
std::uint8_t PadHolds(const GamepadFlags& pads, KeyAction action, std::uint8_t player) {
  switch (action) {
    case KeyAction::f1: return pads.f1;
    case KeyAction::f2: return pads.f2;
    case KeyAction::esc: return 0;
    case KeyAction::up: return pads.up[player];
    case KeyAction::left: return pads.left[player];
    case KeyAction::down: return pads.down[player];
    case KeyAction::right: return pads.right[player];
    case KeyAction::fire: return pads.fire[player];
  }
  return 0;
}

}  // namespace

std::uint8_t& FlagFor(KeyAction action, std::uint8_t player) {
  return FlagIn(keyState, action, player);
}

// Each binding goes into both rows. Keypad 8 (0x48) and the grey Up (E0h, 48h) therefore both set
// player 1's up bit. Using |= lets one code carry several bits.
KeyMap DefaultKeyMap() {
  KeyMap map{};
  for (const KeyBinding& binding : kKeyMap) {
    const ActionBits bit = ActionBit(binding.action, binding.player);
    map.flags[0][binding.makeCode] |= bit;
    map.flags[1][binding.makeCode] |= bit;
  }
  return map;
}

KeyMap keyMap = DefaultKeyMap();

void KeyboardInterrupt() {
  const std::uint8_t byte = KeyboardDataPort();
  if (byte == kExtendedPrefix) {
    afterPrefix = true;
    return;
  }
  // Masking off the break bit makes press and release read the same entry: 0xC8, the release of
  // 0x48, reads flags[row][0x48]. The prefix applies only to the byte right after it, so it is
  // cleared even when the code has no flags.
  const ActionBits flags = keyMap.flags[afterPrefix ? 1 : 0][byte & ~kBreakBit];
  afterPrefix = false;
  if (flags == 0) return;
  // A byte with bit 7 set is a release.
  const std::uint8_t down = (byte & kBreakBit) ? 0 : 1;
  // Walking kKeyMap, rather than the bits themselves, finds the action and player each bit names.
  // A code with several bits updates each of its flags.
  for (const KeyBinding& binding : kKeyMap) {
    if ((flags & ActionBit(binding.action, binding.player)) == 0) continue;
    std::uint8_t& key = FlagIn(heldKeys.keys, binding.action, binding.player);
    key = down;
    // The pad's hold is ORed in, so releasing the key keeps a flag set while the pad still holds
    // it.
    FlagFor(binding.action, binding.player) =
        key | PadHolds(heldKeys.pads, binding.action, binding.player);
  }
}

void GamepadInterrupt(const GamepadFlags& held) {
  for (const KeyBinding& binding : kKeyMap) {
    const std::uint8_t pad = PadHolds(held, binding.action, binding.player);
    // Only actions whose pad state changed are rewritten, which leaves flags held only by keys
    // untouched.
    if (pad == PadHolds(heldKeys.pads, binding.action, binding.player)) continue;
    FlagFor(binding.action, binding.player) =
        pad | FlagIn(heldKeys.keys, binding.action, binding.player);
  }
  // Stored after the loop, because the loop compares the new state against the previous one.
  heldKeys.pads = held;
}

void InstallKeyboard() {
  savedKeyboardVector = GetKeyboardVector();
  // Cleared so that nothing pressed before the install counts as held.
  heldKeys = {};
  afterPrefix = false;
  SetKeyboardVector(KeyboardInterrupt);
  SetGamepadVector(GamepadInterrupt);
}

void RestoreKeyboard() {
  // Each vector is taken back only if it still points at these handlers, so a second call, or a
  // call without an install, changes nothing.
  if (GetKeyboardVector() == KeyboardInterrupt) SetKeyboardVector(savedKeyboardVector);
  if (GetGamepadVector() == GamepadInterrupt) SetGamepadVector(nullptr);
}

// Packs keyState into one FrameKeys word: each player's five flags at KeyBit(bit, player), and the
// three control keys once.
FrameKeys HeldFrameKeys() {
  FrameKeys keys = 0;
  for (std::uint8_t player = 1; player <= 4; ++player) {
    const auto held = [player](std::uint8_t flag, FrameKeyBit bit) {
      return flag != 0 ? KeyBit(bit, player) : 0;
    };
    keys |= held(keyState.up[player], kUpBit) | held(keyState.left[player], kLeftBit) |
            held(keyState.down[player], kDownBit) | held(keyState.right[player], kRightBit) |
            held(keyState.fire[player], kFireBit);
  }
  if (keyState.f1) keys |= KeyBit(kF1Bit);
  if (keyState.f2) keys |= KeyBit(kF2Bit);
  if (keyState.esc) keys |= KeyBit(kEscapeBit);
  return keys;
}

}  // namespace escadrille
