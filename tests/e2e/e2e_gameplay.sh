#!/usr/bin/env bash
# Player 1 flies in the real window: its keys held through XTEST move the
# craft, and its shots fly, as the game's own F12 screenshots show. Every
# wait is bounded, so the test can never hang.
#
# usage: e2e_gameplay.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
#   PLAY_DIR: where the game's pictures are made; its *.pcx are copied into
#   the directory the game runs in.
#   KEEP_LOADED: the library that keeps every library loaded until the leak
#   check (keep_libraries_loaded.cpp), preloaded into the game.
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

start_display
make_run_dir

# Sets x and y to where player 1's craft is in a screenshot.
craft_in() {
  local where
  where=$("$python" "$here/find_craft.py" craft "$1" "$run_dir/vq.pcx") || fail "no craft in $1"
  read -r x y <<<"$where"
  echo "craft at $x, $y"
}

# Sets x and y to where player 1's craft stands now. The world's enemies fly
# where the time of day sends them: one passing over the craft hides it, so a
# craft that stands still is looked for in a few screenshots.
craft_now() {
  local shot
  for _ in $(seq 10); do
    shot=$(screenshot)
    "$python" "$here/find_craft.py" craft "$shot" "$run_dir/vq.pcx" >/dev/null 2>&1 && break
    sleep 0.1
  done
  craft_in "$shot"
}

# Columns of player 1's shots on its gun rows, right of the craft at X Y.
shots_in() { "$python" "$here/find_craft.py" shots "$1" "$2" "$3"; }

# Escape held through the flame splash puts the whole title up at once; after
# its two-second hold, player 1 types a name in the setup screen and Escape,
# held across one of its frames, starts the game.
through_to_the_game() {
  hold 0.3 Escape
  sleep 2.5
  xdo type --delay 50 "un"
  sleep 0.2
  hold 0.3 Escape
}

# ---- the game -----------------------------------------------------------------
step "the game starts with player 1's craft at 10, 10"
start_game
through_to_the_game
# The first frames may take a moment to come.
for _ in $(seq 20); do
  sleep 0.25
  start=$(screenshot)
  "$python" "$here/find_craft.py" craft "$start" "$run_dir/vq.pcx" >/dev/null 2>&1 && break
done
craft_in "$start"
x0=$x y0=$y
((x0 == 10 && y0 == 10)) || fail "the craft starts at $x0, $y0"

step "keypad 6 held moves the craft right"
hold 1 85
sleep 0.2
craft_now
x1=$x y1=$y
((x1 >= x0 + 5 && y1 == y0)) || fail "after keypad 6 the craft is at $x1, $y1"

step "the grey down arrow held moves the craft down"
hold 0.7 Down
sleep 0.2
craft_now
x2=$x y2=$y
((x2 == x1 && y2 >= y1 + 5)) || fail "after Down the craft is at $x2, $y2"

step "Insert held fires; the shots fly on to the right"
# An enemy right in front of the craft takes its shots; then the volley is
# tried again.
for attempt in 1 2 3; do
  xdo keydown Insert
  sleep 0.5
  firing=$(screenshot)
  xdo keyup Insert
  sleep 0.2
  flown=$(screenshot)
  mapfile -t fired < <(shots_in "$firing" "$x" "$y")
  mapfile -t later < <(shots_in "$flown" "$x" "$y")
  echo "shots while firing: ${fired[*]:-none}; after: ${later[*]:-none}"
  # No shot was fired after the release, so the nearest has moved on.
  ((${#fired[@]} >= 4 && ${#later[@]} >= 1)) && ((later[0] > fired[0])) && break
  ((attempt < 3)) || fail "no volley seen flying on in three tries"
  sleep 1
done

step "Escape held, released and pressed again ends the program with exit code 0"
hold 0.3 Escape  # held across a frame's test of it
sleep 0.3
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"

echo "PASS"
