#!/usr/bin/env bash
# Today's desktop in the real window, under a window manager on a virtual
# display: the picture at 4:3 in a 960x720 window, read from the display's
# own pixels; Alt+Enter and --fullscreen; time standing still while another
# window has the focus (and running on with --no-focus-pause); F12 into
# --screenshot-dir; the speaker's cues with --sound; the game's CPU use while
# it plays; and the latency from a key sent through XTEST to the window's
# pixels, for a craft's move, the pause and the closing picture.
#
# usage: e2e_desktop.sh ESCADRILLE_BINARY PLAY_DIR [KEEP_LOADED]
#   E2E_CLOSING_RUNS=N: games started to time the closing picture (default 3)
set -uo pipefail

game_binary=$(readlink -f "$1")
play_dir=$2
keep_loaded=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

closing_runs=${E2E_CLOSING_RUNS:-3}
screen_width=1280 screen_height=800

start_display "${screen_width}x$screen_height"
make_run_dir

check() { "$python" "$here/check_screens.py" "$@" || fail "check $*"; }
latency() { "$python" "$here/latency.py" "$@" || fail "latency $*"; }

# A window manager, for fullscreen and for the focus to go elsewhere.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
trap 'kill $wm_pid 2>/dev/null; cleanup' EXIT

# Where the window's client area is on the display: xwininfo's absolute
# position (xdotool counts the frame of a window manager's decoration twice).
window_geometry() {
  local info
  info=$(xwininfo -id "$window") || fail "no window $window"
  X=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  WIDTH=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
  HEIGHT=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
}

# What the display shows now, into grab.png; X Y WIDTH HEIGHT: the window.
grab_window() {
  window_geometry
  "$python" -c "
from PIL import ImageGrab
ImageGrab.grab(xdisplay='$DISPLAY').save('$work/grab.png')" || fail "cannot capture the display"
}

# The window's own pixels, as a digest: equal digests, equal pictures.
window_digest() {
  "$python" -c "
import hashlib, sys
sys.path.insert(0, '$here')
import latency
window = latency.Window('$window')
print(hashlib.sha1(b''.join(window.rows(0, window.height))).hexdigest())"
}

# Escape held through the splash, the title's hold, player 1's name typed and
# Escape on the setup screen.
through_to_the_game() {
  hold 0.3 Escape
  sleep 2.5
  xdo type --delay 50 "un"
  sleep 0.2
  hold 0.3 Escape
  sleep 0.5
}

# F1 holds the picture still: the window is compared with a screenshot of it.
check_picture() {
  local aspect=$1 shot
  xdo keydown F1
  sleep 0.3
  shot=$(screenshot)
  grab_window
  xdo keyup F1
  check window "$shot" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$aspect"
}

window_size() {
  window_geometry
  echo "${WIDTH}x$HEIGHT"
}

# Waits up to 3 s for the window to take the size given.
expect_size() {
  for _ in $(seq 60); do
    [[ $(window_size) == "$1" ]] && return
    sleep 0.05
  done
  fail "the window is $(window_size), not $1"
}

percentiles() {
  "$python" -c "
import sys
values = sorted(float(line) for line in open('$1'))
def rank(p):
    return values[min(len(values) - 1, int(p * len(values)))]
print(f'p50 {rank(0.5):.1f} ms, p99 {rank(0.99):.1f} ms, worst {values[-1]:.1f} ms, n={len(values)}')"
}

