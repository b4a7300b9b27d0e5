# Shared set-up and timing of the scripts that time vexley-cli beside ImageMagick and
# Pillow. Source it, then call: peers_setup WORK_FOLDER

# Debian's ImageMagick policy caps memory at 256 MiB and area at 128 megapixels, which
# would send 24-megapixel work to disk; lift the caps for this run only. The program's
# configuration goes to a private home, so a run never touches the user's.
peers_setup() {
  local work="$1"
  mkdir -p "$work/magick" "$work/home"
  cat >"$work/magick/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY
  export MAGICK_CONFIGURE_PATH="$work/magick"
  export QT_QPA_PLATFORM=offscreen
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
}

# peers_photo FOLDER NAME[:SAVE OPTIONS]...: the 6000 x 4000 photograph-like picture
# (gradients, shading and grain, the same on every run) saved by Pillow under each
# name, e.g. "in.jpg:quality=75, subsampling=1".
peers_photo() {
  local folder="$1"; shift
  /usr/bin/python3 - "$folder" "$@" <<'PY'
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
for spec in sys.argv[2:]:
    name, _, options = spec.partition(':')
    im.save(sys.argv[1] + '/' + name, **eval('dict(' + options + ')'))
PY
}

# Seconds of one run of a command, wall clock; a failed run stops the script.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

best() { printf '%s\n' "$@" | sort -g | head -1; }

ratio() { echo "$1 / $2" | bc -l; }

# interleaved RUNS "TOOL..." ARGS...: runs each TOOL ARGS... RUNS times, round by round
# since these machines are noisy, and leaves the best seconds of each tool in the
# array fastest, in the order given.
interleaved() {
  local runs="$1" i tool
  local -a tools
  read -ra tools <<<"$2"
  shift 2
  local -A times=()
  for tool in "${tools[@]}"; do times[$tool]=""; done
  for ((i = 0; i < runs; i++)); do
    for tool in "${tools[@]}"; do
      times[$tool]+=" $(seconds "$tool" "$@")"
    done
  done
  fastest=()
  for tool in "${tools[@]}"; do
    # shellcheck disable=SC2086
    fastest+=("$(best ${times[$tool]})")
  done
}
