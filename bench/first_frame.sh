#!/usr/bin/env bash
# Time from process start to the first frame on the screen: the real `dalvane` program against a
# bare Qt Quick window of the same size (bench/first_frame/bare_window.cpp), started alternately on
# the same display. The first frame is observed from outside, the same way for both: a preloaded
# library (bench/first_frame/first_swap.cpp) notes when the first GL buffer swap returns and ends
# the program there. Each program is started once untimed to warm the caches, then RUNS times each;
# the figures are medians.
#
# Usage: bench/first_frame.sh [BUILD] [RUNS]
#   BUILD  a build folder with host/dalvane and bench/first_frame (default: build/release)
#   RUNS   timed starts per program (default: 15)
# Uses $DISPLAY when it is set, otherwise an Xvfb of its own (1280x1024, 24 bits).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/release}")
runs=${2:-15}
dalvane="$build/host/dalvane"
bare="$build/bench/first_frame/bench_bare_window"
observer="$build/bench/first_frame/libbench_first_swap.so"
for file in "$dalvane" "$bare" "$observer"; do
    [ -e "$file" ] || { echo "missing: $file" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb >/dev/null || { echo "missing: Xvfb (or set DISPLAY)" >&2; exit 2; }
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 10 -u "$display_fd" number || { echo "Xvfb did not start" >&2; exit 2; }
    export DISPLAY=":$number"
fi
export QT_QPA_PLATFORM=xcb
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
fi

# Seconds from the start of the program to its first frame.
first_frame() {
    local swap="$work/swap" start status
    rm -f "$swap"
    start=$EPOCHREALTIME
    status=0
    FIRST_SWAP_FILE="$swap" LD_PRELOAD="$observer" timeout 30 "$1" >/dev/null 2>"$work/stderr" ||
        status=$?
    if [ ! -s "$swap" ]; then
        echo "$1 showed no frame (exit status $status):" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    awk -v swapped="$(<"$swap")" -v started="$start" 'BEGIN { printf "%.6f\n", swapped - started }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); printf "%.3f", NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

first_frame "$dalvane" >/dev/null
first_frame "$bare" >/dev/null
for ((i = 0; i < runs; i++)); do
    first_frame "$dalvane" >>"$work/dalvane"
    first_frame "$bare" >>"$work/bare"
done
app_median=$(median <"$work/dalvane")
bare_median=$(median <"$work/bare")
awk -v app="$app_median" -v bare="$bare_median" -v runs="$runs" 'BEGIN {
    printf "first frame: dalvane %s s, bare Qt Quick %s s, ratio %.2f (medians of %d starts each)\n",
        app, bare, app / bare, runs
}'
