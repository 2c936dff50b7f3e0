#!/usr/bin/env bash
# Builds and runs every test once, and fails on any framework assertion that is not on the allow-list. The tests
# of drawing, layout and clicks run in the plain debug build (build/); the tests that reach threads, parsers,
# files, the pedals' messages and the network (the label "sanitized", chosen in tests/CMakeLists.txt) run under
# AddressSanitizer and UndefinedBehaviorSanitizer instead (build-sanitize/, scripts/run-sanitized-tests.sh). No
# test is built or run twice: on a two-core machine that is what keeps the whole run under an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build --target corvane_plain_tests
status=0
(
    cd build
    ctest --output-on-failure -j "$(nproc)" -LE sanitized || exit 1
) || status=1
# Passing tests may still have broken a framework rule: every assertion in their output must be meant.
python3 scripts/check-assertions.py --log build/Testing/Temporary/LastTest.log || status=1
bash scripts/run-sanitized-tests.sh || status=1
exit $status
