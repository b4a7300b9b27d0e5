#!/usr/bin/env bash
# Decoding and encoding 6000 x 4000 JPEG, PNG and WebP pictures as whole
# processes: vexley-cli convert beside ImageMagick and Pillow doing the same
# conversion with the same settings. Prints the best of the runs and the ratios.
# Usage: bench/compare_codecs.sh [path/to/vexley-cli] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/release/vexley-cli}"
runs="${2:-3}"
python=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$root/bench/peers.sh"
peers_setup "$work"

peers_photo "$work" "in.jpg:quality=75, subsampling=1" "in.png:compress_level=6" "in.webp:quality=75"

# Same settings on every side: JPEG quality 75 at 4:2:2, PNG zlib level 6 with
# adaptive filters, WebP lossy quality 75.
# The options of the format at hand are in vo, mo and po.
vexley() { "$cli" convert "$work/in.$1" "$work/out-v.$1" --options "$vo"; }
# shellcheck disable=SC2086
magick() { convert "$work/in.$1" $mo "$work/out-m.$1"; }
pillow() { "$python" -c "from PIL import Image; Image.open('$work/in.$1').save('$work/out-p.$1', $po)"; }

printf '%-6s %10s %10s %10s %12s %12s\n' format vexley magick pillow magick/vex pillow/vex
for fmt in jpg png webp; do
  case $fmt in
    jpg) vo="/Q:75/S:1"; mo="-quality 75 -sampling-factor 2x1"; po="quality=75, subsampling=1" ;;
    png) vo=""; mo="-quality 65"; po="compress_level=6" ;;
    webp) vo="/Q:75"; mo="-quality 75 -define webp:lossless=false"; po="quality=75" ;;
  esac
  interleaved "$runs" "vexley magick pillow" "$fmt"
  read -r v m p <<<"${fastest[*]}"
  printf '%-6s %9.3fs %9.3fs %9.3fs %12.2f %12.2f\n' $fmt "$v" "$m" "$p" "$(ratio "$m" "$v")" "$(ratio "$p" "$v")"
done
