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

peers_photo "$work" in.bmp

vexley() { "$cli" resample "$work/in.bmp" "$work/out-v.bmp" --width "$1" --height "$2"; }
magick() { "$magick_bin" "$work/in.bmp" -filter "$3" -resize "$1x$2!" "$work/out-m.bmp"; }
pillow() {
  "$python" -c "from PIL import Image; Image.open('$work/in.bmp').resize(($1, $2), Image.$4).save('$work/out-p.bmp')"
}

printf '%-8s %10s %10s %10s %12s %12s\n' scale vexley magick pillow magick/vex pillow/vex
for case in "50 3000 2000 Lanczos LANCZOS" "200 12000 8000 Mitchell BICUBIC"; do
  read -r percent w h mf pf <<<"$case"
  interleaved "$runs" "vexley magick pillow" "$w" "$h" "$mf" "$pf"
  read -r v m p <<<"${fastest[*]}"
  printf '%-8s %9.3fs %9.3fs %9.3fs %12.2f %12.2f\n' "$percent%" "$v" "$m" "$p" "$(ratio "$m" "$v")" "$(ratio "$p" "$v")"
done
