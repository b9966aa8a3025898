#!/usr/bin/env bash
# Time from process start to the first frame on the screen: the real `dalvane` program against a
# bare Qt Quick window of the same size (bench/first_frame/bare_window.cpp), started alternately on
# the same display. Three more programs show where the difference comes from:
#   - the application's own screen, loaded by a QQmlApplicationEngine into a bare window, with the
#     engine the UI talks through but without the application's window and view
#     (bench/first_frame/bare_screen.cpp): the real program against it is what the hosting costs;
#   - the bare window with the application's two buttons and a line of text in the Material style;
#   - the bare window with one line of text in the default font.
# The first frame is observed from outside, the same way for all: a preloaded library
# (bench/first_frame/first_swap.cpp) notes when the first GL buffer swap returns and ends the
# program there. Each program is started once untimed to warm the caches, then RUNS times each, in
# rounds that start every program once; the figures are medians.
#
# Usage: bench/first_frame.sh [BUILD] [RUNS]
#   BUILD  a build folder with host/dalvane and bench/first_frame (default: build/release)
#   RUNS   timed starts per program (default: 15)
# Uses $DISPLAY when it is set, otherwise an Xvfb of its own (1280x1024, 24 bits). The last line
# printed is the application against the bare window.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/release}")
runs=${2:-15}
dalvane="$build/host/dalvane"
bare="$build/bench/first_frame/bench_bare_window"
bare_screen="$build/bench/first_frame/bench_bare_screen"
observer="$build/bench/first_frame/libbench_first_swap.so"
windows=$(realpath bench/first_frame/windows)
for file in "$dalvane" "$bare" "$bare_screen" "$observer"; do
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

# Seconds from the start of a program (the command in the arguments) to its first frame.
first_frame() {
    local swap="$work/swap" start status
    rm -f "$swap"
    start=$EPOCHREALTIME
    status=0
    FIRST_SWAP_FILE="$swap" LD_PRELOAD="$observer" timeout 30 "$@" >/dev/null 2>"$work/stderr" ||
        status=$?
    if [ ! -s "$swap" ]; then
        echo "$* showed no frame (exit status $status):" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    awk -v swapped="$(<"$swap")" -v started="$start" 'BEGIN { printf "%.6f\n", swapped - started }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); printf "%.3f", NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

# Name and command line of each program, in the order of a round.
names=(dalvane screen material text bare)
commands=(
    "$dalvane"
    "$bare_screen"
    "$bare $windows/material_controls.qml"
    "$bare $windows/one_line_of_text.qml"
    "$bare"
)
for i in "${!names[@]}"; do
    read -ra command <<<"${commands[i]}"
    first_frame "${command[@]}" >/dev/null
done
for ((run = 0; run < runs; run++)); do
    for i in "${!names[@]}"; do
        read -ra command <<<"${commands[i]}"
        first_frame "${command[@]}" >>"$work/${names[i]}"
    done
done
declare -A medians
for name in "${names[@]}"; do
    medians[$name]=$(median <"$work/$name")
done
row() {
    awk -v label="$1" -v value="${medians[$2]}" -v app="${medians[dalvane]}" \
        -v bare="${medians[bare]}" 'BEGIN {
        printf "  %-58s %s s  %5.2f   %5.2f\n", label, value, value / bare, app / value
    }'
}
printf "first frame, medians of %d starts each\n  %-58s %7s  %6s  %9s\n" "$runs" "program" "seconds" "÷ bare" "dalvane ÷"
row "dalvane" dalvane
row "its screen in a bare window (without its window and view)" screen
row "bare window, two Material buttons and a line of text" material
row "bare window, one line of text" text
row "bare window" bare
awk -v app="${medians[dalvane]}" -v bare="${medians[bare]}" -v runs="$runs" 'BEGIN {
    printf "first frame: dalvane %s s, bare Qt Quick %s s, ratio %.2f (medians of %d starts each)\n",
        app, bare, app / bare, runs
}'
