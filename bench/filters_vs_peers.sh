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

peers_photo "$work" in.bmp in.ppm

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

printf '%-8s %9s %9s %9s %9s %10s %10s %10s\n' filter vexley vips magick pillow vex/vips magick/vex pillow/vex
for filter in blur unsharp; do
  interleaved "$runs" "vexley vipscmd magick pillow" "$filter"
  read -r v l m p <<<"${fastest[*]}"
  printf '%-8s %8.3fs %8.3fs %8.3fs %8.3fs %10.2f %10.2f %10.2f\n' "$filter" "$v" "$l" "$m" "$p" \
    "$(ratio "$v" "$l")" "$(ratio "$m" "$v")" "$(ratio "$p" "$v")"
done
