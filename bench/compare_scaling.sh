#!/usr/bin/env bash
# Resampling a 6000 x 4000 true-colour picture to 50 and 200 percent as whole
# processes: vexley-cli resample beside ImageMagick (Lanczos down, Mitchell up, as
# ours) and Pillow (Lanczos down, its bicubic up: it has no Mitchell). Input and
# output are BMP so the codecs cost little. Prints the best of the runs and the ratios.
# Usage: bench/compare_scaling.sh [path/to/vexley-cli] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/release/vexley-cli}"
runs="${2:-3}"
python=/usr/bin/python3
magick_bin="$(command -v convert-im6.q16 || command -v convert)"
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
Image.fromarray(np.dstack([r, g, b]).astype(np.uint8), 'RGB').save(sys.argv[1] + '/in.bmp')
PY

vexley() { "$cli" resample "$work/in.bmp" "$work/out-v.bmp" --width "$1" --height "$2"; }
magick() { "$magick_bin" "$work/in.bmp" -filter "$3" -resize "$1x$2!" "$work/out-m.bmp"; }
pillow() {
  "$python" -c "from PIL import Image; Image.open('$work/in.bmp').resize(($1, $2), Image.$4).save('$work/out-p.bmp')"
}

seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

printf '%-8s %10s %10s %10s %12s %12s\n' scale vexley magick pillow magick/vex pillow/vex
for case in "50 3000 2000 Lanczos LANCZOS" "200 12000 8000 Mitchell BICUBIC"; do
  read -r percent w h mf pf <<<"$case"
  tv=(); tm=(); tp=()
  # Interleaved, since these machines are noisy.
  for ((i = 0; i < runs; i++)); do
    tv+=("$(seconds vexley "$w" "$h")")
    tm+=("$(seconds magick "$w" "$h" "$mf")")
    tp+=("$(seconds pillow "$w" "$h" "$mf" "$pf")")
  done
  v=$(best "${tv[@]}"); m=$(best "${tm[@]}"); p=$(best "${tp[@]}")
  printf '%-8s %9.3fs %9.3fs %9.3fs %12.2f %12.2f\n' "$percent%" "$v" "$m" "$p" \
    "$(echo "$m / $v" | bc -l)" "$(echo "$p / $v" | bc -l)"
done
