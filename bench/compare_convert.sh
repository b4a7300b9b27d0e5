#!/usr/bin/env bash
# Times the picture-kind conversions of vexley-cli next to ImageMagick and
# Pillow on one 6000 x 4000 photograph, whole process (read, convert, write):
#   256 colours with error diffusion, mono by error diffusion, mono by an
#   ordered 8 x 8 dither, grey.
# Usage: bench/compare_convert.sh [BUILD_DIR] [PICTURE] [ROUNDS]
#   BUILD_DIR defaults to build/release; PICTURE to a generated photograph-like
#   picture; ROUNDS (default 3) runs of each, interleaved.
# Pictures travel as BMP on every side, so the file formats cost little and the
# same for all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
picture="${2:-}"
rounds="${3:-3}"
cli="$build/vexley-cli"
[ -x "$cli" ] || { echo "no $cli: build the release tree first (scripts/build.sh release)" >&2; exit 2; }
command -v convert >/dev/null || { echo "ImageMagick's convert is missing (apt-get install imagemagick)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$root/bench/peers.sh"
peers_setup "$work"
# One core each, as vexley-cli uses.
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

if [ -z "$picture" ]; then
  # Smooth shading with fine grain, like a photograph of sky and foliage.
  convert -seed 7 -size 6000x4000 gradient:'#2060c0'-'#e0c080' \
    \( -size 6000x4000 radial-gradient:'#30a040'-'#102010' \) -compose blend -define compose:args=50 -composite \
    -attenuate 0.4 +noise Gaussian -type TrueColor "BMP3:$work/photo.bmp"
  picture="$work/photo.bmp"
else
  convert "$picture" -type TrueColor "BMP3:$work/photo.bmp"
  picture="$work/photo.bmp"
fi

python=""
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  python=/usr/bin/python3
fi

pillow() {
  "$python" - "$picture" "$work/out_pil.bmp" "$1" <<'EOF'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
task = sys.argv[3]
if task == "palette":
    out = im.quantize(palette=im.quantize(256, method=Image.Quantize.FASTOCTREE), dither=Image.Dither.FLOYDSTEINBERG)
elif task == "mono":
    out = im.convert("1")
else:
    out = im.convert("L")
out.save(sys.argv[2])
EOF
}

declare -A tasks=(
  [palette]="--to palette --strategy 101|-colors 256 -dither FloydSteinberg|palette"
  [mono-diffused]="--to mono --strategy 101|-monochrome|mono"
  [mono-bayer]="--to mono --strategy 102|-colorspace Gray -ordered-dither o8x8 -type Bilevel|"
  [grey]="--to grey|-colorspace Gray|grey"
)

printf '%-14s %-12s %8s %8s\n' task tool best median
for task in palette mono-diffused mono-bayer grey; do
  IFS='|' read -r ours theirs pil <<<"${tasks[$task]}"
  declare -a a=() b=() c=()
  for ((i = 0; i < rounds; i++)); do
    # shellcheck disable=SC2086
    a+=("$(seconds "$cli" kind "$picture" "$work/out_vx.bmp" $ours)")
    # shellcheck disable=SC2086
    b+=("$(seconds convert "$picture" $theirs "BMP3:$work/out_im.bmp")")
    if [ -n "$python" ] && [ -n "$pil" ]; then
      c+=("$(seconds pillow "$pil")")
    fi
  done
  report() {
    local name="$1"; shift
    [ $# -eq 0 ] && return
    local sorted best median
    sorted=$(printf '%s\n' "$@" | sort -g)
    best=$(head -1 <<<"$sorted")
    median=$(sed -n "$((($# + 1) / 2))p" <<<"$sorted")
    printf '%-14s %-12s %8.2f %8.2f\n' "$task" "$name" "$best" "$median"
  }
  report vexley-cli "${a[@]}"
  report imagemagick "${b[@]}"
  report pillow "${c[@]+"${c[@]}"}"
  unset a b c
done
[ -n "$python" ] || echo "(Pillow not found for /usr/bin/python3: apt-get install python3-pil)"
