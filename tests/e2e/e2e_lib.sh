# What the end-to-end scripts share, sourced by them: a work directory
# cleaned on exit, a virtual X display of its own, the run directory with the
# game's pictures, bounded xdotool calls and the game's F12 screenshots.
#
# The sourcing script sets `here` (its own directory), `game_binary`,
# `play_dir` (where the pictures are made) and `keep_loaded` (the library
# built from keep_libraries_loaded.cpp, or empty) before it sources this.

python=/usr/bin/python3  # Debian's, with PIL

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
run_dir="$work/run"
# The game's settings file of its own, written with the defaults on the first
# run: whatever keys the machine's player chose play no part in a test.
export XDG_CONFIG_HOME="$work/config"

cleanup() {
  [[ -n "$game_pid" ]] && kill -KILL "$game_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# E2E_KEEP=DIR keeps the screenshots of a failed run there, for a look.
fail() {
  echo "FAIL: $*" >&2
  # Inside $(...) the exit would end only the subshell: the script is told.
  if ((BASHPID != $$)); then
    kill -USR1 $$
    exit 1
  fi
  failed
}
failed() {
  echo "--- game's output"
  cat "$work"/game*.log 2>/dev/null
  if [[ -n "${E2E_KEEP:-}" ]]; then cp "$run_dir"/escadrille-*.png "$E2E_KEEP"/ 2>/dev/null; fi
  exit 1
}
trap failed USR1
step() { echo "== $*"; }

# A display of our own (1024x768 unless given), without auto-repeat unless a
# step asks for it.
start_display() {
  Xvfb -displayfd 4 -noreset -screen 0 "${1:-1024x768}x24" -nolisten tcp 4>"$work/xvfb.dpy" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$work/xvfb.dpy" ]] && break; sleep 0.05; done
  [[ -s "$work/xvfb.dpy" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/xvfb.dpy")"
  export SDL_VIDEODRIVER=x11
  # In the sanitizer build a leak changes the exit code; the system
  # libraries' own lasting allocations are not ours, and are suppressed by
  # the library's name only.
  export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp
  xset r off
}

# The directory the game runs in, with a copy of its pictures.
make_run_dir() {
  mkdir -p "$run_dir"
  compgen -G "$play_dir/*.pcx" >/dev/null || fail "no pictures in '$play_dir'"
  cp "$play_dir"/*.pcx "$run_dir"/
}

xdo() { timeout 10 xdotool "$@"; }

# Holds the keys given for $1 seconds. Keypad keys go by X keycode (keypad
# 8/4/2/6 = 80/83/88/85, keypad 0 = 90): their names would press Num Lock.
hold() {
  local seconds=$1
  shift
  xdo keydown --delay 0 "$@"
  sleep "$seconds"
  xdo keyup --delay 0 "$@"
}

# One of check_screens.py's checks on the screenshots; a failed one fails the test.
check() { "$python" "$here/check_screens.py" "$@" || fail "check $*"; }

# Libraries stay loaded in the game until the leak check, so that it sees
# their globals and can name them. The sanitizer's runtime, if the game has
# one, must come first among the preloaded libraries.
game_preload=""
if [[ -n "$keep_loaded" ]]; then
  game_preload=$(readlink -f "$keep_loaded")
  asan_runtime=$(ldd "$game_binary" | awk '$1 ~ /^libasan\.so/ { print $3 }')
  [[ -z "$asan_runtime" ]] || game_preload=$asan_runtime:$game_preload
fi

# Every game starts from this generator state, not from the time of day: the
# enemies then fly the same way in every run until a shot or a craft first
# touches one. From this seed none comes near the corners of players 1 and 2,
# nor into the rows player 1's first shots fly along, for the first 400
# frames, as window_seed_test checks. E2E_SEED=N tries another one.
game_seed=${E2E_SEED:-3059}

# Starts the game in the run directory with the options given, its output
# into "$work/game<n>.log", and waits for its window; sets game_pid and window.
run=0
start_game() {
  run=$((run + 1))
  (cd "$run_dir" && LD_PRELOAD=$game_preload exec "$game_binary" --seed "$game_seed" "$@") \
    >"$work/game$run.log" 2>&1 &
  game_pid=$!
  window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Escadrille$' | head -1)
  [[ -n "$window" ]] || fail "no window appeared"
  xdo windowfocus --sync "$window" || true
}

# Runs the command given until it succeeds, for at most $1 seconds; $2 says
# what is waited for. The last try's output goes with the failure.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds + 1)) output
  until output=$("$@" 2>&1); do
    ((SECONDS < deadline)) || fail "not within $seconds s: $what (${output:-no output})"
    sleep 0.05
  done
}

# Where F12 puts the screenshots: the run directory unless --screenshot-dir
# says otherwise.
shot_dir=$run_dir
shots() { ls "$shot_dir"/escadrille-*.png 2>/dev/null | wc -l; }
more_shots_than() { (($(shots) > $1)); }

# A whole PNG ends with its IEND chunk and a checksum.
whole_png() { [[ $(tail -c 8 "$1" 2>/dev/null | head -c 4) == IEND ]]; }

# Taps F12 and waits for the next screenshot; sets shot to its path.
take_screenshot() {
  local before
  before=$(shots)
  xdo key F12
  wait_for 10 "F12's screenshot" more_shots_than "$before"
  (($(shots) == before + 1)) || fail "F12 made $(($(shots) - before)) screenshots"
  shot=$(printf '%s/escadrille-%04d.png' "$shot_dir" "$before")
  # The file appears before it is written; a loaded machine may pause the
  # game half-way.
  wait_for 10 "F12's screenshot written whole" whole_png "$shot"
}

# Taps F12 and waits for the next screenshot; prints its path.
screenshot() {
  take_screenshot
  echo "$shot"
}

# One of check_screens.py's checks, quietly: for wait_for_screen.
shows() { "$python" "$here/check_screens.py" "$@"; }

# Takes screenshots until the command given succeeds on one, for at most $1
# seconds; $2 says what is waited for. Each "@" among the command's arguments
# stands for the screenshot. Sets shot to the one that passed.
wait_for_screen() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds + 1)) output
  while :; do
    take_screenshot
    output=$("${@//@/$shot}" 2>&1) && return
    ((SECONDS < deadline)) || fail "not within $seconds s: $what (${output:-no output})"
    sleep 0.05
  done
}

# Takes screenshots until two in a row hold the same picture; sets shot. Time
# must pass between the two for "the same" to mean "standing still": a frame
# is 30 ms, and the frame loop shows nothing new while it waits on a key.
wait_for_stillness() {
  local deadline=$((SECONDS + 11)) before
  take_screenshot
  while :; do
    before=$shot
    sleep 0.3
    take_screenshot
    shows same "$before" "$shot" >/dev/null 2>&1 && return
    ((SECONDS < deadline)) || fail "not within 10 s: $1"
  done
}

# Holds the keys given until the frame loop has seen them: the picture stands
# still while it waits for them to come up. Then releases them.
hold_until_still() {
  xdo keydown --delay 0 "$@"
  wait_for_stillness "the frame loop waiting on $*"
  xdo keyup --delay 0 "$@"
}

# Holds keys until the craft they fly have moved as far as asked, then
# releases them: move_craft.py's MOVE... -- KEY..., e.g. 1:x:10 -- 85.
move_craft() {
  "$python" "$here/move_craft.py" "$shot_dir" "$run_dir/vq.pcx" 10 "$@" || fail "move_craft $*"
}

# Escape held until the flame splash has seen it and the screen has gone
# black, then released: the title, which waits for Escape to come up, then
# stands whole at once.
leave_splash() {
  xdo keydown Escape
  wait_for_screen 10 "the splash ended by Escape" shows ink @ 0 0 0 320 200 64000
  xdo keyup Escape
}

# The title's hold ends by itself (there is no key for it): the setup screen.
wait_for_setup() {
  wait_for_screen 10 "the setup screen" shows setup @
}

# Escape held until the game's first frame shows, then released: the setup
# screen ends on Escape held across one of its frames, and the game does not
# see a key that went down before it began. $1: a check_screens.py check that
# the first frame passes (its "@" the screenshot).
start_the_game() {
  xdo keydown Escape
  wait_for_screen 10 "the game's first frame" shows "$@"
  xdo keyup Escape
}

# From the splash to the game's first frame, with player 1 named $1.
through_to_the_game() {
  leave_splash
  wait_for_setup
  xdo type --delay 50 "$1"
  wait_for_screen 10 "player 1's name typed" shows player @ 1 "${#1}" 1
  # Player 1's shield bar, under its name.
  start_the_game ink @ 40 7 8 49 1 some
}

# Escape pressed again at the closing picture, which waits for it to come up
# and go down anew. SDL takes a release followed at once by a press of the
# same key (the same millisecond, when a loaded display handles both
# together) for the display's auto-repeat and drops the release: the F12 of
# a screenshot between the two keeps them apart.
escape_again() {
  take_screenshot
  xdo key Escape
}

# Waits up to $1 seconds for the game to end; sets exit_code.
wait_for_end() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$game_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the game did not end within $1 s"
    sleep 0.05
  done
  wait "$game_pid"
  exit_code=$?
  game_pid=""
}
