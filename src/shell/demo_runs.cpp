#include "shell/demo_runs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/crc32.h"
#include "game/world_fields.h"
#include "input/keyboard.h"
#include "platform/files.h"
#include "screens/score_table.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "shell/sync_test.h"
#include "shell/world_dump.h"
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
  std::uint32_t crc;  // of every byte appended so far
  std::uint32_t frames;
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
  recording.crc = Crc32(recording.crc, bytes, count);
}

// ---- Playing back -----------------------------------------------------------------

enum class Playback : std::uint8_t { window, timed, verify };

struct Played {
  int exitCode;  // of an ending through the platform (close button, signal); -1: none
  std::uint32_t frames;
  std::uint32_t firstDifference;  // 1-based frame of the first hash that differs; 0: none
};

void ApplyHeader(const DemoHeader& header) {
  world.strongMode = header.strongMode;
  world.tankerMode = header.tankerMode;
  world.biggerMode = header.biggerMode;
  for (std::uint8_t p = 1; p <= 4; ++p) {
    world.players[p].shipType = header.players[p - 1].shipType;
    world.players[p].name = header.players[p - 1].name;
  }
  world.scrollOffset = header.scrollOffset;
  world.randomState = header.seed;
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

// The first frame (1-based) at which the world is not what the recording kept
// after frame `frame` (0-based) was played; 0 while it is. Version 1 kept a
// hash every 350 frames only.
// The check kept at frame count `frame`, if any: the checks stand in the
// order of their frames, so a long demo is not searched from its start.
const DemoCheck* CheckAt(const std::vector<DemoCheck>& checks, std::uint32_t frame) {
  const auto at = std::lower_bound(
      checks.begin(), checks.end(), frame,
      [](const DemoCheck& check, std::uint32_t value) { return check.frame < value; });
  return at != checks.end() && at->frame == frame ? &*at : nullptr;
}

std::uint32_t CheckAfterFrame(const Demo& demo, std::size_t frame) {
  const auto played = static_cast<std::uint32_t>(frame + 1);
  if (demo.version == kDemoVersionOne) {
    const DemoCheck* check = CheckAt(demo.checks, played);
    return check == nullptr || check->hash == VersionOneStateHash() ? 0 : played;
  }
  return demo.frameHashes[frame] == FrameHash() ? 0 : played;
}

// The hash before the new game that frame `frame` begins, where one was kept.
std::uint32_t CheckBeforeFrame(const Demo& demo, std::size_t frame) {
  const DemoCheck* check = CheckAt(demo.newGames, static_cast<std::uint32_t>(frame));
  return check == nullptr || check->hash == GameStateHash() ? 0
                                                            : static_cast<std::uint32_t>(frame + 1);
}

// The end record: the world after the last frame, or at the start of a demo
// without frames.
std::uint32_t CheckEnd(const Demo& demo) {
  const DemoCheck& end = demo.checks.back();
  const std::uint64_t hash =
      demo.version == kDemoVersionOne ? VersionOneStateHash() : GameStateHash();
  return hash == end.hash ? 0 : std::max<std::uint32_t>(end.frame, 1);
}

// The games of the demo from its first frame to its last, or to the first
// difference when verifying.
Played PlayFrames(const Demo& demo, Playback mode) {
  scoreFileUntouched = true;
  Played played{-1, 0, 0};
  try {
    StartDemoWorld(demo);
    for (std::size_t frame = 0; frame < demo.frames.size(); ++frame) {
      std::uint32_t difference = CheckBeforeFrame(demo, frame);
      PlayDemoFrame(demo, frame, StepMode::live);
      played.frames = static_cast<std::uint32_t>(frame + 1);
      if (difference == 0) difference = CheckAfterFrame(demo, frame);
      if (difference != 0 && played.firstDifference == 0) played.firstDifference = difference;
      if (played.firstDifference != 0 && mode == Playback::verify) break;
      // Escape on the desktop ends a demo shown in the window.
      if (mode == Playback::window && EscapeTest()) break;
    }
    if (played.firstDifference == 0 && played.frames == demo.frames.size()) {
      played.firstDifference = CheckEnd(demo);
    }
  } catch (const ProgramEnd& end) {
    played.exitCode = end.exitCode;
  }
  scoreFileUntouched = false;
  CloseGraphics();
  return played;
}

// Version 1's waits ended at once: a new game's F1 came up, and a pause's F2
// came up, went down and came up again, all between two frames. The keys
// that take a wait one step further.
FrameKeys VersionOneWaitKeys(FrameKeys keys) {
  const FrameKeys f1 = KeyBit(kF1Bit), f2 = KeyBit(kF2Bit);
  switch (world.phase) {
    case FramePhase::newGameHeld: return keys & ~f1;
    case FramePhase::pauseHeld: return keys & ~(f1 | f2);
    case FramePhase::paused: return keys | f2;
    default: return keys & ~f2;
  }
}

void OverVersionOneWaits(FrameKeys keys, StepOutcome& outcome) {
  while (WaitingOnAKey(world.phase)) {
    keys = VersionOneWaitKeys(keys);
    ApplyControlKeys(keys, outcome);
  }
}

// FNV-1a over each field as 8 bytes: the hash of version 1 recordings, which
// knew nothing of the frame loop's phase and the pulse.
struct VersionOneHash {
  std::uint64_t value = 0xCBF29CE484222325ull;
  void Add(std::uint64_t bits) {
    for (int byte = 0; byte < 8; ++byte) {
      value = (value ^ (bits & 0xFF)) * 0x100000001B3ull;
      bits >>= 8;
    }
  }
  template <typename T>
  void Field(const char* name, T field) {
    const std::string_view skipped[] = {"pulseColour", "pulseStep", "phase", "pauseBackdrop"};
    if (std::find(std::begin(skipped), std::end(skipped), name) != std::end(skipped)) return;
    if constexpr (std::is_same_v<T, double>) {
      std::uint64_t bits;
      std::memcpy(&bits, &field, sizeof bits);
      Add(bits);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
      Add(field.size());
      for (char character : field) Add(static_cast<std::uint8_t>(character));
    } else {
      Add(static_cast<std::uint64_t>(field));
    }
  }
  void Enter(const char*, std::size_t) {}
  void Leave() {}
};

}  // namespace

