# Shared set-up of the scripts that time vexley-cli beside ImageMagick and Pillow.
# Source it, then call: peers_setup WORK_FOLDER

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
