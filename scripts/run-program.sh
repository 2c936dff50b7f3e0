#!/usr/bin/env bash
# Builds the optimised program in a folder of its own and starts it with one virtual pedal attached.
# build/ stays the tests' Debug build: a Debug program fills the terminal with the framework's debug output.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: start it under Xvfb with  xvfb-run -a bash scripts/run-program.sh" >&2
    exit 1
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF
cmake --build build-release --target corvane-vora
export CORVANE_VIRTUAL_PEDALS="${CORVANE_VIRTUAL_PEDALS:-R1ad:1.30}"
exec ./build-release/corvane-vora
