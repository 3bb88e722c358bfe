#!/usr/bin/env bash
# Runs one libFuzzer target for a while: scripts/fuzz.sh NAME SECONDS (NAME: a file
# fuzz/NAME_fuzz.cpp, e.g. ini, conversion, images, groups, link).
# Builds the clang tree build/fuzz (PANTRELL_FUZZ=ON), installing clang and its runtime when
# missing. The committed corpus is copied to a scratch folder on tmpfs first, so a run never
# grows it; a finding is left as crash-*/leak-*/timeout-* in that folder and named at the end.
# Not part of the test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -ne 2 ]]; then
  echo "usage: $0 NAME SECONDS" >&2
  exit 2
fi
name=$1
seconds=$2
if [[ ! -f "$root/fuzz/${name}_fuzz.cpp" ]]; then
  echo "no fuzz target \"$name\"; there are: $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz.cpp//' | tr '\n' ' ')" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" --check
# Paths relative to the checkout, so that another clone of the project hits the same compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
need=()
command -v clang++ >/dev/null || need+=(clang)
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" || need+=(libclang-rt-14-dev)
if [[ ${#need[@]} -gt 0 ]]; then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPANTRELL_FUZZ=ON -DPANTRELL_TESTS=OFF -DPANTRELL_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$name" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))"

scratch_root=/dev/shm
[[ -d $scratch_root && -w $scratch_root ]] || scratch_root=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_root/pantrell-fuzz-$name-XXXXXX")
mkdir -p "$scratch/corpus" "$scratch/findings" "$scratch/tmp"
cp -r "$root/fuzz/corpus/$name/." "$scratch/corpus/" 2>/dev/null || true
[[ -d "$root/fuzz/repro/$name" ]] && cp -r "$root/fuzz/repro/$name/." "$scratch/corpus/" 2>/dev/null || true
rm -f "$scratch/corpus/.keep" "$scratch/corpus/README"*

export QT_QPA_PLATFORM=offscreen
export TMPDIR="$scratch/tmp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
(cd "$scratch/findings" && "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=4096 \
  -artifact_prefix="$scratch/findings/" "$scratch/corpus") || status=$?
if [[ $status -ne 0 ]]; then
  echo "fuzz_$name: finding(s) in $scratch/findings:" >&2
  ls -l "$scratch/findings" >&2
  echo "minimise with: $build/fuzz/fuzz_$name -minimize_crash=1 -runs=10000 <file>; then add it to fuzz/repro/$name/" >&2
  exit "$status"
fi
rm -rf "$scratch"
echo "fuzz_$name: no finding in $seconds s"
