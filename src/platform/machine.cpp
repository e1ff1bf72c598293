// The parts of the machine that work the same on the desktop and headless:
// colour table, heap, keyboard latch, system key buffer, scripted chance,
// the error stop and screenshots.
#include "platform/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/screen_png.h"

namespace escadrille {
namespace machine {

MachineState state;

namespace {

// The adapter's colour table after a mode set: sixteen text colours, a grey
// ramp, then nine rings of 24 hues (three brightnesses, three saturations).
constexpr std::uint8_t kTextColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr std::uint8_t kGreyRamp[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};
// Five levels from a ring's low component to its high one.
constexpr std::uint8_t kHueRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
// Each of the 24 hues as (red, green, blue) level numbers, blue round to blue.
constexpr std::uint8_t kHueSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

void LoadDefaultPalette() {
  int index = 0;
  for (const auto& colour : kTextColours) {
    SetDacColour(static_cast<std::uint8_t>(index++), colour[0], colour[1], colour[2]);
  }
  for (std::uint8_t grey : kGreyRamp) {
    SetDacColour(static_cast<std::uint8_t>(index++), grey, grey, grey);
  }
  for (const auto& levels : kHueRingLevels) {
    for (const auto& hue : kHueSteps) {
      SetDacColour(static_cast<std::uint8_t>(index++), levels[hue[0]], levels[hue[1]],
                   levels[hue[2]]);
    }
  }
  while (index < 256) SetDacColour(static_cast<std::uint8_t>(index++), 0, 0, 0);
}

void PushKeyBytes(std::initializer_list<std::uint8_t> bytes) {
  KeyBuffer& buffer = state.keyBuffer;
  if (buffer.count + bytes.size() > kKeyBufferBytes) return;  // full: the key is lost
  for (std::uint8_t byte : bytes) {
    buffer.bytes[(buffer.head + buffer.count) % kKeyBufferBytes] = byte;
    ++buffer.count;
  }
}

bool IsKeypadKey(std::uint8_t make) { return make >= 71 && make <= 83 && make != 74 && make != 78; }
bool IsFunctionKey(std::uint8_t make) {
  return (make >= 59 && make <= 68) || make == 87 || make == 88;
}

// The system's own keyboard handler: control keys become their character
// codes and keys without a character become 0 and their scan code. Printable
// characters arrive separately, already translated by the desktop's layout.
void SystemKeyboardHandler() {
  const std::uint8_t byte = state.dataPort;
  if (byte == kExtendedPrefix) {
    state.systemSawPrefix = true;
    return;
  }
  const bool grey = state.systemSawPrefix;
  state.systemSawPrefix = false;
  if (byte & kBreakBit) return;  // releases type nothing
  switch (byte) {
    case 1: PushKeyBytes({27}); return;
    case 14: PushKeyBytes({8}); return;
    case 15: PushKeyBytes({9}); return;
    case 28: PushKeyBytes({13}); return;
    default: break;
  }
  if (IsFunctionKey(byte) || (IsKeypadKey(byte) && (grey || !state.numLock))) {
    PushKeyBytes({0, byte});
  }
}

}  // namespace

void PowerOn() {
  state.graphicsMode = false;
  std::memset(state.screen, 0, sizeof state.screen);
  std::memset(state.dac, 0, sizeof state.dac);
  ++state.dacVersion;
  state.keyboardVector = nullptr;
  state.dataPort = 0;
  state.systemSawPrefix = false;
  state.numLock = false;
  state.keyBuffer = {};
  state.gamepadVector = nullptr;
  state.scriptedRandom.clear();
  state.heapLimit = 0;
  state.heapUsed = 0;
  state.stopping = false;
  files::ResetFaults();
}

void DeliverKeyByte(std::uint8_t byte) {
  state.dataPort = byte;
  if (state.keyboardVector != nullptr) {
    state.keyboardVector();
  } else {
    SystemKeyboardHandler();
  }
}

void DeliverGamepads(const GamepadFlags& held) {
  if (state.gamepadVector != nullptr) state.gamepadVector(held);
}

void DeliverTypedCharacter(std::uint8_t character) {
  if (state.keyboardVector == nullptr && character != 0) PushKeyBytes({character});
}

void EnterGraphicsMode() {
  state.graphicsMode = true;
  std::memset(state.screen, 0, sizeof state.screen);
  LoadDefaultPalette();
}

void EnterTextMode() { state.graphicsMode = false; }

namespace {

// A new file of that name, whole, or none at all. False (errno EEXIST) when
// the name is taken.
bool WriteNewFile(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  files::File file;
  const int created = files::CreateNew(name, 0644, file);
  if (created != 0) {
    errno = created > 0 ? created : EEXIST;
    return false;
  }
  bool written = files::Write(file, bytes.data(), bytes.size()) == 0;
  written = files::Close(file) == 0 && written;
  if (!written) files::Remove(name);
  return written;
}

}  // namespace

bool SaveScreenPng(const char* path) {
  std::vector<std::uint8_t> png;
  if (!EncodeScreenPng(state.screen, state.dac, png)) return false;
  return files::WriteWholeFile(path, png.data(), png.size()) == 0;
}

bool SaveNumberedScreenshot() {
  const char* directory = state.desktop.screenshotDirectory;
  if (directory != nullptr && *directory != '\0') {
    // One level only: a mistyped path is not built in full.
    if (::mkdir(directory, 0755) != 0 && errno != EEXIST) return false;
  } else {
    directory = ".";
  }
  std::vector<std::uint8_t> png;
  if (!EncodeScreenPng(state.screen, state.dac, png)) return false;
  for (int number = 0; number <= 9999; ++number) {
    char name[4096];
    const int length =
        std::snprintf(name, sizeof name, "%s/escadrille-%04d.png", directory, number);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) return false;
    // A new file claims the name, so two screenshots never overwrite each other.
    if (WriteNewFile(name, png)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace machine

void ConfigureDesktop(const DesktopSettings& settings) { machine::state.desktop = settings; }

using machine::state;

std::uint8_t* ScreenMemory() { return state.screen; }
bool GraphicsModeOn() { return state.graphicsMode; }

void SetDacColour(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  state.dac[index] = {static_cast<std::uint8_t>(red & 63), static_cast<std::uint8_t>(green & 63),
                      static_cast<std::uint8_t>(blue & 63)};
  ++state.dacVersion;
}

DacColour GetDacColour(std::uint8_t index) { return state.dac[index]; }

std::uint8_t* AllocateBlock(std::size_t bytes) {
  if (state.heapLimit != 0 && bytes > state.heapLimit - state.heapUsed) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
  if (block != nullptr) state.heapUsed += bytes;
  return block;
}

void FreeBlock(std::uint8_t* block) { std::free(block); }

KeyboardHandler GetKeyboardVector() { return state.keyboardVector; }
void SetKeyboardVector(KeyboardHandler handler) { state.keyboardVector = handler; }
std::uint8_t KeyboardDataPort() { return state.dataPort; }
GamepadHandler GetGamepadVector() { return state.gamepadVector; }
void SetPadButtonMap(const PadButtonMap& map) { state.padButtons = map; }
void SetGamepadVector(GamepadHandler handler) { state.gamepadVector = handler; }

bool KeyWaiting() {
  machine::Pump();
  return state.keyBuffer.count > 0;
}

std::uint8_t ReadKey() {
  while (!KeyWaiting()) Idle();
  machine::KeyBuffer& buffer = state.keyBuffer;
  const std::uint8_t byte = buffer.bytes[buffer.head];
  buffer.head = (buffer.head + 1) % machine::kKeyBufferBytes;
  --buffer.count;
  return byte;
}

bool TakeScriptedRandom(std::uint16_t& value) {
  if (state.scriptedRandom.empty()) return false;
  value = state.scriptedRandom.front();
  state.scriptedRandom.pop_front();
  return true;
}

[[noreturn]] void RuntimeError(int number, std::string_view location) {
  // A failure inside the error stop itself must not report twice.
  if (!state.stopping) {
    state.stopping = true;
    std::fprintf(stderr, "Runtime error %d at %.*s.\n", number, static_cast<int>(location.size()),
                 location.data());
    std::fflush(stderr);
  }
  SetKeyboardVector(nullptr);
  SetTextMode();
  throw ProgramEnd{number};
}

}  // namespace escadrille
