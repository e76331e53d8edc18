#!/usr/bin/env bash
# Builds the decoder's libFuzzer target with clang in build-fuzz/ and runs it
# for SECONDS (default 60): scripts/fuzz.sh [SECONDS]
#
# fuzz/corpus holds the small seeds kept with the sources; what the fuzzer
# learns goes to build-fuzz/corpus and is reused by the next run. An input
# that crashes, trips a sanitizer, leaks or runs out of memory is saved in
# build-fuzz/crashes/ and makes the script fail. Replay one with
#   build-fuzz/fuzz_decoder build-fuzz/crashes/<file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
dir=${TALVO_FUZZ_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVO_BUILD_FUZZ=ON -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j 2 --target fuzz_decoder >/dev/null

mkdir -p "$dir/corpus" "$dir/crashes"
log="$dir/fuzz.log"
# The only memory the decoder keeps that could grow is the Status and Error
# text, and each stops at Decoder::kKeptTextChars (1024) characters, 2 kB, so
# the decoder's own memory is flat whatever the input; inputs stay below
# 64 kB. A single allocation over 64 MB, or the whole run (with the fuzzer's
# own corpus and a small ASan quarantine) over 1 GB, means something grows.
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz_decoder" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 -malloc_limit_mb=64 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/crashes/" \
    "$dir/corpus" fuzz/corpus >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz_decoder: FAILED after ${runs:-?} inputs (exit $status); the input is in $dir/crashes/, the log in $log"
    exit 1
fi
echo "fuzz_decoder: ${runs:-0} inputs in ${seconds} s, no crash, no sanitizer report, no leak, memory within bounds"
