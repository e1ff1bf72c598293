// The desktop backend: the Screen in a resizable SDL2 window, the keyboard
// from SDL's key events, time from the system clock. Everything happens on the
// game's own thread, at its pump points (Delay, Idle, EscapeTest, KeyWaiting):
// there key events become key bytes and the Screen is shown if it changed.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/present.h"

namespace escadrille {
namespace sdl {
namespace {

constexpr int kWindowScale = 3;
// Every sleep is cut to this, so that key events and signals are seen within
// a few milliseconds and a wait on a key flag still sleeps nearly all the time.
constexpr Uint32 kLongestSleepMs = 20;
constexpr int kFallbackRefreshRate = 60;

struct Desktop {
  bool videoStarted;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  Uint64 presentPeriod;  // performance-counter ticks of one display refresh
  Uint64 lastPresent;
  bool presentPending;  // exposed or resized: show again even if nothing changed
  // Displays without a GPU: the game scales straight into the window's own
  // pixels, with no renderer (half the work of a texture and a scaled copy).
  bool drawsOwnPixels;
  // The software renderer draws straight into the window's own pixels, which
  // keep the black bars from one frame to the next.
  bool keepsBars;
  bool lookupValid;
  std::uint32_t lookupDacVersion;
  ColourLookup lookup;
  std::uint8_t shown[kScreenBytes];  // the Screen as last presented
};

Desktop desktop;

// Signal handlers may only set this; the next pump ends the program.
volatile std::sig_atomic_t pendingSignal = 0;

void OnSignal(int number) { pendingSignal = number; }

void CheckSignal() {
  if (pendingSignal != 0) throw ProgramEnd{128 + pendingSignal};
}

[[noreturn]] void WindowFailure(const char* what) {
  std::fprintf(stderr, "Escadrille: %s: %s\n", what, SDL_GetError());
  throw ProgramEnd{1};
}

// GL drawn by the processor (Xvfb, llvmpipe) is several times dearer than
// writing straight into the window's own pixels. Asked of the X server, not of
// a GL context: a context loads the whole GL driver just to tell its name.
// Without DRI2 or DRI3 Mesa has no way to a GPU, so its GL would be the
// processor's; NVIDIA's own GL goes through NV-GLX instead. Other window
// systems (Wayland) have no window pixels of their own in SDL 2, only a
// renderer's texture, so SDL's renderer draws there.
bool SoftwareOnlyDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &firstEvent, &firstError)) {
      return false;
    }
  }
  return true;
}

