#!/usr/bin/env bash
# The fault table at every call each writing command makes, instead of the sample ./test.sh
# runs (some thousands of quillmar-cli runs; an hour or more on two cores).
# Usage: bench/fault_sweep.sh [build folder] [gtest filter]   (default: build-test, every command)
set -euo pipefail
build="${1:-build-test}"
filter="${2:-*FaultTable*}"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 QUILLMAR_FAULT_SWEEP=all
export QUILLMAR_HOME="$build/bin"
export QUILLMAR_CONFIG_DIR="$(mktemp -d)" QUILLMAR_DATA_DIR="$(mktemp -d)"
exec "$build/bin/cli_tests" --gtest_filter="$filter"
