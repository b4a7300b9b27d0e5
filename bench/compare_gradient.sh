#!/usr/bin/env bash
# Times vexley-cli's gradients next to ImageMagick's, whole process (draw and write),
# on 6000 x 4000 pictures: the linear gradient beside "gradient:", the elliptical and
# the conical beside "radial-gradient:" (ImageMagick has no conical gradient).
# Usage: bench/compare_gradient.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR defaults to build/release; ROUNDS (default 3) runs of each, interleaved.
# Pictures are written as BMP on both sides, so the writers cost little and the same.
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

vexley() {  # vexley TYPE
  "$cli" gradient "$work/out_vx.bmp" --width 6000 --height 4000 --set GradientType="$1"
}
magick() {  # magick GENERATOR
  convert -size 6000x4000 "$1:black-white" -type TrueColor "BMP3:$work/out_im.bmp"
}

declare -a vxLinear=() vxElliptical=() vxConical=() imLinear=() imRadial=()
for ((i = 0; i < rounds; i++)); do
  vxLinear+=("$(seconds vexley 0)")
  imLinear+=("$(seconds magick gradient)")
  vxElliptical+=("$(seconds vexley 2)")
  imRadial+=("$(seconds magick radial-gradient)")
  vxConical+=("$(seconds vexley 1)")
done

report() {
  local name="$1"; shift
  local sorted best median
  sorted=$(printf '%s\n' "$@" | sort -g)
  best=$(head -1 <<<"$sorted")
  median=$(sed -n "$((($# + 1) / 2))p" <<<"$sorted")
  printf '%-30s %8.2f %8.2f\n' "$name" "$best" "$median"
}
printf '%-30s %8s %8s\n' tool best median
report "vexley-cli linear" "${vxLinear[@]}"
report "imagemagick gradient:" "${imLinear[@]}"
report "vexley-cli elliptical" "${vxElliptical[@]}"
report "vexley-cli conical" "${vxConical[@]}"
report "imagemagick radial-gradient:" "${imRadial[@]}"
