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

# Sets x and y to where player 1's craft stands now. The seed keeps the
# enemies away from it: nothing hides it.
craft_now() { craft_in "$(screenshot)"; }

# Columns of player 1's shots on its gun rows, right of the craft at X Y.
shots_in() { "$python" "$here/find_craft.py" shots "$1" "$2" "$3"; }

# Succeeds when the screenshot $1 shows at least $2 columns of shots right of
# the craft at x, y, the nearest right of column $3.
shots_where() {
  local columns
  mapfile -t columns < <(shots_in "$1" "$x" "$y")
  echo "shots: ${columns[*]:-none}"
  ((${#columns[@]} >= $2 && columns[0] > $3))
}

# ---- the game -----------------------------------------------------------------
step "the game starts with player 1's craft at 10, 10"
start_game
through_to_the_game un
craft_in "$shot"
x0=$x y0=$y
((x0 == 10 && y0 == 10)) || fail "the craft starts at $x0, $y0"

# Each key is held until the window shows what it does, then released.
step "keypad 6 held moves the craft right"
move_craft 1:x:10 -- 85
craft_now
x1=$x y1=$y
((x1 >= x0 + 10 && y1 == y0)) || fail "after keypad 6 the craft is at $x1, $y1"

step "the grey down arrow held moves the craft down"
move_craft 1:y:10 -- Down
craft_now
x2=$x y2=$y
((x2 == x1 && y2 >= y1 + 10)) || fail "after Down the craft is at $x2, $y2"

step "Insert held fires; the shots fly on to the right"
xdo keydown Insert
wait_for_screen 10 "a volley" shots_where @ 4 0
mapfile -t fired < <(shots_in "$shot" "$x" "$y")
xdo keyup Insert
# No shot is fired after the release, so the nearest moves on.
wait_for_screen 10 "the volley flying on" shots_where @ 1 "${fired[0]}"
echo "shots while firing: ${fired[*]}"

step "Escape held, released and pressed again ends the program with exit code 0"
# Held until the frame loop has seen it and the closing picture shows.
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
xdo keyup Escape
escape_again
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"

echo "PASS"
