#!/usr/bin/env bash
# Start-up time and peak memory of the program beside two minimal programs on the same framework
# (bench/minimal_window): one that shows an empty window, and one that shows the same window with the OpenGL
# renderer attached as the program attaches it and one line of text. The program attaches that renderer at
# start and draws text, so the second is the fair yardstick: the framework's font scan and the GL driver count
# on both sides. Run by hand; CI does not run it.
#
# The program is measured in two ways, each named in the output:
#   past the first start   a HOME whose settings say that the quick-start wizard was dismissed for good and that
#                          a backup exists, as for anyone who has used the program before; it keeps its settings
#                          file from run to run
#   first start            a new, empty HOME for every run: the program shows the quick-start wizard, which the
#                          probe closes with Escape (or a close request) before it closes the program
#
#   bench/startup.sh [-n runs] [-b build-folder] [-s settle-ms]
#
#   -n  measured runs of each program (default 10); one more run of each comes first and is not counted, so
#       that all start with warm file caches and the program past its first start with the settings file of an
#       earlier run
#   -b  a build folder configured with -DCORVANE_BUILD_BENCH=ON; without it the script configures and builds
#       build-bench/ in the repository (Release)
#   -s  how long each program runs after its window shows before it is closed (default 3000 ms); the program
#       starts its device scan and first settings save within that time, and both count for its memory
#
# "shown" is the time from just before the process is made until its first top-level window is mapped; "peak"
# is the process's maximum resident memory: the larger of VmHWM just before closing and the maximum over the
# whole run that /usr/bin/time -f %M would report (from wait4). All runs share one Xvfb, started here with
# -noreset, and one runtime folder of their own, which holds the program's single-instance lock: a copy the
# user runs meanwhile neither stops the program nor is stopped by it.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=10
build=""
settle=3000

while getopts "n:b:s:h" option; do
    case "$option" in
        n) runs=$OPTARG ;;
        b) build=$OPTARG ;;
        s) settle=$OPTARG ;;
        *) sed -n '2,30p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

if ! [[ "$runs" =~ ^[1-9][0-9]*$ && "$settle" =~ ^[0-9]+$ ]]; then
    echo "startup.sh: -n needs a positive number and -s a number of milliseconds" >&2
    exit 2
fi

if [ -z "$build" ]; then
    build="$repo/build-bench"
    echo "Building in $build ..."
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=ON \
        -DCORVANE_BUILD_TESTS=OFF > "$build.log" 2>&1 \
        && ninja -C "$build" corvane-vora corvane-bench-minimal-window corvane-bench-startup-probe >> "$build.log" 2>&1 \
        || { echo "startup.sh: the build failed, see $build.log" >&2; exit 1; }
fi

program="$build/corvane-vora"
minimal="$build/bench/corvane-bench-minimal-window"
probe="$build/bench/corvane-bench-startup-probe"

for file in "$program" "$minimal" "$probe"; do
    if [ ! -x "$file" ]; then
        echo "startup.sh: $file is missing (configure with -DCORVANE_BUILD_BENCH=ON and build it)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb=""

cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2> /dev/null || true
        wait "$xvfb" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to descriptor 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!

for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2> /dev/null || break
    sleep 0.05
done

if [ ! -s "$work/display" ]; then
    echo "startup.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
mkdir "$work/home-program" "$work/home-minimal" "$work/home-opengl"

# Past the first start: the quick-start wizard was dismissed for good and a backup exists, so neither the wizard
# nor the first-backup question comes up.
settings="$work/home-program/.config/Corvane Vora/Corvane Vora.cfg"
mkdir -p "$(dirname "$settings")"
cat > "$settings" << 'END'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="kiv.dont.show.quick.start" val="1"/>
  <VALUE name="have.any.backup" val="1"/>
</PROPERTIES>
END

# The title that the quick-start wizard's window starts with.
wizard_title="Quick Start"

# measure <label> <home> [probe options...] -- <executable> [arguments...]: one run; its result line goes to
# <label>.txt unless it is the warm-up
measure() {
    local line label=$1 home=$2
    shift 2
    if ! line=$(HOME="$home" "$probe" --settle-ms "$settle" "$@"); then
        echo "startup.sh: a run of $label failed" >&2
        exit 1
    fi
    [ "$run" -gt 0 ] && echo "$line" >> "$work/$label.txt"
    printf '  %-8s %s\n' "$label" "$line"
}

