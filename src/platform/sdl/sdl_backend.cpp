// The desktop backend: the Screen in a resizable SDL2 window at 4:3, the
// keyboard from SDL's key events, gamepads from SDL's game controllers, the
// speaker through SDL audio, time from the system clock. Everything happens on
// the game's own thread, at its pump points (Delay, Idle, EscapeTest,
// KeyWaiting): there key and pad events become key bytes and pad flags, the
// Screen is shown if it changed, and time stands still while the window has
// lost the focus. A wait with nothing to show sleeps until an event comes:
// a game that waits on a key costs nothing.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/present.h"
#include "platform/sdl/tone.h"

namespace escadrille {
namespace sdl {
namespace {

// Every sleep is cut to this where events cannot wake it (no X display, an
// input method answering over D-Bus, pads that must be read), so that they
// are seen within a few milliseconds.
constexpr Uint32 kLongestSleepMs = 20;
// After a device node comes or goes, SDL's own hotplug notice may trail it.
constexpr Uint64 kDeviceSettleMs = 2000;
constexpr int kFallbackRefreshRate = 60;
// A stick counts as pushed beyond a quarter of its travel.
constexpr Sint16 kStickDeadZone = 8000;

// A pad in a player's slot; `controller` nullptr: the slot is free.
struct Pad {
  SDL_GameController* controller;
  SDL_JoystickID id;
};

// The speaker: the cues that SDL's audio thread plays, guarded by the device's lock.
struct Speaker {
  SDL_AudioDeviceID device;  // 0: no sound
  ToneTrack track;
};

struct Desktop {
  bool videoStarted;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;  // the Screen, 320 x 200
  // The Screen enlarged by whole factors, which the renderer scales smoothly
  // to the picture's size; only for sizes that are not whole multiples.
  SDL_Texture* prescaled;
  Size prescaledFactors;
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
  // The game draws nothing while it waits in Delay: once the picture is
  // shown there, the Screen needs no comparing again until the wait ends.
  bool inDelay;
  bool shownInDelay;
  // What the window's own pixels hold, so that the next present writes only
  // what changed: the Screen drawn there, with which colours, where, into
  // which pixels. Any change of those draws the whole picture again.
  struct OwnPixels {
    bool valid;
    std::uint8_t screen[kScreenBytes];
    std::uint32_t dacVersion;
    Viewport picture;
    void* pixels;
    int pitch;
  } drawn;

  // Time stands still once the window has lost the focus it had: a window
  // that never had it (a display without a window manager) runs on.
  bool hadFocus;
  bool focusLost;
  Uint64 stillMs;  // milliseconds stood still so far, left out of every wait

  bool padsStarted;
  OneBased<Pad, 4> pads;  // player slots 1..4
  GamepadFlags padsHeld;  // as last handed to the game

