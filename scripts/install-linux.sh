#!/usr/bin/env bash
# Installs the built program as a Linux desktop program below a prefix (make install; default
# ~/.local, for one user): the program, its desktop entry (so that file managers offer it for
# PDFs), its icons, its AppStream metainfo, the terms of use and the licence list (the one the
# program shows, which its about section says lies in share/doc/tormelbrook-pdf).
# A package build stages the files with DESTDIR: they go below DESTDIR/<prefix>, while what is
# written into them (the desktop entry's Exec) names <prefix>, where they will lie once installed;
# the desktop database and icon cache are then left to the package tools.
# usage: [DESTDIR=<staging folder>] scripts/install-linux.sh <prefix> [<build folder>]
set -euo pipefail
prefix=${1:?prefix}
build=${2:-build}
destdir=${DESTDIR:-}
# Taken as given from where the script was called, before it moves to the repository.
if [ -n "$destdir" ]; then destdir=$(realpath -m -- "$destdir"); fi
cd "$(dirname "$0")/.."
id=de.tormelbrook.pdf

# The desktop entry names the program by its whole path, in double quotes; these characters would
# need escaping there, and no install path needs them.
case "$prefix" in
  *['"`$\%']* | *$'\n'*) echo "install: the prefix may not hold \" \` \$ \\ % or a line break: $prefix" >&2; exit 2 ;;
  /*) ;;
  *) echo "install: the prefix must be an absolute path, as the desktop entry names it: $prefix" >&2; exit 2 ;;
esac
root="$destdir$prefix"
for built in tormelbrook-pdf LIZENZEN.txt; do
  if [ ! -e "$build/$built" ]; then
    echo "install: $build/$built is not built (make build)" >&2
    exit 2
  fi
done

install -Dm755 -s "$build/tormelbrook-pdf" "$root/bin/tormelbrook-pdf"
# ~/.local/bin is not on every desktop session's PATH: the entry starts the program by its path.
entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
while IFS= read -r line; do
  if [[ $line == Exec=* ]]; then
    printf 'Exec="%s" %%F\n' "$prefix/bin/tormelbrook-pdf"
  else
    printf '%s\n' "$line"
  fi
done < "packaging/$id.desktop" > "$entry"
install -Dm644 "$entry" "$root/share/applications/$id.desktop"
for icon in 32:32x32.png 128:128x128.png 256:128x128@2x.png 512:icon.png; do
  size=${icon%%:*}
  install -Dm644 "icons/${icon#*:}" "$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
install -Dm644 "packaging/$id.metainfo.xml" "$root/share/metainfo/$id.metainfo.xml"
install -Dm644 NUTZUNGSBEDINGUNGEN.txt "$root/share/doc/tormelbrook-pdf/NUTZUNGSBEDINGUNGEN.txt"
install -Dm644 "$build/LIZENZEN.txt" "$root/share/doc/tormelbrook-pdf/LIZENZEN.txt"

if [ -n "$destdir" ]; then
  echo "install: Tormelbrook PDF is staged in $root for $prefix"
  exit 0
fi
# The desktop finds the new files without these caches too; they only make it quicker.
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$prefix/share/applications" || true; fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
fi
echo "install: Tormelbrook PDF is in $prefix/bin/tormelbrook-pdf"
