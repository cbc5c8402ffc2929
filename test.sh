#!/usr/bin/env bash
# Installs what is needed, builds everything from scratch with sanitizers, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
rm -rf build-test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQUILLMAR_SANITIZE=ON
cmake --build build-test -j2
export QT_QPA_PLATFORM=offscreen
# System libraries leak at exit; leaks are not what these runs look for.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
# Tests never touch the real user's settings or data.
export QUILLMAR_CONFIG_DIR="$(mktemp -d)"
export QUILLMAR_DATA_DIR="$(mktemp -d)"
cd build-test
ctest --output-on-failure -j2 --timeout 600
