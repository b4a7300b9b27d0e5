#!/usr/bin/env bash
# Every operation of the speed table against the four peers (ImageMagick,
# GraphicsMagick, Pillow, libvips), whole processes on a 6000 x 4000 picture,
# interleaved (each round runs every tool once), then the ratio table:
#   ratio = vexley-cli's median / the fastest peer's median (at most 1.0 is the aim).
# Outputs are checked to be comparable: the same size as the reference peer's, and
# where the operation is the same, a PSNR against libvips' above 35 dB.
#
# Usage: bench/compare_peers.sh [BUILD_DIR] [ROUNDS] [ROW,...]
#   BUILD_DIR defaults to build/release; ROUNDS (default 5) runs of each tool;
#   ROW,... runs only the rows named (e.g. lanczos-50,mitchell-200; default all).
#
# The work folder is a memory file system (/dev/shm when there is one), so no tool
# pays for the disk: our safe write ends every picture with fsync, which none of
# the peers does. What that promise costs is measured on its own at the end.
# Every tool runs with its own defaults (threads included). Installs the peers
# with apt-get when they are missing and raises ImageMagick's policy limits for
# the run only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
rounds="${2:-5}"
only="${3:-}"
cli="$build/vexley-cli"
[ -x "$cli" ] || { echo "no $cli: build the release tree first (scripts/build.sh release)" >&2; exit 2; }

