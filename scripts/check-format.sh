#!/usr/bin/env bash
# Checks the layout of the C++ files that the last commit changed (all of them with --all).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--all" ] || ! git rev-parse -q --verify HEAD~1 > /dev/null; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(git diff --name-only --diff-filter=AM HEAD~1 HEAD -- '*.cpp' '*.h')
fi
[ -z "$files" ] && exit 0
# shellcheck disable=SC2086
clang-format --dry-run -Werror $files
echo "format: $(echo "$files" | wc -w) files checked"
