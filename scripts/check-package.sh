#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its name, its Depends, and its
# files unpacked into a scratch root (programs, program folder, menu entry, icons, file types,
# AppStream data, manual page, completion).
# Usage: scripts/check-package.sh BUILD_FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
version="$(sed -nE 's/^project\(Quillmar VERSION ([0-9.]+).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb="$scratch/quillmar_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no package $deb"; ls "$scratch"; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libqt6network6 libsqlite3-0 libsodium23 libhunspell; do
  grep -q "$lib" <<<"$depends" || { echo "Depends lacks $lib: $depends"; exit 1; }
done
root="$scratch/root"
dpkg -x "$deb" "$root"
for f in usr/bin/quillmar usr/bin/quillmar-cli \
  usr/share/quillmar/NewDatabaseTemplate.xrd usr/share/quillmar/DatabaseXferTemplate.xrt \
  "usr/share/quillmar/Databases/Quillmar Tutorial Database.xrd" \
  "usr/share/quillmar/Help Intro.html" usr/share/applications/quillmar.desktop \
  usr/share/icons/hicolor/scalable/apps/quillmar.svg \
  usr/share/icons/hicolor/48x48/apps/quillmar.png usr/share/icons/hicolor/128x128/apps/quillmar.png \
  usr/share/mime/packages/quillmar.xml usr/share/metainfo/org.quillmar.Quillmar.metainfo.xml \
  usr/share/man/man1/quillmar-cli.1 usr/share/bash-completion/completions/quillmar-cli; do
  [ -e "$root/$f" ] || { echo "the package lacks $f"; exit 1; }
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quillmar.Quillmar.metainfo.xml" >/dev/null
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/quillmar-cli.1" | grep -q 'quillmar-cli'
# The unpacked program runs and finds its program folder (the new-database template).
(
  unset QUILLMAR_HOME
  export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
  "$root/usr/bin/quillmar-cli" create "$scratch/new.xrd" --title Packaged >/dev/null
  "$root/usr/bin/quillmar-cli" tree "$scratch/new.xrd" | grep -q '^Packaged$'
)
echo "The package $(basename "$deb") is sound."
