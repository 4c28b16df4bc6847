#!/bin/sh
# Builds the page into build-web/web: both programs as WebAssembly on one
# thread (build-web), then their threaded builds beside them (build-web-mt),
# which the page uses when it is served cross-origin isolated.
# Needs emscripten (Debian's package); run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Emscripten's JavaScript optimizer finds its parser there when the node on
# PATH is not Debian's own.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# The system python: a version manager's shim costs every compiler call a start-up.
[ -x /usr/bin/python3 ] && export EMSDK_PYTHON=/usr/bin/python3
launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release $launcher
cmake --build build-web -j2
# shellcheck disable=SC2086
emcmake cmake -S . -B build-web-mt -DCMAKE_BUILD_TYPE=Release -DRIPLA_WEB_THREADS=ON \
  -DRIPLA_WEB_DIR="$root/build-web/web" $launcher
cmake --build build-web-mt -j2
echo "the page is in $root/build-web/web; serve it with scripts/serve_web.sh"