# ---- the default window ---------------------------------------------------------
step "without options: a 960x720 window showing the picture at 4:3"
start_game
expect_size 960x720
through_to_the_game
check_picture 4:3
shot=$(screenshot)
craft_colour=$("$python" -c "
from PIL import Image
r, g, b = Image.open('$shot').getpalette()[3 * 40:3 * 40 + 3]
print(f'{r:02x}{g:02x}{b:02x}')")

step "the game's CPU use while it plays"
read -r -a before </proc/"$game_pid"/stat
sleep 5
read -r -a after </proc/"$game_pid"/stat
ticks=$(((after[13] + after[14]) - (before[13] + before[14])))
echo "CPU while playing: $("$python" -c "print(f'{$ticks / $(getconf CLK_TCK) / 5 * 100:.1f}')")% of one core"

step "latency: a key of player 1 until the craft moves in the window"
read -r craft_x craft_y < <("$python" "$here/find_craft.py" craft "$(screenshot)" "$run_dir/vq.pcx") ||
  fail "no craft"
# The middle row of the craft, which crosses its stripe in the player's colour.
craft_row=$(((2 * craft_y + 25) * 720 / 400))
echo "craft at $craft_x, $craft_y: window row $craft_row"
latency craft "$window" "$craft_row" "$craft_colour" 20 >"$work/craft.ms"
echo "craft's move: $(percentiles "$work/craft.ms")"

step "latency: F2 released until the pause picture shows"
latency pause "$window" 10 >"$work/pause.ms"
echo "pause: $(percentiles "$work/pause.ms")"

step "Alt+Enter: desktop fullscreen, the picture at 4:3 between black bars; again: back"
xdo key alt+Return
expect_size "${screen_width}x$screen_height"
sleep 0.3
check_picture 4:3
xdo key alt+Return
expect_size 960x720
sleep 0.3
check_picture 4:3

step "another window takes the focus: time stands still, and goes on when it comes back"
xmessage -geometry -0-0 "elsewhere" >/dev/null 2>&1 &
other_pid=$!
other=$(timeout 10 xdotool search --sync --onlyvisible --class '^Xmessage$' | head -1)
[[ -n "$other" ]] || fail "no other window"
xdo windowfocus --sync "$other"
sleep 0.3
still_a=$(window_digest)
sleep 0.5
still_b=$(window_digest)
[[ "$still_a" == "$still_b" ]] || fail "the game went on without the focus"
xdo windowfocus --sync "$window"
sleep 0.3
again=$(window_digest)
[[ "$again" != "$still_b" ]] || fail "the game stands still with the focus back"

step "latency: Escape in the frame loop until the closing picture shows"
latency closing "$window" >"$work/closing.ms"
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"

# ---- options ----------------------------------------------------------------------
step "--screenshot-dir, --sound, --no-focus-pause, square pixels at twice the size"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
start_game --screenshot-dir "$work/shots" --sound --no-focus-pause --aspect=square --scale 2
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
expect_size 640x400
through_to_the_game
in_run_dir=$(shots)
xdo key F12
for _ in $(seq 100); do
  compgen -G "$work/shots/escadrille-*.png" >/dev/null && break
  sleep 0.02
done
[[ -f "$work/shots/escadrille-0000.png" ]] || fail "no screenshot in --screenshot-dir"
(($(shots) == in_run_dir)) || fail "a screenshot went into the run directory"
check format "$work/shots/escadrille-0000.png"
xdo keydown F1
sleep 0.3
xdo key F12
sleep 0.3
grab_window
xdo keyup F1
check window "$work/shots/escadrille-0001.png" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT" square
xdo windowfocus --sync "$other"
sleep 0.3
moving_a=$(window_digest)
sleep 0.5
moving_b=$(window_digest)
[[ "$moving_a" != "$moving_b" ]] || fail "with --no-focus-pause the game stood still"
xdo windowfocus --sync "$window"
latency closing "$window" >>"$work/closing.ms"
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"
# The title's two cues, 2000 Hz for 50 ms and, once that is over, 3000 Hz
# for 50 ms: one sound of 100 ms; then the explosions' 1000 Hz for 20 ms.
"$python" - "$work/sound.raw" <<'PY' || fail "the title's cues did not sound"
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
# Runs of sound: sign changes counted per run, a run ending at 5 ms of silence.
runs, changes, silent, sign = [], 0, 0, 0
for sample in samples:
    if sample == 0:
        silent += 1
        if silent == 240 and changes:
            runs.append(changes)
            changes = 0
        continue
    silent = 0
    now = 1 if sample > 0 else -1
    changes += sign != 0 and now != sign
    sign = now
if changes:
    runs.append(changes)
print(f"sound: {len(runs)} sounds, edges {runs[:6]}")
# 50 ms at 2000 Hz: 200 edges; at 3000 Hz: 300.
if not runs or abs(runs[0] - 500) > 3:
    sys.exit("not the title's cues")
PY
kill "$other_pid" 2>/dev/null

step "--fullscreen from the start; more closing pictures timed"
for ((i = 0; i < closing_runs - 2 || i == 0; i++)); do
  if ((i == 0)); then
    start_game --fullscreen
    expect_size "${screen_width}x$screen_height"
  else
    start_game
  fi
  through_to_the_game
  latency closing "$window" >>"$work/closing.ms"
  xdo key Escape
  wait_for_end 10
  ((exit_code == 0)) || fail "exit code $exit_code"
done
echo "closing picture: $(percentiles "$work/closing.ms")"

echo "PASS"