  Speaker speaker;
};

Desktop desktop;

// What a wait sleeps on until something happens: the X server's connection,
// a pipe that the signal handler writes to, and the appearance of input
// devices (a pad plugged in).
struct Wakeups {
  Display* display;  // nullptr: not on X; waits sleep in short steps
  int signalPipe[2];
  int deviceWatch;  // -1: none
  Uint64 devicesSettleUntil;
  bool inputMethod;  // typed text may come over D-Bus, unseen by the wait
  Uint64 lastFetch;  // when SDL last fetched events
};

Wakeups wakeups{nullptr, {-1, -1}, -1, 0, false, 0};

// Signal handlers may only set this and write to the pipe; the next pump ends
// the program.
volatile std::sig_atomic_t pendingSignal = 0;

void OnSignal(int number) {
  pendingSignal = number;
  if (wakeups.signalPipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeups.signalPipe[1], &byte, 1);
  }
}

void OpenSignalPipe() {
  if (::pipe2(wakeups.signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wakeups.signalPipe[0] = wakeups.signalPipe[1] = -1;
  }
}

// Drains a non-blocking descriptor whose bytes only say "something happened".
void Drain(int descriptor) {
  char bytes[256];
  while (::read(descriptor, bytes, sizeof bytes) > 0) {
  }
}

// An input method (IBus, Fcitx) hands typed text back over D-Bus, which the
// wait does not watch.
bool UsesInputMethod() {
  for (const char* name : {"XMODIFIERS", "SDL_IM_MODULE"}) {
    const char* value = std::getenv(name);
    if (value != nullptr &&
        (std::strstr(value, "ibus") != nullptr || std::strstr(value, "fcitx") != nullptr)) {
      return true;
    }
  }
  return false;
}

void CheckSignal() {
  if (pendingSignal != 0) throw ProgramEnd{128 + pendingSignal};
}

[[noreturn]] void WindowFailure(const char* what) {
  std::fprintf(stderr, "Escadrille: %s: %s\n", what, SDL_GetError());
  throw ProgramEnd{1};
}

[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr,
               "Escadrille: no display can be opened (%s); DISPLAY or WAYLAND_DISPLAY "
               "names one\n",
               why);
  throw ProgramEnd{kNoDisplayExitCode};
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

void StartPads();
void OpenSpeaker();
void ClosePads();

// The X connection that the waits sleep on; on other window systems they
// sleep in short steps.
void WatchDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  wakeups.display = nullptr;
  if (SDL_GetWindowWMInfo(desktop.window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    wakeups.display = info.info.x11.display;
  }
  wakeups.inputMethod = UsesInputMethod();
}

// Pads plugged in show as new nodes under /dev/input.
void WatchDevices() {
  if (wakeups.deviceWatch >= 0) return;
  wakeups.deviceWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (wakeups.deviceWatch < 0) return;
  if (::inotify_add_watch(wakeups.deviceWatch, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB) <
      0) {
    ::close(wakeups.deviceWatch);
    wakeups.deviceWatch = -1;
  }
}

void StopWatchingDevices() {
  if (wakeups.deviceWatch >= 0) ::close(wakeups.deviceWatch);
  wakeups.deviceWatch = -1;
}

void OpenWindow() {
  if (!desktop.videoStarted) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) NoDisplay(SDL_GetError());
    desktop.videoStarted = true;
    // Without a display SDL falls back to drivers whose windows nobody sees,
    // unless the user asked for one by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      NoDisplay("no X server and no Wayland to show a window on");
    }
  }
  const DesktopSettings& settings = machine::state.desktop;
  const Size size = DefaultWindowSize(settings.aspect, settings.scale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  desktop.window = SDL_CreateWindow("Escadrille", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    size.width, size.height, flags);
  if (desktop.window == nullptr) WindowFailure("no window");
  // A renderer named by the user (SDL_RENDER_DRIVER) is SDL's to pick.
  const bool software =
      SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && SoftwareOnlyDisplay(desktop.window);
  // Read when the window's pixels are first asked for, below: the X server's
  // own shared pixels rather than a GL texture in their place.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  WatchDisplay();
  desktop.presentPeriod = SDL_GetPerformanceFrequency() / static_cast<Uint64>(RefreshRate());
  desktop.lastPresent = 0;
  desktop.presentPending = true;
  desktop.lookupValid = false;
  desktop.drawn.valid = false;
  desktop.hadFocus = false;
  desktop.focusLost = false;
  SDL_StartTextInput();
  StartPads();
  OpenSpeaker();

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
  desktop.texture = SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (desktop.texture == nullptr) WindowFailure("no texture");
  SDL_SetTextureScaleMode(desktop.texture, SDL_ScaleModeNearest);
}

void CloseSpeaker() {
  if (desktop.speaker.device == 0) return;
  SDL_CloseAudioDevice(desktop.speaker.device);
  desktop.speaker.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void CloseWindow() {
  if (desktop.window != nullptr) ReleaseAllKeys();  // the keyboard goes with the window
  ClosePads();
  CloseSpeaker();
  if (desktop.prescaled != nullptr) SDL_DestroyTexture(desktop.prescaled);
  if (desktop.texture != nullptr) SDL_DestroyTexture(desktop.texture);
  if (desktop.renderer != nullptr) SDL_DestroyRenderer(desktop.renderer);
  if (desktop.window != nullptr) SDL_DestroyWindow(desktop.window);
  wakeups.display = nullptr;
  desktop.prescaled = nullptr;
  desktop.texture = nullptr;
  desktop.renderer = nullptr;
  desktop.window = nullptr;
  if (desktop.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  desktop.videoStarted = false;
}

Viewport PictureIn(int drawableWidth, int drawableHeight) {
  const DesktopSettings& settings = machine::state.desktop;
  return FitPicture(drawableWidth, drawableHeight, settings.aspect, settings.integerScaling);
}

void DrawOwnPixels() {
  // Fetched anew each time: a resize replaces the window's surface.
  SDL_Surface* surface = SDL_GetWindowSurface(desktop.window);
  if (surface == nullptr) return;
  const Viewport picture = PictureIn(surface->w, surface->h);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  Desktop::OwnPixels& drawn = desktop.drawn;
  const auto pitch = static_cast<std::size_t>(surface->pitch);
  const bool sameGround =
      drawn.valid && !desktop.presentPending && drawn.dacVersion == desktop.lookupDacVersion &&
      drawn.pixels == surface->pixels && drawn.pitch == surface->pitch &&
      drawn.picture.x == picture.x && drawn.picture.y == picture.y &&
      drawn.picture.width == picture.width && drawn.picture.height == picture.height;
  Viewport changed = picture;
  if (sameGround) {
    changed = ScaleScreenChanges(desktop.shown, drawn.screen, desktop.lookup, surface->pixels,
                                 pitch, picture);
  } else {
    // The bars keep their black from one frame to the next.
    if (desktop.presentPending) SDL_FillRect(surface, nullptr, 0);
    ScaleScreen(desktop.shown, desktop.lookup, surface->pixels, pitch, picture);
  }
  drawn.valid = true;
  std::memcpy(drawn.screen, desktop.shown, kScreenBytes);
  drawn.dacVersion = desktop.lookupDacVersion;
  drawn.picture = picture;
  drawn.pixels = surface->pixels;
  drawn.pitch = surface->pitch;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (desktop.presentPending) {
    SDL_UpdateWindowSurface(desktop.window);
  } else if (changed.width > 0) {
    const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
    SDL_UpdateWindowSurfaceRects(desktop.window, &rect, 1);
  }
}

// The texture enlarged by whole factors for a picture of this size, made
// anew when the factors change; nullptr where the renderer cannot draw into
// textures, which then scales the Screen directly.
SDL_Texture* PrescaledTexture(Viewport picture) {
  const Size factors = PrescaleFactors(picture);
  if (desktop.prescaled != nullptr && factors.width == desktop.prescaledFactors.width &&
      factors.height == desktop.prescaledFactors.height) {
    return desktop.prescaled;
  }
  if (desktop.prescaled != nullptr) SDL_DestroyTexture(desktop.prescaled);
  desktop.prescaled =
      SDL_CreateTexture(desktop.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                        kScreenWidth * factors.width, kScreenHeight * factors.height);
  desktop.prescaledFactors = factors;
  if (desktop.prescaled != nullptr) SDL_SetTextureScaleMode(desktop.prescaled, SDL_ScaleModeLinear);
  return desktop.prescaled;
}

void DrawWithRenderer() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(desktop.texture, nullptr, &pixels, &pitch) != 0) return;
  ConvertScreen(desktop.shown, desktop.lookup, pixels, static_cast<std::size_t>(pitch));
  SDL_UnlockTexture(desktop.texture);
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(desktop.renderer, &width, &height) != 0) return;
  const Viewport picture = PictureIn(width, height);
  SDL_Texture* source = desktop.texture;
  // Whole multiples need no smoothing: nearest neighbour is already sharp.
  if (picture.width % kScreenWidth != 0 || picture.height % kScreenHeight != 0) {
    SDL_Texture* prescaled = PrescaledTexture(picture);
    if (prescaled != nullptr && SDL_SetRenderTarget(desktop.renderer, prescaled) == 0) {
      SDL_RenderCopy(desktop.renderer, desktop.texture, nullptr, nullptr);
      SDL_SetRenderTarget(desktop.renderer, nullptr);
      source = prescaled;
    }
  }
  // Clearing the whole window costs as much again as the scaled copy.
  if (desktop.presentPending || !desktop.keepsBars) SDL_RenderClear(desktop.renderer);
  const SDL_Rect rect{picture.x, picture.y, picture.width, picture.height};
  SDL_RenderCopy(desktop.renderer, source, nullptr, &rect);
  SDL_RenderPresent(desktop.renderer);
}

