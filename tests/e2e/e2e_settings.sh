#!/usr/bin/env bash
# Keys chosen in a settings file, played in the real window: player 1 on
# letters and Space, player 2 on the keypad that was player 1's, both flying
# at once; the old grey arrows drive nobody; a key given to two players is
# reported at the start with both names. The file's window size holds unless
# the command line gives another. The first run writes the settings file of
# defaults, and a game started with no display at all says so and exits with
# its own code.
#
# usage: e2e_settings.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

# X keycodes of the keypad (their names would press Num Lock): 8, 4, 2, 6, 0.
kp8=80 kp4=83 kp2=88 kp6=85

keys=$work/keys.ini
cat >"$keys" <<'INI'
; two players on keys of their own; player 3 shares Space with player 1
[window]
scale = 2
[player 1]
up = I
left = J
down = K
right = P
fire = Space
[player 2]
up = Keypad 8
left = keypad 4
down = Keypad 2
right = Keypad 6
fire = Keypad 0
[player 3]
fire = Space
INI

# Sets x and y to where player $2's craft is in screenshot $1.
craft_in() {
  local where
  where=$("$python" "$here/find_craft.py" craft "$1" "$run_dir/vq.pcx" "$2") ||
    fail "no craft of player $2 in $1"
  read -r x y <<<"$where"
}

# Sets x1 y1 x2 y2 to where both craft are in screenshot $1. The seed keeps
# the enemies away from both: nothing hides them.
both_craft_in() {
  craft_in "$1" 1
  x1=$x y1=$y
  craft_in "$1" 2
  x2=$x y2=$y
  echo "player 1 at $x1, $y1; player 2 at $x2, $y2"
}
both_craft() { both_craft_in "$(screenshot)"; }

# Player 1 "UN" and player 2 "DEUX" on the setup screen.
both_names() {
  "$python" "$here/check_screens.py" player "$1" 1 2 1 &&
    "$python" "$here/check_screens.py" player "$1" 2 4 1
}

start_display
make_run_dir

step "with no display at all, the game says so and exits with code 3"
(cd "$run_dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
  LD_PRELOAD=$game_preload timeout 20 "$game_binary") >"$work/game-nodisplay.log" 2>&1
code=$?
((code == 3)) || fail "exit code $code without a display"
grep -q "no display can be opened" "$work/game-nodisplay.log" || fail "no word of the display"

step "the first run wrote the settings file of defaults"
ini=$XDG_CONFIG_HOME/escadrille/escadrille.ini
[[ -s "$ini" ]] || fail "no $ini"
grep -qx "up = Keypad 8, Up" "$ini" || fail "player 1's default keys are not in $ini"

step "--print-keys lists the keys chosen"
"$game_binary" --config "$keys" --print-keys >"$work/printed.txt" 2>"$work/printed.err" ||
  fail "--print-keys failed"
for line in "player 1 up: I" "player 1 fire: Space" "player 2 left: Keypad 4" \
  "player 2 fire: Keypad 0" "player 3 fire: Space" "player 4 fire: Tab"; do
  grep -qx "$line" "$work/printed.txt" || fail "--print-keys lacks '$line'"
done

# The window's size in pixels, as "WIDTHxHEIGHT".
window_size() {
  eval "$(xdo getwindowgeometry --shell "$window")"
  echo "${WIDTH}x${HEIGHT}"
}

step "the command line's --scale wins over the file's"
start_game --config "$keys" --scale 1
size=$(window_size)
[[ $size == 320x240 ]] || fail "the window is $size with --scale 1"
kill -TERM "$game_pid"
wait_for_end 10
((exit_code == 143)) || fail "exit code $exit_code after SIGTERM"

step "a key of two players is reported with both; the file's scale sizes the window"
start_game --config "$keys"
size=$(window_size)
[[ $size == 640x480 ]] || fail "the window is $size with the file's scale = 2"
grep -q "Space is both player 1's fire and player 3's fire" "$work/game$run.log" ||
  fail "the shared key was not reported"

step "two names, both on ship type 1, then the game"
leave_splash
wait_for_setup
xdo type --delay 60 un
xdo key --delay 60 Down
xdo type --delay 60 deux
wait_for_screen 10 "both names typed" both_names @
# Player 2's shield bar, under its name.
start_the_game ink @ 50 271 8 49 1 some
both_craft_in "$shot"
ax=$x1 ay=$y1 bx=$x2 by=$y2

# Keys are held until the window shows what they do, then released.
step "player 1's P and player 2's keypad 2, held together, move each its own craft"
move_craft 1:x:10 2:y:10 -- p $kp2
both_craft
cx=$x1 cy=$y1 dx=$x2 dy=$y2
((cx >= ax + 10 && cy == ay)) || fail "after P, player 1's craft is at $cx, $cy"
((dx == bx && dy >= by + 10)) || fail "after keypad 2, player 2's craft is at $dx, $dy"

step "player 1's K and player 2's keypad 6 together, the other way round"
move_craft 1:y:10 2:x:10 -- k $kp6
both_craft
ex=$x1 ey=$y1 fx=$x2 fy=$y2
((ex == cx && ey >= cy + 10)) || fail "after K, player 1's craft is at $ex, $ey"
((fx >= dx + 10 && fy == dy)) || fail "after keypad 6, player 2's craft is at $fx, $fy"

step "the grey arrows, player 1's by default, drive nobody now"
# Held while player 2's keypad 6 moves its craft on: the frames have seen them.
move_craft 2:x:10 -- Up Left $kp6
both_craft
((x1 == ex && y1 == ey && y2 == fy)) || fail "the arrows moved a craft"

step "Escape, released and pressed again, ends the game with exit code 0"
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
xdo keyup Escape
escape_again
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"

echo "PASS"
