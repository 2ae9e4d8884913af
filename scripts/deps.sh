#!/usr/bin/env bash
# Installs the Debian packages Flipvane needs and nothing that is already there.
#   scripts/deps.sh          what building and running the editor needs
#   scripts/deps.sh --test   also the peers and tools the tests compare against
#   scripts/deps.sh --bench  also the peers only the benchmarks run (gifski comes from npm, in bench.sh)
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins
  libjpeg62-turbo-dev libimagequant-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libwebp-dev zlib1g-dev
  libgl-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-damage0-dev libxcb-randr0-dev
  # recording on Wayland: the desktop portal over D-Bus (in qt6-base-dev), the pictures through PipeWire
  libpipewire-0.3-dev
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev ffmpeg imagemagick gifsicle python3-pil
  # anim_dump and dwebp decode the WebP exports independently of the program
  webp
  clang libclang-rt-14-dev
  xvfb xauth chromium
  # the recording tests drive their own X server: the pointer, windows and the root's colour
  libxcb-xtest0-dev xdotool x11-xserver-utils
  # the Wayland recording tests run their own session bus and PipeWire server
  dbus-daemon pipewire-bin libpipewire-0.3-modules libspa-0.2-modules
  fonts-dejavu-core
  file
  desktop-file-utils appstream
)

BENCH_PACKAGES=(
  pngquant python3-numpy
  # the optimiser and real-content benchmarks record programs under Xvfb
  xdotool xterm x11-utils vim sc
)

packages=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--test" || "${1:-}" == "--bench" ]]; then
  packages+=("${TEST_PACKAGES[@]}")
fi
if [[ "${1:-}" == "--bench" ]]; then
  packages+=("${BENCH_PACKAGES[@]}")
  # Any npm will do (a machine may have Node.js from elsewhere); Debian's only when there is none.
  if ! command -v npm >/dev/null 2>&1; then
    packages+=(npm)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
