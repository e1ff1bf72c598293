#!/usr/bin/env bash
# A game that waits on a key sleeps until an event comes: over the pause, F1
# held after a new game and the closing picture its thread wakes for nothing
# (its voluntary context switches, from /proc, stay put while no key moves),
# and the key that ends each wait still reaches it.
#
# usage: e2e_waits.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

# The game thread's sleeps so far: each wait that blocks counts one.
sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$game_pid/task/$game_pid/status"; }

# Fails when the game thread woke more than a few times in two seconds, where
# waking every 20 ms would make a hundred.
expect_asleep() {
  local before after
  sleep 0.5  # the picture shown, the last events handled
  before=$(sleeps)
  sleep 2
  after=$(sleeps)
  echo "$1: $((after - before)) wake-ups in 2 s"
  ((after - before <= 5)) || fail "$1: the game woke $((after - before)) times in 2 s"
}

start_display
make_run_dir
start_game
through_to_the_game un

step "while it plays, the frames wake it"
before=$(sleeps)
sleep 1
after=$(sleeps)
((after - before >= 20)) || fail "only $((after - before)) wake-ups in a second of play"

step "the pause sleeps, and F2 ends it"
hold_until_still F2
wait_for_screen 10 "the pause" shows pause @ "$run_dir"
expect_asleep "paused"
# Waiting on a key, the frame loop sees every change of it.
xdo key F2
wait_for_screen 10 "the game again" shows colours @ "$run_dir/vq.pcx"

step "F1 held after a new game sleeps until it comes up"
xdo keydown F1
wait_for_stillness "the frame loop waiting on F1"
expect_asleep "F1 held"
xdo keyup F1

step "the closing picture sleeps, and Escape ends the game"
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
xdo keyup Escape
expect_asleep "closing picture"
escape_again
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"
echo "PASS"
