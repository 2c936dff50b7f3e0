#!/usr/bin/env bash
# Runs a command under an Xvfb of its own, so that test binaries may run side by side (and beside other
# runs on the machine) without meeting each other's windows. Xvfb picks a free display number itself and
# writes it to a pipe (-displayfd): two runs choosing one number at the same moment cannot happen.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3> "$dir/display" > /dev/null 2>&1 &
xvfb=$!
number=""
# The read ends when Xvfb writes the number, or with nothing when it dies first.
read -r -t 30 number < "$dir/display"
if [ -z "$number" ] || ! kill -0 "$xvfb" 2> /dev/null; then
    echo "with-xvfb: no display could be started" >&2
    kill "$xvfb" 2> /dev/null
    exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$xvfb" 2> /dev/null
wait "$xvfb" 2> /dev/null
exit $status
