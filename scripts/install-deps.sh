#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12.
# The web view opens "libgtk-3.so" and "libwebkit2gtk-4.0.so" at run time by these unversioned names, which
# only the -dev packages give; they are named here rather than left to come with juce-modules-source.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build ccache lld patch pkg-config python3 \
    juce-modules-source libgtest-dev libgmock-dev \
    libcurl4 zlib1g-dev \
    xvfb xauth x11-utils libxtst-dev clang-format \
    desktop-file-utils appstream \
    libgtk-3-dev libwebkit2gtk-4.0-dev
