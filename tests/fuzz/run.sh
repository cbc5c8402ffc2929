#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them, each from its seed corpus in tests/fuzz/seeds.
# Usage: tests/fuzz/run.sh [TARGET|all] [SECONDS]   (default: all, 600 seconds each)
# Targets: tree_text transfer_file opml markdown rich_text cherrytree
set -euo pipefail
cd "$(dirname "$0")/../.."
which=${1:-all}
seconds=${2:-600}
targets=(tree_text transfer_file opml markdown rich_text cherrytree)
[[ $which == all ]] || targets=("$which")
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMAR_FUZZ=ON -DQUILLMAR_BUILD_TESTS=OFF -DQUILLMAR_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/%/_fuzz}"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp"
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  if [[ $target == tree_text ]]; then
    printf '%s' '04Root09R12345678008Projects00001E01109R1234567809K23456789005Ideas00001C050' \
      > "$corpus/example"
  else
    cp tests/fuzz/seeds/"$target"/* "$corpus"/
  fi
  # Transfer files are whole SQLite files; the others stay small, as the readers' cost is
  # what the other checks look at.
  max_len=8192
  [[ $target == transfer_file || $target == cherrytree ]] && max_len=65536
  echo "== $target: $seconds s"
  ./build-fuzz/bin/"${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
done
