#!/usr/bin/env bash
# Installs the Debian 12 packages Vexley builds, runs and tests with.
# Only what is missing is installed; run as root or as a user with sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libgif-dev libwebp-dev libexif-dev libfftw3-dev
  libvips-dev libvips-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  clang-14 libclang-rt-14-dev llvm-14
  xvfb xauth xdotool xclip imagemagick poppler-utils
  python3-pil python3-numpy bc
  desktop-file-utils appstream man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
