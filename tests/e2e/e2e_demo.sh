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
sleep 3  # the title's hold
xdo type --delay 80 "rec"
sleep 0.3
hold 0.2 Escape
sleep 0.3
hold 1.5 85 90  # player 1: right and fire
hold 1 88
hold 0.3 F2
sleep 0.5
hold 0.3 F2
sleep 0.5
hold 0.3 Escape
sleep 0.3
hold 0.3 Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code after recording"
[[ -s "$demo" && ! -e "$demo.part" ]] || fail "no whole demo written"

step "--verify plays it back without a window"
verified=$(LD_PRELOAD=$game_preload "$game_binary" --verify "$demo" --data-dir "$run_dir") ||
  fail "--verify: $verified"
echo "$verified"

step "--playdemo shows it moving in the window"
start_game --playdemo "$demo"
sleep 1.5
xdo keydown --delay 0 83 80 w a  # steering keys, which a playback ignores
first=$(screenshot)
sleep 0.5
second=$(screenshot)
xdo keyup --delay 0 83 80 w a
check differ "$first" "$second"
wait_for_end 30
((exit_code == 0)) || fail "exit code $exit_code at the end of the playback"

step "Escape ends a playback at once"
start_game --playdemo "$demo"
sleep 1
hold 0.2 Escape
wait_for_end 3
((exit_code == 0)) || fail "exit code $exit_code after Escape"
echo "PASS"