void StartDemoWorld(const Demo& demo) {
  ResetWorld();
  PrepareWithoutIntro();
  ApplyHeader(demo.header);
  StartGames();
}

StepOutcome PlayDemoFrame(const Demo& demo, std::size_t frame, StepMode mode) {
  const FrameKeys keys = demo.frames[frame];
  if (demo.version != kDemoVersionOne) {
    const StepOutcome outcome = StepWorld(keys, mode);
    if (mode == StepMode::live) ShowStep(outcome);
    return outcome;
  }
  StepOutcome outcome{};
  RunRules(keys, mode, outcome);
  if (mode == StepMode::live) ShowStep(outcome);
  StepOutcome controls{};
  ApplyControlKeys(keys, controls);
  OverVersionOneWaits(keys, controls);
  return outcome;
}

std::uint64_t VersionOneStateHash() {
  VersionOneHash hash;
  VisitWorld(world, hash);
  return hash.value;
}

// ---- The frame loop's hooks -----------------------------------------------------------

void RecordFrame(FrameKeys keys, const StepOutcome& outcome) {
  if (!recording.on) return;
  if (outcome.newGame) {
    std::uint8_t check[kCheckRecordBytes];
    EncodeCheck(kNewGameTag, {recording.frames, outcome.hashBeforeNewGame}, check);
    Append(check, sizeof check);
  }
  std::uint8_t frame[kFrameRecordBytes];
  EncodeFrame(keys, FrameHash(), frame);
  Append(frame, sizeof frame);
  ++recording.frames;
}

DemoHeader DemoHeaderOfWorld() {
  DemoHeader header{};
  header.seed = world.randomState;
  header.scrollOffset = world.scrollOffset;
  header.strongMode = world.strongMode;
  header.tankerMode = world.tankerMode;
  header.biggerMode = world.biggerMode;
  for (std::uint8_t p = 1; p <= 4; ++p) {
    header.players[p - 1].shipType = world.players[p].shipType;
    header.players[p - 1].name = world.players[p].name;
  }
  return header;
}

void StartDemoRecording() {
  if (recording.path.empty()) return;
  std::uint8_t bytes[kDemoHeaderBytes];
  EncodeDemoHeader(DemoHeaderOfWorld(), kDemoVersion, bytes);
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
  EncodeCheck(kEndTag, {recording.frames, GameStateHash()}, end);
  Append(end, sizeof end);
  const std::uint32_t crc = recording.crc;
  const std::uint8_t checksum[kDemoChecksumBytes] = {
      static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
      static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)};
  Append(checksum, sizeof checksum);
  Flush();
  const bool whole = !recording.failed && files::Flush(recording.file) == 0;
  if (files::Close(recording.file) == 0 && whole &&
      files::Rename(recording.partPath, recording.path) == 0) {
    return;
  }
  files::Remove(recording.partPath);
  std::fprintf(stderr, "escadrille: the demo could not be written to %s\n", recording.path.c_str());
}

