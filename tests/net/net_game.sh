#!/usr/bin/env bash
# Whole online games of Escadrille itself, without windows, between processes
# on this machine: a host with two players, two joiners with one each, and a
# spectator, the others reaching the host through the relay (50 ms each way,
# 20 ms of jitter, 5% lost). Each machine takes its keys from a demo made for
# it and records the game; one joiner presses Escape half-way and leaves. The
# recordings of the others must be the same file, and it must verify offline
# with the same hashes. Loopback only, bounded in time.
#
#   net_game.sh ESCADRILLE RELAY DATA_DIR PORT FRAMES
set -euo pipefail
escadrille=$1 relay=$2 data=$3 port=$4 frames=${5:-1500}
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
  for f in *.txt *.err; do [[ -f $f ]] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

limit=$((frames * 45 / 1000 + 60))
"$relay" --listen $((port + 1)) --to "$port" --delay 50 --jitter 20 --loss 0.05 --duplicate 0.01 \
  --seed 3 --seconds $((limit + 10)) >relay.txt &
pids+=($!)
python3 "$here/make_input_demo.py" 11 "$frames" 12 host-keys.demo
# The joiners come in either order: each has keys for both of their players.
python3 "$here/make_input_demo.py" 12 "$frames" 34 join1-keys.demo
python3 "$here/make_input_demo.py" 13 "$frames" 34 join2-keys.demo $((frames / 2))

machine() { # NAME ARGS...
  local name=$1
  shift
  timeout "$limit" "$escadrille" --windowless --data-dir "$data" --save-dir . \
    --record "$name.demo" "$@" >"$name.txt" 2>"$name.err" &
  pids+=($!)
}
machine host --host "$port" --machines 3 --players 2 --input-from host-keys.demo --seed 1234
machine join1 --join "127.0.0.1:$((port + 1))" --input-from join1-keys.demo
machine join2 --join "127.0.0.1:$((port + 1))" --input-from join2-keys.demo
machine watcher --watch "127.0.0.1:$((port + 1))"
for pid in "${pids[@]:1}"; do wait "$pid" || fail "a machine failed (exit $?)"; done

hash=$(sed -n 's/.* hash \([^ ]*\) .*/\1/p' host.txt)
[[ -n $hash ]] || fail "the host reported nothing"
grep -q "left the game" join2.txt || fail "the joiner that pressed Escape did not leave"
for name in host join1; do
  grep -q "P[34] left the game" "$name.err" || fail "$name was not told who left"
done
for name in host join1 watcher; do
  [[ $(sed -n 's/.* hash \([^ ]*\) .*/\1/p' "$name.txt") == "$hash" ]] || fail "$name ends in another world"
  cmp -s host.demo "$name.demo" || fail "$name recorded another game"
  sed -n 's/^online: \(.*\)/'"$name"': \1/p' "$name.txt"
done
"$escadrille" --verify host.demo --data-dir "$data" || fail "the recording does not verify offline"
echo "PASS: four machines, one world $hash"
