#!/usr/bin/env bash
# Demos in the real window: a game recorded with --record, played back with
# --playdemo to the same pictures while the players' keys are ignored,
# checked with --verify, and a playback ended by Escape.
#
# usage: e2e_demo.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

start_display
make_run_dir
demo=$run_dir/run.demo

step "a game is recorded"
start_game --record "$demo"
leave_splash
wait_for_setup
xdo type --delay 80 "rec"
wait_for_screen 10 "player 1's name typed" shows player @ 1 3 1
start_the_game ink @ 40 7 8 49 1 some
# Some play to record, long enough that a playback ended by Escape ends well
# before its last frame: player 1 flies right and fires, then down.
hold 3 85 90
hold 2 88
hold_until_still F2
wait_for_screen 10 "the pause" shows pause @ "$run_dir"
# Waiting on a key, the frame loop sees every change of it.
xdo key F2
wait_for_screen 10 "the game again" shows colours @ "$run_dir/vq.pcx"
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
xdo keyup Escape
escape_again
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code after recording"
[[ -s "$demo" && ! -e "$demo.part" ]] || fail "no whole demo written"

step "--verify plays it back without a window"
verified=$(LD_PRELOAD=$game_preload "$game_binary" --verify "$demo" --data-dir "$run_dir") ||
  fail "--verify: $verified"
echo "$verified"

step "--playdemo shows it moving in the window"
start_game --playdemo "$demo"
wait_for_screen 10 "the game played back" shows colours @ "$run_dir/vq.pcx"
xdo keydown --delay 0 83 80 w a  # steering keys, which a playback ignores
first=$(screenshot)
wait_for_screen 10 "the game moving on" shows differ "$first" @
xdo keyup --delay 0 83 80 w a
wait_for_end 30
((exit_code == 0)) || fail "exit code $exit_code at the end of the playback"
grep -q "went its own way" "$work/game$run.log" && fail "the playback went its own way"

step "Escape ends a playback at once"
start_game --playdemo "$demo"
wait_for_screen 10 "the game played back" shows colours @ "$run_dir/vq.pcx"
# Held until the playback, which tests it after each frame, has ended.
xdo keydown Escape
wait_for_end 5
xdo keyup Escape
((exit_code == 0)) || fail "exit code $exit_code after Escape"
echo "PASS"
