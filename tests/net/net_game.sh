#!/usr/bin/env bash
# Whole online games of Escadrille itself, without windows, between processes
# on this machine, the joiners and spectators reaching the host through the
# relay (50 ms each way, 20 ms of jitter, 5% lost, 1% doubled). Each machine
# takes its keys from a demo made for it (with new games and pauses in it) and
# records the game. The recordings of all must be the same file, and it must
# verify offline: every frame's world equal to that of a local playback of
# the merged keys. Loopback only, every process bounded in time.
#
#   net_game.sh ESCADRILLE RELAY DATA_DIR PORT SCENARIO FRAMES [ASTRAY]
#
# Scenarios:
#   leave  a host with two players, two joiners with one each and a spectator
#          from the start; one joiner presses Escape half-way and leaves.
#   2|3|4  that many machines, four players in all, and a spectator that comes
#          half-way through; none leaves.
#   desync a host, and a joiner whose world goes astray (ASTRAY, the game
#          built with a step that adds a point now and then): both stop, name
#          the frame, and write their demos of the game so far, the host's
#          verifying offline and the joiner's not, from the frame it went astray.
#   signal a host without a window, waiting for a joiner and then playing,
#          ends at SIGTERM through its own shutdown (exit code 143).
set -euo pipefail
escadrille=$1 relay=$2 data=$3 port=$4 scenario=$5 frames=${6:-1500} astray=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() {
  echo "FAIL: $*"
  for f in *.txt *.err; do [[ -f $f ]] && { echo "--- $f"; tail -40 "$f"; }; done
  exit 1
}

limit=$((frames * 45 / 1000 + 60))
"$relay" --listen $((port + 1)) --to "$port" --delay 50 --jitter 20 --loss 0.05 --duplicate 0.01 \
  --seed 3 --seconds $((limit + 10)) >relay.txt &
pids+=($!)

machine() { # NAME ARGS...
  local name=$1 game=$escadrille
  shift
  [[ $name == join1 && -n $astray ]] && game=$astray
  timeout "$limit" "$game" --windowless --data-dir "$data" --save-dir . \
    --record "$name.demo" "$@" >"$name.txt" 2>"$name.err" &
  pids+=($!)
}
# A joiner with COUNT players; its keys are for any of PLAYERS, the slots it
# may be given, for the joiners come in either order.
joiner() { # NAME SEED PLAYERS COUNT [ESCAPE_FROM]
  python3 "$here/make_input_demo.py" "$2" "$frames" "$3" "$1-keys.demo" ${5:+"$5"}
  machine "$1" --join "127.0.0.1:$((port + 1))" --players "$4" --input-from "$1-keys.demo"
}
host() { # MACHINES PLAYERS
  python3 "$here/make_input_demo.py" 11 "$frames" "$(seq -s '' 1 "$2")" host-keys.demo
  machine host --host "$port" --machines "$1" --players "$2" --input-from host-keys.demo --seed 1234
}

