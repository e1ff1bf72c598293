// The browser backend: the Screen on the page's canvas at 4:3 with the
// desktop's sharp scaling, the keyboard by each key's `code`, gamepads through
// the Gamepad API, the speaker through WebAudio (on the page's side), time
// from the page's clock. The game's blocking waits sleep through ASYNCIFY and
// so hand the browser its event loop; key events arrive meanwhile, wait in a
// queue and become key bytes at the next pump, as on the desktop. Time stands
// still while the page is hidden, or has lost the focus it had.
//
// Under node (the tests) there is no page: nothing is shown or listened to,
// and the game runs on the same code.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>

#include "platform/machine.h"
#include "platform/sdl/present.h"
#include "platform/typed_text.h"
#include "platform/web/keys.h"

// ---- The page's side ------------------------------------------------------------
//
// The page hands the module its canvas and its handlers (index.html); each is
// optional, so that the module runs under node too.

// clang-format off
EM_JS(int, PageHasCanvas, (), {
  return (typeof document !== 'undefined' && Module['canvas']) ? 1 : 0;
});

EM_JS(int, PageHasFocus, (), {
  return (typeof document !== 'undefined' && document.hasFocus()) ? 1 : 0;
});

EM_JS(int, PageStopRequested, (), {
  return Module['stopRequested'] ? 1 : 0;
});

EM_JS(int, PageRedrawRequested, (), {
  const asked = !!Module['redrawRequested'];
  Module['redrawRequested'] = false;
  return asked ? 1 : 0;
});

// The stage the picture stands on, in the display's real pixels.
EM_JS(int, StageWidth, (), { return Module['stageWidth'] || 960; });
EM_JS(int, StageHeight, (), { return Module['stageHeight'] || 720; });

// The Screen (already 32-bit RGBA) onto a 320 x 200 canvas of its own, which
// the tests read; then enlarged by whole factors, without smoothing, into the
// page's canvas, which the browser's compositor scales smoothly to the
// picture's place on the black stage: the desktop's sharp scaling, with one
// copy of the picture a frame.
EM_JS(void, ShowPicture, (const void* pixels, int x, int y, int width, int height,
                          int factorX, int factorY), {
  let screen = Module['screenCanvas'];
  if (!screen) {
    screen = Module['screenCanvas'] = document.createElement('canvas');
    screen.width = 320;
    screen.height = 200;
    Module.screenContext = screen.getContext('2d', {alpha: false, willReadFrequently: true});
    Module.screenImage = Module.screenContext.createImageData(320, 200);
  }
  Module.screenImage.data.set(HEAPU8.subarray(pixels, pixels + 320 * 200 * 4));
  Module.screenContext.putImageData(Module.screenImage, 0, 0);
  const canvas = Module['canvas'];
  if (canvas.width !== 320 * factorX || canvas.height !== 200 * factorY) {
    canvas.width = 320 * factorX;
    canvas.height = 200 * factorY;
  }
  const ratio = Module['stageRatio'] || 1;
  const style = canvas.style;
  const place = [x / ratio + 'px', y / ratio + 'px', width / ratio + 'px', height / ratio + 'px'];
  if (style.left !== place[0] || style.top !== place[1] || style.width !== place[2] ||
      style.height !== place[3]) {
    [style.left, style.top, style.width, style.height] = place;
  }
  const context = canvas.getContext('2d', {alpha: false});
  context.imageSmoothingEnabled = false;
  context.drawImage(screen, 0, 0, canvas.width, canvas.height);
  if (Module['onPicture']) Module['onPicture']();
});

// What the pads hold, as the frame-key bits of the demo format: up, left,
// down and right of slots 1..4 in bits 0..15, fire in 16..19, F1 (Back) 20,
// F2 (Start) 21. A pad takes the first free slot when first seen and gives it
// back when unplugged.
EM_JS(int, PadsHeld, (), {
  if (typeof navigator === 'undefined' || !navigator.getGamepads) return 0;
  const pads = Array.from(navigator.getGamepads()).filter(pad => pad && pad.connected);
  const slots = Module.padSlots || (Module.padSlots = [null, null, null, null]);
  for (let slot = 0; slot < 4; ++slot) {
    if (slots[slot] !== null && !pads.some(pad => pad.index === slots[slot])) slots[slot] = null;
  }
  for (const pad of pads) {
    if (slots.includes(pad.index)) continue;
    const free = slots.indexOf(null);
    if (free >= 0) slots[free] = pad.index;
  }
  const deadZone = 8000 / 32768;  // a quarter of the stick's travel, as on the desktop
  let held = 0;
  for (let slot = 0; slot < 4; ++slot) {
    const pad = pads.find(p => p.index === slots[slot]);
    if (!pad) continue;
    const button = i => !!(pad.buttons[i] && pad.buttons[i].pressed);
    const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
    if (button(12) || y < -deadZone) held |= 1 << slot;
    if (button(14) || x < -deadZone) held |= 1 << (4 + slot);
    if (button(13) || y > deadZone) held |= 1 << (8 + slot);
    if (button(15) || x > deadZone) held |= 1 << (12 + slot);
    if (button(0) || button(1) || button(2) || button(3)) held |= 1 << (16 + slot);
    if (button(8)) held |= 1 << 20;
    if (button(9)) held |= 1 << 21;
  }
  return held;
});

