// Scancode translation, the set of keys down, and typed text.
#include "platform/sdl/keys.h"

#include <array>

#include "platform/machine.h"

namespace escadrille::sdl {
namespace {

// Indexed by SDL scancode and built at compile time from kScanCodeTable; scancodes absent from the
// table keep make code 0 and are ignored.
struct ScanCodeLookup {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> makeCode;  // 0: not a key of the board
  std::array<bool, SDL_NUM_SCANCODES> grey;
};

constexpr ScanCodeLookup BuildScanCodeLookup() {
  ScanCodeLookup lookup{};
  for (const ScanCodeEntry& entry : kScanCodeTable) {
    lookup.makeCode[entry.scancode] = entry.makeCode;
    lookup.grey[entry.scancode] = entry.grey;
  }
  return lookup;
}

constexpr ScanCodeLookup kLookup = BuildScanCodeLookup();

// Scancodes pressed and not yet released, recorded even for keys that send no bytes.
std::array<bool, SDL_NUM_SCANCODES> keysDown;

bool InRange(SDL_Scancode scancode) {
  return scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES;
}

void Deliver(KeyBytes key) {
  for (std::uint8_t i = 0; i < key.count; ++i) machine::DeliverKeyByte(key.bytes[i]);
}

}  // namespace

KeyBytes TranslateKey(SDL_Scancode scancode, bool pressed) {
  // An out-of-range scancode or one without a make code gives an empty KeyBytes, so nothing is
  // delivered.
  if (!InRange(scancode) || kLookup.makeCode[scancode] == 0) return {};
  // E.g. make code 1Ch pressed gives 1Ch, released gives 9Ch; a grey key gets E0h before either.
  const std::uint8_t code =
      pressed ? kLookup.makeCode[scancode]
              : static_cast<std::uint8_t>(kLookup.makeCode[scancode] | machine::kBreakBit);
  if (kLookup.grey[scancode]) return {2, {machine::kExtendedPrefix, code}};
  return {1, {code, 0}};
}

void PressKey(SDL_Scancode scancode) {
  if (!InRange(scancode)) return;
  // Marked before delivery, so the release is delivered even if the handler reacts to the press.
  keysDown[scancode] = true;
  Deliver(TranslateKey(scancode, true));
}

void ReleaseKey(SDL_Scancode scancode) {
  // A key released while another window had the keyboard was already let go.
  if (!InRange(scancode) || !keysDown[scancode]) return;
  keysDown[scancode] = false;
  Deliver(TranslateKey(scancode, false));
}

// Sends a break code for every key still down, skipping the rest through ReleaseKey's check, so no
// key stays held in the handler's view.
void ReleaseAllKeys() {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    ReleaseKey(static_cast<SDL_Scancode>(scancode));
  }
}

bool KeyDown(SDL_Scancode scancode) { return InRange(scancode) && keysDown[scancode]; }

}  // namespace escadrille::sdl
