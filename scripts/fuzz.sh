#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs them, the
# time split between them: scripts/fuzz.sh [SECONDS] (default 60 in all).
#
#   fuzz_decoder   arbitrary bytes through the decoder (seeds: fuzz/corpus)
#   fuzz_capture   arbitrary bytes as a capture file, through the reader and
#                  on into the CSV, as an export does (seeds:
#                  fuzz/corpus-capture)
#
# The seeds are kept with the sources; what the fuzzer learns goes to
# build-fuzz/corpus-<target> and is reused by the next run. An input that
# crashes, trips a sanitizer, leaks or runs out of memory is saved in
# build-fuzz/crashes/ and makes the script fail. Replay one with
#   build-fuzz/fuzz_decoder build-fuzz/crashes/<file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
dir=${TALVO_FUZZ_DIR:-build-fuzz}
targets=(fuzz_decoder fuzz_capture)

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVO_BUILD_FUZZ=ON -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j 2 --target "${targets[@]}" >/dev/null

# The decoder's only growing memory, the Status and Error texts, stops at
# Decoder::kKeptTextChars (1024) characters each; the capture reader holds at
# most one block and one record, whatever a length field says. Inputs stay below 64 kB: a
# single allocation over 64 MB, or a whole run (with the fuzzer's own corpus
# and a small ASan quarantine) over 1 GB, means something else grows.
each=$((seconds / ${#targets[@]}))
[ "$each" -lt 1 ] && each=1
failed=0
mkdir -p "$dir/crashes"
for target in "${targets[@]}"; do
    seeds=fuzz/corpus
    [ "$target" = fuzz_capture ] && seeds=fuzz/corpus-capture
    corpus="$dir/corpus-${target#fuzz_}"
    # The decoder's learnt corpus lived in $dir/corpus before there were two targets.
    [ "$target" = fuzz_decoder ] && [ -d "$dir/corpus" ] && [ ! -d "$corpus" ] && mv "$dir/corpus" "$corpus"
    mkdir -p "$corpus"
    log="$dir/$target.log"
    status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$dir/$target" -max_total_time="$each" -max_len=65536 -rss_limit_mb=1024 -malloc_limit_mb=64 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/crashes/" \
        "$corpus" "$seeds" >"$log" 2>&1 || status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "$target: FAILED after ${runs:-?} inputs (exit $status); the input is in $dir/crashes/, the log in $log"
        failed=1
    else
        echo "$target: ${runs:-0} inputs in ${each} s, no crash, no sanitizer report, no leak, memory within bounds"
    fi
done
exit $failed
