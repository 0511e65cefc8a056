#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, and nothing else.
# Only what is missing is installed, so a second run costs a dpkg query and no network.
set -euo pipefail

packages=(
  g++ clang clang-tidy cmake ninja-build pkg-config python3
  libsdl2-dev libepoxy-dev libbullet-dev libopenal-dev
  nlohmann-json3-dev libtinygltf-dev libstb-dev libglm-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl-dev
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
