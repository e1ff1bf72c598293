#include "shell/demo_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "input/keyboard.h"
#include "platform/files.h"
#include "screens/score_table.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "video/frame_buffers.h"

namespace escadrille {

namespace {

// ---- Recording ------------------------------------------------------------------

// The recording goes to FILE.part and becomes FILE only when it is whole, so
// that an earlier demo of the same name is never lost to a half recording.
struct Recording {
  bool on;
  std::string path, partPath;
  files::File file;
  bool failed;  // a write failed: the recording is given up, the game goes on
  std::uint8_t buffer[1 << 16];
  std::size_t buffered;
  std::uint32_t frames;
  FrameKeys keys;
  std::uint64_t lastHash;
};
Recording recording;

void Flush() {
  if (!recording.failed && recording.buffered > 0 &&
      files::Write(recording.file, recording.buffer, recording.buffered) != 0) {
    recording.failed = true;
  }
  recording.buffered = 0;
}

void Append(const std::uint8_t* bytes, std::size_t count) {
  if (recording.buffered + count > sizeof recording.buffer) Flush();
  std::memcpy(recording.buffer + recording.buffered, bytes, count);
  recording.buffered += count;
}

// The craft's flags and the bits that hold them, player 1's first.
struct CraftKey {
  FrameKeyBit bit;
  OneBased<std::uint8_t, 4> KeyState::*flags;
};
constexpr CraftKey kCraftKeys[] = {
    {kUpBit, &KeyState::up},       {kLeftBit, &KeyState::left}, {kDownBit, &KeyState::down},
    {kRightBit, &KeyState::right}, {kFireBit, &KeyState::fire},
};

FrameKeys CraftKeys() {
  FrameKeys keys = 0;
  for (const CraftKey& key : kCraftKeys) {
    for (std::uint8_t player = 1; player <= 4; ++player) {
      keys |= static_cast<FrameKeys>((keyState.*key.flags)[player] != 0) << (key.bit + player - 1);
    }
  }
  return keys;
}

// ---- Playing back -----------------------------------------------------------------

enum class Playback : std::uint8_t { off, window, timed, verify };

struct Player {
  Playback mode;
  const Demo* demo;
  std::uint32_t frames;           // played so far
  std::size_t nextCheck;          // index into demo->checks
  std::uint32_t firstDifference;  // frame of the first check that failed; 0: none
};
Player player;

void SetKeys(FrameKeys keys) {
  const auto bit = [keys](int at) { return static_cast<std::uint8_t>(keys >> at & 1); };
  for (const CraftKey& key : kCraftKeys) {
    for (std::uint8_t p = 1; p <= 4; ++p) (keyState.*key.flags)[p] = bit(key.bit + p - 1);
  }
  keyState.f1 = bit(kF1Bit);
  keyState.f2 = bit(kF2Bit);
  keyState.esc = bit(kEscapeBit);
}

// True when the check due now (if any) matches.
bool Check() {
  const std::vector<DemoCheck>& checks = player.demo->checks;
  if (player.nextCheck >= checks.size() || checks[player.nextCheck].frame != player.frames) {
    return true;
  }
  const bool same = checks[player.nextCheck++].hash == GameStateHash();
  if (!same && player.firstDifference == 0) player.firstDifference = player.frames;
  return same;
}

void ApplyHeader(const DemoHeader& header) {
  game.strongMode = header.strongMode;
  game.tankerMode = header.tankerMode;
  game.biggerMode = header.biggerMode;
  for (std::uint8_t p = 1; p <= 4; ++p) {
    game.players[p].shipType = header.players[p - 1].shipType;
    game.players[p].name = header.players[p - 1].name;
  }
  scrollOffset = header.scrollOffset;
  SetRandomState(header.seed);
}

bool ReadDemoFile(const std::string& path, Demo& demo) {
  std::string error;
  files::File file;
  std::int64_t size = 0;
  std::vector<std::uint8_t> bytes;
  int failure = files::OpenForReading(path, file);
  if (failure == 0) failure = files::Size(file, size);
  if (failure == 0) {
    // One byte past the largest demo is enough for the reader to refuse it.
    bytes.resize(std::min(static_cast<std::size_t>(size), kLargestDemoBytes + 1));
    std::size_t got = 0;
    failure = files::Read(file, bytes.data(), bytes.size(), got);
    bytes.resize(got);
  }
  if (file.descriptor >= 0) files::Close(file);
  if (failure != 0) {
    error = failure == files::kNotAFile ? "not a file" : std::strerror(failure);
  }
  if (error.empty() && ParseDemo(bytes, demo, error)) return true;
  std::fprintf(stderr, "escadrille: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

struct Played {
  int exitCode;  // of an ending through the platform (close button, signal); -1: none
  std::uint32_t frames;
  std::uint32_t firstDifference;
};

// The games of the demo from its first frame to its last.
Played PlayFrames(const Demo& demo, Playback mode) {
  player = {mode, &demo, 0, 0, 0};
  keysFromDemo = true;
  scoreFileUntouched = true;
  int exitCode = -1;
  try {
    PrepareWithoutIntro();
    ApplyHeader(demo.header);
    ResetGame();
    if (demo.frames.empty()) Check();
    if (!demo.frames.empty()) FrameLoop();
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  keysFromDemo = false;
  scoreFileUntouched = false;
  CloseGraphics();
  const Played played{exitCode, player.frames, player.firstDifference};
  player = {};
  return played;
}

}  // namespace

// ---- The frame loop's hooks -----------------------------------------------------------

void BeginDemoFrame() {
  if (player.mode != Playback::off) {
    SetKeys(player.demo->frames[player.frames]);
  } else if (recording.on) {
    if (recording.frames == 0) recording.lastHash = GameStateHash();
    recording.keys = CraftKeys();
  }
}

bool ControlKey(FrameKeyBit bit, std::uint8_t flag) {
  if (recording.on && flag != 0) recording.keys |= FrameKeys{1} << bit;
  return flag != 0;
}

bool EndDemoFrame() {
  if (player.mode != Playback::off) {
    ++player.frames;
    if (!Check() && player.mode == Playback::verify) return true;
    // Escape on the desktop ends a demo shown in the window.
    if (player.mode == Playback::window && EscapeTest()) return true;
    return player.frames == player.demo->frames.size();
  }
  if (recording.on) {
    std::uint8_t frame[kFrameRecordBytes];
    EncodeFrame(recording.keys, frame);
    Append(frame, sizeof frame);
    ++recording.frames;
    recording.lastHash = GameStateHash();
    if (recording.frames % kDemoCheckInterval == 0) {
      std::uint8_t check[kCheckRecordBytes];
      EncodeCheck(kCheckTag, {recording.frames, recording.lastHash}, check);
      Append(check, sizeof check);
    }
  }
  return false;
}

void StartDemoRecording() {
  if (recording.path.empty()) return;
  DemoHeader header{};
  header.seed = RandomState();
  header.scrollOffset = scrollOffset;
  header.strongMode = game.strongMode;
  header.tankerMode = game.tankerMode;
  header.biggerMode = game.biggerMode;
  for (std::uint8_t p = 1; p <= 4; ++p) {
    header.players[p - 1].shipType = game.players[p].shipType;
    header.players[p - 1].name = game.players[p].name;
  }
  std::uint8_t bytes[kDemoHeaderBytes];
  EncodeDemoHeader(header, bytes);
  files::Remove(recording.partPath);
  if (files::CreateNew(recording.partPath, 0644, recording.file) != 0) {
    std::fprintf(stderr, "escadrille: cannot record into %s: %s\n", recording.partPath.c_str(),
                 std::strerror(errno));
    return;
  }
  recording.on = true;
  Append(bytes, sizeof bytes);
}

void FinishDemoRecording() {
  if (!recording.on) return;
  recording.on = false;
  std::uint8_t end[kCheckRecordBytes];
  EncodeCheck(kEndTag, {recording.frames, recording.lastHash}, end);
  Append(end, sizeof end);
  Flush();
  const bool whole = !recording.failed && files::Flush(recording.file) == 0;
  if (files::Close(recording.file) == 0 && whole &&
      files::Rename(recording.partPath, recording.path) == 0) {
    return;
  }
  files::Remove(recording.partPath);
  std::fprintf(stderr, "escadrille: the demo could not be written to %s\n", recording.path.c_str());
}

// ---- The four ways to run ------------------------------------------------------------------

int RecordOrPlay(std::span<const char* const> arguments, const std::string& recordFile) {
  recording = {};
  recording.path = recordFile;
  recording.partPath = recordFile.empty() ? "" : recordFile + ".part";
  return RunEscadrille(arguments);
}

int PlayDemo(const std::string& file) {
  Demo demo;
  if (!ReadDemoFile(file, demo)) return 2;
  const Played played = PlayFrames(demo, Playback::window);
  if (played.firstDifference != 0) {
    std::fprintf(stderr, "escadrille: %s: the game went its own way from frame %u on\n",
                 file.c_str(), played.firstDifference);
  }
  return played.exitCode >= 0 ? played.exitCode : 0;
}

std::uint32_t PlayDemoAsFastAsPossible(const Demo& demo) {
  return PlayFrames(demo, Playback::timed).frames;
}

int TimeDemo(const std::string& file) {
  Demo demo;
  if (!ReadDemoFile(file, demo)) return 2;
  const auto start = std::chrono::steady_clock::now();
  const Played played = PlayFrames(demo, Playback::timed);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (played.exitCode >= 0) return played.exitCode;
  std::printf("%u frames in %.3f s: %.0f frames per second\n", played.frames, seconds.count(),
              seconds.count() > 0 ? played.frames / seconds.count() : 0.0);
  return 0;
}

int VerifyDemo(const std::string& file) {
  Demo demo;
  if (!ReadDemoFile(file, demo)) return 2;
  const Played played = PlayFrames(demo, Playback::verify);
  if (played.exitCode >= 0) return played.exitCode;
  if (played.firstDifference != 0) {
    std::printf("%s: differs from the recording at frame %u\n", file.c_str(),
                played.firstDifference);
    return 1;
  }
  std::printf("%s: %u frames, every state check matches\n", file.c_str(), played.frames);
  return 0;
}

}  // namespace escadrille
