#!/usr/bin/env bash
# What the game costs to run, measured from outside as a player's machine
# would see it: its own processor time (user and system, from /proc)
# over a stretch of wall time, in the default 960x720 window under Xvfb, a
# display without a GPU. Prints one line each for a game being played, the
# pause, F1 held after a new game and the closing picture. Figures, not a
# test: a busy machine changes them.
#
# usage: bench/cpu_use.sh ESCADRILLE_BINARY PLAY_DIR [SECONDS]
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
seconds=${3:-10}
here=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
keep_loaded=""
source "$here/e2e_lib.sh"

# Processor time of the game over $seconds, as a share of one core: the
# nanoseconds on a processor of each of its threads (/proc/PID/task/*/schedstat),
# far finer than the 10 ms ticks of /proc/PID/stat, which at 1 % of a core
# count only a dozen ticks in 10 s.
run_nanoseconds() {
  local total=0 task line
  for task in /proc/"$game_pid"/task/*/schedstat; do
    read -r line _ <"$task" 2>/dev/null && total=$((total + line))
  done
  echo "$total"
}

measure() {
  local label=$1 before after
  before=$(run_nanoseconds)
  sleep "$seconds"
  after=$(run_nanoseconds)
  printf '%-28s %5.2f %% of one core\n' "$label" \
    "$("$python" -c "print(($after - $before) / 1e9 / $seconds * 100)")"
}

start_display
make_run_dir
start_game
# Through the splash, the title and the setup screen, with one player.
hold 0.3 Escape
sleep 2.5
xdo type --delay 50 "un"
sleep 0.2
hold 0.3 Escape
sleep 1

measure "playing"
hold 0.2 F2
sleep 0.5
measure "paused (F2)"
hold 0.2 F2
sleep 0.5
xdo keydown F1
sleep 0.5
measure "F1 held after a new game"
xdo keyup F1
sleep 0.5
hold 0.2 Escape
sleep 0.5
measure "closing picture"
hold 0.2 Escape
wait_for_end 10
