// Demos around the frame loop: recording the games of a run, and playing a
// recording back in the window, as fast as possible, to verify it, to test
// that every frame replays alike, or to show the world at one frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/step.h"
#include "shell/demo.h"

namespace escadrille {

// The game, recorded into recordFile unless it is empty.
int RecordOrPlay(std::span<const char* const> arguments, const std::string& recordFile,
                 std::optional<std::uint32_t> seed = std::nullopt);
// In the window at the game's pace; Escape ends it. Exit code 0, or 2 for a
// file that is not a whole demo.
int PlayDemo(const std::string& file);
// Without a window, as fast as possible; prints frames and frames per second.
int TimeDemo(const std::string& file);
// Without a window; 0 when every hash matches, 1 otherwise (the first frame
// that differs is printed), 2 for a file that is not a whole demo.
int VerifyDemo(const std::string& file);
// Without a window: after every frame, the last `rollback` frames played
// again quietly from a saved world, and compared; 0 when all are the same, 1
// at the first frame that is not (with the fields that differ), 2 for a file
// that is not a whole demo.
int SyncTestDemo(const std::string& file, std::uint32_t rollback);
// Without a window: the world after `frame` frames of the demo, as JSON on
// standard output. 2 for a file that is not a whole demo or a frame past its end.
int DumpWorld(const std::string& file, std::uint32_t frame);

// The demo's games without a window and without waiting (on the headless
// machine, or with the desktop set windowless); returns the frames played.
std::uint32_t PlayDemoAsFastAsPossible(const Demo& demo);

// The world as the demo's first game began: the run's start without the intro,
// the header's switches, players, seed and scroll position, then the first
// game.
void StartDemoWorld(const Demo& demo);
// Frame `frame` (0-based) of the demo, in the given mode; live, it is also
// shown and heard. A version 1 frame ran the rules first and its control keys
// after them, with the waits that they began over at once.
StepOutcome PlayDemoFrame(const Demo& demo, std::size_t frame, StepMode mode);

// A demo made from keys alone: the world started from the header and stepped
// by each frame's keys, recorded as a played game is, into path. False (with
// a message) when the file cannot be written.
bool RecordKeys(const std::string& path, const DemoHeader& header, std::span<const FrameKeys> keys);
// The frames of a version 1 recording as the step takes them: each frame's
// control keys come with the next frame's rules, and the waits that version 1
// got over at once are frames of their own.
std::vector<FrameKeys> StepKeysOfVersionOne(const Demo& demo);

// The header of a demo whose first game starts from the world as it is now.
DemoHeader DemoHeaderOfWorld();

// The frame loop's hooks, which do nothing when no demo is recorded.
// After the intro: the recording's header.
void StartDemoRecording();
// After each step: its keys, the new game it began, the world's hash.
void RecordFrame(FrameKeys keys, const StepOutcome& outcome);
// When the frame loop ends, or the program: the recording made whole.
void FinishDemoRecording();

// The hash that version 1 recordings kept: the world without what the frame
// loop's phase and the pulse added to it.
std::uint64_t VersionOneStateHash();

}  // namespace escadrille
