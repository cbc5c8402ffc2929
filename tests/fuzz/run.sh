#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs the tree structure text fuzzer.
# Usage: tests/fuzz/run.sh [SECONDS]   (default 600)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMAR_FUZZ=ON -DQUILLMAR_BUILD_TESTS=OFF -DQUILLMAR_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target tree_text_fuzz
corpus=build-fuzz/tree-text-corpus
mkdir -p "$corpus"
printf '%s' '04Root09R12345678008Projects00001E01109R1234567809K23456789005Ideas00001C050' > "$corpus/example"
./build-fuzz/bin/tree_text_fuzz -max_total_time="$seconds" -max_len=4096 "$corpus"
