/*
 * Tests that the game replays identically: each frame is stepped live, then the last rollback
 * frames are stepped again quietly from a saved world. Each replayed hash is compared with the
 * live one. The caller's advance steps the global world, and the first mismatch ends the run with
 * the differing fields.
 */
#include "shell/sync_test.h"

#include <algorithm>

#include "shell/world_dump.h"

namespace escadrille {

SyncTestReport RunSyncTest(std::uint32_t frames, std::uint32_t rollback,
                           const std::function<void(std::uint32_t, StepMode)>& advance) {
  SyncTestReport report{};
  // The worlds before and after each of the last rollback + 1 frames.
  const std::size_t kept = std::size_t{rollback} + 1;
  std::vector<World> before(kept), after(kept);
  std::vector<std::uint64_t> hashes(kept);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const std::size_t slot = frame % kept;
    SaveWorld(before[slot]);
    advance(frame, StepMode::live);
    SaveWorld(after[slot]);
    hashes[slot] = GameStateHash();
    report.frames = frame + 1;
    if (rollback == 0) continue;
    // With rollback 2 at frame 5, frames 4 and 5 are replayed from before[4 % 3]. The one slot
    // beyond rollback keeps that starting world from being overwritten.
    const std::uint32_t first = frame + 1 >= rollback ? frame + 1 - rollback : 0;
    LoadWorld(before[first % kept]);
    for (std::uint32_t again = first; again <= frame; ++again) {
      advance(again, StepMode::quiet);
      ++report.replayedFrames;
      const std::size_t at = again % kept;
      if (GameStateHash() != hashes[at]) {
        report.firstDifference = again + 1;
        World replayed;
        SaveWorld(replayed);
        report.fields = WorldDifferences(after[at], replayed);
        return report;
      }
    }
  }
  return report;
}

}  // namespace escadrille
