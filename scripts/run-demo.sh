#!/usr/bin/env bash
# Builds the program and the simulator (nothing else) in build-run/, starts
# the board simulator on a pseudo-terminal and runs the program with that
# terminal as COM1, so the whole thing can be seen working without the
# hardware. The simulator prints each command the program sends. When the
# program closes, the simulator is stopped; SIGINT or SIGTERM to this script
# stops both.
#
# Arguments go to the simulator, e.g.:  scripts/run-demo.sh --rr 18 --error "PUMP"
# TALVO_RUN_BUILD names another build folder; TALVO_RUN_BIN a folder with both
# programs built already (nothing is built then). With no display the program
# runs on a virtual X server (Xvfb) of its own, which Ctrl+C ends with the rest.
set -euo pipefail
cd "$(dirname "$0")/.."

# A window needs somewhere to appear: the display there is, else a virtual X
# server of this script's own (Xvfb, which install-deps.sh run installs).
has_display() {
    [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] && return 0
    # Platforms that need no display server.
    case "${QT_QPA_PLATFORM:-}" in
        offscreen* | minimal* | vnc* | linuxfb* | eglfs*) return 0 ;;
    esac
    return 1
}
own_x=0
if ! has_display; then
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "run-demo: No display found and no Xvfb to make one: run scripts/run.sh (it installs Xvfb)," >&2
        echo "run-demo: or set DISPLAY (or WAYLAND_DISPLAY)" >&2
        exit 1
    fi
    own_x=1
fi

# TALVO_RUN_BIN names a folder holding both programs already built: nothing is
# built then (the tests run the demo this way on their own build).
if [[ -n ${TALVO_RUN_BIN:-} ]]; then
    build=$TALVO_RUN_BIN
else
    build=${TALVO_RUN_BUILD:-build-run}
    echo "run-demo: building the program and the simulator in $build/"
    # No tests and no benchmarks: a first start builds only what it runs.
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" --target talvo_to_pc talvo_board_sim
fi

for binary in "$build/talvo_board_sim" "$build/talvo_to_pc"; do
    if [[ ! -x $binary ]]; then
        echo "run-demo: $binary was not built" >&2
        exit 1
    fi
done

demo_dir=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/talvo-demo-$$.XXXXXX")
# A user's runtime folder is private to the user; where there is none (root
# on a fresh machine, a plain ssh session) the demo's own folder is that.
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$demo_dir
fi
link="$demo_dir/COM1"
sim_pid=""
app_pid=""
x_pid=""

stop_process() {
    local pid=$1
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
stop_all() {
    stop_process "$app_pid"
    stop_process "$sim_pid"
    stop_process "$x_pid"
    rm -rf -- "$demo_dir"
}
# The three programs run in sessions of their own (setsid), so the SIGINT that
# Ctrl+C sends the terminal's whole foreground group, or the SIGHUP of a closed
# terminal, reaches only this script, which then ends them in order: the
# program first (SIGTERM, its orderly end), then the simulator, then the X
# server. Were they in the terminal's group, each would end at once on its
# own, the X server perhaps before the program, and bash may skip the INT
# trap when the program it waits for exits normally on that SIGINT.
trap stop_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if ((own_x)); then
    # Only clients with the cookie get in (the folder is the user's alone), and
    # none over the network. The server takes every cookie in its file,
    # whatever display it is filed under; clients look theirs up by display.
    export XAUTHORITY=$demo_dir/Xauthority
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    touch "$XAUTHORITY"
    xauth -q add :0 . "$cookie"
    # Xvfb picks a free display number itself and writes it to the file.
    # -noreset: by default the server resets when its last client leaves, and
    # refuses whoever connects meanwhile; a screenshot taken before the
    # program has connected would then keep the program out.
    setsid Xvfb -displayfd 3 -auth "$XAUTHORITY" -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$demo_dir/display" \
        >"$demo_dir/xvfb.log" 2>&1 &
    x_pid=$!
    for _ in $(seq 200); do
        grep -q '^[0-9][0-9]*$' "$demo_dir/display" && break
        if ! kill -0 "$x_pid" 2>/dev/null; then
            x_pid=""
            echo "run-demo: the virtual X server did not start:" >&2
            cat "$demo_dir/xvfb.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    display=:$(head -n 1 "$demo_dir/display")
    if [[ $display == ":" ]]; then
        echo "run-demo: the virtual X server did not say its display in time" >&2
        exit 1
    fi
    xauth -q add "$display" . "$cookie"
    export DISPLAY=$display QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    echo "run-demo: no display, so the window is on a virtual X server; to see it:" \
        "XAUTHORITY=$XAUTHORITY import -window root -display $display shot.png"
    echo "run-demo: to stop: Ctrl+C (ends the program, the simulator and the virtual X server)"
fi

setsid "$build/talvo_board_sim" --pty "$link" "$@" &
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
# In the background, so a signal to this script is handled at once (bash
# runs traps only between commands) and stops the program too.
TALVO_COM1="$link" TALVO_COM2= TALVO_COM3= TALVO_COM4= TALVO_COM5= TALVO_COM6= TALVO_COM7= TALVO_COM8= \
    setsid "$build/talvo_to_pc" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
echo "run-demo: the program closed; stopping the simulator"
exit "$status"
