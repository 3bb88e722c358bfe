#!/usr/bin/env bash
# Builds the Release tree and runs the benchmarks (all, or those whose name contains the argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --check
# Paths relative to the checkout, so that another clone of the project hits the same compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release"
export QT_QPA_PLATFORM=offscreen
filter="${1:-}"
for exe in "$root"/build/release/bench/*_bench; do
  [[ -x "$exe" ]] || continue
  name=$(basename "$exe")
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  "$exe"
done
