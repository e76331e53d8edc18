#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (RelWithDebInfo) and runs them all,
# then prints one table of medians. Nothing here is a test: figures depend on
# the machine and on what else runs on it.
#
#   scripts/bench.sh            the full set (about eight minutes)
#   scripts/bench.sh --quick    one short run of each, to see that all work
#
# Environment: BENCH_RUNS (runs of each live measurement, default 3),
# BENCH_SECONDS (length of the real-rate stream, default 30),
# BENCH_BUILD (build folder, default build-bench), BENCH_JOBS (default 2).
#
# What is measured:
#   decoder        the byte step alone (Google Benchmark), mixed and worst case
#   receive path   the real main window offscreen on a fake port: decoder,
#                  readouts, chart and repaints, 16-byte chunks with the event
#                  loop running between them
#   status append  one more Status character at 10, 10,000 and 200,000
#   real rate      the board simulator on a pseudo-terminal at its own pace
#                  (9600 baud), the window under Xvfb: CPU of one core and
#                  bytes lost; once with a harness that embeds the real main
#                  window and counts what it read, once with the program
#                  itself; and once more with the harness writing the same
#                  board-paced stream in every run, for comparisons
#   platform floor a bare window repainting a 4-pixel strip 50 times a
#                  second, and a bare 50 Hz timer: what the platform alone
#                  costs, to read the real-rate figures against; with
#                  images sent through the X socket as the program does,
#                  and through shared memory as Qt does by default
#   line rate      the line kept full, 960 bytes/s, through a pseudo-terminal
#   100x           96,000 bytes/s through a pseudo-terminal: bytes lost
#   recording      the board-paced run again, recording to a capture and a
#                  CSV: the difference to the run without is what recording
#                  costs at the real rate
#   export, replay a capture to CSV without a window (MB of capture per
#                  second), and replayed as fast as possible through the
#                  window offscreen
#   replay moves   a day's capture: its length found, and a seek to its end
#   start-up       process start to window shown, eight ports to probe
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

quick=0
[ "${1:-}" = "--quick" ] && quick=1
runs=${BENCH_RUNS:-3}
seconds=${BENCH_SECONDS:-30}
build=${BENCH_BUILD:-build-bench}
jobs=${BENCH_JOBS:-2}
if [ $quick = 1 ]; then
    runs=1
    seconds=8
fi
# The simulator sends about 96 bytes a second at its usual settings; it stops
# after this many, so a run lasts about $seconds seconds.
sim_bytes=$((96 * seconds))

bash scripts/install-deps.sh test
echo "== build ($build)" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target talvo_to_pc talvo_board_sim \
    talvo_bench_receive talvo_bench_status talvo_bench_live talvo_bench_startup talvo_bench_paint_floor \
    talvo_bench_record talvo_bench_trends talvo_bench_analyze_capture talvo_bench_replay_moves >/dev/null
has_decoder=0
if cmake --build "$build" -j "$jobs" --target talvo_bench_decoder >/dev/null 2>&1; then
    has_decoder=1
fi
bin=$root/$build/bench
sim=$root/$build/talvo_board_sim

work=$(mktemp -d /tmp/talvo-bench.XXXXXX)
results=$work/results.tsv
: >"$results"
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

collect() { grep '^RESULT' | tee -a "$results" >/dev/null; }

# An X server of our own on the first free display from :90.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.05
done

# Starts the simulator on a pseudo-terminal linked at $1 with options $2..;
# waits until it serves and leaves its pid in $sim_pid.
start_sim() {
    local link=$1
    shift
    "$sim" --pty "$link" "$@" >"$link.log" 2>&1 &
    sim_pid=$!
    pids+=("$sim_pid")
    for _ in $(seq 200); do
        grep -q 'serving on' "$link.log" 2>/dev/null && return 0
        sleep 0.02
    done
    echo "the simulator did not start: $(cat "$link.log")" >&2
    return 1
}

ports_only_com1() {
    export TALVO_COM1=$1
    for k in 2 3 4 5 6 7 8; do
        export "TALVO_COM$k="
    done
}

if [ $has_decoder = 1 ]; then
    echo "== decoder" >&2
    reps=5
    [ $quick = 1 ] && reps=1
    "$bin/talvo_bench_decoder" --benchmark_repetitions=$reps --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null |
        awk -F, -v reps=$reps '
            /^"decodeStream\// {
                name = $1; gsub(/"/, "", name); sub(/^decodeStream\//, "", name)
                if (reps > 1 && name !~ /_median$/) next
                sub(/_median$/, "", name); gsub(/_/, " ", name)
                printf "RESULT\tdecoder\t%s: throughput\t%.6g\tbytes/s\n", name, $6
                printf "RESULT\tdecoder\t%s: time per byte\t%.6g\tns/byte\n", name, 1e9 / $6
            }' | collect
else
    echo "== decoder: not built (libbenchmark-dev missing)" >&2
fi

echo "== receive path (offscreen)" >&2
if [ $quick = 1 ]; then
    QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_receive" --runs 1 --mb 0.2 2>/dev/null | collect
else
    QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_receive" --runs 5 --mb 1 2>/dev/null | collect
fi

echo "== status append (offscreen)" >&2
QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_status" 2>/dev/null | collect

echo "== export and replay of captures (offscreen)" >&2
if [ $quick = 1 ]; then
    QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_record" --hours 1 --line-mb 2 --replay-mb 0.2 --runs 1 2>/dev/null | collect
else
    QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_record" 2>/dev/null | collect
fi

