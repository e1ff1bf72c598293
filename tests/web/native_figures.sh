#!/usr/bin/env bash
# The native game's side of the page's figures: its CPU use in its default
# 960x720 window under Xvfb while a game plays and while it is paused, read
# from /proc as page_figures.js reads the browser's.
#
# usage: native_figures.sh ESCADRILLE_BINARY PLAY_DIR
set -uo pipefail
game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=""
here=$(cd "$(dirname "$0")/../e2e" && pwd)
source "$here/e2e_lib.sh"

cpu_share() {
  local before after
  read -r -a before </proc/"$game_pid"/stat
  sleep 5
  read -r -a after </proc/"$game_pid"/stat
  "$python" -c "print(f'{($((after[13] + after[14])) - $((before[13] + before[14]))) / $(getconf CLK_TCK) / 5 * 100:.1f}')"
}

start_display
make_run_dir
start_game
hold 0.3 Escape
sleep 2.5
xdo type --delay 50 "a"
sleep 0.2
hold 0.3 Escape
sleep 1
echo "native, playing: CPU $(cpu_share)% of one core"
hold 0.2 F2
sleep 1
echo "native, paused: CPU $(cpu_share)% of one core"