EM_JS(void, PlayTone, (int frequency, int milliseconds), {
  if (Module['beep']) Module['beep'](frequency, milliseconds);
});

// A file of the in-memory file system offered as a download.
EM_JS(void, OfferDownload, (const char* path, const char* name), {
  const bytes = FS.readFile(UTF8ToString(path));
  const url = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = UTF8ToString(name);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
});
// clang-format on

namespace escadrille {
namespace web {
namespace {

// Every sleep is cut to this, so that key events are seen within a few
// milliseconds and a wait on a key flag still sleeps nearly all the time.
constexpr double kLongestSleepMs = 20;
constexpr double kPresentPeriodMs = 1000.0 / 60;

enum class EventKind : std::uint8_t {
  key,
  typed,
  screenshot,
  focusLost,
  focusGained,
  shown,
  hidden
};

struct PageEvent {
  EventKind kind;
  std::uint8_t value;  // key: index into kCodeTable; typed: the character
  bool pressed;
};

using RgbaLookup = std::uint32_t[256];

struct Page {
  bool present;  // a canvas to draw on: in a browser, not under node
  std::deque<PageEvent> events;
  bool keysDown[std::size(kCodeTable)];

  bool lookupValid;
  std::uint32_t lookupDacVersion;
  RgbaLookup lookup;
  std::uint8_t shown[kScreenBytes];  // the Screen as last presented
  std::uint32_t pixels[kScreenBytes];
  bool presentPending;
  double lastPresent;

  bool hadFocus;
  bool focusLost;
  bool hidden;
  double stillMs;       // stood still so far, left out of every wait
  double lastDeadline;  // where the last Delay ended, on the game's clock