# ---- What the run needs ------------------------------------------------------------
python=/usr/bin/python3
need=()
command -v convert-im6.q16 >/dev/null || need+=(imagemagick)
command -v gm >/dev/null || need+=(graphicsmagick)
command -v vips >/dev/null || need+=(libvips-tools)
"$python" -c 'import PIL, numpy' 2>/dev/null || need+=(python3-pil python3-numpy)
if ((${#need[@]})); then
  echo "installing ${need[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends "${need[@]}" >&2
fi
magick=convert-im6.q16

shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
work="$(mktemp -d -p "$shm")"
disk="$(mktemp -d -p "$root/build" 2>/dev/null || mktemp -d -p /var/tmp)"
trap 'rm -rf "$work" "$disk"' EXIT

. "$root/bench/peers.sh"
peers_setup "$work"

# ---- Pictures ---------------------------------------------------------------------
# The photograph-like picture of peers.sh in every container; a picture of black
# bands with gaps whose white region of 14.6 megapixels winds between them; and a
# 16 x 16 picture for the start-up.
peers_photo "$work" photo.bmp photo.ppm "photo.jpg:quality=90, subsampling=0" "photo.png:compress_level=6"
"$python" - "$work" <<'PY'
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
w, h = 6000, 4000
bands = np.full((h, w, 3), 255, np.uint8)
for top in range(33, h, 40):
    for left in range(20, w, 500):
        bands[top:top + 7, left:left + 480] = 0
bands[:, 4400:] = 0  # the white region reached from the corner: 14.6 megapixels
im = Image.fromarray(bands, 'RGB')
im.save(d + '/bands.bmp')
im.save(d + '/bands.ppm')
small = Image.fromarray((np.arange(16 * 16 * 3) % 256).astype(np.uint8).reshape(16, 16, 3), 'RGB')
small.save(d + '/small.bmp')
small.save(d + '/small.ppm')
PY
vips copy "$work/bands.ppm" "$work/bands.v"

# ---- The operations ---------------------------------------------------------------
rows=(palette bayer mono jpeg-decode png-decode png-to-jpeg png-encode webp-lossless lanczos-50 mitchell-200 grey flood
      blur startup)
declare -A label=(
  [palette]="256 colours + error diffusion" [bayer]="Bayer 8 x 8" [mono]="mono error diffusion"
  [jpeg-decode]="JPEG decode" [png-decode]="PNG decode" [png-to-jpeg]="PNG to JPEG q75" [png-encode]="PNG encode"
  [webp-lossless]="lossless WebP encode"
  [lanczos-50]="Lanczos to 50 percent" [mitchell-200]="Mitchell to 200 percent" [grey]="grey"
  [flood]="flood fill of 14.6 Mpx" [blur]="Gaussian blur, sigma 5" [startup]="start-up on a 16 x 16 picture"
)
# The peer whose output the others are checked against, and whether the operation
# is defined the same way everywhere (then PSNR against libvips must pass 35 dB).
declare -A same=([jpeg-decode]=1 [png-decode]=1 [png-to-jpeg]=1 [png-encode]=1 [webp-lossless]=1 [lanczos-50]=1 [mitchell-200]=1 [flood]=1 [blur]=1 [startup]=1)
tools=(vexley imagemagick graphicsmagick pillow libvips)

# Runs one tool on one operation, writing its output under $work/out-TOOL.*;
# returns 3 when the tool has no such operation.
pil() { "$python" -c "import sys
from PIL import Image, ImageDraw
$1" "$work"; }
run() {
  local tool="$1" row="$2" d="$work" o="$work/out-$1"
  case "$tool:$row" in
    vexley:palette) "$cli" kind "$d/photo.bmp" "$o.bmp" --to palette --strategy 101 ;;
    vexley:bayer) "$cli" kind "$d/photo.bmp" "$o.bmp" --to mono --strategy 102 ;;
    vexley:mono) "$cli" kind "$d/photo.bmp" "$o.bmp" --to mono --strategy 101 ;;
    vexley:jpeg-decode) "$cli" convert "$d/photo.jpg" "$o.bmp" ;;
    vexley:png-decode) "$cli" convert "$d/photo.png" "$o.bmp" ;;
    vexley:png-to-jpeg) "$cli" convert "$d/photo.png" "$o.jpg" --options /Q:75/S:0 ;;
    vexley:png-encode) "$cli" convert "$d/photo.bmp" "$o.png" ;;
    vexley:webp-lossless) "$cli" convert "$d/photo.bmp" "$o.webp" --options /Q:75/L ;;
    vexley:lanczos-50) "$cli" resample "$d/photo.bmp" "$o.bmp" --width 3000 --height 2000 ;;
    vexley:mitchell-200) "$cli" resample "$d/photo.bmp" "$o.bmp" --width 12000 --height 8000 ;;
    vexley:grey) "$cli" kind "$d/photo.bmp" "$o.bmp" --to grey ;;
    vexley:flood) "$cli" fill "$d/bands.bmp" "$o.bmp" --at 10,10 --set DefaultPaintColour=0x0000FF --set DefaultAntialias=0 ;;
    vexley:blur) "$cli" filter "$d/photo.bmp" "$o.bmp" gaussian-blur --param sigma=5 ;;
    vexley:startup) "$cli" convert "$d/small.bmp" "$o.bmp" ;;

    imagemagick:palette) $magick "$d/photo.bmp" -dither FloydSteinberg -colors 256 "BMP3:$o.bmp" ;;
    imagemagick:bayer) $magick "$d/photo.bmp" -colorspace Gray -ordered-dither o8x8 -type Bilevel "BMP3:$o.bmp" ;;
    imagemagick:mono) $magick "$d/photo.bmp" -monochrome "BMP3:$o.bmp" ;;
    imagemagick:jpeg-decode) $magick "$d/photo.jpg" -type TrueColor "BMP3:$o.bmp" ;;
    imagemagick:png-decode) $magick "$d/photo.png" -type TrueColor "BMP3:$o.bmp" ;;
    imagemagick:png-to-jpeg) $magick "$d/photo.png" -quality 75 -sampling-factor 1x1 "$o.jpg" ;;
    imagemagick:png-encode) $magick "$d/photo.bmp" "$o.png" ;;
    imagemagick:webp-lossless) $magick "$d/photo.bmp" -define webp:lossless=true "$o.webp" ;;
    imagemagick:lanczos-50) $magick "$d/photo.bmp" -filter Lanczos -resize '3000x2000!' "BMP3:$o.bmp" ;;
    imagemagick:mitchell-200) $magick "$d/photo.bmp" -filter Mitchell -resize '12000x8000!' "BMP3:$o.bmp" ;;
    imagemagick:grey) $magick "$d/photo.bmp" -colorspace Gray "BMP3:$o.bmp" ;;
    imagemagick:flood) $magick "$d/bands.bmp" -fuzz 6% -fill red -draw 'color 10,10 floodfill' "BMP3:$o.bmp" ;;
    imagemagick:blur) $magick "$d/photo.bmp" -gaussian-blur 0x5 "BMP3:$o.bmp" ;;
    imagemagick:startup) $magick "$d/small.bmp" "BMP3:$o.bmp" ;;

    graphicsmagick:palette) gm convert "$d/photo.bmp" -dither -colors 256 "BMP3:$o.bmp" ;;
    graphicsmagick:bayer) gm convert "$d/photo.bmp" -colorspace Gray -ordered-dither intensity 8x8 -type Bilevel "BMP3:$o.bmp" ;;
    graphicsmagick:mono) gm convert "$d/photo.bmp" -monochrome "BMP3:$o.bmp" ;;
    graphicsmagick:jpeg-decode) gm convert "$d/photo.jpg" -type TrueColor "BMP3:$o.bmp" ;;
    graphicsmagick:png-decode) gm convert "$d/photo.png" -type TrueColor "BMP3:$o.bmp" ;;
    graphicsmagick:png-to-jpeg) gm convert "$d/photo.png" -quality 75 -sampling-factor 1x1 "$o.jpg" ;;
    graphicsmagick:png-encode) gm convert "$d/photo.bmp" "$o.png" ;;
    graphicsmagick:webp-lossless) gm convert "$d/photo.bmp" -define webp:lossless=true "$o.webp" ;;
    graphicsmagick:lanczos-50) gm convert "$d/photo.bmp" -filter Lanczos -resize '3000x2000!' "BMP3:$o.bmp" ;;
    graphicsmagick:mitchell-200) gm convert "$d/photo.bmp" -filter Mitchell -resize '12000x8000!' "BMP3:$o.bmp" ;;
    graphicsmagick:grey) gm convert "$d/photo.bmp" -colorspace Gray "BMP3:$o.bmp" ;;
    graphicsmagick:flood) gm convert "$d/bands.bmp" -fuzz 6% -fill red -draw 'color 10,10 floodfill' "BMP3:$o.bmp" ;;
    graphicsmagick:blur) gm convert "$d/photo.bmp" -gaussian 0x5 "BMP3:$o.bmp" ;;
    graphicsmagick:startup) gm convert "$d/small.bmp" "BMP3:$o.bmp" ;;

    pillow:palette) pil "im = Image.open(sys.argv[1] + '/photo.bmp').convert('RGB')
