#!/usr/bin/env bash
# Installs what the web build needs on top of scripts/deps.sh: Debian's emscripten and chromium,
# Bullet's Debian source (built for wasm by scripts/web.sh), and the npm modules pinned in
# package-lock.json. Kept apart from scripts/deps.sh so the native suite stays light.
# Only what is missing is fetched, so a second run costs a dpkg query and a directory check.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(emscripten chromium dpkg-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  updated=1
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Bullet's source from Debian, unpacked once under build/ (the same release the desktop links).
src_root=build/web-src
if ! ls -d "$src_root"/bullet-*/src >/dev/null 2>&1; then
  # apt-get source needs deb-src entries; add them for the suites the machine already uses.
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN{RS="";ORS="\n\n"} /Types:[^\n]*deb( |$|\n)/ && /debian/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$f"
    done >"$tmp"
    if [ -s "$tmp" ]; then
      $sudo install -m 644 "$tmp" /etc/apt/sources.list.d/brawn-dash-src.sources
      updated=0
    fi
    rm -f "$tmp"
  fi
  [ $updated -eq 1 ] || $sudo apt-get update -qq
  mkdir -p "$src_root"
  (cd "$src_root" && apt-get source -qq bullet >/dev/null)
fi

# acorn (the emscripten optimizer's parser) and playwright-core, exactly as locked.
if [ ! -d node_modules/acorn ] || [ ! -d node_modules/playwright-core ] \
   || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
