#!/usr/bin/env bash
# The desktop entry and the file types validate, and shared-mime-info reads the types (into a
# scratch folder, never the system's).
# Usage: scripts/check-desktop-files.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
desktop-file-validate "$here/resources/desktop/quillmar.desktop"
xmllint --noout "$here/resources/desktop/quillmar-mime.xml"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/mime/packages"
cp "$here/resources/desktop/quillmar-mime.xml" "$scratch/mime/packages/quillmar.xml"
update-mime-database "$scratch/mime"
grep -q '^50:application/x-quillmar-database:\*\.xrd$' "$scratch/mime/globs2"
grep -q '^50:application/x-quillmar-transfer:\*\.xrt$' "$scratch/mime/globs2"
grep -q 'DocumentsTreeNodes' "$scratch/mime/magic"
# The desktop entry names the type it opens, and takes the file as its argument.
grep -q '^MimeType=application/x-quillmar-database;$' "$here/resources/desktop/quillmar.desktop"
grep -q '^Exec=quillmar %f$' "$here/resources/desktop/quillmar.desktop"
echo "The desktop entry and the file types are sound."
