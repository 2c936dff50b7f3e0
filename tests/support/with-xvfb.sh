#!/usr/bin/env bash
# Runs a command under an Xvfb of its own, on a free display found by trying, so that test binaries
# may run side by side (and beside other runs on the machine) without meeting each other's windows.
set -u
for attempt in $(seq 1 30); do
    n=$(( (RANDOM % 500) + 200 ))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -noreset -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for i in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb" 2> /dev/null || break
        sleep 0.05
    done
    if kill -0 "$xvfb" 2> /dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
        DISPLAY=":$n" "$@"
        status=$?
        kill "$xvfb" 2> /dev/null
        wait "$xvfb" 2> /dev/null
        exit $status
    fi
    wait "$xvfb" 2> /dev/null
done
echo "with-xvfb: no display could be started" >&2
exit 1