// The picture last presented, drawn again (exposed, resized, fullscreen).
void Redraw() {
  if (desktop.drawsOwnPixels) {
    DrawOwnPixels();
  } else {
    DrawWithRenderer();
  }
}

void ShowScreenInWindow() {
  const machine::MachineState& machineState = machine::state;
  if (!desktop.lookupValid || desktop.lookupDacVersion != machineState.dacVersion) {
    BuildColourLookup(machineState.dac, desktop.lookup);
    desktop.lookupDacVersion = machineState.dacVersion;
    desktop.lookupValid = true;
  }
  std::memcpy(desktop.shown, machineState.screen, kScreenBytes);
  desktop.shownInDelay = desktop.inDelay;
  Redraw();
}

// Something on the Screen or in the colour table that the window does not show yet.
bool NewPicture() {
  if (desktop.presentPending) return true;
  if (desktop.shownInDelay) return false;
  return !desktop.lookupValid || desktop.lookupDacVersion != machine::state.dacVersion ||
         std::memcmp(desktop.shown, machine::state.screen, kScreenBytes) != 0;
}

// Time stands still: the window has lost the focus it had, and the player
// did not ask for the game to run on.
bool StandingStill() { return desktop.focusLost && machine::state.desktop.focusPause; }

// At most once a display refresh, and only when there is something new.
void PresentIfDue() {
  if (desktop.window == nullptr || StandingStill()) return;
  const Uint64 now = SDL_GetPerformanceCounter();
  if (now - desktop.lastPresent < desktop.presentPeriod) return;
  if (!NewPicture()) return;
  ShowScreenInWindow();
  desktop.lastPresent = now;
  desktop.presentPending = false;
}

