#!/usr/bin/env bash
# The web build: the same program compiled to WebAssembly for the browser (WebGL 2) and, for the
# benchmark, a second link of it for node (headless, no GL).
#   scripts/web.sh build        the page, release, into build/web/ (index.html, brawn-dash.{js,wasm,data})
#   scripts/web.sh build-node   build/web-node/brawn-dash.js, run as: node --no-experimental-fetch build/web-node/brawn-dash.js --headless ...
#   scripts/web.sh serve [--host ADDRESS] [--port N]   builds, then serves build/web/ (127.0.0.1:8080 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh
scripts/web-deps.sh

# The toolchain's JavaScript optimizer needs acorn, which Debian's package does not bring along.
export NODE_PATH="$root/node_modules${NODE_PATH:+:$NODE_PATH}"
# A cache of our own: the system one is read-only, and ports or libraries built on demand go here.
export EM_CACHE="$root/build/web-cache"
if [ ! -d "$EM_CACHE/sysroot" ]; then
  mkdir -p "$EM_CACHE"
  cp -r /usr/share/emscripten/cache/. "$EM_CACHE/"
  rm -f "$EM_CACHE/cache.lock"
fi

# Bullet's dynamics, collision and math libraries from Debian's source, built once, in single
# precision like Debian's own libbullet-dev.
bullet() {
  local prefix="$root/build/web-bullet"
  [ -f "$prefix/.built" ] && return 0
  local src
  src=$(ls -d "$root"/build/web-src/bullet-*/ | head -1)
  emcmake cmake -S "$src" -B "$root/build/web-bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DBUILD_BULLET3=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >/dev/null
  cmake --build "$root/build/web-bullet-build" --target BulletDynamics BulletCollision LinearMath
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$(find "$root/build/web-bullet-build" -name "lib$lib.a" | head -1)" "$prefix/lib/"
  done
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  touch "$prefix/.built"
}

# One build folder for both links: they share every object file.
configure() {
  emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DBD_PLATFORM=web \
    -DBD_TESTS=OFF -DBD_BENCH=OFF -DBD_WEB_BULLET="$root/build/web-bullet" >/dev/null 2> >(grep -v '^configure: ' >&2)
}

build_page() {
  bullet
  configure
  cmake --build build/web-cmake --target brawn-dash
  mkdir -p build/web
  cp build/web-cmake/app/brawn-dash.js build/web-cmake/app/brawn-dash.wasm build/web-cmake/app/brawn-dash.data build/web/
  cp web/index.html web/brawn-dash-page.js web/brawn-dash.css build/web/
}

build_node() {
  bullet
  configure
  cmake --build build/web-cmake --target brawn-dash-node
  mkdir -p build/web-node
  cp build/web-cmake/app/node/brawn-dash.js build/web-cmake/app/node/brawn-dash.wasm build/web-node/
}

case "${1:-}" in
  bullet) bullet ;;
  build) build_page ;;
  build-node) build_node ;;
  serve)
    shift
    build_page
    exec python3 scripts/web_serve.py --root build/web "$@"
    ;;
  *) echo "usage: scripts/web.sh build|build-node|serve [--host ADDRESS] [--port N]" >&2; exit 2 ;;
esac
