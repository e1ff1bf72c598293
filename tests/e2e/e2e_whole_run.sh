#!/usr/bin/env bash
# A whole run of the real game in a real window, as two players live it: the
# flame splash, the title, two names and ship types typed on the setup screen,
# a game with the names in the corners, a pause and back, both craft flown
# into the enemies until they are destroyed, the score table and the score
# file, F1, the closing picture and the way out. Real key events through
# XTEST, the game's own F12 screenshots to see what it shows. The craft fly
# into the enemies wherever they are, so no check counts on where an enemy
# flies; every wait is on what the window shows, and bounded.
#
# usage: e2e_whole_run.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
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

# Each player's keys, by X key name: player 1 the grey keys, player 2 its
# keys in the middle of the keyboard.
forward=(Right Insert backslash l)  # right and fire
climb=(Up bracketleft)
dive=(Down apostrophe)

# The head-up display's names: player 1 in colour 40 at the top left, player
# 2 in colour 50 at the top right; player 3 has no name and shows nothing.
check_names_in_corners() {
  check ink "$1" 40 0 0 60 6 some
  check ink "$1" 50 260 0 60 6 some
  check ink "$1" 60 0 189 320 11 0
}

# Player 1 "ANNE" on ship type 3, player 2 "BOB" on ship type 2.
names_and_types() {
  "$python" "$here/check_screens.py" player "$1" 1 4 3 &&
    "$python" "$here/check_screens.py" player "$1" 2 3 2
}

# ---- the intro ----------------------------------------------------------------
step "the flame splash burns over its picture, in fire colours"
start_game
wait_for_screen 10 "the flames" shows flames @
splash_a=$shot
wait_for_screen 10 "the flames moving" shows differ "$splash_a" @
splash_b=$shot
check format "$splash_a"
check picture "$splash_a" "$run_dir/tarvik.pcx" 0 49
check picture "$splash_a" "$run_dir/tarvik.pcx" 93 199
check flames "$splash_a"
check differ "$splash_a" "$splash_b"

step "Escape ends the splash; once it is up, the whole title stands"
leave_splash
wait_for_screen 10 "the whole title" shows title @ "$run_dir/image3.pcx" "$run_dir/title.pcx"

step "the setup screen takes two names and two ship types"
wait_for_setup
xdo type --delay 60 anne
xdo key --delay 60 Return Return Down
xdo type --delay 60 bob
xdo key Return
wait_for_screen 10 "both names and ship types" names_and_types @
setup=$shot
check colours "$setup" "$run_dir/vq.pcx"
# After "NOM DU JOUEUR p : " (18 cells from x = 60) the name, and "SUR RED "
# with the ship type below it, in the player's colour; player 3 has neither.
check ink "$setup" 40 174 41 48 5 some
check ink "$setup" 40 66 56 54 5 some
check ink "$setup" 50 174 81 48 5 some
check ink "$setup" 50 66 96 54 5 some
check ink "$setup" 60 66 121 100 5 some
check ink "$setup" 60 174 121 48 5 0
check ink "$setup" 60 0 130 320 15 0

# ---- the game -----------------------------------------------------------------
step "Escape starts the game: the names stand in the corners"
start_the_game ink @ 50 271 8 49 1 some
game=$shot
check colours "$game" "$run_dir/vq.pcx"
check_names_in_corners "$game"

step "F2 pauses over one of the backdrops; F2 pressed again holds it"
hold_until_still F2
wait_for_screen 10 "the pause" shows pause @ "$run_dir"
paused=$shot
# Waiting on a key, the frame loop sees every change of it.
xdo keydown F2
still=$(screenshot)
check same "$paused" "$still"

step "F2 released: back to the game, in the game's colours"
xdo keyup F2
wait_for_screen 10 "the game again" shows colours @ "$run_dir/vq.pcx"
back=$shot
check_names_in_corners "$back"

step "both craft fly into the enemies, firing, until both are destroyed"
# The table is saved in the frame in which the last craft is destroyed.
xdo keydown --delay 0 "${forward[@]}"
deadline=$((SECONDS + 150))
up=1
until [[ -e "$run_dir/score.vq" ]]; do
  ((SECONDS < deadline)) || fail "the craft were still flying after 150 s"
  if ((up)); then
    xdo keyup --delay 0 "${dive[@]}"
    xdo keydown --delay 0 "${climb[@]}"
  else
    xdo keyup --delay 0 "${climb[@]}"
    xdo keydown --delay 0 "${dive[@]}"
  fi
  up=$((1 - up))
  for _ in $(seq 12); do
    [[ -e "$run_dir/score.vq" ]] && break
    sleep 0.1
  done
done
today=$(date +%d/%m/%Y)
xdo keyup --delay 0 "${forward[@]}" "${climb[@]}" "${dive[@]}"
echo "the last craft was destroyed after $((SECONDS - deadline + 150)) s"

step "the score table stands over the game, without the craft's bars"
wait_for_screen 10 "the score table" shows table @
table=$shot
check ink "$table" 40 7 8 49 1 0
check ink "$table" 50 271 8 49 1 0
check_names_in_corners "$table"
"$python" "$here/check_score_file.py" "$run_dir/score.vq" "$today,$(date +%d/%m/%Y)" \
  ANNE:3 BOB:2 || fail "score.vq"
[[ ! -e "$run_dir/score.vq.tmp" ]] || fail "the save left score.vq.tmp behind"

step "F1 starts a new game: the craft fly again and the table is gone"
hold_until_still F1
wait_for_screen 10 "both craft's shield bars" shows ink @ 50 271 8 49 1 some
fresh=$shot
check_names_in_corners "$fresh"
check ink "$fresh" 40 7 8 49 1 some
"$python" "$here/check_screens.py" table "$fresh" >/dev/null 2>&1 && fail "the table is still shown"

# ---- the way out --------------------------------------------------------------
step "Escape: the closing picture"
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
xdo keyup Escape
# The screenshot comes after the release: the game has seen it.
closing=$(screenshot)
check picture "$closing" "$run_dir/thanks.pcx"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended before Escape was pressed again"

step "Escape again ends the program with exit code 0; score.vq stays"
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"
size=$(stat -c %s "$run_dir/score.vq")
((size == 5150)) || fail "score.vq holds $size bytes"

echo "PASS"
