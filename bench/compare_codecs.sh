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

"$python" - "$work" <<'PY'
import sys, numpy as np
from PIL import Image
w, h = 6000, 4000
y, x = np.mgrid[0:h, 0:w]
rng = np.random.default_rng(1)
grain = rng.integers(-8, 8, (h, w))
r = np.clip(x * 255 // w + grain, 0, 255)
g = np.clip(y * 255 // h + grain, 0, 255)
b = np.clip(128 + 60 * np.sin(x / 37) * np.cos(y / 53) + grain, 0, 255)
im = Image.fromarray(np.dstack([r, g, b]).astype(np.uint8), 'RGB')
d = sys.argv[1]
im.save(d + '/in.jpg', quality=75, subsampling=1)
im.save(d + '/in.png', compress_level=6)
im.save(d + '/in.webp', quality=75)
PY

# Same settings on every side: JPEG quality 75 at 4:2:2, PNG zlib level 6 with
# adaptive filters, WebP lossy quality 75.
vexley() { "$cli" convert "$work/in.$1" "$work/out-v.$1" --options "$2" 2>/dev/null; }
magick() { convert "$work/in.$1" $2 "$work/out-m.$1"; }
pillow() { "$python" -c "from PIL import Image; Image.open('$work/in.$1').save('$work/out-p.$1', $2)"; }

seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

printf '%-6s %10s %10s %10s %12s %12s\n' format vexley magick pillow magick/vex pillow/vex
for fmt in jpg png webp; do
  case $fmt in
    jpg) vo="/Q:75/S:1"; mo="-quality 75 -sampling-factor 2x1"; po="quality=75, subsampling=1" ;;
    png) vo=""; mo="-quality 65"; po="compress_level=6" ;;
    webp) vo="/Q:75"; mo="-quality 75 -define webp:lossless=false"; po="quality=75" ;;
  esac
  tv=(); tm=(); tp=()
  # Interleaved, since these machines are noisy.
  for ((i = 0; i < runs; i++)); do
    tv+=("$(seconds vexley $fmt "$vo")")
    tm+=("$(seconds magick $fmt "$mo")")
    tp+=("$(seconds pillow $fmt "$po")")
  done
  v=$(best "${tv[@]}"); m=$(best "${tm[@]}"); p=$(best "${tp[@]}")
  printf '%-6s %9.3fs %9.3fs %9.3fs %12.2f %12.2f\n' $fmt "$v" "$m" "$p" "$(echo "$m / $v" | bc -l)" "$(echo "$p / $v" | bc -l)"
done
