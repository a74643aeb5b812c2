#!/usr/bin/env bash
# make test's check of `make install`: installs into a folder of its own (with a blank in its
# path), then checks the desktop entry and the metainfo with their own tools, that every file is
# in its place, and that the installed program is the program.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# The targets `make install` builds (the Makefile's INSTALLED_TARGETS).
installed_targets=${2:-tormelbrook-pdf}
id=de.tormelbrook.pdf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/Eigene Programme/.local"
fail() { echo "check-linux-install: $*" >&2; exit 1; }

desktop-file-validate "packaging/$id.desktop"
scripts/install-linux.sh "$prefix" "$build" >/dev/null

entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" >&2
grep -qx "Exec=\"$prefix/bin/tormelbrook-pdf\" %F" "$entry" || fail "the entry does not start the installed program: $(grep ^Exec= "$entry")"
grep -qx 'MimeType=application/pdf;' "$entry" || fail "the entry does not open PDFs"
for size in 32 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no icon of $size pixels"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is no $size × $size PNG"
done
[ -s "$prefix/share/doc/tormelbrook-pdf/NUTZUNGSBEDINGUNGEN.txt" ] || fail "no terms of use"
# The licence list lies where the about section says, the same the program shows.
cmp -s "$prefix/share/doc/tormelbrook-pdf/LIZENZEN.txt" "$build/LIZENZEN.txt" || fail "no licence list, or another than the program's"
grep -q "^- libwebkitgtk-6.0-4 " "$prefix/share/doc/tormelbrook-pdf/LIZENZEN.txt" || fail "the licence list names no WebKitGTK"
# The metainfo names no release: an update replaces the program alone, and a version written
# there would soon be wrong.
! grep -q "<release" "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo names a release"
# The installed program is stripped, as an update package is.
file -b "$prefix/bin/tormelbrook-pdf" | grep -q ", stripped" || fail "the installed program is not stripped"
version=$(node -p 'require("./package.json").version')
[ "$("$prefix/bin/tormelbrook-pdf" --version)" = "Tormelbrook PDF $version" ] || fail "--version does not name $version"

# The installed file is the program: without a display it ends as the program does.
set +e
output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tormelbrook-pdf" 2>&1)
code=$?
set -e
[ "$code" -eq 101 ] && [[ $output == "Tormelbrook PDF konnte nicht gestartet werden: Es ist keine grafische Oberfläche erreichbar"* ]] ||
  fail "the installed program did not start as the program (exit $code): $output"
# A package build's staging (DESTDIR, PREFIX=/usr): every file below the staging folder, every path
# written into them names /usr, and no cache is made there for the package tools to trip over.
stage="$work/Paket bau"
DESTDIR="$stage" scripts/install-linux.sh /usr "$build" >/dev/null
staged="$stage/usr/share/applications/$id.desktop"
desktop-file-validate "$staged"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net --explain "$stage/usr/share/metainfo/$id.metainfo.xml" >&2
grep -qx 'Exec="/usr/bin/tormelbrook-pdf" %F' "$staged" || fail "the staged entry does not start /usr/bin/tormelbrook-pdf: $(grep ^Exec= "$staged")"
[ "$(ls -A "$stage")" = usr ] || fail "staging put files beside usr: $(ls -A "$stage")"
! grep -rlF "$stage" "$stage/usr/share" || fail "a staged file names the staging folder"
! find "$stage" \( -name mimeinfo.cache -o -name icon-theme.cache \) | grep -q . || fail "staging made a cache"
expected_files=$(cd "$prefix" && find . -type f ! -name mimeinfo.cache ! -name icon-theme.cache | sort)
[ "$(cd "$stage/usr" && find . -type f | sort)" = "$expected_files" ] || fail "staging installs other files than an install"
cmp -s "$stage/usr/bin/tormelbrook-pdf" "$prefix/bin/tormelbrook-pdf" || fail "the staged program is another"
# A prefix that is no absolute path would give an entry that starts nothing.
if scripts/install-linux.sh "relative/usr" "$build" >/dev/null 2>&1; then fail "a relative prefix was taken"; fi

# `make install` builds what it installs and nothing else: from nothing, the commands that make
# its targets compile no test and no benchmark.
probe="$work/probe"
cmake -S . -B "$probe" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086 # one word per target
commands=$(ninja -C "$probe" -t commands $installed_targets)
[ -n "$commands" ] || fail "no commands for $installed_targets"
if grep -E -q '(/tests/|/bench/|gtest|_test\.cpp)' <<<"$commands"; then
  fail "make install builds more than it installs: $(grep -E -o '[^ ]*(/tests/|/bench/)[^ ]*' <<<"$commands" | sort -u | head -5)"
fi

echo "check-linux-install: make install gives a valid desktop entry, metainfo, icons and program"
