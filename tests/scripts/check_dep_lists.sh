#!/usr/bin/env bash
# The two package sets of scripts/install-deps.sh: the run command installs
# the run set, the test command the test set; the run set is a part of the
# test set, the test set adds to it, and the run set holds no test tool.
#
#   check_dep_lists.sh SOURCE_DIR
set -uo pipefail
src=${1:?usage: check_dep_lists.sh SOURCE_DIR}
deps=$src/scripts/install-deps.sh
failures=0
problem() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mapfile -t run < <(bash "$deps" --list-run)
mapfile -t test < <(bash "$deps" --list-test)
[ ${#run[@]} -gt 0 ] || problem "the run set is empty"

# The sets as the script's text has them, not only as it prints them.
listed_in() {
    sed -n "/^# BEGIN $1 packages/,/^# END $1 packages/p" "$deps" | sed -e 's/#.*//' -e '/=(/d' -e '/^)/d' | tr -s ' \t' '\n' | sed '/^$/d'
}
diff <(printf '%s\n' "${run[@]}") <(listed_in run) >/dev/null || problem "--list-run differs from the run list in the script"
diff <(printf '%s\n' "${test[@]}") <(listed_in run; listed_in test) >/dev/null ||
    problem "--list-test is not the run list followed by the test list"

contains() {
    local wanted=$1
    shift
    local p
    for p in "$@"; do [ "$p" = "$wanted" ] && return 0; done
    return 1
}

for p in "${run[@]}"; do
    contains "$p" "${test[@]}" || problem "$p is in the run set but not in the test set"
done
[ ${#test[@]} -gt ${#run[@]} ] || problem "the test set adds nothing to the run set"
dups=$(printf '%s\n' "${test[@]}" | sort | uniq -d)
[ -z "$dups" ] || problem "listed twice: $dups"

# What building and running the program and the simulator need, with or
# without a display, is in the run set.
for p in build-essential cmake qt6-base-dev qt6-serialport-dev qt6-qpa-plugins qt6-svg-dev libqcustomplot-dev xvfb xauth imagemagick; do
    contains "$p" "${run[@]}" || problem "the run set lacks $p"
done
# Tools only the tests, sanitizers, benchmarks and package checks use are not.
for p in clang libclang-rt-14-dev libbenchmark-dev lintian appstream poppler-utils stress-ng desktop-file-utils; do
    contains "$p" "${run[@]}" && problem "the run set holds the test tool $p"
    contains "$p" "${test[@]}" || problem "the test set lacks $p"
done

# Each command asks for its own set.
grep -q '^bash scripts/install-deps.sh run$' "$src/scripts/run.sh" || problem "scripts/run.sh does not install the run set"
grep -q '^bash scripts/install-deps.sh test ' "$src/scripts/test.sh" || problem "scripts/test.sh does not install the test set"

# A name apt does not know would stop a fresh install (checked where apt has
# package lists).
if command -v apt-cache >/dev/null 2>&1 && apt-cache show cmake >/dev/null 2>&1; then
    if ! apt-cache show "${test[@]}" >/dev/null 2>&1; then
        for p in "${test[@]}"; do
            apt-cache show "$p" >/dev/null 2>&1 || problem "apt knows no package $p"
        done
    fi
fi

# A bad argument is refused rather than taken as either set.
bash "$deps" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || problem "install-deps.sh --bogus does not exit 2"
bash "$deps" >/dev/null 2>&1
[ $? -eq 2 ] || problem "install-deps.sh without an argument does not exit 2"

if [ $failures -gt 0 ]; then
    exit 1
fi
echo "run set: ${#run[@]} packages; test set: ${#test[@]} packages"