im.quantize(palette=im.quantize(256, method=Image.Quantize.FASTOCTREE), dither=Image.Dither.FLOYDSTEINBERG).save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:mono) pil "Image.open(sys.argv[1] + '/photo.bmp').convert('1').save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:jpeg-decode) pil "Image.open(sys.argv[1] + '/photo.jpg').save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:png-decode) pil "Image.open(sys.argv[1] + '/photo.png').save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:png-to-jpeg) pil "Image.open(sys.argv[1] + '/photo.png').save(sys.argv[1] + '/out-pillow.jpg', quality=75, subsampling=0)" ;;
    pillow:png-encode) pil "Image.open(sys.argv[1] + '/photo.bmp').save(sys.argv[1] + '/out-pillow.png')" ;;
    pillow:webp-lossless) pil "Image.open(sys.argv[1] + '/photo.bmp').save(sys.argv[1] + '/out-pillow.webp', lossless=True)" ;;
    pillow:lanczos-50) pil "Image.open(sys.argv[1] + '/photo.bmp').resize((3000, 2000), Image.LANCZOS).save(sys.argv[1] + '/out-pillow.bmp')" ;;
    # Pillow has no Mitchell filter: its bicubic stands in (no PSNR check).
    pillow:mitchell-200) pil "Image.open(sys.argv[1] + '/photo.bmp').resize((12000, 8000), Image.BICUBIC).save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:grey) pil "Image.open(sys.argv[1] + '/photo.bmp').convert('L').save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:flood) pil "im = Image.open(sys.argv[1] + '/bands.bmp').convert('RGB')
