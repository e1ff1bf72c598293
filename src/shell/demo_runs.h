// Demos around the frame loop: recording the games of a run, and playing a
// recording back in the window, as fast as possible, or to verify it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shell/demo.h"

namespace escadrille {

// The game, recorded into recordFile unless it is empty.
int RecordOrPlay(std::span<const char* const> arguments, const std::string& recordFile);
// In the window at the game's pace; Escape ends it. Exit code 0, or 2 for a
// file that is not a whole demo.
int PlayDemo(const std::string& file);
// Without a window, as fast as possible; prints frames and frames per second.
int TimeDemo(const std::string& file);
// Without a window; 0 when every state check matches, 1 otherwise (the first
// frame that differs is printed), 2 for a file that is not a whole demo.
int VerifyDemo(const std::string& file);

// The demo's games without a window and without waiting (on the headless
// machine, or with the desktop set windowless); returns the frames played.
std::uint32_t PlayDemoAsFastAsPossible(const Demo& demo);

// The frame loop's hooks, which do nothing when no demo is recorded or played.
// Before the frame: a played demo sets every key flag of the frame.
void BeginDemoFrame();
// A control key as the frame loop tests it; a recording notes it.
bool ControlKey(FrameKeyBit bit, std::uint8_t flag);
// After the frame: the recording writes it; true when a played demo is over.
bool EndDemoFrame();
// After the intro: the recording's header.
void StartDemoRecording();
// When the frame loop ends, or the program: the recording made whole.
void FinishDemoRecording();

}  // namespace escadrille
