#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
# Tests write configuration and lists: keep them out of the user's home.
export HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
trap 'rm -rf "$HOME"' EXIT

"$root/scripts/build.sh" release
ctest --test-dir "$root/build/release" --output-on-failure -j "$(nproc)"

"$root/scripts/build.sh" asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$(nproc)"
