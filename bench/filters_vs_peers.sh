#!/usr/bin/env bash
# Gaussian blur (sigma 5) and unsharp mask (sigma 2, amount 100 %) of a 6000 x 4000
# true-colour picture as whole processes: vexley-cli filter beside the vips command
# (gaussblur, sharpen), ImageMagick (-blur, -unsharp) and Pillow (GaussianBlur,
# UnsharpMask), runs interleaved. Pictures go in and out uncompressed so the codecs
# cost little: BMP, and PPM for vips, which reads BMP only through ImageMagick.
# Prints the best of the runs and each peer's time over ours.
# Usage: bench/filters_vs_peers.sh [path/to/vexley-cli] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/release/vexley-cli}"
runs="${2:-3}"
python=/usr/bin/python3
magick_bin="$(command -v convert-im6.q16 || command -v convert)"
vips_bin="$(command -v vips)"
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
im.save(sys.argv[1] + '/in.bmp')
im.save(sys.argv[1] + '/in.ppm')
PY

vexley() {
  case "$1" in
    blur) "$cli" filter "$work/in.bmp" "$work/out-v.bmp" gaussian-blur --param sigma=5 ;;
    unsharp) "$cli" filter "$work/in.bmp" "$work/out-v.bmp" unsharp-mask --param sigma=2 --param amount=100 ;;
  esac
}
vipscmd() {
  case "$1" in
    blur) "$vips_bin" gaussblur "$work/in.ppm" "$work/out-l.ppm" 5 ;;
    unsharp) "$vips_bin" sharpen "$work/in.ppm" "$work/out-l.ppm" --sigma 2 ;;
  esac
}
magick() {
  case "$1" in
    blur) "$magick_bin" "$work/in.bmp" -blur 0x5 "$work/out-m.bmp" ;;
    unsharp) "$magick_bin" "$work/in.bmp" -unsharp 0x2+1+0 "$work/out-m.bmp" ;;
  esac
}
pillow() {
  local f
  case "$1" in
    blur) f="ImageFilter.GaussianBlur(5)" ;;
    unsharp) f="ImageFilter.UnsharpMask(radius=2, percent=100, threshold=0)" ;;
  esac
  "$python" -c "from PIL import Image, ImageFilter; Image.open('$work/in.bmp').filter($f).save('$work/out-p.bmp')"
}

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

printf '%-8s %9s %9s %9s %9s %10s %10s %10s\n' filter vexley vips magick pillow vex/vips magick/vex pillow/vex
for filter in blur unsharp; do
  tv=(); tl=(); tm=(); tp=()
  # Interleaved, since these machines are noisy.
  for ((i = 0; i < runs; i++)); do
    tv+=("$(seconds vexley "$filter")")
    tl+=("$(seconds vipscmd "$filter")")
    tm+=("$(seconds magick "$filter")")
    tp+=("$(seconds pillow "$filter")")
  done
  v=$(best "${tv[@]}"); l=$(best "${tl[@]}"); m=$(best "${tm[@]}"); p=$(best "${tp[@]}")
  printf '%-8s %8.3fs %8.3fs %8.3fs %8.3fs %10.2f %10.2f %10.2f\n' "$filter" "$v" "$l" "$m" "$p" \
    "$(echo "$v / $l" | bc -l)" "$(echo "$m / $v" | bc -l)" "$(echo "$p / $v" | bc -l)"
done
