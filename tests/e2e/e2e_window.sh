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

# What the display shows now, into grab.png; X Y WIDTH HEIGHT: the window.
grab_window() {
  eval "$(xdo getwindowgeometry --shell "$window")"
  "$python" -c "
from PIL import ImageGrab
ImageGrab.grab(xdisplay='$DISPLAY').save('$work/grab.png')" || fail "cannot capture the display"
}

# Holds Escape through the splash, waits out the title, and leaves the setup
# screen with Escape: the game starts.
through_intro() {
  xdo keydown Escape
  sleep 0.3
  xdo keyup Escape
  sleep 2.5
  xdo keydown Escape
  sleep 0.3
  xdo keyup Escape
  sleep 0.3
}

# ---- the intro ----------------------------------------------------------------
step "the flame splash burns until Escape"
start_game
sleep 0.5
splash_a=$(screenshot)
sleep 0.3
splash_b=$(screenshot)
check format "$splash_a"
check differ "$splash_a" "$splash_b"

step "on a display without a GPU (Xvfb: no DRI) the game loads no GL driver"
gl_libraries=$(awk '$6 ~ /\/lib(GL|EGL)[^\/]*\.so|_dri\.so/ { print $6 }' "/proc/$game_pid/maps" | sort -u)
[[ -z "$gl_libraries" ]] || fail "GL loaded: ${gl_libraries//$'\n'/ }"

step "Escape held through the splash: once it is up, the whole title stands still"
xdo keydown Escape
sleep 0.3
xdo keyup Escape
sleep 0.4
title_a=$(screenshot)
sleep 0.5
title_b=$(screenshot)
check differ "$splash_b" "$title_a"
check same "$title_a" "$title_b"

step "the setup screen takes two names from the keyboard"
sleep 1.5  # the rest of the hold
xdo type --delay 60 anne
xdo key Down
xdo type --delay 60 bob
sleep 0.5
setup=$(screenshot)
# After "NOM DU JOUEUR p : " (18 cells from x = 60), in the players' colours
# 40 and 50; player 3 has no name.
check ink "$setup" 40 174 41 48 5 some
check ink "$setup" 50 174 81 48 5 some
check ink "$setup" 60 174 121 48 5 0

step "Escape leaves the setup screen: the names stand in the corners"
xdo keydown Escape
sleep 0.3
xdo keyup Escape
sleep 1

# ---- the frame loop, the screenshot key, Escape -----------------------------
step "the window shows the game; F1 held freezes it"
first=$(screenshot)
check ink "$first" 40 0 0 60 6 some
check ink "$first" 50 260 0 60 6 some
sleep 0.5
# Enemies move on their own: the window is compared with a frozen frame.
xdo keydown F1
sleep 0.3
second=$(screenshot)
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
sleep 1.2
xdo keyup F12
xset r off
sleep 0.5
(($(shots) == before + 1)) || fail "F12 held made $(($(shots) - before)) screenshots"

step "Escape held ends the frame loop; the closing screen stands still"
xdo keydown Escape
sleep 0.5
held_a=$(screenshot)
sleep 0.3
held_b=$(screenshot)
check same "$held_a" "$held_b"
xdo keyup Escape
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "releasing Escape ended the game"
released=$(screenshot)
check same "$held_a" "$released"
check differ "$second" "$released"
grab_window
check window "$released" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT"

step "a resized window shows the whole picture in its shape, with black bars"
xdo windowsize --sync "$window" 980 500 || fail "cannot resize the window"
sleep 0.3
grab_window
((WIDTH == 980 && HEIGHT == 500)) || fail "the window is ${WIDTH}x$HEIGHT"
check window "$released" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
xdo windowsize --sync "$window" 700 600 || fail "cannot resize the window"
sleep 0.3
grab_window
check window "$released" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT"

step "Escape pressed again ends the program with exit code 0"
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code after Escape"
[[ -z $(xdotool search --onlyvisible --name '^Escadrille$' 2>/dev/null) ]] ||
  fail "the window is still open"

# ---- the other ways out --------------------------------------------------------
step "the close button during the splash ends the program with exit code 0"
start_game
sleep 0.5
timeout 10 "$python" "$here/close_window.py" "$window" || fail "cannot press the close button"
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code after the close button"

step "SIGTERM during the splash ends the program with exit code 143"
start_game
sleep 0.5
kill -TERM "$game_pid"
wait_for_end 10
((exit_code == 143)) || fail "exit code $exit_code after SIGTERM"

step "SIGINT in the closing screen ends the program with exit code 130"
start_game
through_intro
xdo keydown Escape
sleep 0.3
xdo keyup Escape
sleep 0.3
kill -INT "$game_pid"
wait_for_end 10
((exit_code == 130)) || fail "exit code $exit_code after SIGINT"

echo "PASS"
