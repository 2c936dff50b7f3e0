#!/usr/bin/env bash
# Builds the program and starts it with one virtual pedal attached.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build --target corvane-vora
export CORVANE_VIRTUAL_PEDALS="${CORVANE_VIRTUAL_PEDALS:-R1ad:1.30}"
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: start it under Xvfb with  xvfb-run -a scripts/run-program.sh" >&2
    exit 1
fi
exec ./build/corvane-vora
