#!/usr/bin/env bash
# What the programs cost while they have nothing to do: starts the system as scripts/run does, and
# the idle programs also alone (glenrick on a silent bus, fenwold without a client, kestrun waiting
# for commands), lets them settle, then reports for a sampling window (60 s by default) each
# program's CPU in % of one core and every thread that woke more than once a second.
#
#   bench/idle_cpu.sh [-b build-folder] [-t seconds] [-w settle-seconds] [-n] [alone] [system]
#
# -n runs everything in a network namespace of its own (root only), so that the system's fixed
# ports cannot collide with a scripts/run or a test run of another checkout, and two builds can
# be measured side by side at the same time.
#
# The build folder defaults to build/run (the one scripts/run builds; it is built here as there when
# its programs are missing). Figures come from the kernel's per-thread run time
# (/proc/<pid>/task/<tid>/schedstat) and context-switch counts; one line per figure as
# "name: value unit", each program's busiest threads indented below it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
root=$(repo_root)
build="$root/build/run"
seconds=60
settle=10
scenarios=()
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build=$(cd "$2" && pwd); shift 2 ;;
    -t) seconds=$2; shift 2 ;;
    -w) settle=$2; shift 2 ;;
    -n) own_network=1; shift ;;
    alone|system) scenarios+=("$1"); shift ;;
    *) echo "usage: bench/idle_cpu.sh [-b build-folder] [-t seconds] [-w settle-seconds] [-n] [alone] [system]" >&2; exit 2 ;;
  esac
done
if [ "${own_network:-0}" = 1 ] && [ "${IDLE_CPU_OWN_NETWORK:-0}" != 1 ]; then
  # Again, inside a network namespace whose loopback is up (the options minus -n).
  args=(-b "$build" -t "$seconds" -w "$settle" "${scenarios[@]}")
  exec unshare --net env IDLE_CPU_OWN_NETWORK=1 bash -c 'ip link set lo up && exec "$0" "$@"' "${BASH_SOURCE[0]}" "${args[@]}"
