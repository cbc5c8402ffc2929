#!/usr/bin/env bash
# Protecting a whole large outline must leave none of its notes readable anywhere in the file
# (free pages, the unused room of live pages): generates outlines of several sizes and note
# lengths, protects the root with quillmar-cli, and counts plain note sentences left in the raw
# file (generated notes read "... winter. Lantern copper ..."; sealed text never has ". ").
# Usage: bench/protect_leftovers.sh [build folder] [sizes] [note bytes]
#        (default: build-rel, "1000 10000 100000", "300 1500 3000")
set -euo pipefail
build="${1:-build-rel}"
sizes="${2:-1000 10000 100000}"
notes="${3:-300 1500 3000}"
cli="$build/bin/quillmar-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLMAR_CONFIG_DIR="$work/config" QUILLMAR_DATA_DIR="$work/data"
printf 'correct horse battery\n' >"$work/pass.txt"
count() {
    python3 -c 'import re,sys; print(len(re.findall(rb"[a-z]+\. [A-Z][a-z]+ [a-z]+", open(sys.argv[1], "rb").read())))' "$1"
}
status=0
for n in $sizes; do
    for bytes in $notes; do
        db="$work/g.xrd"
        rm -f "$db"
        "$cli" generate "$db" --branches "$n" --note-bytes "$bytes" --seed "$n$bytes" --quiet >/dev/null
        before=$(count "$db")
        start=$(date +%s.%N)
        "$cli" protect-branch "$db" --at "Generated outline" --passphrase-file "$work/pass.txt" >/dev/null
        took=$(python3 -c "print($(date +%s.%N) - $start)")
        after=$(count "$db")
        printf '%8d branches, notes of %5d bytes: %7d plain sentences before, %d after (protect %.1f s)\n' \
            "$n" "$bytes" "$before" "$after" "$took"
        [ "$after" -eq 0 ] || status=1
    done
done
exit $status
