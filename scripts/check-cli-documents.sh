#!/usr/bin/env bash
# The bash completion and the manual page quillmar-cli makes of its commands: the script is
# valid bash and completes commands and options; the page renders without a warning.
# Usage: scripts/check-cli-documents.sh PATH/TO/quillmar-cli
set -euo pipefail
cli="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$cli" --completion bash >"$scratch/completion"
bash -n "$scratch/completion"
# shellcheck disable=SC2016
got="$(bash -c 'source "$1"
  COMP_WORDS=(quillmar-cli export-m); COMP_CWORD=1; _quillmar_cli; echo "${COMPREPLY[*]}"
  COMP_WORDS=(quillmar-cli restore notes.xrd --i); COMP_CWORD=3; _quillmar_cli; echo "${COMPREPLY[*]}"' \
  _ "$scratch/completion")"
[ "$got" = "$(printf 'export-markdown\n--id')" ] || { echo "completion gave: $got"; exit 1; }
"$cli" --manpage >"$scratch/quillmar-cli.1"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$scratch/quillmar-cli.1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$scratch/quillmar-cli.1" | grep -q 'import-markdown FILE'
echo "The completion and the manual page are sound."
