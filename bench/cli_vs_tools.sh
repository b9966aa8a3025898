#!/usr/bin/env bash
# Times `dalvane-cli inspect --json` against the tools a script would otherwise use to read movies'
# recording dates: one exiftool process over the whole folder, and one ffprobe process per movie.
# All three read the same folder of generated movies: short and ten-minute ones, each with its moov
# box before and after the media data. One run each, whole-process wall-clock times, page cache warm
# (the movies have just been written).
#
# Usage: bench/cli_vs_tools.sh [DALVANE_CLI] [MOVIES]
#   DALVANE_CLI  the executable to time (default: build/release/cli/dalvane-cli; use a Release build)
#   MOVIES       how many movies, rounded up to a multiple of four (default: 120)
# Needs ffmpeg, ffprobe and exiftool. Everything it makes goes into a temporary folder that is
# removed at the end (about 400 MB for 120 movies).
set -euo pipefail
cd "$(dirname "$0")/.."

cli=$(realpath "${1:-build/release/cli/dalvane-cli}")
movies=${2:-120}
per_kind=$(((movies + 3) / 4))
for tool in "$cli" ffmpeg ffprobe exiftool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/movies"

encode() {
    ffmpeg -hide_banner -loglevel error -nostdin -y "$@"
}
# A ten-minute movie at 30 frames a second has 18 000 samples, so its moov box (sample tables) is
# about 80 kB, behind or before about 5.5 MB of media data; a short one is a few kB in all.
make_kind() { # name seconds date
    encode -f lavfi -i "testsrc2=s=160x120:r=30:d=$2" -c:v mpeg4 -q:v 31 -fflags +bitexact \
        -map_metadata -1 -movflags use_metadata_tags \
        -metadata "com.apple.quicktime.creationdate=$3" "$work/src/$1_last.mov"
    encode -i "$work/src/$1_last.mov" -c copy -map_metadata 0 \
        -movflags +faststart+use_metadata_tags "$work/src/$1_first.mov"
}
echo "Generating $((per_kind * 4)) movies in $work ..." >&2
make_kind short 2 2023-04-05T06:07:08+09:00
make_kind long 600 2021-06-01T10:00:00+02:00
for kind in short_last short_first long_last long_first; do
    for i in $(seq -w 1 "$per_kind"); do
        cp "$work/src/$kind.mov" "$work/movies/${kind}_$i.mov"
    done
done
total=$(find "$work/movies" -name '*.mov' | wc -l)
bytes=$(du -sb "$work/movies" | cut -f1)

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

start=$(now)
"$cli" inspect --json "$work/movies" >"$work/dalvane.out"
dalvane=$(seconds "$start" "$(now)")

start=$(now)
exiftool -json -QuickTime:CreationDate "$work/movies" >"$work/exiftool.out" 2>/dev/null
exif=$(seconds "$start" "$(now)")

start=$(now)
for movie in "$work"/movies/*.mov; do
    ffprobe -v error -show_format "$movie"
done >"$work/ffprobe.out"
probe=$(seconds "$start" "$(now)")

# Every tool must have seen every movie, or the times compare different work.
read_by_dalvane=$(grep -c '"recordingDateStr":"20' "$work/dalvane.out" || true)
read_by_exiftool=$(grep -c '"CreationDate"' "$work/exiftool.out" || true)
read_by_ffprobe=$(grep -c '^\[FORMAT\]' "$work/ffprobe.out" || true)
if [ "$read_by_dalvane" != "$total" ] || [ "$read_by_exiftool" != "$total" ] ||
    [ "$read_by_ffprobe" != "$total" ]; then
    echo "movies read: dalvane-cli $read_by_dalvane, exiftool $read_by_exiftool," \
        "ffprobe $read_by_ffprobe, of $total" >&2
    exit 1
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo) RAM," \
    "$(uname -sr), movies on $(stat -f -c %T "$work")"
echo "Tools: $(ffprobe -version | head -1 | cut -d' ' -f1-3), exiftool $(exiftool -ver)"
echo "Movies: $total ($per_kind each of short/long x moov first/last), $((bytes / 1048576)) MB"
echo
printf '%-44s %10s %10s\n' "command" "seconds" "ratio"
printf '%-44s %10s %10s\n' "dalvane-cli inspect --json FOLDER" "$dalvane" "1.0"
printf '%-44s %10s %10s\n' "exiftool -json -QuickTime:CreationDate FOLDER" "$exif" \
    "$(ratio "$exif" "$dalvane")"
printf '%-44s %10s %10s\n' "ffprobe -show_format MOVIE (one per movie)" "$probe" \
    "$(ratio "$probe" "$dalvane")"
