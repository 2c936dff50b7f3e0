#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/CMakeLists.txt) with clang 14 in build-fuzz/ and runs each on its seeds under
# its limits: a few hundred MB of memory with AddressSanitizer's quarantine of freed memory held to 32 MB within it
# (at its default of 256 MB the forum's replies filled it and that run stopped as out of memory), and five seconds an
# input. Never part of the tests' run nor of CI.
#
#   scripts/run-fuzzers.sh [--seeds | --time SECONDS] [target...]
#
# --seeds (the default) runs every seed once (-runs=0); --time fuzzes each target for that many seconds from its
# seeds. Every target runs unless some are named. What a run finds goes into a folder under /tmp that is removed
# after it, so the seeds stay as they are; an input that failed is kept as /tmp/<target>-crash-... (-leak-,
# -timeout-, -oom-). One line a target at the end: its seeds, its end, the inputs run, the runs a second and the
# peak resident memory. The status is nonzero when any target failed.
#
# The five seconds are the clock's, not the processor's: in this unoptimised build the seeds of a million small
# elements take patch_files_fuzzer 1.7 s of processor time, and on a machine busy with other work (a load of 50 on 8
# cores) they passed five seconds where they pass alone. The targets run one at a time for that reason.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
build=${CORVANE_FUZZ_BUILD:-$root/build-fuzz}

mode=seeds
seconds=0
targets=()
while [ $# -gt 0 ]; do
    case $1 in
        --seeds) mode=seeds ;;
        --time) mode=fuzz; seconds=${2:?--time needs the seconds}; shift ;;
        -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
        *) targets+=("$1") ;;
    esac
    shift
done

# Each target: its seeds (a folder under fuzz/), then its own options.
declare -A seeds options
add() { seeds[$1]=$2; options[$1]=${3:-}; order+=("$1"); }
order=()
add patch_files_fuzzer corpus "-dict=fuzz/patch_documents.dict"
add zxn_replies_fuzzer corpus_zxn
add zxn_patch_fuzzer corpus_zxn_patch
add effect_list_fuzzer corpus_vdl
add module_file_fuzzer corpus_module "-max_len=24000 -dict=fuzz/effect_documents.dict"
add effect_library_fuzzer corpus_library "-dict=fuzz/effect_documents.dict"
add param_text_fuzzer corpus_param_text
add forum_replies_fuzzer corpus_forum "-dict=fuzz/forum.dict"
add dropped_files_fuzzer corpus_drop "-dict=fuzz/patch_documents.dict"
add browser_address_fuzzer corpus_browser_address
add browser_attachment_fuzzer corpus_browser_attachment "-dict=fuzz/patch_documents.dict"
add offline_page_fuzzer corpus_offline_page
add picture_decode_fuzzer corpus_picture "-dict=fuzz/picture.dict -max_len=4096"

[ ${#targets[@]} -gt 0 ] || targets=("${order[@]}")
for target in "${targets[@]}"; do
    [ -n "${seeds[$target]+set}" ] || { echo "no such fuzz target: $target" >&2; exit 2; }
done

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S . -B "$build" -G Ninja -DCORVANE_BUILD_FUZZ=ON \
    -DCORVANE_BUILD_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" -j "${CORVANE_FUZZ_JOBS:-3}" --target "${targets[@]}" || exit 1

export ASAN_OPTIONS=quarantine_size_mb=32
export UBSAN_OPTIONS=suppressions=$root/scripts/sanitizers/ubsan.supp:halt_on_error=1:print_stacktrace=1
limits=(-rss_limit_mb=512 -malloc_limit_mb=256 -timeout=5 -print_final_stats=1)
if [ "$mode" = seeds ]; then
    limits+=(-runs=0)
else
    limits+=(-max_total_time="$seconds")
fi

status=0
summary=()
for target in "${targets[@]}"; do
    found=$(mktemp -d "/tmp/$target-corpus.XXXXXX")
    log=$(mktemp "/tmp/$target-log.XXXXXX")
    # shellcheck disable=SC2086 # the options are words of their own
    "$build/fuzz/$target" "${limits[@]}" ${options[$target]} -artifact_prefix="/tmp/$target-" \
        "$found" "fuzz/${seeds[$target]}" >"$log" 2>&1
    result=$?
    figure() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
    count=$(find "fuzz/${seeds[$target]}" -type f | wc -l)
    if [ $result -eq 0 ]; then
        ended=clean
    else
        ended="FAILED ($result, log kept as $log)"
        grep -m3 -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|ALARM|out-of-memory' "$log" >&2
        status=1
    fi
    summary+=("$(printf '%-27s seeds %4s  %s  runs %s  execs/s %s  peak rss %s MB' "$target" "$count" "$ended" \
        "$(figure number_of_executed_units)" "$(figure average_exec_per_sec)" "$(figure peak_rss_mb)")")
    rm -rf "$found"
    [ $result -ne 0 ] || rm -f "$log"
done
printf '%s\n' "${summary[@]}"
exit $status
