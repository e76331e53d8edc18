#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Runs as root, or through sudo.
#
#   install-deps.sh run    what building and running the program and the
#                          simulator need, with or without a display
#   install-deps.sh test   that, and what the tests, the sanitizer build, the
#                          fuzzers, the benchmarks and the package checks add
#
# The run list is read by tests/scripts/check_dep_lists.sh: keep one package
# or comment per line between the markers.
set -euo pipefail

# BEGIN run packages
run_packages=(
    build-essential cmake
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
    # The scalable icon is written at build time; the plots link QCustomPlot.
    qt6-svg-dev
    libqcustomplot-dev
    # Qualification procedures are TOML files.
    libtomlplusplus-dev
    fonts-liberation
    # Without a display the run command starts the program on a virtual X
    # server with a cookie of its own (xauth), and tells how to take a
    # screenshot of it (import).
    xvfb xauth
    imagemagick
)
# END run packages

# BEGIN test packages
test_packages=(
    # The test that destroys the window from another X client.
    libxcb1-dev
    # The sanitizer build and the fuzzers.
    clang libclang-rt-14-dev
    # The test command links its two builds' executables with lld, in a
    # third of the time GNU ld takes.
    lld
    libbenchmark-dev
    procps
    # Reading back the PDF reports and checking their structure (qpdf);
    # loading the machine in stress runs.
    poppler-utils qpdf stress-ng
    # A serial device server in front of the simulator, for the network link's test.
    ser2net
    # Qt's Wayland platform, for the start-up test of a Wayland display
    # that takes the connection and never answers.
    qt6-wayland
    # Packaging: the package test validates the desktop entry
    # (desktop-file-utils) and the AppStream file (appstream), reads the man
    # pages (man-db, col from bsdextrautils) and the icons (file), builds the
    # .deb (dpkg-dev for dpkg-shlibdeps) and checks it (lintian).
    desktop-file-utils appstream man-db bsdextrautils file dpkg-dev lintian
)
# END test packages

usage() {
    echo "usage: $0 run|test" >&2
    echo "  run   what building and running the program and the simulator need" >&2
    echo "  test  that, and what the tests, sanitizers, fuzzers, benchmarks and package checks add" >&2
}

case "${1:-}" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    --list-run) printf '%s\n' "${run_packages[@]}"; exit 0 ;;
    --list-test) printf '%s\n' "${run_packages[@]}" "${test_packages[@]}"; exit 0 ;;
    -h | --help) usage; exit 0 ;;
    *) usage; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "error: these packages are missing and you are not root (and sudo is not there): ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