echo "== trends: a day kept, drawn and followed live (offscreen)" >&2
if [ $quick = 1 ]; then
    QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_trends" --hours 1 --seconds 3 --redraws 8 2>/dev/null | collect
else
    QT_QPA_PLATFORM=offscreen "$bin/talvo_bench_trends" 2>/dev/null | collect
fi

echo "== --analyze of a day's capture, the panel's hour" >&2
if [ $quick = 1 ]; then
    "$bin/talvo_bench_analyze_capture" --hours 1 --runs 1 2>/dev/null | collect
else
    "$bin/talvo_bench_analyze_capture" 2>/dev/null | collect
fi

echo "== a replay's length and a seek on a day's capture" >&2
if [ $quick = 1 ]; then
    "$bin/talvo_bench_replay_moves" --hours 1 --runs 1 2>/dev/null | collect
else
    "$bin/talvo_bench_replay_moves" 2>/dev/null | collect
fi

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

for run in $(seq "$runs"); do
    echo "== real rate, harness, run $run of $runs (~${seconds}s)" >&2
    start_sim "$work/com1" --bytes "$sim_bytes" --seconds $((seconds * 3))
    ports_only_com1 "$work/com1"
    "$bin/talvo_bench_live" --expect "$sim_bytes" --timeout $((seconds * 2 + 10)) \
        --group "real rate (simulator, harness, Xvfb)" 2>/dev/null | collect
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true

    echo "== real rate, the program itself, run $run of $runs (~${seconds}s)" >&2
    start_sim "$work/com1" --seconds $((seconds + 20))
    ports_only_com1 "$work/com1"
    "$root/$build/talvo_to_pc" >"$work/app.log" 2>&1 &
    app=$!
    pids+=("$app")
    sleep 3 # start-up is measured on its own
    ticks=$(getconf CLK_TCK)
    t0=$(date +%s.%N)
    before=$(awk '{print $14 + $15}' "/proc/$app/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$app/stat")
    t1=$(date +%s.%N)
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    awk -v b="$before" -v a="$after" -v t0="$t0" -v t1="$t1" -v hz="$ticks" 'BEGIN {
        printf "RESULT\treal rate (simulator, talvo_to_pc, Xvfb)\tCPU of one core\t%.6g\t%%\n", 100 * (a - b) / hz / (t1 - t0)
    }' | collect

    echo "== real rate, the same board-paced stream every run, run $run of $runs (~${seconds}s)" >&2
    "$bin/talvo_bench_live" --feed board --seconds "$seconds" --timeout $((seconds * 2 + 10)) \
        --group "real rate (board-paced pty, harness, Xvfb)" 2>/dev/null | collect

    echo "== the same, recording, run $run of $runs (~${seconds}s)" >&2
    rm -f "$work/rec.tcap" "$work/rec.csv"
    "$bin/talvo_bench_live" --feed board --seconds "$seconds" --timeout $((seconds * 2 + 10)) --record "$work/rec" \
        --group "real rate, recording (board-paced pty, harness, Xvfb)" 2>/dev/null | collect

    line_seconds=$((seconds / 3 > 5 ? seconds / 3 : 5))
    echo "== platform floor, run $run of $runs" >&2
    # Once as the program sends images to the X server (through the socket),
    # once as Qt does by default (shared memory), to show what that choice is
    # worth.
    QT_XCB_NO_MITSHM=1 "$bin/talvo_bench_paint_floor" --seconds "$line_seconds" \
        --group "platform floor (bare window, Xvfb, socket)" 2>/dev/null | collect
    env -u QT_XCB_NO_MITSHM "$bin/talvo_bench_paint_floor" --seconds "$line_seconds" \
        --group "platform floor (bare window, Xvfb, shm)" 2>/dev/null | collect

    echo "== line kept full, 960 bytes/s, run $run of $runs" >&2
    "$bin/talvo_bench_live" --feed 960 --seconds "$line_seconds" --timeout $((line_seconds * 3 + 10)) \
        --group "line rate 960 bytes/s (pty, harness, Xvfb)" 2>/dev/null | collect

    echo "== 100 times the line rate, run $run of $runs" >&2
    "$bin/talvo_bench_live" --feed 96000 --seconds "$line_seconds" --timeout $((line_seconds * 3 + 10)) \
        --group "100x line rate (pty, harness, Xvfb)" 2>/dev/null | collect
done

echo "== start-up with eight ports" >&2
for k in 1 2 3 4 5 6 7 8; do
    start_sim "$work/port$k" --seconds 600
    export "TALVO_COM$k=$work/port$k"
done
startups=7
[ $quick = 1 ] && startups=2
for _ in $(seq $startups); do
    "$bin/talvo_bench_startup" --since "$(date +%s%N)" 2>/dev/null | collect
done

# One line per figure: the median over runs, and how many runs it has.
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Commit:  $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet 2>/dev/null || echo ' (with local changes)')"
echo
awk -F'\t' '{ key = $2 "\t" $3; if (!(key in order)) order[key] = ++n; print order[key] "\t" $2 "\t" $3 "\t" $4 "\t" $5 }' "$results" |
    sort -t$'\t' -k1,1n -k4,4g |
    awk -F'\t' '
        function flush() {
            if (count == 0) return
            m = count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
            printf "%-44s %-36s %14.6g %-10s %d\n", group, name, m, unit, count
        }
        BEGIN { printf "%-44s %-36s %14s %-10s %s\n", "benchmark", "figure", "median", "unit", "n" }
        $1 != last { flush(); count = 0; last = $1; group = $2; name = $3; unit = $5 }
        { v[++count] = $4 }
        END { flush() }'
