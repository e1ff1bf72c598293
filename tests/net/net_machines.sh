#!/usr/bin/env bash
# Whole online games of the toy game between processes on this machine, over
# real ENet sockets on 127.0.0.1, the joiners reaching the host through the
# relay that delays, jitters, loses, doubles and reorders. Every process is
# bounded in time; the relay stops by itself.
#
#   net_machines.sh BIN_DIR PORT SCENARIO [MACHINES FRAMES]
#
# Scenarios: play (MACHINES machines, FRAMES frames each), leave, spectator,
# version, desync, garbage, gone-at-start.
set -euo pipefail
bin=$1 port=$2 scenario=$3 machines=${4:-2} frames=${5:-1000}
relay_port=$((port + 1))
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

# 50 ms each way with 20 ms of jitter, 5% lost, 1% doubled.
start_relay() {
  local seconds=$1
  "$bin/net_relay" --listen "$relay_port" --to "$port" --delay 50 --jitter 20 --loss 0.05 \
    --duplicate 0.01 --seed 7 --seconds "$seconds" >relay.txt &
  pids+=($!)
}

# peer NAME SECONDS ARGS...: a machine in the background, bounded in time.
peer() {
  local name=$1 seconds=$2
  shift 2
  timeout "$seconds" "$bin/net_peer" --limit-seconds "$seconds" "$@" >"$name.txt" 2>"$name.err" &
  pids+=($!)
  eval "pid_$name=$!"
}

field() { # field NAME KEY: a value from a machine's report
  sed -n "s/.* $2 \([^ ]*\).*/\1/p" "$1.txt"
}

wait_all() {
  local pid
  for pid in "$@"; do wait "$pid" || fail "a machine failed (exit $?)"; done
}

# Same hash, same keys, and the hash a playback of those keys gives.
check_agreement() {
  local first=$1 name playback
  shift
  playback=$("$bin/net_peer" --playback "$first.keys" | sed -n 's/.*hash \([^ ]*\).*/\1/p')
  for name in "$first" "$@"; do
    [[ $(field "$name" frames) == "$frames" ]] || fail "$name played $(field "$name" frames) frames"
    [[ $(field "$name" hash) == "$playback" ]] || fail "$name ends in another world"
    cmp -s "$first.keys" "$name.keys" || fail "$name confirmed other keys"
    [[ $(field "$name" desync) == -1 ]] || fail "$name found the machines disagreeing"
    echo "$name: rollbacks $(field "$name" rollbacks), longest $(field "$name" longest)," \
      "frames played again $(field "$name" replayed), waits $(field "$name" waits)," \
      "bytes sent per second $(field "$name" bytes-per-second), dropped $(field "$name" dropped)"
  done
  echo "every machine ends in world $playback, as the playback of the confirmed keys"
}

seconds_for() { echo $(($1 * 45 / 1000 + 60)); } # frames at 30 ms, and room to spare

case $scenario in
  play)
    limit=$(seconds_for "$frames")
    start_relay $((limit + 30))
    peer host "$limit" --host "$port" --machines "$machines" --frames "$frames" --seed 1 --out host.keys
    names=()
    for ((m = 1; m < machines; m++)); do
      peer "join$m" "$limit" --join "127.0.0.1:$relay_port" --frames "$frames" --seed $((m + 1)) \
        --out "join$m.keys"
      names+=("join$m")
    done
    wait_all "${pids[@]:1}"
    check_agreement host "${names[@]}"
    ;;
  leave)
    # The second of three machines leaves by Escape at frame 400; the others play on.
    frames=900
    start_relay 150
    peer host 120 --host "$port" --machines 3 --frames "$frames" --seed 1 --out host.keys
    peer joinA 120 --join "127.0.0.1:$relay_port" --frames "$frames" --seed 2 --out joinA.keys
    peer leaver 120 --join "127.0.0.1:$relay_port" --frames "$frames" --seed 3 --leave-at 400
    wait_all "${pids[@]:1}"
    check_agreement host joinA
    [[ $(field leaver end) == 4 ]] || fail "the machine that left did not end as one that left"
    grep -q "left the game" host.err || fail "the host did not say who left"
    grep -q "left the game" joinA.err || fail "the other machine was not told who left"
    # No keys of its player after it left; some before. Machine m has player m + 1 here.
    python3 - "$(field leaver machine)" "$(field leaver frames)" <<'PY' || fail "the player who left still had keys"
