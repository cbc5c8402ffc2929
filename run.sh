#!/usr/bin/env bash
# Builds Quillmar (Release) after installing what it needs, then starts it.
# Usage: ./run.sh [database[|branch path]]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILLMAR_BUILD_TESTS=OFF
cmake --build build -j2
exec ./build/bin/quillmar "$@"
