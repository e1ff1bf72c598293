// The sync test: proof that the world holds everything that decides the
// game. After every frame the last few frames are played again, quietly,
// from a saved world; any state kept outside the world, or changed by what
// is shown and heard, makes the two runs part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/step.h"

namespace escadrille {

struct SyncTestReport {
  std::uint32_t frames;             // frames played (the first run)
  std::uint32_t firstDifference;    // 1-based frame whose replay differed; 0: none
  std::vector<std::string> fields;  // what differed there, first run / replay
  std::uint32_t replayedFrames;
};

// Plays `frames` frames through advance(frame, mode), frame 0-based, after
// each going back `rollback` frames (fewer at the start) and playing them
// again in quiet mode. Stops at the first frame whose hash differs.
SyncTestReport RunSyncTest(std::uint32_t frames, std::uint32_t rollback,
                           const std::function<void(std::uint32_t, StepMode)>& advance);

}  // namespace escadrille
