#!/usr/bin/env bash
# Times `dalvane-cli fix --in-movie` against exiftool writing the movie header's creation time, on
# one large movie whose moov box follows its media data (where a camera puts it), and counts the
# bytes each one writes. dalvane-cli changes the header's few bytes in place; exiftool rewrites the
# whole movie to a new file and renames it over the old one.
#
# Every run of either command writes: dalvane-cli is given a shift of an hour, which it adds to the
# recording date the movie names (the one the run before it wrote), and exiftool rewrites the movie
# whatever it holds. Whole-process wall-clock times, page cache as the runs before left it.
#
# Usage: bench/in_movie_vs_exiftool.sh [DALVANE_CLI] [GIB] [RUNS]
#   DALVANE_CLI  the executable to time (default: build/release/cli/dalvane-cli; use a Release build)
#   GIB          the movie's size in GiB (default: 2)
#   RUNS         runs of each command, taken in turn (default: 5)
# Needs ffmpeg, exiftool and python3. The movie is made in a temporary folder under /tmp (GIB of
# disk, twice that while exiftool rewrites it) and removed at the end; nothing is kept.
set -euo pipefail
cd "$(dirname "$0")/.."

cli=$(realpath "${1:-build/release/cli/dalvane-cli}")
gib=${2:-2}
runs=${3:-5}
for tool in "$cli" ffmpeg exiftool python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d /tmp/in_movie_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

# A short movie, moov after mdat, whose mdat then grows with zeros written to disk (not a sparse
# hole) to the size asked for: the samples keep their offsets, so the movie still plays.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=s=320x240:r=30:d=2 \
    -c:v mpeg4 -fflags +bitexact -map_metadata -1 -movflags use_metadata_tags \
    -metadata com.apple.quicktime.creationdate=2024-05-01T09:30:00+02:00 "$work/small.mov"
python3 - "$work/small.mov" "$work/movie.mov" "$gib" <<'EOF'
import struct, sys
source, target, gib = sys.argv[1], sys.argv[2], float(sys.argv[3])
data = open(source, "rb").read()
boxes, pos = [], 0
while pos < len(data):
    size, kind = struct.unpack(">I4s", data[pos:pos + 8])
    boxes.append((kind, data[pos:pos + size]))
    pos += size
kinds = [kind for kind, _ in boxes]
assert kinds.index(b"mdat") < kinds.index(b"moov"), kinds
padding = int(gib * (1 << 30)) - len(data)
chunk = b"\0" * (1 << 24)
with open(target, "wb") as out:
    for kind, box in boxes:
        if kind != b"mdat":
            out.write(box)
            continue
        out.write(struct.pack(">I4s", len(box) + padding, b"mdat") + box[8:])
        left = padding
        while left > 0:
            out.write(chunk[:min(left, len(chunk))])
            left -= min(left, len(chunk))
EOF
rm "$work/small.mov"
movie="$work/movie.mov"
size=$(stat -c %s "$movie")
sync

# Wall seconds and bytes written of one run: the kernel's count of what the process sent towards
# the disk (the rusage block output, in 512-byte units).
measure() {
    python3 - "$@" <<'EOF'
import os, subprocess, sys, time
start = time.monotonic()
process = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(process.pid, 0)
print(f"{time.monotonic() - start:.3f} {usage.ru_oublock * 512} {os.waitstatus_to_exitcode(status)}")
EOF
}

dalvane=()
exif=()
for run in $(seq 1 "$runs"); do
    hour=$(printf '%02d' $((run % 24)))
    before=$(stat -c %s "$movie")
    read -r seconds bytes code < <(measure "$cli" fix --in-movie --shift=+01:00 "$movie")
    [ "$code" = 0 ] || { echo "dalvane-cli exited with $code" >&2; exit 1; }
    # In place: the movie keeps its size (exiftool's rewrite may change it).
    [ "$(stat -c %s "$movie")" = "$before" ] || { echo "the movie's size changed" >&2; exit 1; }
    dalvane+=("$seconds $bytes")
    read -r seconds bytes code < <(measure exiftool -overwrite_original \
        "-QuickTime:CreateDate=2024:05:01 $hour:30:00" "$movie")
    [ "$code" = 0 ] || { echo "exiftool exited with $code" >&2; exit 1; }
    exif+=("$seconds $bytes")
done

median() { # column
    sort -n -k"$1" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
dalvane_s=$(printf '%s\n' "${dalvane[@]}" | median 1)
dalvane_b=$(printf '%s\n' "${dalvane[@]}" | median 2)
exif_s=$(printf '%s\n' "${exif[@]}" | median 1)
exif_b=$(printf '%s\n' "${exif[@]}" | median 2)

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo) RAM," \
    "$(df -T "$work" | awk 'NR == 2 { print $2 }') under /tmp"
echo "Movie: $size bytes, moov after mdat; $runs runs of each, medians"
printf '%-42s %10s %16s\n' "command" "seconds" "bytes written"
printf '%-42s %10s %16s\n' "dalvane-cli fix --in-movie" "$dalvane_s" "$dalvane_b"
printf '%-42s %10s %16s\n' "exiftool -overwrite_original CreateDate" "$exif_s" "$exif_b"
awk -v a="$exif_s" -v b="$dalvane_s" 'BEGIN { printf "exiftool / dalvane-cli: %.0f times the time\n", a / b }'
