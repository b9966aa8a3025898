#!/usr/bin/env bash
# Per-movie cost of reading a folder's recording dates: `dalvane-cli inspect --json FOLDER`, and the
# same with other dates (--fallback), against one exiftool process over the folder (its batch mode),
# one mediainfo process over the folder, and bench_floor, the physical reference (open, statx and a
# few preads per movie). Two folders of
# generated movies: small ones (2 s, moov first) and one-minute ones with moov last. Each command is
# timed by hyperfine, warm (page cache filled by a warm-up run) and cold (page cache dropped before
# every run, which needs root; skipped otherwise); the figures are medians. Then the system calls
# dalvane-cli makes per movie (strace -c, when strace is there) and, when the build has the
# application and bench/first_frame.sh can run, the window's first frame against a bare Qt Quick
# window.
#
# Changing: as root, with ntfs-3g and mkntfs, FIX small movies on an NTFS volume (a file image
# mounted with ntfs-3g) with the journal on the local disk: `dalvane-cli fix FOLDER` against
# bench_change_floor (bench/floor/change_floor.cpp), the physical reference for a change, each run
# after every movie was given an old creation date again (untimed). Medians, the ratio from pairs
# started alternately, dalvane-cli's system calls per movie and fsync/fdatasync per batch (strace -c
# -f, less a run over an empty folder; also with the calls strace -c cannot name), the requests each
# makes of the ntfs-3g daemon per movie, and a check that every movie got its exact recording moment
# and that undo puts back every old date to the tick.
#
# Usage: [CHANGE_ONLY=1] bench/speed_vs_tools.sh [BUILD] [SMALL] [LONG] [RUNS] [FIX]
#   BUILD  a build folder with cli/dalvane-cli, bench/floor/bench_floor and
#          bench/floor/bench_change_floor (default: build/release)
#   SMALL  how many small movies (default: 2000)
#   LONG   how many one-minute movies (default: 200)
#   RUNS   timed runs per command (default: 5; exiftool gets at most 3, it is slow)
#   FIX    how many small movies to change (default: 500)
#   CHANGE_ONLY=1 measures the changes alone.
# Needs ffmpeg, exiftool, mediainfo and hyperfine. Everything it makes goes into a temporary folder
# that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/release}")
small=${2:-2000}
long=${3:-200}
runs=${4:-5}
fix=${5:-500}
cli="$build/cli/dalvane-cli"
floor="$build/bench/floor/bench_floor"
change_floor="$build/bench/floor/bench_change_floor"
tools=("$cli" "$change_floor" ffmpeg hyperfine)
[ "${CHANGE_ONLY:-0}" = 1 ] || tools+=("$floor" exiftool mediainfo)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
cold=yes
if [ "$(id -u)" != 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; then
    echo "not root: cold-cache runs skipped" >&2
    cold=no
fi

work=$(mktemp -d)
trap 'mountpoint -q "$work/ntfs" && umount "$work/ntfs"; rm -rf "$work"' EXIT
mkdir "$work/src" "$work/small" "$work/long" "$work/empty"

encode() {
    ffmpeg -hide_banner -loglevel error -nostdin -y "$@"
}
echo "Generating $small small and $long one-minute movies in $work ..." >&2
encode -f lavfi -i "testsrc2=s=160x120:r=30:d=2" -c:v mpeg4 -q:v 31 -fflags +bitexact \
    -map_metadata -1 -movflags +faststart+use_metadata_tags \
    -metadata "com.apple.quicktime.creationdate=2023-04-05T06:07:08+09:00" "$work/src/small.mov"
encode -f lavfi -i "testsrc2=s=160x120:r=30:d=60" -c:v mpeg4 -q:v 31 -fflags +bitexact \
    -map_metadata -1 -movflags use_metadata_tags \
    -metadata "com.apple.quicktime.creationdate=2021-06-01T10:00:00+02:00" "$work/src/long.mov"

# Changes: on an NTFS volume, the one file system here that keeps a creation date apart; the journal
# and the floor's journal on the local disk. Before every run each movie gets 2000-01-01 again.
change_section() {
    if [ "$(id -u)" != 0 ] || ! command -v ntfs-3g >/dev/null || ! command -v mkntfs >/dev/null ||
        ! command -v strace >/dev/null; then
        echo "not root, or no ntfs-3g, mkntfs or strace: changes not measured" >&2
        return
    fi
    truncate -s 512M "$work/ntfs.img"
    mkntfs -F -Q -q "$work/ntfs.img" >/dev/null 2>&1
    mkdir -p "$work/ntfs" "$work/state/dalvane"
    ntfs-3g "$work/ntfs.img" "$work/ntfs"
    mkdir "$work/ntfs/fix" "$work/ntfs/empty"
    for i in $(seq -w 1 "$fix"); do cp "$work/src/small.mov" "$work/ntfs/fix/small_$i.mov"; done
    export XDG_STATE_HOME="$work/state"
    local folder="$work/ntfs/fix" journal="$work/state/dalvane/journal.jsonl"
    # Every run starts from the same journal, present and empty, and the same old dates.
    local reset="$change_floor --reset $folder && : > $journal && : > $work/floor.jsonl"
    : >"$journal"
    sh -c "$reset"
    old=$(getfattr -n system.ntfs_crtime -e hex "$folder"/* 2>/dev/null | sort)
    "$cli" fix "$folder" >"$work/fix.out"
    exact=$(grep -c $'^changed\t2023-04-04T21:07:08Z\t' "$work/fix.out" || true)
    recorded=$(getfattr -n system.ntfs_crtime -e hex "$folder"/* 2>/dev/null |
        grep -c '=0x00e6656a3967d901$' || true)
    "$cli" undo >/dev/null 2>&1
    restored=$([ "$(getfattr -n system.ntfs_crtime -e hex "$folder"/* 2>/dev/null | sort)" = \
        "$old" ] && echo "all" || echo "NOT all")
    echo "Changes: $fix small movies on ntfs-3g $(ntfs-3g --version 2>&1 | head -1 | cut -d' ' -f2)," \
        "journal on $(stat -f -c %T "$work/state")"
    echo "dalvane-cli fix: $exact of $fix changed to the recording moment, $recorded hold" \
        "2023-04-04T21:07:08Z to the tick; undo put back $restored $fix old dates to the tick"
    local count=$runs
    [ "$count" -lt 10 ] && count=10
    printf '%-40s %12s %12s %10s\n' command "median s" "µs/movie" "× floor"
    floor_s=$(hyperfine --style none --runs "$count" --prepare "$reset" \
        --export-json "$work/timing.json" "$change_floor $folder $work/floor.jsonl" >/dev/null 2>&1 &&
        python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
            "$work/timing.json")
    fix_s=$(hyperfine --style none --runs "$count" --prepare "$reset" \
        --export-json "$work/timing.json" "$cli fix $folder" >/dev/null 2>&1 &&
        python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
            "$work/timing.json")
    awk -v f="$floor_s" -v c="$fix_s" -v n="$fix" 'BEGIN {
        printf "%-40s %12.3f %12.1f %10.1f\n", "bench_change_floor FOLDER JOURNAL", f, f / n * 1e6, 1
        printf "%-40s %12.3f %12.1f %10.1f\n", "dalvane-cli fix FOLDER", c, c / n * 1e6, c / f }'
    python3 - "$count" "$reset" "$cli" "$change_floor" "$folder" "$work/floor.jsonl" <<'PAIRS'
import statistics, subprocess, sys, time
pairs, reset, cli, floor, folder, journal = int(sys.argv[1]), *sys.argv[2:]
def timed(command):
    subprocess.run(["sh", "-c", reset], check=True)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
runs = [(timed([cli, "fix", folder]), timed([floor, folder, journal])) for _ in range(pairs)]
print("paired, changes: dalvane-cli fix %.3f s, bench_change_floor %.3f s, ratio %.2f (median of %d"
      " pairs)" % (statistics.median(a for a, _ in runs), statistics.median(b for _, b in runs),
                   statistics.median(a / b for a, b in runs), pairs))
PAIRS
    # strace -c leaves out the calls newer than it that it cannot name (cachestat, statmount); a
    # full trace shows them as syscall_0x..., and they are counted from it.
    traced() { # folder: total system calls, fsync + fdatasync, and calls strace cannot name
        sh -c "$reset"
        strace -f -c -o "$work/strace.txt" "$cli" fix "$1" >/dev/null 2>&1 || true
        sh -c "$reset"
        strace -f -o "$work/calls.txt" "$cli" fix "$1" >/dev/null 2>&1 || true
        awk -v unnamed="$(grep -c ' syscall_0x' "$work/calls.txt" || true)" \
            '$NF == "total" { t = $4 } $NF == "fsync" || $NF == "fdatasync" { f += $4 }
             END { print t, f + 0, unnamed }' "$work/strace.txt"
    }
    read -r empty_calls empty_syncs empty_unnamed <<<"$(traced "$work/ntfs/empty")"
    read -r fix_calls fix_syncs fix_unnamed <<<"$(traced "$folder")"
    awk -v c="$fix_calls" -v b="$empty_calls" -v s="$fix_syncs" -v e="$empty_syncs" -v n="$fix" \
        -v u="$fix_unnamed" -v v="$empty_unnamed" \
        'BEGIN { printf "dalvane-cli fix: %.1f system calls per movie (%.1f with those strace -c " \
                        "cannot name), %d fsync/fdatasync per batch\n",
                 (c - b) / n, (c - b + u - v) / n, s - e }'
    # What each movie costs the ntfs-3g daemon: the requests it reads from /dev/fuse while one
    # command runs, by the opcode in each request's header.
    local daemon
    daemon=$(pgrep -f "^ntfs-3g $work/ntfs.img" | head -1)
    requests() { # label command...
        local label=$1
        shift
        sh -c "$reset"
        strace -p "$daemon" -e trace=read -xx -s 8 -o "$work/daemon.txt" 2>/dev/null &
        local tracer=$!
        sleep 1
        "$@" >/dev/null 2>&1 || true
        sleep 0.5
        kill "$tracer"
        wait "$tracer" 2>/dev/null || true
        python3 - "$label" "$fix" "$work/daemon.txt" <<'FUSE'
import collections, re, sys
label, movies, trace = sys.argv[1], int(sys.argv[2]), sys.argv[3]
names = {1: "LOOKUP", 3: "GETATTR", 14: "OPEN", 15: "READ", 17: "STATFS", 18: "RELEASE",
         21: "SETXATTR", 22: "GETXATTR", 25: "FLUSH"}
seen = collections.Counter()
for line in open(trace):
    found = re.search(r'read\(\d+, "((?:\\x[0-9a-f]{2}){8})', line)
    if found:
        header = bytes(int(x, 16) for x in re.findall(r"\\x([0-9a-f]{2})", found.group(1)))
        code = int.from_bytes(header[4:8], "little")
        seen[names.get(code, str(code))] += 1
print("%s: %.1f FUSE requests per movie (%s)" % (label, sum(seen.values()) / movies, ", ".join(
    "%s %.1f" % (name, count / movies) for name, count in seen.most_common()
    if count / movies >= 0.05)))
FUSE
    }
    requests "bench_change_floor" "$change_floor" "$folder" "$work/floor.jsonl"
    requests "dalvane-cli fix" "$cli" fix "$folder"
    umount "$work/ntfs"
}
change_section
[ "${CHANGE_ONLY:-0}" = 1 ] && exit 0

for i in $(seq -w 1 "$small"); do cp "$work/src/small.mov" "$work/small/small_$i.mov"; done
for i in $(seq -w 1 "$long"); do cp "$work/src/long.mov" "$work/long/long_$i.mov"; done

# Every tool must see every movie, or the times compare different work.
check() { # folder count
    local read_by_cli read_by_exiftool read_by_floor read_by_mediainfo
    read_by_cli=$("$cli" inspect --json "$1" | grep -c '"recordingDateStr":"20' || true)
    read_by_exiftool=$(exiftool -json -QuickTime:CreationDate "$1" 2>/dev/null |
        grep -c '"CreationDate"' || true)
    read_by_floor=$("$floor" "$1" | grep -c $'\t1$' || true)
    read_by_mediainfo=$(mediainfo --Output=JSON "$1" | grep -o '"@ref"' | wc -l)
    if [ "$read_by_cli" != "$2" ] || [ "$read_by_exiftool" != "$2" ] ||
        [ "$read_by_floor" != "$2" ] || [ "$read_by_mediainfo" != "$2" ]; then
        echo "movies read in $1: dalvane-cli $read_by_cli, exiftool $read_by_exiftool," \
            "floor $read_by_floor, mediainfo $read_by_mediainfo, of $2" >&2
        exit 1
    fi
}
check "$work/small" "$small"
check "$work/long" "$long"

# The median seconds of one command, warm or cold. IGNORE_FAILURE=1 times a command whose exit
# status says something other than failure: dalvane-cli on an empty folder exits 1 ("No movies
# found").
median() { # warm|cold runs command...
    local mode=$1 count=$2
    shift 2
    local setup=(--warmup 1)
    if [ "$mode" = cold ]; then
        setup=(--prepare 'sync; echo 3 > /proc/sys/vm/drop_caches')
    fi
    [ "${IGNORE_FAILURE:-0}" = 1 ] && setup+=(--ignore-failure)
    hyperfine --style none --runs "$count" "${setup[@]}" \
        --export-json "$work/timing.json" "$*" >/dev/null 2>&1
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
        "$work/timing.json"
}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(uname -sr), movies on $(stat -f -c %T "$work")"
echo "Tools: exiftool $(exiftool -ver), $(mediainfo --version | tail -1), $(hyperfine --version)"
# What every dalvane-cli figure below includes once: starting the engine and its thread, and ending.
for mode in warm $([ "$cold" = yes ] && echo cold); do
    for program in "dalvane-cli|$cli inspect --json" "bench_floor|$floor"; do
        IFS='|' read -r label command <<<"$program"
        # shellcheck disable=SC2086
        startup=$(IGNORE_FAILURE=1 median "$mode" "$runs" $command "$work/empty")
        awk -v l="$label" -v m="$mode" -v s="$startup" \
            'BEGIN { printf "%s on an empty folder (start-up and exit), %s: %.3f s\n", l, m, s }'
    done
done
echo
printf '%-8s %-6s %-40s %12s %12s %10s %14s\n' folder cache command "median s" "µs/movie" "× floor" \
    "× dalvane-cli"
modes=(warm)
[ "$cold" = yes ] && modes+=(cold)
for folder in small long; do
    count=$([ "$folder" = small ] && echo "$small" || echo "$long")
    for mode in "${modes[@]}"; do
        floor_s=$(median "$mode" "$runs" "$floor" "$work/$folder")
        exif_runs=$((runs < 3 ? runs : 3))
        awk -v f="$folder" -v m="$mode" -v s="$floor_s" -v n="$count" \
            'BEGIN { printf "%-8s %-6s %-40s %12.3f %12.1f %10.1f\n", f, m, "bench_floor FOLDER",
                     s, s / n * 1e6, 1 }'
        cli_s=
        for entry in "dalvane-cli inspect --json FOLDER|$runs|$cli inspect --json $work/$folder" \
            "dalvane-cli inspect --json --fallback FOLDER|$runs|$cli inspect --json --fallback $work/$folder" \
            "exiftool -json -QuickTime:CreationDate|$exif_runs|exiftool -json -QuickTime:CreationDate $work/$folder" \
            "mediainfo --Output=JSON FOLDER|$runs|mediainfo --Output=JSON $work/$folder"; do
            IFS='|' read -r label count_runs command <<<"$entry"
            # shellcheck disable=SC2086
            seconds=$(median "$mode" "$count_runs" $command)
            cli_s=${cli_s:-$seconds}
            awk -v f="$folder" -v m="$mode" -v l="$label" -v s="$seconds" -v n="$count" \
                -v base="$floor_s" -v cli="$cli_s" \
                'BEGIN { printf "%-8s %-6s %-40s %12.3f %12.1f %10.1f %14.1f\n", f, m, l, s,
                         s / n * 1e6, s / base, s / cli }'
        done
    done
done

# The ratio to the floor again, from pairs: dalvane-cli (without and with --fallback) and bench_floor
# started alternately, one right after the other (the cache dropped before each start when cold),
# and the ratio taken pair by pair, so that the machine's speed drifting between hyperfine's blocks
# of runs does not move it.
paired() { # warm|cold pairs folder [option]
    python3 - "$1" "$2" "$cli" "$floor" "$3" ${4:+"$4"} <<'PAIRS'
import statistics, subprocess, sys, time
mode, pairs, cli, floor, folder, *option = sys.argv[1], int(sys.argv[2]), *sys.argv[3:]
def timed(command):
    if mode == "cold":
        subprocess.run(["sh", "-c", "sync; echo 3 > /proc/sys/vm/drop_caches"], check=True)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
runs = [(timed([cli, "inspect", "--json", *option, folder]), timed([floor, folder]))
        for _ in range(pairs + (1 if mode == "warm" else 0))][1 if mode == "warm" else 0:]
print("%.3f %.3f %.2f" % (statistics.median(a for a, _ in runs),
                          statistics.median(b for _, b in runs),
                          statistics.median(a / b for a, b in runs)))
PAIRS
}
echo
for option in "" --fallback; do
    for folder in small long; do
        for mode in "${modes[@]}"; do
            read -r cli_s floor_s ratio <<<"$(paired "$mode" $((runs * 3)) "$work/$folder" "$option")"
            echo "paired, $folder, $mode${option:+, $option}: dalvane-cli $cli_s s," \
                "bench_floor $floor_s s, ratio $ratio (median of $((runs * 3)) pairs)"
        done
    done
done

# System calls per movie: the whole process's, less those of a run over an empty folder (start-up
# and exit), over the movies.
if command -v strace >/dev/null; then
    syscalls() { # folder [option]
        "$cli" inspect --json ${2:+"$2"} "$1" >/dev/null
        strace -f -c -o "$work/strace.txt" "$cli" inspect --json ${2:+"$2"} "$1" >/dev/null
        awk '$NF == "total" { print $4 }' "$work/strace.txt"
    }
    echo
    for option in "" --fallback; do
        base=$(syscalls "$work/empty" "$option")
        for folder in small long; do
            count=$([ "$folder" = small ] && echo "$small" || echo "$long")
            calls=$(syscalls "$work/$folder" "$option")
            awk -v f="$folder" -v c="$calls" -v b="$base" -v n="$count" -v o="${option:+, $option}" \
                'BEGIN { printf "system calls per movie (%s, warm%s): %.1f\n", f, o, (c - b) / n }'
        done
    done
fi

if [ -x "$build/host/dalvane" ] && [ -x bench/first_frame.sh ]; then
    echo
    bench/first_frame.sh "$build"
fi
