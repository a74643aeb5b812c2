#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; quiet and quick when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev nlohmann-json3-dev libcurl4-openssl-dev
  libsodium-dev libzip-dev libbrotli-dev libgtest-dev libgmock-dev
  # fuzz targets: clang with libFuzzer and the sanitizers
  clang libclang-rt-14-dev
  # tests and the tools that check our output
  chromium qpdf poppler-utils mupdf-tools libopenjp2-tools minisign openssl brotli
  xvfb xauth webkit2gtk-driver openbox wmctrl xdg-utils fonts-dejavu-core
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

# Node.js 20.19 or later (Debian 12's own nodejs is too old for Vite 8).
if ! command -v node >/dev/null; then
  echo "setup: Node.js 20.19 or later is needed and was not found" >&2
  exit 1
fi
node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' || {
  echo "setup: Node.js 20.19 or later is needed, found $(node --version)" >&2
  exit 1
}

# npm ci only when the lock file changed since the last install.
lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.tormelbrook-lock-hash
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_hash" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_hash" > "$stamp"
fi
