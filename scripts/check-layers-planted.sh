#!/usr/bin/env bash
# Shows that the layer check fails on a planted upward include: copies the core, makes the
# session include a feature, and expects check-layers.sh to refuse it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
copy="$(mktemp -d)"
trap 'rm -rf "$copy"' EXIT
cp -r "$here/../src/core" "$copy/core"
echo '#include "branches/Branches.h"' >>"$copy/core/session/Session.cpp"
if "$here/check-layers.sh" "$copy/core"; then
  echo "The planted upward include was not caught."
  exit 1
fi
echo "The planted upward include was caught."
