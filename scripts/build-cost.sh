#!/usr/bin/env bash
# CPU time of a clean build of the whole tree, per commit: each commit is exported (git archive)
# to a temporary folder, configured as a Release tree with the default options (program, tests,
# fuzz replays, benchmarks, simulator) and built from nothing with the compiler cache off.
# The figure is user + system seconds of the build and everything it ran; the configure step is
# not counted. Run it on a quiet machine: other load slows the build but hardly its CPU time.
#
# Usage: scripts/build-cost.sh [-j JOBS] [-t TARGET] [COMMIT ...]   (default: HEAD; -t builds one
#        target instead of all, for a quick try of the script)
# Prints per commit: figure build.cpu_seconds.<short commit> <seconds> s
set -euo pipefail
"$(cd "$(dirname "$0")" && pwd)/install-deps.sh" --check
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
target=
while getopts 'j:t:' opt; do
    case $opt in
    j) jobs=$OPTARG ;;
    t) target=$OPTARG ;;
    *) echo "usage: $0 [-j JOBS] [-t TARGET] [COMMIT ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -gt 0 ]] || set -- HEAD

work=$(mktemp -d "${TMPDIR:-/tmp}/build-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1

for commit in "$@"; do
    sha=$(git -C "$root" rev-parse --short "$commit^{commit}")
    rm -rf "${work:?}"/*
    mkdir -p "$work/src"
    git -C "$root" archive "$sha" | tar -x -C "$work/src"
    cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log" >&2; echo "configure of $sha failed" >&2; exit 1; }
    /usr/bin/time -f '%U %S' -o "$work/time" \
        cmake --build "$work/build" -j "$jobs" ${target:+--target "$target"} >"$work/build.log" 2>&1 ||
        { tail -n 30 "$work/build.log" >&2; echo "build of $sha failed" >&2; exit 1; }
    read -r user sys <"$work/time"
    echo "figure build.cpu_seconds.$sha $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }') s"
done