bool RecordKeys(const std::string& path, const DemoHeader& header,
                std::span<const FrameKeys> keys) {
  Demo start{};
  start.header = header;
  recording = {};
  recording.path = path;
  recording.partPath = path + ".part";
  scoreFileUntouched = true;
  StartDemoWorld(start);
  StartDemoRecording();
  for (const FrameKeys frame : keys) RecordFrame(frame, StepWorld(frame, StepMode::live));
  FinishDemoRecording();
  scoreFileUntouched = false;
  CloseGraphics();
  const bool written = !recording.failed && recording.frames == keys.size();
  recording = {};
  return written;
}

std::vector<FrameKeys> StepKeysOfVersionOne(const Demo& demo) {
  std::vector<FrameKeys> steps;
  StartDemoWorld(demo);
  const auto step = [&steps](FrameKeys keys) {
    steps.push_back(keys);
    return StepWorld(keys, StepMode::quiet);
  };
  // The waits begun by a frame's control keys end as version 1 ended them,
  // at once, before the rules of the next frame.
  const auto stepOverWaits = [&step](FrameKeys keys) {
    StepOutcome outcome = step(keys);
    while (!outcome.ranRules && WaitingOnAKey(world.phase)) {
      keys = VersionOneWaitKeys(keys);
      outcome = step(keys);
    }
  };
  FrameKeys controls = 0;
  for (const FrameKeys keys : demo.frames) {
    if (world.phase == FramePhase::over) break;
    stepOverWaits((keys & ~kControlKeys) | controls);
    controls = keys & kControlKeys;
  }
  if (controls != 0 && world.phase != FramePhase::over) stepOverWaits(controls);
  CloseGraphics();
  return steps;
}

// ---- The ways to run ------------------------------------------------------------------

int RecordOrPlay(std::span<const char* const> arguments, const std::string& recordFile,
                 std::optional<std::uint32_t> seed) {
  recording = {};
  recording.path = recordFile;
  recording.partPath = recordFile.empty() ? "" : recordFile + ".part";
  return RunEscadrille(arguments, seed);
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
  std::printf(
      "%s: %u frames, %s\n", file.c_str(), played.frames,
      demo.version == kDemoVersionOne ? "every state check matches" : "every frame matches");
  return 0;
}

int SyncTestDemo(const std::string& file, std::uint32_t rollback) {
  Demo demo;
  if (!ReadDemoFile(file, demo)) return 2;
  scoreFileUntouched = true;
  SyncTestReport report{};
  int exitCode = -1;
  try {
    StartDemoWorld(demo);
    report = RunSyncTest(
        static_cast<std::uint32_t>(demo.frames.size()), rollback,
        [&demo](std::uint32_t frame, StepMode mode) { PlayDemoFrame(demo, frame, mode); });
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  scoreFileUntouched = false;
  CloseGraphics();
  if (exitCode >= 0) return exitCode;
  if (report.firstDifference != 0) {
    std::printf("%s: frame %u played again %u frames later differs:\n", file.c_str(),
                report.firstDifference, rollback);
    for (const std::string& field : report.fields) std::printf("  %s\n", field.c_str());
    return 1;
  }
  std::printf("%s: %u frames, each played again %u frames later, all the same (%u replayed)\n",
              file.c_str(), report.frames, rollback, report.replayedFrames);
  return 0;
}

int DumpWorld(const std::string& file, std::uint32_t frame) {
  Demo demo;
  if (!ReadDemoFile(file, demo)) return 2;
  if (frame > demo.frames.size()) {
    std::fprintf(stderr, "escadrille: %s has %zu frames, not %u\n", file.c_str(),
                 demo.frames.size(), frame);
    return 2;
  }
  scoreFileUntouched = true;
  int exitCode = 0;
  try {
    StartDemoWorld(demo);
    for (std::uint32_t played = 0; played < frame; ++played) {
      PlayDemoFrame(demo, played, StepMode::live);
    }
    std::fputs(WorldJson(world).c_str(), stdout);
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  scoreFileUntouched = false;
  CloseGraphics();
  return exitCode;
}

}  // namespace escadrille