int RefreshRate() {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(desktop.window, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return kFallbackRefreshRate;
}

void OpenWindow() {
  if (!desktop.videoStarted) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) WindowFailure("no video");
    desktop.videoStarted = true;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  desktop.window = SDL_CreateWindow("Escadrille", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kScreenWidth * kWindowScale, kScreenHeight * kWindowScale,
                                    SDL_WINDOW_RESIZABLE);
  if (desktop.window == nullptr) WindowFailure("no window");
  // A renderer named by the user (SDL_RENDER_DRIVER) is SDL's to pick.
  const bool software =
      SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && SoftwareOnlyDisplay(desktop.window);
  // Read when the window's pixels are first asked for, below: the X server's
  // own shared pixels rather than a GL texture in their place.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  desktop.presentPeriod = SDL_GetPerformanceFrequency() / static_cast<Uint64>(RefreshRate());
  desktop.lastPresent = 0;
  desktop.presentPending = true;
  desktop.lookupValid = false;
  SDL_StartTextInput();

  // The colour lookup is in RGB888, the window's own format on every X
  // display in 24-bit colour; any other format goes through a renderer.
  const SDL_Surface* surface = software ? SDL_GetWindowSurface(desktop.window) : nullptr;
  desktop.drawsOwnPixels = surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888;
  if (desktop.drawsOwnPixels) return;

  desktop.renderer = SDL_CreateRenderer(
      desktop.window, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
  if (desktop.renderer == nullptr && !software) {
    desktop.renderer = SDL_CreateRenderer(desktop.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (desktop.renderer == nullptr) WindowFailure("no renderer");
  SDL_RendererInfo info;
  desktop.keepsBars = SDL_GetRendererInfo(desktop.renderer, &info) == 0 &&
                      (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // Scaled to fit with the 320 x 200 shape kept; the rest is black bars.
  SDL_RenderSetLogicalSize(desktop.renderer, kScreenWidth, kScreenHeight);
  desktop.texture = SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (desktop.texture == nullptr) WindowFailure("no texture");
}

void CloseWindow() {
  if (desktop.window != nullptr) ReleaseAllKeys();  // the keyboard goes with the window
  if (desktop.texture != nullptr) SDL_DestroyTexture(desktop.texture);
  if (desktop.renderer != nullptr) SDL_DestroyRenderer(desktop.renderer);
  if (desktop.window != nullptr) SDL_DestroyWindow(desktop.window);
  desktop.texture = nullptr;
  desktop.renderer = nullptr;
  desktop.window = nullptr;
  if (desktop.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  desktop.videoStarted = false;
}

void PresentOwnPixels() {
  // Fetched anew each time: a resize replaces the window's surface.
  SDL_Surface* surface = SDL_GetWindowSurface(desktop.window);
  if (surface == nullptr) return;
  const Viewport viewport = FitScreen(surface->w, surface->h);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // The bars keep their black from one frame to the next.
  if (desktop.presentPending) SDL_FillRect(surface, nullptr, 0);
  ScaleScreen(desktop.shown, desktop.lookup, surface->pixels,
              static_cast<std::size_t>(surface->pitch), viewport);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (desktop.presentPending) {
    SDL_UpdateWindowSurface(desktop.window);
  } else {
    const SDL_Rect picture{viewport.x, viewport.y, viewport.width, viewport.height};
    SDL_UpdateWindowSurfaceRects(desktop.window, &picture, 1);
  }
}

void Present() {
  const machine::MachineState& machineState = machine::state;
  if (!desktop.lookupValid || desktop.lookupDacVersion != machineState.dacVersion) {
    BuildColourLookup(machineState.dac, desktop.lookup);
    desktop.lookupDacVersion = machineState.dacVersion;
    desktop.lookupValid = true;
  }
  std::memcpy(desktop.shown, machineState.screen, kScreenBytes);
  if (desktop.drawsOwnPixels) {
    PresentOwnPixels();
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(desktop.texture, nullptr, &pixels, &pitch) != 0) return;
  ConvertScreen(desktop.shown, desktop.lookup, pixels, static_cast<std::size_t>(pitch));
  SDL_UnlockTexture(desktop.texture);
  // Clearing the whole window costs as much again as the scaled copy.
  if (desktop.presentPending || !desktop.keepsBars) SDL_RenderClear(desktop.renderer);
  SDL_RenderCopy(desktop.renderer, desktop.texture, nullptr, nullptr);
  SDL_RenderPresent(desktop.renderer);
}

// Something on the Screen or in the colour table that the window does not show yet.
bool NewPicture() {
  return desktop.presentPending || !desktop.lookupValid ||
         desktop.lookupDacVersion != machine::state.dacVersion ||
         std::memcmp(desktop.shown, machine::state.screen, kScreenBytes) != 0;
}

// At most once a display refresh, and only when there is something new.
void PresentIfDue() {
  if (desktop.window == nullptr) return;
  const Uint64 now = SDL_GetPerformanceCounter();
  if (now - desktop.lastPresent < desktop.presentPeriod) return;
  if (!NewPicture()) return;
  Present();
  desktop.lastPresent = now;
  desktop.presentPending = false;
}

void SyncNumLock() { machine::state.numLock = (SDL_GetModState() & KMOD_NUM) != 0; }

// True when the event was a key going down or up.
bool HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: throw ProgramEnd{0};
    case SDL_KEYDOWN:
      SyncNumLock();
      if (event.key.keysym.scancode == kScreenshotKey) {
        if (event.key.repeat == 0) machine::SaveNumberedScreenshot();
        return false;
      }
      PressKey(event.key.keysym.scancode);
      return true;
    case SDL_KEYUP:
      SyncNumLock();
      ReleaseKey(event.key.keysym.scancode);
      return true;
    case SDL_TEXTINPUT: {
      std::uint8_t characters[sizeof event.text.text];
      const std::size_t count = TextToCodePage437(event.text.text, characters, sizeof characters);
      for (std::size_t i = 0; i < count; ++i) machine::DeliverTypedCharacter(characters[i]);
      return false;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseAllKeys(); return false;
        // Num Lock may have been changed in another window meanwhile.
        case SDL_WINDOWEVENT_FOCUS_GAINED: SyncNumLock(); return false;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: desktop.presentPending = true; return false;
        default: return false;
      }
    default: return false;
  }
}

// Sleeps at most `milliseconds`, cut to the bound above; the caller pumps
// the events that came meanwhile. Not SDL_WaitEventTimeout: SDL 2.26 wakes
// that wait by sending an X event to the window over a second connection, and
// when the event that woke it ends the game (Escape, the close button) the
// window can be gone before that send arrives. The X server then reports a
// bad window, and Xlib's default handler ends the program with exit code 1.
void Sleep(Uint32 milliseconds) {
  milliseconds = std::min(milliseconds, kLongestSleepMs);
  if (desktop.window != nullptr) {
    // Wake in time for a present that is held back only by the refresh rate.
    const Uint64 sincePresent = SDL_GetPerformanceCounter() - desktop.lastPresent;
    if (sincePresent < desktop.presentPeriod) {
      const Uint64 untilDue =
          (desktop.presentPeriod - sincePresent) * 1000 / SDL_GetPerformanceFrequency() + 1;
      milliseconds = std::min(milliseconds, static_cast<Uint32>(untilDue));
    }
  }
  SDL_Delay(milliseconds);
}

// Fetches what the window system has for us into SDL's queue.
void FetchEvents() {
  if (desktop.window != nullptr) SDL_PumpEvents();
}

// Handles the events in SDL's queue. With `oneKey` it stops after the first
// key event, so that a wait loop reads its flag between any two key events, as
// it would between two keyboard interrupts: a tap shorter than one sleep is
// seen.
bool DeliverEvents(bool oneKey) {
  if (desktop.window == nullptr) return false;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (HandleEvent(event) && oneKey) return true;
  }
  return false;
}

}  // namespace
}  // namespace sdl

