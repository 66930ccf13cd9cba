#!/usr/bin/env bash
# lumivar-sim as a whole process: start-up on 2,400 and 16,384 LEDs, and the throughput of 100k
# link events on the 2,400-LED chassis (events per second, start-up taken off).
#
#   bench/sim_bench.sh [SIM [AGENT]]      # RUNS=5 EVENTS=100000 CPU=3 to change
#
# SIM defaults to build/release/tools/sim/lumivar-sim, AGENT to the library it loads by itself.
#
# The chassis are those of agent_bench (line cards of 144 ports, card, fabric, supervisor,
# fan-tray, supply and chassis LEDs). Each figure is the median of RUNS runs, interleaved
# (start-up 2,400, start-up 16,384, events, then again), pinned to one CPU with taskset when
# there is one. Figures are wall time on whatever else the machine runs: compare them only
# with figures of the same host, taken in the same session.
set -euo pipefail

sim=${1:-build/release/tools/sim/lumivar-sim}
agent=()
[[ -n ${2:-} ]] && agent=(--agent "$2")
runs=${RUNS:-5}
events=${EVENTS:-100000}
[[ -x $sim ]] || { echo "sim_bench: no simulator at $sim (build the release preset)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# chassis LINECARDS FILE: the platform state of a chassis and `start`.
chassis() {
  local cards=$1 out=$2 c cage lane
  {
    echo "cell 1 supervisor"
    echo "redundancy 2"
    echo "ledset system 10"
    echo "ledset beacon 5"
    for ((c = 1; c <= cards; c++)); do
      local leds="" ports=""
      for ((cage = 1; cage <= 36; cage++)); do
        for ((lane = 1; lane <= 4; lane++)); do
          leds+=" Ethernet$c/$cage/$lane"
          echo "port Ethernet$c/$cage/$lane enabled=1 link=2"
        done
      done
      echo "led$leds Linecard$c Linecard$c/Module1"
      echo "card Linecard$c state=5 type=1"
    done
    for ((c = 1; c <= 16; c++)); do
      echo "led Fabric$c"
      echo "card Fabric$c state=5 type=2"
    done
    for ((c = 1; c <= 8; c++)); do echo "led Active$c"; done
    for ((c = 1; c <= 24; c++)); do
      echo "led FanTray$c"
      echo "fan FanTray$c/1 tray=FanTray$c hw=1"
      echo "fan FanTray$c/2 tray=FanTray$c hw=1"
    done
    for ((c = 1; c <= 12; c++)); do
      echo "led PowerSupply$c"
      echo "psu PowerSupply$c state=3"
    done
    echo "led Status1 MultiFan1 MultiLineCard1 MultiFabricCard1 MultiPowerSupply1"
    echo "start"
  } >"$out"
}

chassis 16 "$work/start-2400.lsim"
chassis 112 "$work/start-16384.lsim"
# The link events: every port in a shuffled order, down on the first pass, up on the next.
cp "$work/start-2400.lsim" "$work/events-2400.lsim"
grep -o 'Ethernet[0-9/]*' "$work/start-2400.lsim" | sort -u | shuf --random-source=<(yes) >"$work/ports"
awk -v n="$events" 'BEGIN { while ((getline p < ARGV[1]) > 0) ports[k++] = p; ARGV[1] = "";
  for (i = 0; i < n; i++) printf "port %s link=%d\n", ports[i % k], (int(i / k) % 2) ? 2 : 1 }' \
  "$work/ports" >>"$work/events-2400.lsim"

pin=()
if command -v taskset >/dev/null && cpu=${CPU:-$(awk '{print $39}' /proc/self/stat)}; then
  pin=(taskset -c "$cpu")
fi

# seconds SCRIPT: the wall time of one whole run.
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "${pin[@]}" "$sim" "${agent[@]}" "$1" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/s2400"; : >"$work/s16384"; : >"$work/ev"
for ((r = 0; r < runs; r++)); do
  seconds "$work/start-2400.lsim" >>"$work/s2400"
  seconds "$work/start-16384.lsim" >>"$work/s16384"
  seconds "$work/events-2400.lsim" >>"$work/ev"
done
s2400=$(median <"$work/s2400")
s16384=$(median <"$work/s16384")
ev=$(median <"$work/ev")

echo "Host: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'); $(nproc) CPUs;" \
  "$(lscpu 2>/dev/null | awk -F: '/L[123][di]? cache/ { gsub(/^ +/, "", $2); printf "%s%s %s", s, $1, $2; s = ", " }');" \
  "${pin[*]:-not pinned}; median of $runs runs"
awk -v a="$s2400" -v b="$s16384" -v e="$ev" -v n="$events" 'BEGIN {
  printf "start-up   2,400 LEDs   %8.1f ms\n", a / 1000
  printf "start-up  16,384 LEDs   %8.1f ms\n", b / 1000
  printf "events     2,400 LEDs   %8.1f ms for %d link events after start-up: %.0f events/s\n",
    (e - a) / 1000, n, n * 1000000 / (e - a) }'
