// The desktop backend itself, in SDL's windowless video driver: focus
// changes, keys and virtual gamepads fed through SDL's own event queue reach
// the game's flags and waits as the window system's events would.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "input/keyboard.h"
#include "platform/platform.h"
#include "sdl/event_feed.h"

namespace escadrille {
namespace {

using sdl::PadButton;
using sdl::PadStick;

constexpr std::uint8_t kKeypad0 = 0x52;  // fire 1
constexpr std::uint8_t kEnter = 0x1C;

// Runs `wait` on the game's thread while another thread gives the focus back
// after `afterMs`, unless the wait has returned first. True when the wait
// returned before the focus came back.
bool ReturnsWithoutTheFocus(const std::function<void()>& wait, int afterMs) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::atomic<bool> focusGiven = false;
  std::thread helper([&] {
    std::unique_lock lock(mutex);
    if (!returned.wait_for(lock, std::chrono::milliseconds(afterMs), [&] { return done; })) {
      focusGiven = true;
      sdl::FeedFocus(true);
    }
  });
  wait();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  helper.join();
  return !focusGiven;
}

class SdlBackendTest : public testing::Test {
 protected:
  void Open(DesktopSettings settings = {}) {
    ConfigureDesktop(settings);
    SetGraphicsMode();
    keyState = {};
    InstallKeyboard();
    Delay(1);
  }
  void TearDown() override {
    for (int pad = 0; pad < pads; ++pad) sdl::UnplugPad(pad);
    RestoreKeyboard();
    SetTextMode();
    ConfigureDesktop({});
    SetPadButtonMap({});
  }
  int Plug() {
    const int pad = sdl::PlugPad();
    EXPECT_GE(pad, 0) << "no virtual gamepad";
    pads = pad + 1;
    Delay(1);
    return pad;
  }
  static void Press(int pad, PadButton button, bool down) {
    sdl::PressPadButton(pad, button, down);
    Delay(1);
  }
  int pads = 0;
};

TEST_F(SdlBackendTest, LosingTheFocusLetsGoOfTheKeysAndStopsEveryWait) {
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"Delay", [] { Delay(10); }},
      {"Idle", [] { Idle(); }},
      {"EscapeTest", [] { EscapeTest(); }},
      {"KeyWaiting", [] { KeyWaiting(); }},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sdl::FeedFocus(true);
    sdl::FeedKey(kKeypad0, false, true);
    Delay(1);
    ASSERT_EQ(keyState.fire[1], 1);
    sdl::FeedFocus(false);
    EXPECT_FALSE(ReturnsWithoutTheFocus(c.wait, 300));
    EXPECT_EQ(keyState.fire[1], 0);
  }
}

TEST_F(SdlBackendTest, WithoutFocusPauseTheGameRunsOn) {
  DesktopSettings settings;
  settings.focusPause = false;
  Open(settings);
  sdl::FeedFocus(true);
  sdl::FeedKey(kKeypad0, false, true);
  Delay(1);
  sdl::FeedFocus(false);
  EXPECT_TRUE(ReturnsWithoutTheFocus([] { Delay(10); }, 5000));
  EXPECT_EQ(keyState.fire[1], 0);  // the keys are let go all the same
}

// Under a display without a window manager the window may never get the
// focus: only the loss of a focus it had stops time.
TEST_F(SdlBackendTest, AWindowThatNeverHadTheFocusRunsOn) {
  Open();
  sdl::FeedFocus(false);
  EXPECT_TRUE(ReturnsWithoutTheFocus([] { Delay(10); }, 5000));
}

TEST_F(SdlBackendTest, AltEnterTogglesFullscreenAndSendsTheGameNothing) {
  Open();
  std::vector<std::uint8_t> bytes;
  static std::vector<std::uint8_t>* record = nullptr;
  record = &bytes;
  SetKeyboardVector([] { record->push_back(KeyboardDataPort()); });
  ASSERT_FALSE(sdl::WindowFullscreen());
  sdl::FeedKey(kEnter, false, true, true);
  sdl::FeedKey(kEnter, false, false, true);
  Delay(1);
  EXPECT_TRUE(sdl::WindowFullscreen());
  sdl::FeedKey(kEnter, true, true, true);  // the keypad's Enter too
  sdl::FeedKey(kEnter, true, false, true);
  Delay(1);
  EXPECT_FALSE(sdl::WindowFullscreen());
  EXPECT_TRUE(bytes.empty());
  // Enter alone still reaches the game.
  sdl::FeedKey(kEnter, false, true);
  Delay(1);
  sdl::FeedKey(kEnter, false, false);
  Delay(1);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{kEnter, kEnter | 0x80}));
  SetKeyboardVector(KeyboardInterrupt);
}

TEST_F(SdlBackendTest, FullscreenFromTheStart) {
  DesktopSettings settings;
  settings.fullscreen = true;
  Open(settings);
  EXPECT_TRUE(sdl::WindowFullscreen());
}

