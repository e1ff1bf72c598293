#!/usr/bin/env bash
# Two real windows of the game playing one game online over the loopback, as
# two players on two machines live it: each types its own player's name on
# the shared setup screen and sees the other's appear; the host's Escape
# starts the game on both; F2 on the joiner pauses both at the same frame,
# whose screenshots are the same picture; the host's F2 does not end the
# joiner's pause; the joiner's F2 again ends it on both;
# the host's Escape ends the game for both, each with its closing picture.
# Real key events through XTEST to the focused window; every wait bounded.
#
# usage: e2e_online.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

port=28950
start_display
host_dir="$work/host" join_dir="$work/join"
run_dir=$host_dir make_run_dir
run_dir=$join_dir make_run_dir

# The machine the next keys and screenshots go to.
use() {
  if [[ $1 == host ]]; then run_dir=$host_dir window=$host_window game_pid=$host_pid
  else run_dir=$join_dir window=$join_window game_pid=$join_pid; fi
  shot_dir=$run_dir
  xdo windowactivate --sync "$window" 2>/dev/null || xdo windowfocus --sync "$window" || true
}

step "the host's window opens, then the joiner's"
run_dir=$host_dir start_game --host "$port"
host_pid=$game_pid host_window=$window
# The joiner's window has the same title: it is the one that is not the host's.
(cd "$join_dir" && LD_PRELOAD=$game_preload exec "$game_binary" --join "127.0.0.1:$port") \
  >"$work/game-join.log" 2>&1 &
join_pid=$!
join_window=""
for _ in $(seq 150); do
  join_window=$(xdotool search --onlyvisible --name '^Escadrille$' 2>/dev/null | grep -vx "$host_window" | head -1)
  [[ -n "$join_window" ]] && break
  sleep 0.1
done
[[ -n "$join_window" ]] || fail "no second window appeared"

step "each leaves its splash and title for the setup screen"
use host
leave_splash
use join
leave_splash
sleep 2.5 # the titles' hold

step "each types its own player's name; the other's appears in its slot"
use host
xdo type --delay 80 anne
use join
xdo type --delay 80 bob
xdo key Return # player 2's ship type: 2
sleep 1
use host
host_setup=$(screenshot)
use join
join_setup=$(screenshot)
for setup in "$host_setup" "$join_setup"; do
  check ink "$setup" 40 174 41 48 5 some # ANNE, player 1
  check ink "$setup" 50 174 81 48 5 some # BOB, player 2
  check ink "$setup" 60 174 121 48 5 0   # nobody is player 3
done

step "the host's Escape starts the game on both: both names in both corners"
use host
hold 0.3 Escape
sleep 1.5
for machine in host join; do
  use "$machine"
  shot=$(screenshot)
  check colours "$shot" "$run_dir/vq.pcx"
  check ink "$shot" 40 0 0 60 6 some
  check ink "$shot" 50 260 0 60 6 some
done

step "F2 on the joiner pauses both at the same frame: the same picture on both"
use join
hold 0.3 F2
sleep 1
use host
host_paused=$(screenshot)
use join
join_paused=$(screenshot)
check pause "$host_paused" "$host_dir"
"$python" - "$host_paused" "$join_paused" <<'PY' || fail "the two paused screens differ"
import sys
from PIL import Image
a, b = (Image.open(p) for p in sys.argv[1:3])
sys.exit(0 if a.tobytes() == b.tobytes() and a.getpalette() == b.getpalette() else 1)
PY

step "the host's F2 does not end the joiner's pause"
use host
hold 0.3 F2
sleep 1
for machine in host join; do
  use "$machine"
  check same "$host_paused" "$(screenshot)"
done

step "the joiner's F2 again ends the pause on both"
use join
hold 0.3 F2
sleep 1
for machine in host join; do
  use "$machine"
  shot=$(screenshot)
  check colours "$shot" "$run_dir/vq.pcx"
  check ink "$shot" 40 0 0 60 6 some
done

step "the host's Escape ends the game for both, each with its closing picture"
use host
hold 0.3 Escape
sleep 1.5
for machine in host join; do
  use "$machine"
  closing=$(screenshot)
  check picture "$closing" "$run_dir/thanks.pcx" 0 180
done
for machine in host join; do
  use "$machine"
  hold 0.3 Escape
  wait_for_end 20
  ((exit_code == 0)) || fail "the $machine ended with exit code $exit_code"
done
grep -q "the host ended the game" "$work/game-join.log" || fail "the joiner did not say why"
echo "PASS"