using sdl::desktop;

void machine::Pump() {
  sdl::CheckSignal();
  sdl::FetchEvents();
  sdl::DeliverEvents(false);
  sdl::PresentIfDue();
}

void StartPlatform() {
  SDL_SetMainReady();
  // SIGINT and SIGTERM end the program through its normal shutdown, not
  // through SDL's quit event, so that the exit code tells them apart.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = sdl::OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void SetGraphicsMode() {
  if (desktop.window == nullptr && !machine::state.desktop.windowless) sdl::OpenWindow();
  machine::EnterGraphicsMode();
}

void SetTextMode() {
  machine::EnterTextMode();
  sdl::CloseWindow();
}

void Delay(std::uint16_t milliseconds) {
  if (machine::state.desktop.windowless) return sdl::CheckSignal();
  const Uint64 deadline = SDL_GetTicks64() + milliseconds;
  for (;;) {
    machine::Pump();
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return;
    sdl::Sleep(static_cast<Uint32>(deadline - now));
  }
}

void Idle() {
  if (machine::state.desktop.windowless) return sdl::CheckSignal();
  sdl::CheckSignal();
  // Events left over from the last pass come first, without a sleep.
  if (!sdl::DeliverEvents(true)) {
    sdl::Sleep(sdl::kLongestSleepMs);
    sdl::CheckSignal();
    sdl::FetchEvents();
    sdl::DeliverEvents(true);
  }
  sdl::PresentIfDue();
}

// The flame splash draws straight onto the Screen and tests Escape after each
// pass, with no wait of its own: here a new picture waits for the next display
// refresh and is shown, so the flames rise one row a refresh instead of
// thousands of passes between two pictures. The slide-in and the setup screen
// test Escape after their frame's wait, when the window shows it already, and
// pass at once.
bool EscapeTest() {
  machine::Pump();
  while (desktop.window != nullptr && sdl::NewPicture()) {
    sdl::Sleep(sdl::kLongestSleepMs);  // cut to the moment the present is due
    machine::Pump();
  }
  return machine::state.dataPort == 1;
}

Date Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900),
          static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday)};
}

std::uint32_t TimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const auto seconds =
      static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 100 + static_cast<std::uint32_t>(now.tv_nsec / 10'000'000);
}

}  // namespace escadrille