void SyncNumLock() { machine::state.numLock = (SDL_GetModState() & KMOD_NUM) != 0; }

// ---- Gamepads ----------------------------------------------------------------

// The flag bits of ActionBits (platform.h).
constexpr ActionBits PlayerBit(int action, int player) {
  return ActionBits{1} << (action * 4 + player - 1);
}
constexpr int kUp = 0, kLeft = 1, kDown = 2, kRight = 3, kFire = 4;
constexpr ActionBits kF1Bit = ActionBits{1} << 20, kF2Bit = ActionBits{1} << 21;

static_assert(static_cast<int>(PadButton::dpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
                  kPadButtons == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1,
              "the pad buttons are SDL's, in SDL's order");

// What a button does unless the player chose otherwise.
ActionBits OwnRole(PadButton button, int player) {
  switch (button) {
    case PadButton::a:
    case PadButton::b:
    case PadButton::x:
    case PadButton::y: return PlayerBit(kFire, player);
    case PadButton::back: return kF1Bit;
    case PadButton::start: return kF2Bit;
    case PadButton::dpadUp: return PlayerBit(kUp, player);
    case PadButton::dpadDown: return PlayerBit(kDown, player);
    case PadButton::dpadLeft: return PlayerBit(kLeft, player);
    case PadButton::dpadRight: return PlayerBit(kRight, player);
    default: return 0;
  }
}

GamepadFlags FlagsOf(ActionBits bits) {
  GamepadFlags flags{};
  const auto bit = [bits](ActionBits which) {
    return static_cast<std::uint8_t>((bits & which) != 0);
  };
  for (int player = 1; player <= 4; ++player) {
    const auto slot = static_cast<std::size_t>(player);
    flags.up[slot] = bit(PlayerBit(kUp, player));
    flags.left[slot] = bit(PlayerBit(kLeft, player));
    flags.down[slot] = bit(PlayerBit(kDown, player));
    flags.right[slot] = bit(PlayerBit(kRight, player));
    flags.fire[slot] = bit(PlayerBit(kFire, player));
  }
  flags.f1 = bit(kF1Bit);
  flags.f2 = bit(kF2Bit);
  return flags;
}

// What the pads hold now, handed to the game when it changed. Nothing is held
// while time stands still.
void UpdatePads() {
  ActionBits held = 0;
  const PadButtonMap& chosen = machine::state.padButtons;
  for (int player = 1; player <= 4 && !StandingStill(); ++player) {
    const auto slot = static_cast<std::size_t>(player);
    SDL_GameController* controller = desktop.pads[slot].controller;
    if (controller == nullptr) continue;
    for (std::size_t index = 0; index < kPadButtons; ++index) {
      const auto button = static_cast<SDL_GameControllerButton>(index);
      if (SDL_GameControllerGetButton(controller, button) == 0) continue;
      held |= chosen.chosen[slot][index] ? chosen.flags[slot][index]
                                         : OwnRole(static_cast<PadButton>(index), player);
    }
    const Sint16 x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    const Sint16 y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    if (y < -kStickDeadZone) held |= PlayerBit(kUp, player);
    if (y > kStickDeadZone) held |= PlayerBit(kDown, player);
    if (x < -kStickDeadZone) held |= PlayerBit(kLeft, player);
    if (x > kStickDeadZone) held |= PlayerBit(kRight, player);
  }
  const GamepadFlags flags = FlagsOf(held);
  if (std::memcmp(&flags, &desktop.padsHeld, sizeof flags) == 0) return;
  desktop.padsHeld = flags;
  machine::DeliverGamepads(flags);
}

// A pad connected: it takes the first free player slot, if any is free.
void ConnectPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (const Pad& pad : desktop.pads) {
    if (pad.controller != nullptr && pad.id == id) return;
  }
  for (Pad& pad : desktop.pads) {
    if (pad.controller != nullptr) continue;
    pad.controller = SDL_GameControllerOpen(deviceIndex);
    pad.id = id;
    return;
  }
}

