#!/usr/bin/env bash
# Installs what is missing for building and for the tests, builds, and runs every test
# offscreen.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"

# Only the tests, the visual checks and the benchmarks need these (the start-up benchmark
# watches windows through DAMAGE, zbarimg reads the drawn ticket barcodes back, the install
# test looks for the manual pages and icons help2man and rsvg-convert make);
# scripts/setup.sh installs the rest.
test_packages=(
  xvfb xauth xdotool imagemagick sox openbox libxcb-damage0-dev clang-format ffmpeg zbar-tools
  help2man librsvg2-bin
  # The GPS ride test replays a track through a real gpsd (gpsfake).
  gpsd gpsd-clients
)
install_missing "${test_packages[@]}"

# Every source as .clang-format lays it out; the check names what is not.
(cd "$top" && find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run -Werror)

# The tree builds without a warning: here any warning fails the build.
MIRASEL_CMAKE_ARGS="-DMIRASEL_WERROR=ON" bash "$top/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
(cd "$top/build" && ctest --output-on-failure -j"$(build_jobs)")

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitizers preset, in build-sanitizers/): the first fault ends the test that met it.
cd "$top"
# -O1 -g1: what the sanitizers want for useful reports, at about half the build time of -O2 -g
# (the CI machine has two cores for both builds and both runs).
cmake --preset sanitizers -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build --preset sanitizers -j"$(build_jobs)"
ctest --preset sanitizers -j"$(build_jobs)"