echo "Display $DISPLAY, $runs runs of each (plus one warm-up), ${settle} ms after the window shows"
echo "  program  corvane-vora past the first start (the quick-start wizard and the backup question settled)"
echo "  first    corvane-vora at a first start (a new HOME each run; the quick-start wizard shown and closed)"
echo "  opengl   the OpenGL window with text;  minimal  the empty window"

# Interleaved, so that a slow spell of the machine hits all alike.
for run in $(seq 0 "$runs"); do
    [ "$run" -eq 0 ] && echo "warm-up:" || echo "run $run:"
    measure program "$work/home-program" -- "$program"
    first_home=$(mktemp -d "$work/home-first.XXXXXX")
    measure first "$first_home" --dialog "$wizard_title" -- "$program"
    rm -rf "$first_home"
    measure minimal "$work/home-minimal" -- "$minimal"
    measure opengl "$work/home-opengl" -- "$minimal" --opengl-text
done

# stats <label> <field>: "median mean" of one field of the result lines
stats() {
    sed -n "s/.*\\b$2=\\([0-9.]*\\).*/\\1/p" "$work/$1.txt" | sort -g | awk '
        { v[NR] = $1; sum += $1 }
        END {
            median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.1f %.1f\n", median, sum / NR
        }'
}

read -r program_shown_median program_shown_mean < <(stats program shown_ms)
read -r program_peak_median program_peak_mean < <(stats program peak_kb)
read -r first_shown_median first_shown_mean < <(stats first shown_ms)
read -r first_peak_median first_peak_mean < <(stats first peak_kb)
read -r wizard_shown_median wizard_shown_mean < <(stats first dialog_ms)
read -r minimal_shown_median minimal_shown_mean < <(stats minimal shown_ms)
read -r minimal_peak_median minimal_peak_mean < <(stats minimal peak_kb)
read -r opengl_shown_median opengl_shown_mean < <(stats opengl shown_ms)
read -r opengl_peak_median opengl_peak_mean < <(stats opengl peak_kb)

awk -v ps="$program_shown_median" -v psm="$program_shown_mean" -v pp="$program_peak_median" \
    -v ppm="$program_peak_mean" -v fs="$first_shown_median" -v fsm="$first_shown_mean" \
    -v fp="$first_peak_median" -v fpm="$first_peak_mean" -v ws="$wizard_shown_median" \
    -v wsm="$wizard_shown_mean" -v ms="$minimal_shown_median" -v msm="$minimal_shown_mean" \
    -v mp="$minimal_peak_median" -v mpm="$minimal_peak_mean" -v os="$opengl_shown_median" \
    -v osm="$opengl_shown_mean" -v op="$opengl_peak_median" -v opm="$opengl_peak_mean" -v n="$runs" 'BEGIN {
    printf "\nOver %d runs                                window shown (ms)       peak resident (MB)\n", n
    printf "                                              median      mean       median      mean\n"
    row = "%-40s %10.1f %9.1f    %9.1f %9.1f\n"
    printf row, "corvane-vora, past the first start", ps, psm, pp / 1024, ppm / 1024
    printf row, "corvane-vora, first start", fs, fsm, fp / 1024, fpm / 1024
    printf "%-40s %10.1f %9.1f\n", "  its quick-start wizard shown", ws, wsm
    printf row, "OpenGL window with text", os, osm, op / 1024, opm / 1024
    printf row, "empty window", ms, msm, mp / 1024, mpm / 1024
    ratio = "%-40s %10.2f %9.2f    %9.2f %9.2f\n"
    printf ratio, "past the first start / OpenGL window", ps / os, psm / osm, pp / op, ppm / opm
    printf ratio, "first start / OpenGL window", fs / os, fsm / osm, fp / op, fpm / opm
    printf ratio, "past the first start / empty window", ps / ms, psm / msm, pp / mp, ppm / mpm
    printf ratio, "first start / empty window", fs / ms, fsm / msm, fp / mp, fpm / mpm
}'

# A close request that the program acted on only after a wake-up message sat unread in its X queue (see the
# probe); reported apart, being a fault rather than part of the start-up cost.
for label in program first minimal opengl; do
    late=$(grep -c 'wakeups=[1-9]' "$work/$label.txt" || true)
    [ "$late" -gt 0 ] && echo "$label: $late of $runs close requests were acted on only after a wake-up message"
done

# Escape closes the wizard; one that needed the close request as well is worth knowing about.
requested=$(grep -c 'dialog_closed_by=close-request' "$work/first.txt" || true)
[ "$requested" -gt 0 ] && echo "first: $requested of $runs quick-start wizards went only on a close request after Escape"
exit 0
