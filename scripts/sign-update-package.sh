#!/usr/bin/env bash
# Signs an update package for the release manifest with minisign. The trusted comment names the
# package's version, and the program refuses a package whose signature names another version or
# none: an older release cannot be served under a newer manifest.
# Usage: scripts/sign-update-package.sh <package> <version> <secret key file>
# Writes <package>.minisig and prints its Base64 text, the manifest's "signature".
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 <package> <version> <secret key file>" >&2
  exit 2
fi
package=$1 version=$2 key=$3
# A semantic version only, so that nothing can end the comment's field early.
if ! [[ $version =~ ^v*[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$ ]]; then
  echo "not a version: $version" >&2
  exit 2
fi
# The version comes first: the first field that names one counts.
comment=$(printf 'version:%s\ttimestamp:%s' "$version" "$(date +%s)")
minisign -S -s "$key" -m "$package" -x "$package.minisig" -t "$comment" >&2
base64 -w0 "$package.minisig"
