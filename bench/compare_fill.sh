#!/usr/bin/env bash
# Times the flood fill of vexley-cli next to ImageMagick and Pillow, whole process
# (read, fill, write), on a 6000 x 4000 picture whose white region of about 20
# megapixels winds through gaps in black bands (as in fill_bench).
# Usage: bench/compare_fill.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR defaults to build/release; ROUNDS (default 3) runs of each, interleaved.
# Pictures travel as BMP on every side, so the file formats cost little and the
# same for all. Tolerances match: 16 per channel here (strictly below), a
# threshold of 15 for Pillow, and any fuzz that tells black from white for ImageMagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
rounds="${2:-3}"
cli="$build/vexley-cli"
[ -x "$cli" ] || { echo "no $cli: build the release tree first (scripts/build.sh release)" >&2; exit 2; }
command -v convert >/dev/null || { echo "ImageMagick's convert is missing (apt-get install imagemagick)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$root/bench/peers.sh"
peers_setup "$work"
# One core each, as vexley-cli uses.
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

# Bands 7 rows high every 40 rows, each with a gap of 20 columns every 500.
draw=""
for ((y = 33; y < 4000; y += 40)); do
  for ((x = 20; x < 6000; x += 500)); do
    draw+="rectangle $x,$y $((x + 479)),$((y + 6)) "
  done
done
convert -size 6000x4000 xc:white -fill black -draw "$draw" -type TrueColor "BMP3:$work/bands.bmp"
picture="$work/bands.bmp"

python=""
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  python=/usr/bin/python3
fi

pillow() {
  "$python" - "$picture" "$work/out_pil.bmp" <<'PY'
import sys
from PIL import Image, ImageDraw
im = Image.open(sys.argv[1]).convert("RGB")
ImageDraw.floodfill(im, (10, 10), (255, 0, 0), thresh=15)
im.save(sys.argv[2])
PY
}

declare -a soft=() hard=() magick=() pil=()
for ((i = 0; i < rounds; i++)); do
  soft+=("$(seconds "$cli" fill "$picture" "$work/out_vx.bmp" --at 10,10 --set DefaultPaintColour=0x0000FF)")
  hard+=("$(seconds "$cli" fill "$picture" "$work/out_vx.bmp" --at 10,10 --set DefaultPaintColour=0x0000FF \
    --set DefaultAntialias=0)")
  magick+=("$(seconds convert "$picture" -fuzz 6% -fill red -draw 'color 10,10 floodfill' "BMP3:$work/out_im.bmp")")
  if [ -n "$python" ]; then
    pil+=("$(seconds pillow)")
  fi
done

report() {
  local name="$1"; shift
  [ $# -eq 0 ] && return
  local sorted best median
  sorted=$(printf '%s\n' "$@" | sort -g)
  best=$(head -1 <<<"$sorted")
  median=$(sed -n "$((($# + 1) / 2))p" <<<"$sorted")
  printf '%-22s %8.2f %8.2f\n' "$name" "$best" "$median"
}
printf '%-22s %8s %8s\n' tool best median
report "vexley-cli antialias" "${soft[@]}"
report "vexley-cli hard" "${hard[@]}"
report imagemagick "${magick[@]}"
report pillow "${pil[@]+"${pil[@]}"}"
[ -n "$python" ] || echo "(Pillow not found for /usr/bin/python3: apt-get install python3-pil)"
