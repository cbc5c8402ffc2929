#!/usr/bin/env bash
# Fails when a window source includes a folder above its own layer, or a unit beside its own.
# The core and Qt are below every layer. Layers, bottom to top:
#   widgets     shared widgets: the program's pictures, small window helpers
#   platform    the Qt side of the core's ports: message box, status display, progress panel
#   noteeditor  the note editor widget and its spelling
#   outline     the outline's view and model, the contents list
#   window      the command table, the menus, the unit interface
#   units       one folder each (database, branches, search, ...), with their own dialogs;
#               never each other
#   (top)       the main window and the composition root: FeatureUnits (makes every unit) and
#               QtDialogs (makes every unit's dialog for the core's dialogs port)
# Usage: scripts/check-gui-layers.sh [source folder]   (default: src/gui beside this script)
set -euo pipefail
gui="${1:-$(dirname "$0")/../src/gui}"
rank_of() {
  case "$1" in
    widgets) echo 0 ;;
    platform) echo 1 ;;
    noteeditor | outline) echo 2 ;;
    window) echo 3 ;;
    branches | database | editor | favorites | help | links | live | maintenance | navigation | notehistory | \
      preferences | protection | search | transfer) echo 4 ;;
    .) echo 5 ;;
    *) echo "" ;;
  esac
}
bad=0
while IFS= read -r file; do
  rel="${file#"$gui"/}"
  case "$rel" in */*) own="${rel%%/*}" ;; *) own=. ;; esac
  own_rank="$(rank_of "$own")"
  if [ -z "$own_rank" ]; then
    echo "$rel: folder '$own' is not in the layer table"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$line")"
    case "$target" in
      */*)
        [ -f "$gui/$target" ] || continue # the core's
        folder="${target%%/*}"
        ;;
      *)
        [ -f "$(dirname "$file")/$target" ] && continue # the same folder
        [ -f "$gui/$target" ] || continue
        folder=.
        ;;
    esac
    rank="$(rank_of "$folder")"
    if [ -z "$rank" ]; then
      echo "$rel: includes $target from a folder not in the layer table"
      bad=1
    elif [ "$rank" -gt "$own_rank" ]; then
      echo "$rel: includes $target, a layer above $own"
      bad=1
    elif [ "$rank" -eq "$own_rank" ] && [ "$folder" != "$own" ]; then
      echo "$rel: includes $target, a folder beside $own"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(find "$gui" -name '*.h' -o -name '*.cpp' | sort)
if [ "$bad" -ne 0 ]; then
  echo "Includes go against the layers (see scripts/check-gui-layers.sh)."
  exit 1
fi
echo "Every include in $gui follows the layers."
