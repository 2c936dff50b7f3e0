#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build ccache patch pkg-config python3 \
    juce-modules-source libgtest-dev libgmock-dev \
    libcurl4 zlib1g-dev \
    xvfb xauth x11-utils libxtst-dev clang-format \
    desktop-file-utils appstream
