#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a minute of fuzzing the decoder and the capture reader (TALVO_FUZZ_SECONDS
# changes it).
#
# A failing step does not stop the ones after it: every run is made, the last
# line counts the tests of both suites, and the exit status is non-zero if
# any step failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test || exit 1

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed_steps=()

# Runs a step; a failure is noted and the script goes on.
step() {
    local name=$1
    shift
    echo "== $name"
    if ! "$@"; then
        echo "== $name: FAILED"
        failed_steps+=("$name")
        return 1
    fi
}

# Runs ctest on a build folder, keeping its output for the closing line.
# Twice as many tests as cores at once: the four unattended procedure runs
# wait up to a minute of real time each on the simulator and use little CPU,
# so with one test per core they held both cores' slots for half the suite
# while the short tests queued behind them.
run_suite() {
    local dir=$1 log=$2
    shift 2
    "$@" ctest --test-dir "$dir" --output-on-failure -j "$((jobs * 2))" 2>&1 | tee "$log"
}

# Both builds link with lld (some 100 executables each, in a third of GNU
# ld's time). The normal build keeps -O2 and takes line tables only (-g1):
# backtraces and sanitizer reports still name file and line, and the
# compiler spends a sixth less time than with full debug information.
# In both builds the tests compile against one precompiled header of the Qt
# and standard headers they share (tests/CMakeLists.txt), built once per
# build instead of parsed in each of some 90 test files.
linker=(-DTALVO_LINKER=lld)

if step "build" bash scripts/build.sh build "${linker[@]}" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"; then
    step "tests" run_suite build "$logs/plain" env
fi

# The sanitizer build at -O1 with line tables only (-g1): the same checks in
# every test, reports that still name file and line, and about half the
# compile time of -O2 -g, where UBSan's checks make the optimiser slow.
if step "build with sanitizers" bash scripts/build.sh build-asan -DTALVO_SANITIZE=ON -DTALVO_BUILD_BENCH=OFF \
    "${linker[@]}" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"; then
    step "tests with sanitizers" run_suite build-asan "$logs/asan" env \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
fi

step "fuzzing the decoder and the capture reader" bash scripts/fuzz.sh "${TALVO_FUZZ_SECONDS:-60}"

# ctest ends each run with "N% tests passed, F tests failed out of T".
total=0
failed=0
for log in "$logs/plain" "$logs/asan"; do
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" 2>/dev/null | tail -n 1)
    [ -n "$line" ] || continue
    f=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    total=$((total + t))
    failed=$((failed + f))
done
if [ ${#failed_steps[@]} -gt 0 ]; then
    echo "failed: ${failed_steps[*]}"
fi
echo "tests: $((total - failed)) passed, $failed failed"
[ ${#failed_steps[@]} -eq 0 ]
