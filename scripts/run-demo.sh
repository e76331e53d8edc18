#!/usr/bin/env bash
# Builds everything, starts the board simulator on a pseudo-terminal and runs
# the program with that terminal as COM1, so the whole thing can be seen
# working without the hardware. The simulator prints each command the program
# sends. When the program closes, the simulator is stopped.
#
# Arguments go to the simulator, e.g.:  scripts/run-demo.sh --rr 18 --error "PUMP"
set -euo pipefail
cd "$(dirname "$0")/.."

# A window needs somewhere to appear. Fail plainly before building if there is
# nowhere, rather than letting Qt fail obscurely afterwards.
has_display() {
    [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] && return 0
    # Platforms that need no display server.
    case "${QT_QPA_PLATFORM:-}" in
        offscreen* | minimal* | vnc* | linuxfb* | eglfs*) return 0 ;;
    esac
    return 1
}
if ! has_display; then
    echo "run-demo: No display found: set DISPLAY (or WAYLAND_DISPLAY), or run under xvfb-run," >&2
    echo "run-demo: e.g.  xvfb-run -a scripts/run-demo.sh" >&2
    exit 1
fi

echo "run-demo: building"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

for binary in build/talvo_board_sim build/talvo_to_pc; do
    if [[ ! -x $binary ]]; then
        echo "run-demo: $binary was not built" >&2
        exit 1
    fi
done

demo_dir=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/talvo-demo-$$.XXXXXX")
link="$demo_dir/COM1"
sim_pid=""

stop_simulator() {
    if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf -- "$demo_dir"
}
trap stop_simulator EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

build/talvo_board_sim --pty "$link" "$@" &
sim_pid=$!

# The link appears once the simulator is serving.
for _ in $(seq 50); do
    [[ -L $link ]] && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        sim_pid=""
        echo "run-demo: the simulator did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [[ ! -L $link ]]; then
    echo "run-demo: the simulator did not create $link in time" >&2
    exit 1
fi

echo "run-demo: starting the program on COM1 = $link"
status=0
TALVO_COM1="$link" TALVO_COM2= TALVO_COM3= TALVO_COM4= TALVO_COM5= TALVO_COM6= TALVO_COM7= TALVO_COM8= \
    build/talvo_to_pc || status=$?
echo "run-demo: the program closed; stopping the simulator"
exit "$status"