case $scenario in
  signal)
    # stops NAME PID: SIGTERM ends the machine within seconds, with 143.
    stops() {
      local code=0
      kill -TERM "$2"
      timeout 10 tail --pid="$2" -f /dev/null || fail "$1 did not hear SIGTERM"
      wait "$2" || code=$?
      [[ $code == 143 ]] || fail "$1 ended with exit code $code, not 143"
    }
    host 2 1
    sleep 2 # listening, waiting for a joiner that does not come
    stops "the waiting host" "${pids[1]}"
    host 2 1
    joiner join1 12 2 1
    sleep 4 # playing
    stops "a playing joiner" "${pids[3]}"
    stops "a playing host" "${pids[2]}"
    echo "PASS: SIGTERM ends a machine without a window, waiting or playing"
    exit 0
    ;;
  desync)
    host 2 2
    joiner join1 12 34 2
    codes=()
    for pid in "${pids[@]:1}"; do
      code=0
      wait "$pid" || code=$?
      codes+=("$code")
    done
    [[ ${codes[*]} == "1 1" ]] || fail "the machines ended with exit codes ${codes[*]}, not 1 and 1"
    frame=$(sed -n 's/.*disagree from frame \([0-9]*\) on.*/\1/p' host.err | head -1)
    [[ -n $frame ]] || fail "the host named no frame"
    grep -q "disagree from frame $frame on" join1.err || fail "the joiner named another frame"
    [[ -f desync-$frame-machine-0.demo && -f desync-$frame-machine-1.demo ]] ||
      fail "no demo of each machine beside its score file: $(ls)"
    "$escadrille" --verify "desync-$frame-machine-0.demo" --data-dir "$data" >verify-host.txt ||
      fail "the host's demo does not verify: $(cat verify-host.txt)"
    if "$escadrille" --verify "desync-$frame-machine-1.demo" --data-dir "$data" >verify-join.txt 2>&1; then
      fail "the joiner's demo verifies"
    fi
    astray_at=$(grep -o "frame [0-9]*" verify-join.txt | head -1 | cut -d' ' -f2)
    [[ -n $astray_at ]] && ((astray_at <= frame)) ||
      fail "the joiner's demo names no frame before $frame: $(cat verify-join.txt)"
    # The same keys: each machine's build plays its demo to that frame, and
    # the two worlds show where they part, in player 1's score.
    "$escadrille" --dump-world "$astray_at" "desync-$frame-machine-0.demo" --data-dir "$data" \
      >world-0.json || fail "no world of the host after frame $astray_at"
    "$astray" --dump-world "$astray_at" "desync-$frame-machine-1.demo" --data-dir "$data" \
      >world-1.json || fail "no world of the joiner after frame $astray_at"
    python3 - world-0.json world-1.json <<'PY' || fail "the two worlds do not part in player 1's score"
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
assert a["players"][0]["score"] + 1 == b["players"][0]["score"], (a["players"][0], b["players"][0])
a["players"][0]["score"] = b["players"][0]["score"]
assert a == b
PY
    echo "PASS: the machines disagree from frame $frame on; the joiner went astray at frame $astray_at"
    exit 0
    ;;
  leave)
    host 3 2
    joiner join1 12 34 1
    joiner join2 13 34 1 $((frames / 2))
    machine watcher --watch "127.0.0.1:$((port + 1))"
    playing=(host join1) watching=(watcher)
    ;;
  2 | 3 | 4)
    machines=$scenario
    case $machines in
      2) host 2 2 && joiner join1 12 34 2 && playing=(host join1) ;;
      3) host 3 2 && joiner join1 12 34 1 && joiner join2 13 34 1 && playing=(host join1 join2) ;;
      4) host 4 1 && joiner join1 12 234 1 && joiner join2 13 234 1 && joiner join3 14 234 1 &&
        playing=(host join1 join2 join3) ;;
    esac
    # Half-way through, a spectator comes; it plays the game so far quietly.
    sleep $((frames * 30 / 2000))
    machine watcher --watch "127.0.0.1:$((port + 1))"
    watching=(watcher)
    ;;
  *) fail "no scenario '$scenario'" ;;
esac
for pid in "${pids[@]:1}"; do wait "$pid" || fail "a machine failed (exit $?)"; done

hash=$(sed -n 's/.* hash \([^ ]*\) .*/\1/p' host.txt)
[[ -n $hash ]] || fail "the host reported nothing"
if [[ $scenario == leave ]]; then
  grep -q "left the game" join2.txt || fail "the joiner that pressed Escape did not leave"
  for name in host join1; do
    grep -q "P[34] left the game" "$name.err" || fail "$name was not told who left"
  done
fi
for name in "${playing[@]}" "${watching[@]}"; do
  [[ $(sed -n 's/.* hash \([^ ]*\) .*/\1/p' "$name.txt") == "$hash" ]] || fail "$name ends in another world"
  cmp -s host.demo "$name.demo" || fail "$name recorded another game"
  sed -n 's/^online: \(.*\)/'"$name"': \1/p' "$name.txt"
done
"$escadrille" --verify host.demo --data-dir "$data" || fail "the recording does not verify offline"
echo "PASS: ${#playing[@]} machines and a spectator, one world $hash, equal to a playback of the merged keys"
