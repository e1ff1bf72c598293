#!/usr/bin/env bash
# Only src/platform/ may include SDL or ENet: the game reaches the machine through
# platform.h and network.h alone. The baselines that benchmarks and tests hold the game
# against (bench/sdl/, tests/sdl/) use SDL themselves. Lists every offending
# line and fails if there is one.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|enet/)' \
  --include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp' \
  src tests bench tools 2>/dev/null | grep -vE '^(src/platform|bench/sdl|tests/sdl)/' || true)
if [[ -n "$offenders" ]]; then
  echo "SDL or ENet included outside src/platform/:"
  echo "$offenders"
  exit 1
fi
echo "SDL stays inside src/platform/"
