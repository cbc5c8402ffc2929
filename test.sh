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
# A private PostgreSQL server for the server tests, stopped however the run ends. Without
# one those tests skip, each saying why.
if server=$(./scripts/test-server.sh start); then
  server_dir=$(echo "$server" | sed -n 1p)
  export QUILLMAR_TEST_SERVER=$(echo "$server" | sed -n 2p)
  trap "'$PWD/scripts/test-server.sh' stop '$server_dir'" EXIT
  echo "PostgreSQL test server: $QUILLMAR_TEST_SERVER"
else
  echo "WARNING: no PostgreSQL test server could be started; the server tests will be skipped" >&2
fi
cd build-test
ctest --output-on-failure -j2 --timeout 600
