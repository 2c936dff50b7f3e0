#!/usr/bin/env bash
# Builds the program and the tests that reach threads, parsers, files and the network (the label "sanitized", chosen
# in tests/CMakeLists.txt) with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ (the framework
# too) and runs them there; any report fails its test, and so does a framework assertion that is not on the
# allow-list. scripts/sanitizers/ holds the suppressions: reports of the framework's and the system libraries' own
# code only, each line saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON
cmake --build build-sanitize --target corvane_sanitized_tests
# The leak check at a process's end scans each thread's dynamic TLS blocks as the runtime recorded them from
# __tls_get_addr; on this system's C library it records blocks that are not there, and its scan dies on them
# ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error"): in every web view's own process, and
# once in a whole run in a test binary's, which failed though all its tests had passed. Unrecorded, the blocks are
# still found as the dynamic linker's allocations, which the check counts as reachable: with this off, the tests'
# own processes report no leak more, and a web view's process reports the system libraries' where it died before
# (its end does not decide a test).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$root/scripts/sanitizers/ubsan.supp:print_suppressions=0:print_stacktrace=1:halt_on_error=1"
cd build-sanitize
status=0
log=Testing/Temporary/LastTest.log
# These start the program, or its main window, whose OpenGL view loads the system's GL driver (Mesa's software
# rasterizer under Xvfb). The driver's own allocations at exit show as leaks whose stacks LeakSanitizer cannot follow
# (the driver keeps no frame pointers), so no suppression can name them: here only the leak check is off.
opengl_tests='^(ProgramStartTests|ForumSessionTests|ForumFormsTests|PatchTextCopyTests|PatchListDragDropTests|OnlineBrowserTests|OnlineBrowserTraceTests|ProgramQuitTests)$'
ctest --output-on-failure -j "$(nproc)" -L sanitized -E "$opengl_tests" || status=1
# Each run of ctest writes its log anew.
python3 "$root/scripts/check-assertions.py" --log "$log" || status=1
# One at a time: the program under the sanitizers, its own X server and the software GL driver take more than a core
# each, and side by side their clicks and waits lose their timing (five of twelve failed so on 8 cores).
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure -L sanitized -R "$opengl_tests" || status=1
python3 "$root/scripts/check-assertions.py" --log "$log" || status=1
exit $status
