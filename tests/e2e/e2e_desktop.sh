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

# Succeeds when the window shows the screenshot $1 at the aspect $2.
window_shows() {
  grab_window
  "$python" "$here/check_screens.py" window "$1" "$work/grab.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$2"
}

# F1 holds the picture still: the window, drawn again after a change of its
# size, is compared with a screenshot of it.
check_picture() {
  xdo keydown F1
  wait_for_stillness "the picture frozen by F1"
  wait_for 10 "the window showing the picture at $1" window_shows "$shot" "$1"
  xdo keyup F1
}

# Window digests 0.3 s apart until two are the same (time must pass for
# that to mean standing still); sets still.
wait_for_window_stillness() {
  local deadline=$((SECONDS + 11)) before
  still=$(window_digest)
  while :; do
    before=$still
    sleep 0.3
    still=$(window_digest)
    [[ "$still" == "$before" ]] && return
    ((SECONDS < deadline)) || fail "not within 10 s: $1"
  done
}

# The window manager gives the focus to window $1: waits until it has it.
focus_on() {
  xdo windowactivate "$1" 2>/dev/null
  wait_for 10 "the focus on window $1" has_focus "$1"
}
has_focus() { [[ $(xdotool getwindowfocus) == "$1" ]]; }

# After latency.py's Escape: the closing picture shows, and Escape pressed
# again ends the game. latency.py's own release of Escape, sent through XTest
# from Python, now and then never reaches the game (seen about once in fifteen
# runs, cause not found; xdotool's keys always do): the game then still holds
# Escape down, takes the next press and release for the release, and waits
# for one more press. A press after a screenshot's F12 ends it either way; in
# the usual case the game has gone and the second press reaches no one.
end_after_latency() {
  wait_for_screen 10 "the closing picture" shows picture @ "$run_dir/thanks.pcx"
  xdo key Escape
  xdo key F12
  xdo key Escape
}

window_differs_from() { [[ $(window_digest) != "$1" ]]; }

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
through_to_the_game un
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
check_picture 4:3
xdo key alt+Return
expect_size 960x720
check_picture 4:3

step "another window takes the focus: time stands still, and goes on when it comes back"
xmessage -geometry -0-0 "elsewhere" >/dev/null 2>&1 &
other_pid=$!
other=$(timeout 10 xdotool search --sync --onlyvisible --class '^Xmessage$' | head -1)
[[ -n "$other" ]] || fail "no other window"
focus_on "$other"
wait_for_window_stillness "the game standing still without the focus"
focus_on "$window"
wait_for 10 "the game going on with the focus back" window_differs_from "$still"

step "latency: Escape in the frame loop until the closing picture shows"
latency closing "$window" >"$work/closing.ms"
end_after_latency
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"

# ---- options ----------------------------------------------------------------------
step "--screenshot-dir, --sound, --no-focus-pause, square pixels at twice the size"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
start_game --screenshot-dir "$work/shots" --sound --no-focus-pause --aspect=square --scale 2
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
expect_size 640x400
in_run_dir=$(shots)
shot_dir=$work/shots
through_to_the_game un
check format "$shot"
shot_dir=$run_dir
(($(shots) == in_run_dir)) || fail "a screenshot went into the run directory"
shot_dir=$work/shots
check_picture square
focus_on "$other"
moving_a=$(window_digest)
wait_for 10 "the game going on without the focus" window_differs_from "$moving_a"
focus_on "$window"
latency closing "$window" >>"$work/closing.ms"
end_after_latency
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"
shot_dir=$run_dir
# The title's two cues, 2000 Hz for 50 ms and then 3000 Hz for 50 ms; then
# the explosions' 1000 Hz for 20 ms. The second cue replaces the first the
# moment the game sounds it, after a wait of 50 ms by the clock: the audio
# thread, which may run behind or ahead under load, has played the first for
# about that long, with no silence or a little between them.
"$python" - "$work/sound.raw" <<'PY' || fail "the title's cues did not sound"
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
# Each half-period of the square wave as its length in samples (48 kHz):
# 12 at 2000 Hz, 8 at 3000 Hz; silence between sounds is left out.
halves, start, sign = [], 0, 0
for i, sample in enumerate(samples):
    now = (sample > 0) - (sample < 0)
    if now != sign:
        if sign != 0:
            halves.append(i - start)
        start, sign = i, now
kinds = ["2000" if abs(length - 12) <= 1 else "3000" if abs(length - 8) <= 1 else "other"
         for length in halves]
# The first cue's half-periods, then the second's, up to the next other sound.
at = kinds.index("2000") if "2000" in kinds else len(kinds)
low = 0
while at < len(kinds) and kinds[at] != "3000":
    low += kinds[at] == "2000"
    at += 1
high = 0
while at < len(kinds) and kinds[at] != "2000" and (kinds[at] == "3000" or high == 0):
    high += kinds[at] == "3000"
    at += 1
print(f"sound: {low} half-periods at 2000 Hz, then {high} at 3000 Hz")
# 50 ms at 3000 Hz: 300 half-periods; at 2000 Hz up to 200.
if abs(high - 300) > 3 or not 20 <= low <= 203:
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
  through_to_the_game un
  latency closing "$window" >>"$work/closing.ms"
  end_after_latency
  wait_for_end 10
  ((exit_code == 0)) || fail "exit code $exit_code"
done
echo "closing picture: $(percentiles "$work/closing.ms")"

echo "PASS"
