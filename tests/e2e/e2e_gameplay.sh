#!/usr/bin/env bash
# Player 1 flies in the real window: its keys held through XTEST move the
# craft, and its shots fly, as the game's own F12 screenshots show. Every
# wait is bounded, so the test can never hang.
#
# usage: e2e_gameplay.sh ESCADRILLE_BINARY PLAY_DIR
#   PLAY_DIR: where the game's pictures are made; its *.pcx are copied into
#   the directory the game runs in.
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # Debian's, with PIL

work=$(mktemp -d)
xvfb_pid=""
game_pid=""

cleanup() {
  [[ -n "$game_pid" ]] && kill -KILL "$game_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- game's output"
  cat "$work/game.log" 2>/dev/null
  # Keep the pictures for a look.
  if [[ -n "${E2E_KEEP:-}" ]]; then cp "$run_dir"/escadrille-*.png "$E2E_KEEP"/ 2>/dev/null; fi
  exit 1
}
step() { echo "== $*"; }

# ---- the display ------------------------------------------------------------
Xvfb -displayfd 4 -noreset -screen 0 1024x768x24 -nolisten tcp 4>"$work/xvfb.dpy" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/xvfb.dpy" ]] && break; sleep 0.05; done
[[ -s "$work/xvfb.dpy" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/xvfb.dpy")"
export SDL_VIDEODRIVER=x11
# The same leak suppressions as the window's own test.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp
xset r off  # a held key is one press, as on the game's own keyboard handler

run_dir="$work/run"
mkdir -p "$run_dir"
compgen -G "$play_dir/*.pcx" >/dev/null || fail "no pictures in '$play_dir'"
cp "$play_dir"/*.pcx "$run_dir"/

xdo() { timeout 10 xdotool "$@"; }

shots() { ls "$run_dir"/escadrille-*.png 2>/dev/null | wc -l; }

# Taps F12 and waits for the next screenshot; prints its path.
screenshot() {
  local before
  before=$(shots)
  xdo key F12
  for _ in $(seq 100); do
    (($(shots) > before)) && break
    sleep 0.02
  done
  (($(shots) == before + 1)) || fail "F12 made $(($(shots) - before)) screenshots"
  printf '%s/escadrille-%04d.png\n' "$run_dir" "$before"
}

# Holds the keys given for $1 seconds. Keypad keys go by X keycode (keypad
# 8/4/2/6 = 80/83/88/85, keypad 0 = 90): their names would press Num Lock.
hold() {
  local seconds=$1
  shift
  xdo keydown --delay 0 "$@"
  sleep "$seconds"
  xdo keyup --delay 0 "$@"
}

# Sets x and y to where player 1's craft is in a screenshot.
craft_in() {
  local where
  where=$("$python" "$here/find_craft.py" craft "$1" "$run_dir/vq.pcx") || fail "no craft in $1"
  read -r x y <<<"$where"
  echo "craft at $x, $y"
}

# Columns of player 1's shots on its gun rows, right of the craft at X Y.
shots_in() { "$python" "$here/find_craft.py" shots "$1" "$2" "$3"; }

# Whatever stands between the start of the program and the first game. The
# setup screen will take a name typed here and Escape, e.g.:
#   xdo type --delay 50 "UN"; xdo key Escape
through_to_the_game() { :; }

# ---- the game -----------------------------------------------------------------
step "the game starts with player 1's craft at 10, 10"
(cd "$run_dir" && exec "$game_binary") >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Escadrille$' | head -1)
[[ -n "$window" ]] || fail "no window appeared"
xdo windowfocus --sync "$window" || true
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
right=$(screenshot)
craft_in "$right"
x1=$x y1=$y
((x1 >= x0 + 5 && y1 == y0)) || fail "after keypad 6 the craft is at $x1, $y1"

step "the grey down arrow held moves the craft down"
hold 0.7 Down
sleep 0.2
down=$(screenshot)
craft_in "$down"
x2=$x y2=$y
((x2 == x1 && y2 >= y1 + 5)) || fail "after Down the craft is at $x2, $y2"

step "Insert held fires; the shots fly on to the right"
xdo keydown Insert
sleep 0.5
firing=$(screenshot)
xdo keyup Insert
sleep 0.2
flown=$(screenshot)
craft_in "$firing"
mapfile -t fired < <(shots_in "$firing" "$x" "$y")
mapfile -t later < <(shots_in "$flown" "$x" "$y")
echo "shots while firing: ${fired[*]:-none}; after: ${later[*]:-none}"
((${#fired[@]} >= 4)) || fail "only ${#fired[@]} shot pixels while Insert was held"
((${#later[@]} >= 1)) || fail "the shots vanished within 0.2 s"
# No shot was fired after the release, so the nearest has moved on.
((later[0] > fired[0])) || fail "the nearest shot stayed at ${later[0]}"

step "Escape held, released and pressed again ends the program with exit code 0"
hold 0.3 Escape  # held across a frame's test of it
sleep 0.3
xdo key Escape
deadline=$((SECONDS + 10))
while kill -0 "$game_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the game did not end"
  sleep 0.05
done
wait "$game_pid"
exit_code=$?
game_pid=""
((exit_code == 0)) || fail "exit code $exit_code"

echo "PASS"
