#!/usr/bin/env bash
# Fails when a core source includes a folder above its own layer, or a feature folder beside
# its own. Layers, bottom to top:
#   ports    the UI ports, clock, random source, paths, product texts
#   model    the outline, its nodes, keys and the tree-structure codec (no SQLite)
#   store    SQLite, records, dates, schema, settings store
#   session  the Session state and the protocol every command uses
#   features one folder each (database, branches, navigation, passwords, ...); never each other
#   startup  the start of the program, which opens through the features
#   history  undo and redo, which replay changes through the features
#   live     other copies' changes, shown through the features (search, the reload)
#   imports  notes of other programs, brought in through the features (transfer, favorites)
# Usage: scripts/check-layers.sh [source folder]   (default: src/core beside this script)
set -euo pipefail
core="${1:-$(dirname "$0")/../src/core}"
rank_of() {
  case "$1" in
    ports) echo 0 ;;
    model) echo 1 ;;
    store) echo 2 ;;
    session) echo 3 ;;
    database | branches | navigation | passwords | protection | search | transfer | favorites | maintenance | preferences) echo 4 ;;
    startup | history | live | imports) echo 5 ;;
    *) echo "" ;;
  esac
}
bad=0
while IFS= read -r file; do
  rel="${file#"$core"/}"
  own="${rel%%/*}"
  own_rank="$(rank_of "$own")"
  if [ -z "$own_rank" ]; then
    echo "$rel: folder '$own' is not in the layer table"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$line")"
    case "$target" in */*) ;; *) continue ;; esac # same folder
    folder="${target%%/*}"
    rank="$(rank_of "$folder")"
    if [ -z "$rank" ]; then
      echo "$rel: includes $target from a folder not in the layer table"
      bad=1
    elif [ "$rank" -gt "$own_rank" ]; then
      echo "$rel: includes $target, a layer above $own"
      bad=1
    elif [ "$rank" -eq "$own_rank" ] && [ "$folder" != "$own" ]; then
      echo "$rel: includes $target, a feature beside $own"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(find "$core" -name '*.h' -o -name '*.cpp' | sort)
if [ "$bad" -ne 0 ]; then
  echo "Includes go against the layers (see scripts/check-layers.sh)."
  exit 1
fi
echo "Every include in $core follows the layers."
