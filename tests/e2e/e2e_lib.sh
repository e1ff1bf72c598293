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
  echo "FAIL: $*"
  echo "--- game's output"
  cat "$work"/game*.log 2>/dev/null
  if [[ -n "${E2E_KEEP:-}" ]]; then cp "$run_dir"/escadrille-*.png "$E2E_KEEP"/ 2>/dev/null; fi
  exit 1
}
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

# Starts the game in the run directory with the options given, its output
# into "$work/game<n>.log", and waits for its window; sets game_pid and window.
run=0
start_game() {
  run=$((run + 1))
  (cd "$run_dir" && LD_PRELOAD=$game_preload exec "$game_binary" "$@") >"$work/game$run.log" 2>&1 &
  game_pid=$!
  window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Escadrille$' | head -1)
  [[ -n "$window" ]] || fail "no window appeared"
  xdo windowfocus --sync "$window" || true
}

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
  local shot
  shot=$(printf '%s/escadrille-%04d.png' "$run_dir" "$before")
  # The file appears before it is written; a loaded machine may pause the
  # game half-way. A whole PNG ends with its IEND chunk and a checksum.
  for _ in $(seq 100); do
    [[ $(tail -c 8 "$shot" | head -c 4) == IEND ]] && break
    sleep 0.02
  done
  [[ $(tail -c 8 "$shot" | head -c 4) == IEND ]] || fail "F12's screenshot was never finished"
  echo "$shot"
}

# Escape held until the flame splash has seen it and the screen has gone
# black, then released: the title, which waits for Escape to come up, then
# stands whole at once.
leave_splash() {
  local black
  xdo keydown Escape
  for _ in $(seq 50); do
    sleep 0.1
    black=$(screenshot)
    "$python" "$here/check_screens.py" ink "$black" 0 0 0 320 200 64000 2>/dev/null && break
  done
  check ink "$black" 0 0 0 320 200 64000
  xdo keyup Escape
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
