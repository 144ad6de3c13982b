#!/usr/bin/env bash
# Installs what the build and the tests need; safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libsimdjson-dev libarchive-dev libbrotli-dev
  libcurl4-openssl-dev libssl-dev openssl libgtest-dev libgmock-dev libcpp-httplib-dev
  clang clang-format libclang-rt-14-dev brotli libarchive-tools zstd bzip2 zip unzip
  xvfb xauth chromium webkit2gtk-driver fonts-noto-cjk fonts-noto-color-emoji xdg-utils openbox xdotool
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm records what it installed in node_modules/.package-lock.json; the same
# lock means nothing to do.
for dir in ui testing/webapi; do
  [ -f "$dir/package-lock.json" ] || continue
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.package-lock.json" 2>/dev/null; then
    echo "[setup] npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$dir/node_modules/.package-lock.json"
  fi
done
