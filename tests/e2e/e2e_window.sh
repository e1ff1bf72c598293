#!/usr/bin/env bash
# The real game in a real window: a virtual X display of its own, real key
# presses held and released through XTEST, and the game's own F12 screenshots
# to see what it shows. Every wait is bounded, so the test can never hang.
#
# usage: e2e_window.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
#   PLAY_DIR: where the game's pictures are made; its *.pcx are copied into
#   the directory the game runs in.
#   KEEP_LOADED: the library that keeps every library loaded until the leak
#   check (keep_libraries_loaded.cpp), preloaded into the game.
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=${2:-}
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

start_display
make_run_dir

# Where the window is: X Y WIDTH HEIGHT.
window_geometry() { eval "$(xdo getwindowgeometry --shell "$window")"; }

# What the display shows now, into grab.png; X Y WIDTH HEIGHT: the window.
grab_window() {
  window_geometry
  "$python" -c "
from PIL import ImageGrab
ImageGrab.grab(xdisplay='$DISPLAY').save('$work/grab.png')" || fail "cannot capture the display"
}

# Succeeds when the setup screen shows "ANNE" for player 1, "BOB" for player 2.
both_names() {
  "$python" "$here/check_screens.py" player "$1" 1 4 1 &&
    "$python" "$here/check_screens.py" player "$1" 2 3 1
}

# Succeeds when the window shows the screenshot $1 (check_screens.py window).
window_shows() {
  grab_window
  "$python" "$here/check_screens.py" window "$1" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
}

# ---- the intro ----------------------------------------------------------------
step "the flame splash burns until Escape"
start_game
wait_for_screen 10 "the flames" shows flames @
splash_a=$shot
check format "$splash_a"
wait_for_screen 10 "the flames moving" shows differ "$splash_a" @
splash_b=$shot

step "on a display without a GPU (Xvfb: no DRI) the game loads no GL driver"
gl_libraries=$(awk '$6 ~ /\/lib(GL|EGL)[^\/]*\.so|_dri\.so/ { print $6 }' "/proc/$game_pid/maps" | sort -u)
[[ -z "$gl_libraries" ]] || fail "GL loaded: ${gl_libraries//$'\n'/ }"

step "Escape held through the splash: once it is up, the whole title stands still"
leave_splash
wait_for_screen 10 "the whole title" shows title @ "$run_dir/image3.pcx" "$run_dir/title.pcx"
title_a=$shot
# Standing still takes time to show; the title holds for two seconds.
sleep 0.3
title_b=$(screenshot)
check differ "$splash_b" "$title_a"
check same "$title_a" "$title_b"

step "the setup screen takes two names from the keyboard"
wait_for_setup
xdo type --delay 60 anne
xdo key Down
xdo type --delay 60 bob
wait_for_screen 10 "both names typed" both_names @
setup=$shot
# After "NOM DU JOUEUR p : " (18 cells from x = 60), in the players' colours
# 40 and 50; player 3 has no name.
check ink "$setup" 40 174 41 48 5 some
check ink "$setup" 50 174 81 48 5 some
check ink "$setup" 60 174 121 48 5 0

step "Escape leaves the setup screen: the names stand in the corners"
start_the_game ink @ 50 271 8 49 1 some

# ---- the frame loop, the screenshot key, Escape -----------------------------
step "the window shows the game; F1 held freezes it"
first=$(screenshot)
check ink "$first" 40 0 0 60 6 some
check ink "$first" 50 260 0 60 6 some
# Enemies move on their own: the window is compared with a frozen frame,
# one after the first.
wait_for_screen 10 "the game moving on" shows differ "$first" @
xdo keydown F1
wait_for_stillness "the picture frozen by F1"
second=$shot
grab_window
xdo keyup F1
check format "$first" "$second"
check differ "$first" "$second"
check window "$second" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT"

step "F12 held with auto-repeat makes one screenshot"
before=$(shots)
xset r on
xset r rate 150 30
xdo keydown F12
wait_for 10 "F12's screenshot" more_shots_than "$before"
# Held on while the display repeats it, some thirty times.
sleep 1.2
xdo keyup F12
xset r off
# The game reads its events in order: a repeat would come before this press.
screenshot >/dev/null
(($(shots) == before + 2)) || fail "F12 held made $(($(shots) - before - 1)) screenshots"

step "Escape held ends the frame loop; the closing screen stands still"
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
held_a=$shot
wait_for_stillness "the closing picture standing still"
held_b=$shot
check same "$held_a" "$held_b"
xdo keyup Escape
# The screenshot comes after the release: the game has seen it.
released=$(screenshot)
kill -0 "$game_pid" 2>/dev/null || fail "releasing Escape ended the game"
check same "$held_a" "$released"
check differ "$second" "$released"
window_shows "$released" || fail "the window does not show the closing picture"

step "a resized window shows the whole picture in its shape, with black bars"
xdo windowsize --sync "$window" 980 500 || fail "cannot resize the window"
wait_for 10 "the picture in the resized window" window_shows "$released"
window_geometry
((WIDTH == 980 && HEIGHT == 500)) || fail "the window is ${WIDTH}x$HEIGHT"
xdo windowsize --sync "$window" 700 600 || fail "cannot resize the window"
wait_for 10 "the picture in the resized window" window_shows "$released"

step "Escape pressed again ends the program with exit code 0"
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code after Escape"
[[ -z $(xdotool search --onlyvisible --name '^Escadrille$' 2>/dev/null) ]] ||
  fail "the window is still open"

# ---- the other ways out --------------------------------------------------------
step "the close button during the splash ends the program with exit code 0"
start_game
wait_for_screen 10 "the flames" shows flames @
timeout 10 "$python" "$here/close_window.py" "$window" || fail "cannot press the close button"
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code after the close button"

step "SIGTERM during the splash ends the program with exit code 143"
start_game
wait_for_screen 10 "the flames" shows flames @
kill -TERM "$game_pid"
wait_for_end 10
((exit_code == 143)) || fail "exit code $exit_code after SIGTERM"

step "SIGINT in the closing screen ends the program with exit code 130"
start_game
leave_splash
wait_for_setup
# Without names the first frame is already over: the score table.
start_the_game table @
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
xdo keyup Escape
kill -INT "$game_pid"
wait_for_end 10
((exit_code == 130)) || fail "exit code $exit_code after SIGINT"

echo "PASS"
