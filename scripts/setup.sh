#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; quiet and quick when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev nlohmann-json3-dev libcurl4-openssl-dev
  libsodium-dev libzip-dev libbrotli-dev libgtest-dev libgmock-dev
  # the text fonts the web build ships (Liberation, and DejaVu Sans for symbols)
  fonts-liberation2 fonts-dejavu-core
  # fuzz targets: clang with libFuzzer and the sanitizers
  clang libclang-rt-14-dev
  # tests and the tools that check our output
  chromium qpdf poppler-utils mupdf-tools libopenjp2-tools minisign openssl brotli zip
  xvfb xauth webkit2gtk-driver openbox wmctrl xdotool xdg-utils
  # references of the compression and ink benchmarks; JPEG kinds for the decoder comparison
  ghostscript graphicsmagick libjpeg-turbo-progs
  # the installed program's desktop entry and metainfo are checked by their own tools
  desktop-file-utils appstream file
  # benchmarks: GNU time measures the peak memory of each side
  time
)

missing=()
for package in "${apt_packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node.js and npm as package.json's "engines" say (Debian 12's own nodejs is too old for Vite 8),
# judged by npm's own semver, as npm judges them.
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "setup: $tool is needed (see \"engines\" in package.json)" >&2; exit 1; }
done
npm_dir=$(dirname "$(dirname "$(readlink -f "$(command -v npm)")")")
node - "$npm_dir" "$(npm --version)" <<'EOF'
const path = require('node:path');
const [npmDir, npmVersion] = process.argv.slice(2);
const semver = require(path.join(npmDir, 'node_modules', 'semver'));
const { engines } = require(path.resolve('package.json'));
const found = { node: process.versions.node, npm: npmVersion };
const wrong = Object.entries(engines).filter(([tool, range]) => !semver.satisfies(found[tool], range));
for (const [tool, range] of wrong) console.error(`setup: ${tool} ${range} is needed, found ${found[tool]}`);
process.exit(wrong.length === 0 ? 0 : 1);
EOF

# npm ci only when the lock file changed since the last install.
lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.tormelbrook-lock-hash
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_hash" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_hash" > "$stamp"
fi
