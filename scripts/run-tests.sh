#!/usr/bin/env bash
# Builds everything, runs every test and fails on any framework assertion that is not on the allow-list.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build
cd build
status=0
ctest --output-on-failure -j "$(nproc)" || status=$?
# Passing tests may still have broken a framework rule: every assertion in their output must be meant.
python3 ../scripts/check-assertions.py --log Testing/Temporary/LastTest.log || status=1
exit $status
