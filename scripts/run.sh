#!/usr/bin/env bash
# Installs what is missing, builds the Release tree (the program and the recorder simulator,
# build/release/tools/recorder-sim/recorder-sim) and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --check
# Paths relative to the checkout, so that another clone of the project hits the same compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPANTRELL_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target pantrell recorder-sim
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running offscreen, nothing will be visible."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$root/build/release/pantrell" "$@"
