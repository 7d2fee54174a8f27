#!/usr/bin/env bash
# Installs what is missing for building and for the tests, builds, and runs every test
# offscreen.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"

# Only the tests and the visual checks need these; scripts/setup.sh installs the rest.
test_packages=(
  xvfb xauth xdotool imagemagick sox
)
install_missing "${test_packages[@]}"

bash "$top/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
cd "$top/build"
ctest --output-on-failure -j"$(build_jobs)"