ImageDraw.floodfill(im, (10, 10), (255, 0, 0), thresh=15)
im.save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:blur) pil "from PIL import ImageFilter
Image.open(sys.argv[1] + '/photo.bmp').filter(ImageFilter.GaussianBlur(5)).save(sys.argv[1] + '/out-pillow.bmp')" ;;
    pillow:startup) pil "Image.open(sys.argv[1] + '/small.bmp').save(sys.argv[1] + '/out-pillow.bmp')" ;;

    libvips:jpeg-decode) vips copy "$d/photo.jpg" "$o.ppm" ;;
    libvips:png-decode) vips copy "$d/photo.png" "$o.ppm" ;;
    libvips:png-to-jpeg) vips copy "$d/photo.png" "$o.jpg[Q=75,subsample-mode=off]" ;;
    libvips:png-encode) vips copy "$d/photo.ppm" "$o.png" ;;
    libvips:webp-lossless) vips copy "$d/photo.ppm" "$o.webp[lossless]" ;;
    libvips:lanczos-50) vips resize "$d/photo.ppm" "$o.ppm" 0.5 --kernel lanczos3 ;;
    libvips:mitchell-200) vips resize "$d/photo.ppm" "$o.ppm" 2 --kernel mitchell ;;
    libvips:grey) vips colourspace "$d/photo.ppm" "$o.ppm" b-w ;;
    # In place on a fresh copy, made before the clock starts (see timed).
    libvips:flood) vips draw_flood "$d/flood.v" "255 0 0" 10 10 --equal ;;
    libvips:blur) vips gaussblur "$d/photo.ppm" "$o.ppm" 5 ;;
    libvips:startup) vips copy "$d/small.ppm" "$o.ppm" ;;
    *) return 3 ;;
  esac
}

# Milliseconds of one run; "-" when the tool has no such operation, "fail" when it failed.
timed() {
  local tool="$1" row="$2" start end status=0
  [ "$tool:$row" = libvips:flood ] && cp "$work/bands.v" "$work/flood.v"
  start=$(date +%s%N)
  run "$tool" "$row" >/dev/null 2>"$work/err" || status=$?
  end=$(date +%s%N)
  if [ $status -eq 3 ]; then echo -; elif [ $status -ne 0 ]; then echo fail; else echo $(((end - start) / 1000000)); fi
}

