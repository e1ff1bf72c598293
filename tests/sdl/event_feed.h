// Events fed through SDL's own queue, for the desktop backend's tests: focus
// changes, keys and virtual gamepads reach the backend exactly as the window
// system's would. A plain interface, so that callers need no SDL header.
#pragma once

#include <cstdint>

namespace escadrille::sdl {

void FeedFocus(bool gained);
// A key of the PC keyboard by its make code (grey: sent after E0h); with `alt`
// the Alt key counts as held.
void FeedKey(std::uint8_t makeCode, bool grey, bool down, bool alt = false);
void FeedScreenshotKey();

// Whether the window SDL has open is in fullscreen.
bool WindowFullscreen();

// A virtual gamepad plugged in, with SDL's standard controller layout; the
// number names it in the calls below.
enum class PadButton : std::uint8_t {
  a,
  b,
  x,
  y,
  back,
  start,
  up,
  down,
  left,
  right,
  leftShoulder
};
enum class PadStick : std::uint8_t { leftX, leftY };
int PlugPad();
void PressPadButton(int pad, PadButton button, bool down);
void MovePadStick(int pad, PadStick stick, std::int16_t value);
void UnplugPad(int pad);

}  // namespace escadrille::sdl