import struct, sys
player, leave = int(sys.argv[1]) + 1, int(sys.argv[2])
data = open("host.keys", "rb").read()
keys = struct.unpack("<%dI" % (len(data) // 4), data)
mask = sum(1 << (player - 1 + 4 * k) for k in range(5))
before = sum(1 for k in keys[:leave] if k & mask)
after = sum(1 for k in keys[leave:] if k & mask)
print("player %d: %d frames with keys before frame %d, %d after" % (player, before, leave, after))
sys.exit(0 if before > 0 and after == 0 else 1)
PY
    ;;
  gone-at-start)
    # One of three machines hangs up once it has the start, before the host
    # plays frame 0: it leaves at frame 0, and the others play on without it.
    frames=300
    peer host 60 --host "$port" --machines 3 --frames "$frames" --seed 1 --out host.keys
    peer joinA 60 --join "127.0.0.1:$port" --frames "$frames" --seed 2 --out joinA.keys
    peer gone 60 --join "127.0.0.1:$port" --frames "$frames" --seed 3 --hang-up-at-start
    wait_all "${pids[@]}"
    check_agreement host joinA
    for name in host joinA; do
      grep -q "stopped answering and left" "$name.err" || fail "$name was not told who went"
    done
    ;;
  spectator)
    # Two spectators: one from the start, one that comes at frame 300 or so.
    frames=900
    start_relay 150
    peer host 120 --host "$port" --machines 2 --frames "$frames" --seed 1 --out host.keys
    peer joinA 120 --join "127.0.0.1:$relay_port" --frames "$frames" --seed 2 --out joinA.keys
    peer early 120 --watch "127.0.0.1:$relay_port" --frames "$frames" --out early.keys
    # Once the host says it is past frame 300 (it says so every 100 frames).
    for _ in $(seq 1200); do
      grep -q "frame 300" host.err && break
      sleep 0.1
    done
    grep -q "frame 300" host.err || fail "the game did not reach frame 300"
    peer late 120 --watch "127.0.0.1:$relay_port" --frames "$frames" --out late.keys
    wait_all "${pids[@]:1}"
    check_agreement host joinA early late
    ;;
  version)
    peer host 20 --host "$port" --machines 2 --frames 100 --seed 1
    peer other 20 --join "127.0.0.1:$port" --frames 100 --version toy-2
    wait "$pid_other" || fail "the refused machine failed"
    grep -q "the host plays version toy-1 (protocol 1), this is version toy-2" other.txt ||
      fail "the refused machine did not say why"
    [[ $(field other end) == 1 ]] || fail "the other version was not refused"
    peer protocol 20 --join "127.0.0.1:$port" --frames 100 --protocol 2
    wait "$pid_protocol" || fail "the refused machine failed"
    grep -q "protocol 1), this is version toy-1 (protocol 2)" protocol.txt ||
      fail "the other protocol was not refused with a reason"
    # The host said so too, and plays on with the right one.
    peer good 30 --join "127.0.0.1:$port" --frames 100 --seed 2 --out good.keys
    frames=100
    wait_all "$pid_host" "$pid_good"
    grep -q "refused a machine of version toy-2 (protocol 1)" host.err ||
      fail "the host did not say whom it refused"
    ;;
  desync)
    # The joiner's game goes its own way from frame 200: both machines stop at
    # the next compared frame, and say which.
    peer host 60 --host "$port" --machines 2 --frames 900 --seed 1
    peer joinA 60 --join "127.0.0.1:$port" --frames 900 --seed 2 --stray-from 200
    wait_all "$pid_host" "$pid_joinA"
    for name in host joinA; do
      [[ $(field "$name" desync) == 224 ]] || fail "$name did not stop at frame 224"
      grep -q "the machines disagree from frame 224 on" "$name.txt" || fail "$name did not say so"
      (($(field "$name" frames) < 300)) || fail "$name played on"
    done
    ;;
  garbage)
    # Datagrams that are no ENet, and ENet packets that are no game's, at a
    # game being played: dropped, counted, and the game goes on unchanged.
    frames=600
    peer host 60 --host "$port" --machines 2 --frames "$frames" --seed 1 --out host.keys
    peer joinA 60 --join "127.0.0.1:$port" --frames "$frames" --seed 2 --out joinA.keys
    "$bin/net_garbage" "$port" 2000 >garbage.txt || fail "the garbage sender failed"
    wait_all "$pid_host" "$pid_joinA"
    check_agreement host joinA
    dropped=$(field host dropped)
    nobody=$(field host nobody)
    ((dropped + nobody > 0)) || fail "the host counted none of the garbage"
    echo "the host dropped $dropped malformed packets and $nobody from no player"
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac
echo "PASS: $scenario"
