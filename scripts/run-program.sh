#!/usr/bin/env bash
# Builds the optimised program in a folder of its own and starts it with one virtual pedal attached, beside a
# stand-in of the forum service with a demo account, so that sharing works on a machine with no forum to reach.
# build/ stays the tests' Debug build: a Debug program fills the terminal with the framework's debug output.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: start it under Xvfb with  xvfb-run -a bash scripts/run-program.sh" >&2
    exit 1
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF
cmake --build build-release --target corvane-vora corvane-forum-standin
export CORVANE_VIRTUAL_PEDALS="${CORVANE_VIRTUAL_PEDALS:-R1ad:1.30}"

# The stand-in prints its address as its first line, then one line per request on standard error.
standin_output="$(mktemp)"
standin_pid=""
stop_standin() {
    if [ -n "$standin_pid" ]; then
        kill "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
    fi
    rm -f "$standin_output"
}
trap stop_standin EXIT
# It starts with threads of patches for the virtual pedals, for the online browser to find.
./build-release/tools/corvane-forum-standin --port 0 --user demo --password demo --demo-pedals "$CORVANE_VIRTUAL_PEDALS" \
    >"$standin_output" &
standin_pid=$!

standin_url=""
for _ in $(seq 100); do
    standin_url="$(head -n 1 "$standin_output")"
    case "$standin_url" in
        http://*) break ;;
    esac
    if ! kill -0 "$standin_pid" 2>/dev/null; then
        echo "The forum stand-in did not start." >&2
        exit 1
    fi
    sleep 0.1
done
case "$standin_url" in
    http://*) ;;
    *)
        echo "The forum stand-in did not tell its address." >&2
        exit 1
        ;;
esac

if [ -z "${CORVANE_FORUM_URL:-}" ]; then
    export CORVANE_FORUM_URL="$standin_url"
    echo "Forum stand-in at $standin_url: sign in as user \"demo\", password \"demo\"." >&2
fi
# The connectivity check asks the stand-in too, so that sharing works without the internet.
export CORVANE_PROBE_URLS="${CORVANE_PROBE_URLS:-$standin_url/}"

status=0
./build-release/corvane-vora || status=$?
exit "$status"
