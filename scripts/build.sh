#!/usr/bin/env bash
# Builds a tree. Usage: scripts/build.sh release|asan
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
jobs="$(nproc)"
# A compiler cache, when the machine has one, makes rebuilds of a fresh clone cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
case "$kind" in
  release)
    # Built for /usr, where the package installs it; an install elsewhere finds its
    # libraries relative to the programs.
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      "${launcher[@]}"
    cmake --build "$root/build/release" -j "$jobs"
    ;;
  asan)
    # The engine, its tests and the fuzzers under clang with ASan and UBSan.
    cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DVEXLEY_CORE_ONLY=ON -DVEXLEY_SANITIZE=ON -DVEXLEY_FUZZ=ON "${launcher[@]}"
    cmake --build "$root/build/asan" -j "$jobs"
    ;;
  *) echo "usage: $0 release|asan" >&2; exit 2 ;;
esac