median() {  # of numbers; "-" or "fail" when there are none
  local values=() v
  for v in "$@"; do [[ $v =~ ^[0-9]+$ ]] && values+=("$v"); done
  if ((${#values[@]} == 0)); then echo "${1:--}"; return; fi
  printf '%s\n' "${values[@]}" | sort -n | sed -n "$(((${#values[@]} + 1) / 2))p"
}

# Sizes and PSNR of every output against libvips' (or ImageMagick's where libvips
# has no such operation); prints one note per row.
check() {
  local row="$1" reference=libvips
  if [ "$row" = flood ]; then vips copy "$work/flood.v" "$work/out-libvips.ppm"; fi
  compgen -G "$work/out-libvips.*" >/dev/null || reference=imagemagick
  "$python" - "$work" "$reference" "${same[$row]:-0}" "$row" <<'PY'
import sys, glob, math
import numpy as np
from PIL import Image
work, reference, same, row = sys.argv[1], sys.argv[2], sys.argv[3] == '1', sys.argv[4]
Image.MAX_IMAGE_PIXELS = None
def load(tool):
    files = glob.glob(f'{work}/out-{tool}.*')
    return Image.open(files[0]) if files else None
ref = load(reference)
notes, bad = [], False
for tool in ['vexley', 'imagemagick', 'graphicsmagick', 'pillow', 'libvips']:
    if tool == reference:
        continue
    im = load(tool)
    if im is None:
        continue
    if im.size != ref.size:
        notes.append(f'{tool} {im.size[0]}x{im.size[1]} (not {ref.size[0]}x{ref.size[1]})')
        bad = True
        continue
    if not same or (row == 'mitchell-200' and tool == 'pillow'):
        continue
    a = np.asarray(im.convert('RGB'))
    b = np.asarray(ref.convert('RGB'))
    # In bands of rows: the largest outputs hold 288 million samples.
    total = 0
    for top in range(0, a.shape[0], 256):
        d = a[top:top + 256].astype(np.int32) - b[top:top + 256].astype(np.int32)
        total += int(np.sum(d * d, dtype=np.int64))
    mse = total / a.size
    psnr = math.inf if mse == 0 else 10 * math.log10(255 ** 2 / mse)
    if psnr < 35:
        bad = True
    notes.append(f'{tool} {"inf" if psnr == math.inf else f"{psnr:.1f}"} dB')
if row == 'webp-lossless':
    # Lossless: every output decodes back to the picture itself.
    source = np.asarray(Image.open(f'{work}/photo.ppm').convert('RGB'))
    for tool in ['vexley', 'imagemagick', 'graphicsmagick', 'pillow', 'libvips']:
        im = load(tool)
        if im is not None and not np.array_equal(np.asarray(im.convert('RGB')), source):
            notes.append(f'{tool} not lossless')
            bad = True
if row in ('png-encode', 'webp-lossless'):
    # Every tool at its default settings: the file sizes beside libvips'.
    import os
    base = os.path.getsize(glob.glob(f'{work}/out-{reference}.*')[0])
    for tool in ['vexley', 'imagemagick', 'graphicsmagick', 'pillow']:
        files = glob.glob(f'{work}/out-{tool}.*')
        if files:
            notes.append(f'{tool} file {os.path.getsize(files[0]) / base:.2f} of libvips')
print(('CHECK FAILED: ' if bad else 'ok: ') + (', '.join(notes) if notes else 'sizes agree'))
PY
}

echo "vexley-cli: $cli; $rounds rounds, interleaved; work folder $work ($(stat -f -c %T "$work"))"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo
results="$work/results"
: >"$results"
for row in "${rows[@]}"; do
  [ -z "$only" ] || [[ ",$only," == *",$row,"* ]] || continue
  declare -A times=()
  for tool in "${tools[@]}"; do times[$tool]=""; done
  for ((i = 0; i < rounds; i++)); do
    for tool in "${tools[@]}"; do
      times[$tool]+=" $(timed "$tool" "$row")"
    done
  done
  line="$row"
  best="" bestTool=""
  for tool in "${tools[@]}"; do
    # shellcheck disable=SC2086
    m=$(median ${times[$tool]})
    line+=" $tool=$m"
    if [ "$tool" != vexley ] && [[ $m =~ ^[0-9]+$ ]] && { [ -z "$best" ] || ((m < best)); }; then
      best=$m bestTool=$tool
    fi
  done
  # shellcheck disable=SC2086
  ours=$(median ${times[vexley]})
  note=$(check "$row")
  printf '%s|%s|%s|%s|%s\n' "$row" "$ours" "$best" "$bestTool" "$note" >>"$results"
  echo "$line  ($note)"
  rm -f "$work"/out-* "$work/flood.v"
  unset times
done

echo
printf '| %-31s | %9s | %9s | %-15s | %s |\n' Operation "Vexley ms" "Peer ms" "Fastest peer" "Vexley / fastest"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..33})" "-----------" "-----------" "-----------------" "------------------"
while IFS='|' read -r row ours best bestTool note; do
  ratio="-"
  if [[ $ours =~ ^[0-9]+$ ]] && [[ $best =~ ^[0-9]+$ ]] && ((best > 0)); then
    ratio=$(awk -v a="$ours" -v b="$best" 'BEGIN { printf "%.2f", a / b }')
  fi
  printf '| %-31s | %9s | %9s | %-15s | %16s |\n' "${label[$row]}" "$ours" "$best" "$bestTool" "$ratio"
done <"$results"
if grep -q 'CHECK FAILED' "$results"; then
  echo
  echo "Outputs that are not comparable:"
  grep 'CHECK FAILED' "$results" | cut -d'|' -f1,5
fi

# ---- The safe write's fsync, on its own ----------------------------------------------
# The same 72 MB BMP written by vexley-cli into the memory file system and into a
# folder on disk: the difference is what durability costs (the peers do not sync).
# Left out when only some rows were asked for.
[ -z "$only" ] || exit 0
declare -a inMemory=() onDisk=()
for ((i = 0; i < rounds; i++)); do
  s=$(date +%s%N); "$cli" convert "$work/photo.bmp" "$work/sync.bmp"; e=$(date +%s%N)
  inMemory+=($(((e - s) / 1000000)))
  s=$(date +%s%N); "$cli" convert "$work/photo.bmp" "$disk/sync.bmp"; e=$(date +%s%N)
  onDisk+=($(((e - s) / 1000000)))
  rm -f "$work/sync.bmp" "$disk/sync.bmp"
done
echo
echo "Safe write of a 72 MB BMP (read, write, fsync, rename), median of $rounds:"
echo "  into memory ($(stat -f -c %T "$work")): $(median "${inMemory[@]}") ms; onto disk ($(stat -f -c %T "$disk")): $(median "${onDisk[@]}") ms."
echo "  The difference is the fsync the peers do not make; the table above leaves it out."