fi
[ ${#scenarios[@]} -gt 0 ] || scenarios=(alone system)
bin="$build/bin"
if [ ! -x "$bin/glenrick" ] || [ ! -x "$bin/sim-canhub" ]; then
  ensure_packages
  configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi

work=$(mktemp -d /tmp/idle-cpu-XXXXXX)
pids=()
stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[$i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[$i]}" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# A TCP port of loopback that nobody listens on.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# hub <folder> <bus>...: a bus hub of its own, up when its first bus answers.
hub() {
  local folder=$1; shift
  mkdir -p "$folder"
  "$bin/sim-canhub" "$folder" "$@" >"$work/hub-${folder##*/}.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -S "$folder/$1" ] && "$bin/sim-canctl" "$folder" status >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "idle_cpu: the hub in $folder did not start" >&2
  exit 1
}

# One line per thread of the processes: "pid tid run-ns switches comm".
snapshot() {
  local pid task run wait slices
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      read -r run wait slices <"$task/schedstat" 2>/dev/null || continue
      echo "$pid ${task##*/} $run $(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$task/status" 2>/dev/null) \
$(tr ' ' '_' <"$task/comm" 2>/dev/null)"
    done
  done
}

# measure <label:pid>...: one sampling window for all of them at once; prints each program's CPU
# and its threads that woke more than once a second (busiest first).
measure() {
  local pairs=("$@") list=() pair
  for pair in "${pairs[@]}"; do list+=("${pair##*:}"); done
  snapshot "${list[@]}" >"$work/before"
  sleep "$seconds"
  snapshot "${list[@]}" >"$work/after"
  for pair in "${pairs[@]}"; do
    local label=${pair%:*} pid=${pair##*:}
    if [ ! -d "/proc/$pid" ]; then
      echo "idle_${label}_cpu: ended before the end of the window"
      continue
    fi
    awk -v pid="$pid" -v label="$label" -v secs="$seconds" '
      FNR == NR { if ($1 == pid) { run[$2] = $3; sw[$2] = $4 } next }
      $1 == pid {
        cpu = ($3 - run[$2]) / 1e9 / secs * 100
        wakes = ($4 - sw[$2]) / secs
        total += cpu
        if (wakes > 1) printf "%.6f   thread %-15s %8.1f wakes/s %7.3f %%\n", cpu + wakes * 1e-6, $5, wakes, cpu | "sort -rn | cut -c10-"
      }
      END { close("sort -rn | cut -c10-"); printf "idle_%s_cpu: %.3f %%\n", label, total }' \
      "$work/before" "$work/after" | awk '/^idle_/ { print; next } { rest = rest $0 "\n" } END { printf "%s", rest }'
  done
}

# The idle programs alone, side by side, each on buses of its own.
alone() {
  echo "Alone: glenrick on a silent bus, fenwold without a client, kestrun waiting for commands"
  hub "$work/silent" can0
  SIMCAN_DIR="$work/silent" HOME="$work" "$bin/glenrick" -n -i 0 -p "$(free_port)" >"$work/glenrick.log" 2>&1 &
  pids+=($!)
  local glenrick=$!
  hub "$work/flash" can3
  mkdir -p "$work/fenwold"
  SIMCAN_DIR="$work/flash" HOME="$work/fenwold" "$bin/fenwold" -n -i 3 -p "$(free_port)" >"$work/fenwold.log" 2>&1 &
  pids+=($!)
  local fenwold=$!
  # kestrun on a fake board tree, its console held by a test station that connects and then waits.
  local board="$work/board"
  "$bin/sim-teststation" tree "$board" orlanne >/dev/null
  mkdir -p "$work/standins"
  for cmd in sync shutdown reboot date hwclock ifup ifdown ifconfig stty fbset ts_calibrate; do
    printf '#!/bin/sh\nexit 0\n' >"$work/standins/$cmd"
    chmod 755 "$work/standins/$cmd"
  done
  printf '#!/bin/sh\nexit 1\n' >"$work/standins/pidof" && chmod 755 "$work/standins/pidof"
  printf 'connect\nsend 0000 01\nstatus 0F00\nreply 0001 A1 11\nwait %d\n' $(((settle + seconds + 30) * 1000)) \
    >"$work/station.script"
  "$bin/sim-teststation" run "$board" "$work/station.script" >"$work/station.log" 2>&1 &
  pids+=($!)
  sleep 0.5
  PATH="$work/standins:$PATH" NOZZLE_SYSROOT="$board" "$bin/kestrun" >"$work/kestrun.log" 2>&1 &
  pids+=($!)
  local kestrun=$!
  sleep "$settle"
  measure "glenrick_silent_bus:$glenrick" "fenwold_without_client:$fenwold" "kestrun_waiting:$kestrun"
  stop_all
}

# The system as scripts/run starts it (the same hub, glenrick and scripts/run.d/), on its ports.
system() {
  echo "System: the programs of scripts/run"
  local port
  for port in 41264 41270 41280 41364 41365; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "idle_cpu: port $port is in use (a scripts/run already running?): system skipped" >&2
      return 0
    fi
  done
  local bus="$work/bus" logs="$work/logs" state="$work/state" f b
  mkdir -p "$logs" "$state"
  local buses=(can0)
  for f in "$root"/scripts/run.d/*.buses; do
    [ -f "$f" ] || continue
    for b in $(grep -v '^#' "$f"); do [[ " ${buses[*]} " == *" $b "* ]] || buses+=("$b"); done
  done
  hub "$bus" "${buses[@]}"
  export SIMCAN_DIR="$bus"
  local programs=()
  start_bg() {
    local name=$1; shift
    "$@" >"$logs/$name.log" 2>&1 &
    pids+=($!)
    programs+=("$name:$!")
  }
  start_once() { start_bg "$@"; }
  start_bg glenrick "$bin/glenrick" -n -i 0
  sleep 0.3
  for f in "$root"/scripts/run.d/*.sh; do
    [ -f "$f" ] || continue
    # shellcheck source=/dev/null
    . "$f" >/dev/null
  done
  unset SIMCAN_DIR
  sleep "$settle"
  local running=() pair
  for pair in "${programs[@]}"; do
    if [ -d "/proc/${pair##*:}" ]; then running+=("$pair"); else echo "  (${pair%:*} has ended)"; fi
  done
  measure "${running[@]}"
  stop_all
}

echo "Build: $build; window ${seconds} s after ${settle} s; load $(cut -d' ' -f1-3 /proc/loadavg)"
for s in "${scenarios[@]}"; do "$s"; done
