/*
 * Turns the header's plain calls into events on SDL's own queue. Keys are looked up by make code
 * and prefix in the scancode table, and focus changes are addressed to the first window SDL finds.
 * Virtual gamepads are attached and opened, with their handles kept so that a pad's number is its
 * index. A pad must be plugged before it is pressed, moved or unplugged; once unplugged, it keeps
 * its index with a null handle, so later numbers stay valid.
 */
#include "sdl/event_feed.h"

#include <SDL.h>

#include <vector>

#include "platform/sdl/keys.h"

namespace escadrille::sdl {
namespace {

// Handles in plugging order, indexed by the number PlugPad returns; unplugged pads stay as null
// entries.
std::vector<SDL_Joystick*> fedPads;

// A linear search; a make code with no entry for that prefix gives SDL_SCANCODE_UNKNOWN.
SDL_Scancode ScancodeOf(std::uint8_t makeCode, bool grey) {
  for (const ScanCodeEntry& entry : kScanCodeTable) {
    if (entry.makeCode == makeCode && entry.grey == grey) return entry.scancode;
  }
  return SDL_SCANCODE_UNKNOWN;
}

// Alt is the only modifier ever set; the key symbol follows SDL's current keymap for the scancode.
void PushKey(SDL_Scancode scancode, bool down, bool alt) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
  SDL_PushEvent(&event);
}

// Returns the window with the lowest id from 1 to 63, or null when none is open.
SDL_Window* OpenWindow() {
  // Window numbers count up from 1 as windows open; the backend has one.
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// Indexed by PadButton's value, so the order here must follow that enum's order.
constexpr SDL_GameControllerButton kButtons[] = {
    SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,           SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,        SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_DPAD_UP,     SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,   SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER};

}  // namespace

void FeedFocus(bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  // With no window open, the event carries window id 0.
  if (SDL_Window* window = OpenWindow()) event.window.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&event);
}

void FeedKey(std::uint8_t makeCode, bool grey, bool down, bool alt) {
  PushKey(ScancodeOf(makeCode, grey), down, alt);
}

void FeedScreenshotKey() {
  PushKey(kScreenshotKey, true, false);
  PushKey(kScreenshotKey, false, false);
}

bool WindowFullscreen() {
  SDL_Window* window = OpenWindow();
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Gives -1 when SDL cannot attach a virtual device; a handle is stored only on success.
int PlugPad() {
  const int index = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) return -1;
  fedPads.push_back(SDL_JoystickOpen(index));
  return static_cast<int>(fedPads.size()) - 1;
}

void PressPadButton(int pad, PadButton button, bool down) {
  SDL_JoystickSetVirtualButton(fedPads[static_cast<std::size_t>(pad)],
                               kButtons[static_cast<int>(button)], down ? 1 : 0);
}

void MovePadStick(int pad, PadStick stick, std::int16_t value) {
  SDL_JoystickSetVirtualAxis(
      fedPads[static_cast<std::size_t>(pad)],
      stick == PadStick::leftX ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY, value);
}

// A second call for the same pad stops at the null check.
void UnplugPad(int pad) {
  SDL_Joystick*& joystick = fedPads[static_cast<std::size_t>(pad)];
  if (joystick == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  // Device indices shift as devices go, so the index is found afresh by instance id.
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == id) {
      SDL_JoystickDetachVirtual(index);
      return;
    }
  }
}

}  // namespace escadrille::sdl
