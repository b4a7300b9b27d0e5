#!/usr/bin/env bash
# Installs what is missing, builds Vexley (Release) and starts it, optionally on a picture.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
# Window positions (tool box, Tool Settings) need X11.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
exec "$root/build/release/vexley" "$@"
