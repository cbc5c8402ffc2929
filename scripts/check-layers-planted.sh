#!/usr/bin/env bash
# Shows that the layer checks fail on a planted upward include: copies the core and the window
# code, makes the core's session include a feature and the window's outline view include a
# unit, and expects check-layers.sh and check-gui-layers.sh to refuse each.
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
cp -r "$here/../src/gui" "$copy/gui"
echo '#include "search/SearchUnit.h"' >>"$copy/gui/outline/OutlineView.cpp"
if "$here/check-gui-layers.sh" "$copy/gui"; then
  echo "The planted upward include in the window code was not caught."
  exit 1
fi
echo "The planted upward includes were caught."
