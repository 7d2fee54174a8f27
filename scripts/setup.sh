#!/usr/bin/env bash
# Installs what building and running need (Debian 12), then configures and builds into
# build/. Safe to run again: packages already present are not touched. What only the tests
# need is installed by scripts/test.sh.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsdl2-dev libsdl2-mixer-dev libasound2-dev
  libfluidsynth-dev timgm6mb-soundfont
  fonts-ipafont-gothic fonts-ipafont-mincho
  libzint-dev
)
install_missing "${packages[@]}"

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(build_jobs)"