  GamepadFlags padsHeld;
  std::uint32_t screenshots;
};

Page page;

// ---- Events, as the browser hands them over ---------------------------------------

int IndexOf(std::string_view code) {
  for (std::size_t i = 0; i < std::size(kCodeTable); ++i) {
    if (kCodeTable[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Called by the browser between two of the game's sleeps: only queues, never waits.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* /*userData*/) {
  const std::string_view code = event->code;
  const bool pressed = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (code == kScreenshotCode) {
    if (pressed && !event->repeat) page.events.push_back({EventKind::screenshot, 0, true});
  } else if (const int index = IndexOf(code); index >= 0) {
    page.events.push_back({EventKind::key, static_cast<std::uint8_t>(index), pressed});
  }
  // The character the layout types, as the desktop's text input gives it.
  if (pressed && !event->ctrlKey && !event->metaKey) {
    std::uint8_t characters[4];
    const std::size_t count = TextToCodePage437(event->key, characters, sizeof characters);
    // A key's name ("Enter", "Shift", "Dead") is no character: it types nothing.
    if (count == 1) {
      page.events.push_back({EventKind::typed, characters[0], true});
    }
  }
  return TakeFromBrowser(code, event->ctrlKey, event->metaKey) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* /*event*/, void* /*userData*/) {
  page.events.push_back(
      {type == EMSCRIPTEN_EVENT_BLUR ? EventKind::focusLost : EventKind::focusGained, 0, false});
  return EM_FALSE;
}

EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event,
                     void* /*userData*/) {
  page.events.push_back({event->hidden ? EventKind::hidden : EventKind::shown, 0, false});
  return EM_FALSE;
}

void Listen() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, OnKey);
  emscripten_set_keyup_callback(window, nullptr, true, OnKey);
  emscripten_set_blur_callback(window, nullptr, true, OnFocus);
  emscripten_set_focus_callback(window, nullptr, true, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
    page.hidden = visibility.hidden;
  }
  page.hadFocus = PageHasFocus() != 0;
}

// ---- Keys and pads into the machine ---------------------------------------------------

void DeliverKey(std::size_t index, bool pressed) {
  // A key let go while the page had lost the focus was already let go.
  if (!pressed && !page.keysDown[index]) return;
  page.keysDown[index] = pressed;
  const KeyBytes key = TranslateCode(kCodeTable[index].code, pressed);
  for (std::uint8_t i = 0; i < key.count; ++i) machine::DeliverKeyByte(key.bytes[i]);
}

void ReleaseAllKeys() {
  for (std::size_t index = 0; index < std::size(kCodeTable); ++index) DeliverKey(index, false);
}

bool StandingStill() {
  return machine::state.desktop.focusPause && (page.hidden || (page.focusLost && page.hadFocus));
}

// What the pads hold now, handed to the game when it changed. Nothing is held
// while time stands still.
void UpdatePads() {
  const auto bits = static_cast<std::uint32_t>(StandingStill() ? 0 : PadsHeld());
  GamepadFlags held{};
  const auto bit = [bits](int at) { return static_cast<std::uint8_t>(bits >> at & 1); };
  for (std::uint8_t player = 1; player <= 4; ++player) {
    held.up[player] = bit(player - 1);
    held.left[player] = bit(4 + player - 1);
    held.down[player] = bit(8 + player - 1);
    held.right[player] = bit(12 + player - 1);
    held.fire[player] = bit(16 + player - 1);
  }
  held.f1 = bit(20);
  held.f2 = bit(21);
  if (std::memcmp(&held, &page.padsHeld, sizeof held) == 0) return;
  page.padsHeld = held;
  machine::DeliverGamepads(held);
}

// The next F12 picture as a download named as the desktop names its files.
void TakeScreenshot() {
  constexpr const char* kScratch = "/tmp/escadrille-screenshot.png";
  if (!machine::SaveScreenPng(kScratch)) return;
  char name[32];
  std::snprintf(name, sizeof name, "escadrille-%04u.png", page.screenshots++ % 10000);
  OfferDownload(kScratch, name);
  std::remove(kScratch);
}

// Handles the queued events. With `oneKey` it stops after the first key event,
// so that a wait loop reads its flag between any two key events, as it would
// between two keyboard interrupts: a tap shorter than one sleep is seen.
bool DeliverEvents(bool oneKey) {
  if (!page.present) return false;
  while (!page.events.empty()) {
    const PageEvent event = page.events.front();
    page.events.pop_front();
    switch (event.kind) {
      case EventKind::key:
        DeliverKey(event.value, event.pressed);
        if (oneKey) return true;
        break;
      case EventKind::typed: machine::DeliverTypedCharacter(event.value); break;
      case EventKind::screenshot: TakeScreenshot(); break;
      case EventKind::focusLost:
        ReleaseAllKeys();
        page.focusLost = true;
        break;
      case EventKind::focusGained:
        page.hadFocus = true;
        page.focusLost = false;
        break;
      case EventKind::hidden:
        ReleaseAllKeys();
        page.hidden = true;
        break;
      case EventKind::shown:
        page.hidden = false;
        page.presentPending = true;
        break;
    }
  }
  return false;
}

// ---- The picture ----------------------------------------------------------------------

// The colours as the canvas's pixels take them: bytes red, green, blue, alpha.
void BuildRgbaLookup() {
  for (int i = 0; i < 256; ++i) {
    const DacColour colour = machine::state.dac[i];
    page.lookup[i] = 0xFF000000u | std::uint32_t{EightBitLevel(colour.blue)} << 16 |
                     std::uint32_t{EightBitLevel(colour.green)} << 8 | EightBitLevel(colour.red);
  }
  page.lookupDacVersion = machine::state.dacVersion;
  page.lookupValid = true;
}

bool NewPicture() {
  return page.presentPending || !page.lookupValid ||
         page.lookupDacVersion != machine::state.dacVersion ||
         std::memcmp(page.shown, machine::state.screen, kScreenBytes) != 0;
}

void Present() {
  if (!page.lookupValid || page.lookupDacVersion != machine::state.dacVersion) BuildRgbaLookup();
  std::memcpy(page.shown, machine::state.screen, kScreenBytes);
  sdl::ConvertScreen(page.shown, page.lookup, page.pixels, kScreenWidth * sizeof(std::uint32_t));
  const DesktopSettings& settings = machine::state.desktop;
  const sdl::Viewport picture =
      sdl::FitPicture(StageWidth(), StageHeight(), settings.aspect, settings.integerScaling);
  const sdl::Size factors = sdl::PrescaleFactors(picture);
  ShowPicture(page.pixels, picture.x, picture.y, picture.width, picture.height, factors.width,
              factors.height);
  page.lastPresent = emscripten_get_now();
  page.presentPending = false;
}

// At most once a display refresh, and only when there is something new.
void PresentIfDue() {
  if (!page.present || StandingStill()) return;
  if (PageRedrawRequested()) page.presentPending = true;
  if (emscripten_get_now() - page.lastPresent < kPresentPeriodMs) return;
  if (NewPicture()) Present();
}

// ---- Time ---------------------------------------------------------------------------

void CheckStop() {
  // The page asks for a new run (a demo dropped on it): the game ends
  // through its normal shutdown, as on the desktop's close button.
  if (PageStopRequested()) throw ProgramEnd{0};
}

void Sleep(double milliseconds) {
  milliseconds = std::min(milliseconds, kLongestSleepMs);
  if (page.present) {
    // Wake in time for a present held back only by the refresh rate.
    const double untilDue = page.lastPresent + kPresentPeriodMs - emscripten_get_now();
    if (untilDue > 0) milliseconds = std::min(milliseconds, untilDue);
  }
  emscripten_sleep(static_cast<unsigned>(std::max(1.0, std::ceil(milliseconds))));
}

// While time stands still the game's waits do not return, and the canvas
// keeps the picture it showed. The time spent here counts in no wait.
void StandStill() {
  if (!StandingStill()) return;
  const double start = emscripten_get_now();
  UpdatePads();
  while (StandingStill()) {
    emscripten_sleep(static_cast<unsigned>(kLongestSleepMs));
    CheckStop();
    DeliverEvents(false);
  }
  page.stillMs += emscripten_get_now() - start;
  page.presentPending = true;
}

// The clock of the game's waits: time stood still is left out.
double GameNow() { return emscripten_get_now() - page.stillMs; }

}  // namespace
}  // namespace web

using web::page;

void machine::Pump() {
  web::CheckStop();
  web::DeliverEvents(false);
  web::StandStill();
  if (page.present) web::UpdatePads();
  web::PresentIfDue();
}

void StartPlatform() {
  page.present = PageHasCanvas() != 0;
  if (page.present) web::Listen();
}

int StopPlatform(int exitCode) {
  if (page.present) emscripten_html5_remove_all_event_listeners();
  // main returned to the page at the first sleep: the run ends here.
  std::exit(exitCode);
}

void SetGraphicsMode() {
  machine::EnterGraphicsMode();
  page.presentPending = true;
}

// The canvas keeps the last picture, shown whole even when it came within the
// last refresh.
void SetTextMode() {
  if (page.present && page.lookupValid && web::NewPicture()) web::Present();
  machine::EnterTextMode();
}

// The page's sound toggle decides whether it is heard.
void Beep(std::uint16_t frequency, std::uint16_t milliseconds) {
  PlayTone(frequency, milliseconds);
}

// At a fixed pace: the work done since the last wait counts toward this one
// when it took less than the wait, so a frame comes every 30 ms however long
// it took to draw, and a sleep that woke late is made up by the next wait.
// Longer work (a picture loaded, a pause) starts the wait afresh.
void Delay(std::uint16_t milliseconds) {
  if (machine::state.desktop.windowless) return web::CheckStop();
  double deadline = page.lastDeadline + milliseconds;
  if (deadline <= web::GameNow()) deadline = web::GameNow() + milliseconds;
  page.lastDeadline = deadline;
  for (;;) {
    machine::Pump();
    const double now = web::GameNow();
    if (now >= deadline) return;
    web::Sleep(deadline - now);
  }
}

void Idle() {
  if (machine::state.desktop.windowless) return web::CheckStop();
  web::CheckStop();
  // Events left over from the last pass come first, without a sleep.
  if (!web::DeliverEvents(true)) {
    web::PresentIfDue();
    web::Sleep(web::kLongestSleepMs);
    web::CheckStop();
    web::DeliverEvents(true);
  }
  web::StandStill();
  if (page.present) web::UpdatePads();
  web::PresentIfDue();
}

// The flame splash draws straight onto the Screen and tests Escape after each
// pass, with no wait of its own: a new picture waits here for the next
// refresh and is shown, so that the flames rise one row a refresh.
bool EscapeTest() {
  machine::Pump();
  while (page.present && web::NewPicture()) {
    web::Sleep(web::kLongestSleepMs);
    machine::Pump();
  }
  return machine::state.dataPort == 1;
}

}  // namespace escadrille
