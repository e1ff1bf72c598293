// The game played online: hosting, joining or watching, the shared setup
// screen, the frame loop over the rollback session, and what each machine
// does at the end (the scores, a recording, the closing picture and why).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "net/node.h"

namespace escadrille {

struct OnlineOptions {
  net::NodeOptions node;
  // Without a window: the local players' keys come from this demo's frames,
  // and its names and ship types are theirs; no intro and no setup screen.
  std::string inputFrom;
  bool windowless = false;
  // Without a window, the host starts once this many machines (itself
  // included) have joined.
  int machines = 2;
  std::optional<std::uint32_t> seed;  // the host's generator seed; else the time of day
  std::string recordFile;
};

// The whole online run; returns the exit code (0; 1 when the machines came
// to disagree; 2 when no game could be played).
int RunOnline(std::span<const char* const> arguments, const OnlineOptions& options);

}  // namespace escadrille