// A pad unplugged gives its slot back; a pad that found every slot taken
// takes it now.
void DisconnectPad(SDL_JoystickID id) {
  for (Pad& pad : desktop.pads) {
    if (pad.controller == nullptr || pad.id != id) continue;
    SDL_GameControllerClose(pad.controller);
    pad = {};
    for (int index = 0; index < SDL_NumJoysticks(); ++index) ConnectPad(index);
    return;
  }
}

// Pads already connected arrive as connection events at the next pump.
void StartPads() {
  // The pads drive the game whenever it runs, with the window's focus or
  // without it: time stands still anyway while the focus is away, unless the
  // player asked for the game to run on.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  desktop.padsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (desktop.padsStarted) WatchDevices();
}

void ClosePads() {
  for (Pad& pad : desktop.pads) {
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad = {};
  }
  // Whatever the pads held is let go, as the keys are.
  constexpr GamepadFlags kNothingHeld{};
  if (std::memcmp(&desktop.padsHeld, &kNothingHeld, sizeof kNothingHeld) != 0) {
    desktop.padsHeld = {};
    machine::DeliverGamepads(desktop.padsHeld);
  }
  if (desktop.padsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  desktop.padsStarted = false;
  StopWatchingDevices();
}

// ---- The speaker -------------------------------------------------------------

// The steady clock that the cues are placed by, in microseconds.
std::uint64_t SpeakerClock() {
  const Uint64 ticks = SDL_GetPerformanceCounter();
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  return ticks / frequency * 1'000'000 + ticks % frequency * 1'000'000 / frequency;
}

void SDLCALL FillSpeaker(void* /*userdata*/, Uint8* stream, int bytes) {
  RenderTrack(desktop.speaker.track, SpeakerClock(), reinterpret_cast<std::int16_t*>(stream),
              static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

// Only with sound asked for: otherwise the audio device is never opened.
void OpenSpeaker() {
  if (!machine::state.desktop.sound || desktop.speaker.device != 0) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "Escadrille: no sound: %s\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;  // about 10 ms: a cue starts within a frame
  wanted.callback = FillSpeaker;
  SDL_AudioSpec obtained{};
  desktop.speaker.device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (desktop.speaker.device == 0) {
    std::fprintf(stderr, "Escadrille: no sound: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  desktop.speaker.track =
      MakeToneTrack(static_cast<std::uint32_t>(obtained.freq), obtained.samples);
  SDL_PauseAudioDevice(desktop.speaker.device, 0);
}

// ---- Focus and the window ------------------------------------------------------

void ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(desktop.window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(desktop.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  desktop.presentPending = true;
}

bool IsEnter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

void LoseFocus() {
  ReleaseAllKeys();
  if (desktop.hadFocus) desktop.focusLost = true;
  UpdatePads();
}

void GainFocus() {
  desktop.hadFocus = true;
  desktop.focusLost = false;
  // Num Lock may have been changed in another window meanwhile.
  SyncNumLock();
  UpdatePads();
}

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
      // Alt+Enter is the desktop's: the game sees no Enter.
      if (IsEnter(event.key.keysym.scancode) && (event.key.keysym.mod & KMOD_ALT) != 0) {
        if (event.key.repeat == 0) ToggleFullscreen();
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
    case SDL_CONTROLLERDEVICEADDED:
      ConnectPad(event.cdevice.which);
      UpdatePads();
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      DisconnectPad(event.cdevice.which);
      UpdatePads();
      return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: UpdatePads(); return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: LoseFocus(); return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED: GainFocus(); return false;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: desktop.presentPending = true; return false;
        default: return false;
      }
    default: return false;
  }
}

bool PadsOpen() {
  for (const Pad& pad : desktop.pads) {
    if (pad.controller != nullptr) return true;
  }
  return false;
}

// True when every event comes over the X connection: no pad to read, none
// just plugged in, no input method that talks over D-Bus.
bool EventsComeOnlyFromX() {
  return wakeups.display != nullptr && !wakeups.inputMethod && !PadsOpen() &&
         SDL_GetTicks64() >= wakeups.devicesSettleUntil;
}

// Sleeps until an event may have come or `milliseconds` have passed (-1: no
// limit); the caller pumps what came. Not SDL_WaitEventTimeout: SDL 2.26
// wakes that wait by sending an X event to the window over a second
// connection, and when the event that woke it ends the game (Escape, the
// close button) the window can be gone before that send arrives. The X server
// then reports a bad window, and Xlib's default handler ends the program with
// exit code 1. Here the wait watches the X connection itself.
void WaitForEvents(int milliseconds) {
  const auto capped = [&milliseconds](Uint32 most) {
    if (milliseconds < 0 || milliseconds > static_cast<int>(most)) {
      milliseconds = static_cast<int>(most);
    }
  };
  // Pads are read, not heard; a pad just plugged in may be announced late.
  if (!EventsComeOnlyFromX()) capped(kLongestSleepMs);
  if (wakeups.display == nullptr) {
    SDL_Delay(static_cast<Uint32>(milliseconds));
    return;
  }
  // Events that Xlib has read already, or that wait in SDL's queue, do not
  // make the connection readable again.
  if (XEventsQueued(wakeups.display, QueuedAlready) > 0) return;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  XFlush(wakeups.display);
  pollfd watched[3] = {{ConnectionNumber(wakeups.display), POLLIN, 0},
                       {wakeups.signalPipe[0], POLLIN, 0},
                       {wakeups.deviceWatch, POLLIN, 0}};
  const nfds_t count = wakeups.deviceWatch >= 0 ? 3 : 2;
  if (::poll(watched, count, milliseconds) <= 0) return;
  if ((watched[1].revents & POLLIN) != 0) Drain(wakeups.signalPipe[0]);
  if ((watched[2].revents & POLLIN) != 0) {
    Drain(wakeups.deviceWatch);
    wakeups.devicesSettleUntil = SDL_GetTicks64() + kDeviceSettleMs;
  }
}

// Milliseconds until a present held back only by the refresh rate is due;
// -1 when nothing waits to be shown.
int UntilPresentDue() {
  if (desktop.window == nullptr || StandingStill() || !NewPicture()) return -1;
  const Uint64 sincePresent = SDL_GetPerformanceCounter() - desktop.lastPresent;
  if (sincePresent >= desktop.presentPeriod) return 0;
  return static_cast<int>(
      (desktop.presentPeriod - sincePresent) * 1000 / SDL_GetPerformanceFrequency() + 1);
}

// Sleeps at most `milliseconds`, woken early by an event or by a present
// falling due.
void Sleep(Uint32 milliseconds) {
  const int due = UntilPresentDue();
  int limit = static_cast<int>(std::min<Uint32>(milliseconds, 60'000));
  if (due >= 0) limit = std::min(limit, due);
  WaitForEvents(limit);
}

// Sleeps until an event comes, or until a picture waiting for the refresh
// is due.
void SleepUntilEvent() { WaitForEvents(UntilPresentDue()); }

// Fetches what the window system has for us into SDL's queue. When every
// event comes over the X connection and it has none, SDL is not asked: that
// costs a dozen system calls a frame. It is asked once a second all the
// same, for it keeps the screen saver away meanwhile.
void FetchEvents() {
  if (desktop.window == nullptr) return;
  constexpr Uint64 kFetchAtLeastEveryMs = 1000;
  const Uint64 now = SDL_GetTicks64();
  if (now - wakeups.lastFetch < kFetchAtLeastEveryMs && EventsComeOnlyFromX() &&
      XEventsQueued(wakeups.display, QueuedAlready) == 0) {
    pollfd connection{ConnectionNumber(wakeups.display), POLLIN, 0};
    if (::poll(&connection, 1, 0) == 0) return;
  }
  wakeups.lastFetch = now;
  SDL_PumpEvents();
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

// While the focus is away the game's waits do not return, and the window
// keeps the picture it showed when the focus left, drawn again when exposed.
// The time spent here does not count in any wait.
void StandStill() {
  if (!StandingStill()) return;
  const Uint64 start = SDL_GetTicks64();
  while (StandingStill() && desktop.window != nullptr) {
    if (desktop.presentPending && desktop.lookupValid) {
      Redraw();
      desktop.presentPending = false;
    }
    WaitForEvents(-1);
    CheckSignal();
    FetchEvents();
    DeliverEvents(false);
  }
  desktop.stillMs += SDL_GetTicks64() - start;
}

// The clock of the game's waits: time stood still is left out.
Uint64 GameTicks() { return SDL_GetTicks64() - desktop.stillMs; }

}  // namespace
}  // namespace sdl

using sdl::desktop;

void machine::Pump() {
  sdl::CheckSignal();
  sdl::FetchEvents();
  sdl::DeliverEvents(false);
  sdl::StandStill();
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
  sdl::OpenSignalPipe();
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopPlatform(int exitCode) { return exitCode; }

void SetGraphicsMode() {
  if (desktop.window == nullptr && !machine::state.desktop.windowless) sdl::OpenWindow();
  machine::EnterGraphicsMode();
}

void SetTextMode() {
  machine::EnterTextMode();
  sdl::CloseWindow();
}

void Beep(std::uint16_t frequency, std::uint16_t milliseconds) {
  if (desktop.speaker.device == 0) return;
  // Held only while the audio thread fills one buffer: the game never waits
  // for the tone.
  SDL_LockAudioDevice(desktop.speaker.device);
  sdl::AskTone(desktop.speaker.track, sdl::SpeakerClock(), frequency, milliseconds);
  SDL_UnlockAudioDevice(desktop.speaker.device);
}

void Delay(std::uint16_t milliseconds) {
  if (machine::state.desktop.windowless) return sdl::CheckSignal();
  const Uint64 deadline = sdl::GameTicks() + milliseconds;
  struct InDelay {
    InDelay() { desktop.inDelay = true; }
    ~InDelay() { desktop.inDelay = desktop.shownInDelay = false; }
  } inDelay;
  for (;;) {
    machine::Pump();
    const Uint64 now = sdl::GameTicks();
    if (now >= deadline) return;
    sdl::Sleep(static_cast<Uint32>(deadline - now));
  }
}

void Idle() {
  if (machine::state.desktop.windowless) return sdl::CheckSignal();
  sdl::CheckSignal();
  // Events left over from the last pass come first, without a sleep.
  if (!sdl::DeliverEvents(true)) {
    // A picture drawn just before the wait is shown before the sleep, not after.
    sdl::PresentIfDue();
    sdl::SleepUntilEvent();
    sdl::CheckSignal();
    sdl::FetchEvents();
    sdl::DeliverEvents(true);
  }
  sdl::StandStill();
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

}  // namespace escadrille