TEST_F(SdlBackendTest, APadDrivesThePlayerOfItsSlot) {
  Open();
  const int pad = Plug();
  struct Case {
    PadButton button;
    std::uint8_t* flag;
    const char* name;
  };
  const Case cases[] = {
      {PadButton::a, &keyState.fire[1], "A"},
      {PadButton::b, &keyState.fire[1], "B"},
      {PadButton::x, &keyState.fire[1], "X"},
      {PadButton::y, &keyState.fire[1], "Y"},
      {PadButton::up, &keyState.up[1], "up"},
      {PadButton::down, &keyState.down[1], "down"},
      {PadButton::left, &keyState.left[1], "left"},
      {PadButton::right, &keyState.right[1], "right"},
      {PadButton::back, &keyState.f1, "Back as F1"},
      {PadButton::start, &keyState.f2, "Start as F2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press(pad, c.button, true);
    EXPECT_EQ(*c.flag, 1);
    Press(pad, c.button, false);
    EXPECT_EQ(*c.flag, 0);
  }
  // The left stick, beyond its dead zone only.
  sdl::MovePadStick(pad, PadStick::leftX, -4000);
  Delay(1);
  EXPECT_EQ(keyState.left[1], 0);
  sdl::MovePadStick(pad, PadStick::leftX, -20000);
  sdl::MovePadStick(pad, PadStick::leftY, 32767);
  Delay(1);
  EXPECT_EQ(keyState.left[1], 1);
  EXPECT_EQ(keyState.down[1], 1);
  EXPECT_EQ(keyState.right[1] + keyState.up[1], 0);
  sdl::MovePadStick(pad, PadStick::leftX, 20000);
  sdl::MovePadStick(pad, PadStick::leftY, -32768);
  Delay(1);
  EXPECT_EQ(keyState.right[1], 1);
  EXPECT_EQ(keyState.up[1], 1);
  EXPECT_EQ(keyState.left[1] + keyState.down[1], 0);
  sdl::MovePadStick(pad, PadStick::leftX, 0);
  sdl::MovePadStick(pad, PadStick::leftY, 0);
  Delay(1);
  EXPECT_EQ(keyState.right[1] + keyState.up[1], 0);
}

TEST_F(SdlBackendTest, PadsTakeFreeSlotsInTheOrderConnectedAndGiveThemBack) {
  Open();
  int plugged[5];
  for (int& pad : plugged) pad = Plug();
  // Pads 1..4 in slots 1..4; the fifth finds none free.
  for (int slot = 1; slot <= 4; ++slot) {
    Press(plugged[slot - 1], PadButton::a, true);
    EXPECT_EQ(keyState.fire[static_cast<std::size_t>(slot)], 1) << "slot " << slot;
    Press(plugged[slot - 1], PadButton::a, false);
  }
  Press(plugged[4], PadButton::a, true);
  for (const std::uint8_t fire : keyState.fire) EXPECT_EQ(fire, 0);

  // Unplugging the second pad while it holds up lets go of up 2, and the
  // waiting pad takes slot 2.
  Press(plugged[1], PadButton::up, true);
  EXPECT_EQ(keyState.up[2], 1);
  sdl::UnplugPad(plugged[1]);
  Delay(1);
  EXPECT_EQ(keyState.up[2], 0);
  EXPECT_EQ(keyState.fire[2], 1);  // the fifth pad's A, held all along
  Press(plugged[4], PadButton::a, false);
  EXPECT_EQ(keyState.fire[2], 0);

  // A pad plugged in now waits; unplugging the first pad frees slot 1 for it.
  const int late = Plug();
  Press(late, PadButton::right, true);
  EXPECT_EQ(keyState.right[1] + keyState.right[2] + keyState.right[3] + keyState.right[4], 0);
  sdl::UnplugPad(plugged[0]);
  Delay(1);
  EXPECT_EQ(keyState.right[1], 1);
}

// Buttons the player chose: the first pad's A fires for player 2 and its left
// shoulder for player 1, while its other buttons keep their roles.
TEST_F(SdlBackendTest, AChosenPadButtonHoldsTheFlagsChosenForIt) {
  PadButtonMap chosen{};
  const auto a = static_cast<std::size_t>(escadrille::PadButton::a);
  const auto shoulder = static_cast<std::size_t>(escadrille::PadButton::leftShoulder);
  chosen.chosen[1][a] = true;
  chosen.flags[1][a] = ActionBit(KeyAction::fire, 2);
  chosen.chosen[1][shoulder] = true;
  chosen.flags[1][shoulder] = ActionBit(KeyAction::fire, 1) | ActionBit(KeyAction::up, 3);
  SetPadButtonMap(chosen);
  Open();
  const int pad = Plug();
  Press(pad, PadButton::a, true);
  EXPECT_EQ(keyState.fire[2], 1);
  EXPECT_EQ(keyState.fire[1], 0);
  Press(pad, PadButton::a, false);
  EXPECT_EQ(keyState.fire[2], 0);
  Press(pad, PadButton::leftShoulder, true);
  EXPECT_EQ(keyState.fire[1], 1);
  EXPECT_EQ(keyState.up[3], 1);
  Press(pad, PadButton::leftShoulder, false);
  EXPECT_EQ(keyState.fire[1] + keyState.up[3], 0);
  Press(pad, PadButton::b, true);  // not chosen: still player 1's fire
  EXPECT_EQ(keyState.fire[1], 1);
  Press(pad, PadButton::b, false);
}

TEST_F(SdlBackendTest, AKeyAndAPadHoldOneFlagTogether) {
  Open();
  const int pad = Plug();
  Press(pad, PadButton::a, true);
  sdl::FeedKey(kKeypad0, true, true);  // the grey Insert
  Delay(1);
  sdl::FeedKey(kKeypad0, true, false);
  Delay(1);
  EXPECT_EQ(keyState.fire[1], 1);
  sdl::FeedKey(kKeypad0, false, true);
  Delay(1);
  Press(pad, PadButton::a, false);
  EXPECT_EQ(keyState.fire[1], 1);
  sdl::FeedKey(kKeypad0, false, false);
  Delay(1);
  EXPECT_EQ(keyState.fire[1], 0);
}

TEST_F(SdlBackendTest, LosingTheFocusLetsGoOfThePads) {
  Open();
  const int pad = Plug();
  sdl::FeedFocus(true);
  Press(pad, PadButton::start, true);
  EXPECT_EQ(keyState.f2, 1);
  // What the pads hold, as the game is told it.
  static std::vector<std::uint8_t> startHeld;
  startHeld.clear();
  SetGamepadVector([](const GamepadFlags& held) {
    startHeld.push_back(held.f2);
    GamepadInterrupt(held);
  });
  sdl::FeedFocus(false);
  EXPECT_FALSE(ReturnsWithoutTheFocus([] { Delay(1); }, 300));
  // Let go while the focus was away, held again once it is back, the
  // button being down still.
  EXPECT_EQ(startHeld, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(keyState.f2, 1);
  Press(pad, PadButton::start, false);
  EXPECT_EQ(keyState.f2, 0);
  SetGamepadVector(GamepadInterrupt);
}

TEST_F(SdlBackendTest, F12WritesItsScreenshotsIntoTheDirectoryGiven) {
  const std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                          ("escadrille-shots-" + std::to_string(::getpid())) /
                                          "new";
  std::filesystem::remove_all(directory.parent_path());
  std::filesystem::create_directory(directory.parent_path());
  const std::string name = directory.string();
  DesktopSettings settings;
  settings.screenshotDirectory = name.c_str();
  Open(settings);
  // The directory is made if it is missing; the names count on inside it.
  sdl::FeedScreenshotKey();
  Delay(1);
  sdl::FeedScreenshotKey();
  Delay(1);
  EXPECT_TRUE(std::filesystem::is_regular_file(directory / "escadrille-0000.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(directory / "escadrille-0001.png"));
  EXPECT_FALSE(std::filesystem::exists("escadrille-0000.png"));
  std::filesystem::remove_all(directory.parent_path());
}

// The speaker through SDL's audio driver that writes to a file: a cue plays
// its square wave for its length, and the game does not wait for it.
class SdlSoundTest : public SdlBackendTest {
 protected:
  void SetUp() override {
    path = std::filesystem::temp_directory_path() /
           ("escadrille-sound-" + std::to_string(::getpid()) + ".raw");
    std::filesystem::remove(path);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  }
  void TearDown() override {
    SdlBackendTest::TearDown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove(path);
  }
  std::vector<std::int16_t> Samples() const {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
  }
  std::filesystem::path path;
};

TEST_F(SdlSoundTest, ACuePlaysItsSquareWave) {
  DesktopSettings settings;
  settings.sound = true;
  Open(settings);
  Beep(1000, 20);
  Delay(150);
  SetTextMode();  // closes the device, and the file with it
  const std::vector<std::int16_t> samples = Samples();
  ASSERT_FALSE(samples.empty());
  std::size_t first = samples.size(), last = 0;
  int changes = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    first = std::min(first, i);
    if (last != 0 && (samples[i] > 0) != (samples[last] > 0)) ++changes;
    last = i;
  }
  ASSERT_LT(first, last);
  // 20 ms at 48 kHz, 1000 periods a second: two edges a millisecond.
  EXPECT_EQ(last - first + 1, 960u);
  EXPECT_NEAR(changes, 40, 1);
}

TEST_F(SdlSoundTest, ACueNeverHoldsTheGameUp) {
  DesktopSettings settings;
  settings.sound = true;
  Open(settings);
  // A tone of three seconds: the call returns long before it ends.
  const auto before = std::chrono::steady_clock::now();
  Beep(500, 3000);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(SdlSoundTest, WithoutSoundTheAudioDeviceStaysClosed) {
  Open();
  Beep(1000, 20);
  Delay(50);
  SetTextMode();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace escadrille
