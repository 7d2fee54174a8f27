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
  libzint-dev zlib1g-dev
  # GPS rides read positions from gpsd through its client library.
  libgps-dev
  open-jtalk open-jtalk-mecab-naist-jdic hts-voice-nitech-jp-atr503-m001
  # Recording the board to video; without it everything else works and recording says so.
  ffmpeg
)

# The Japanese voice lives in Debian's contrib component, which a stock bookworm sources list
# leaves out. When apt cannot find it, a contrib entry is derived from the machine's own
# Debian entry (same mirror, options and key), so no host name is written here.
voice=hts-voice-nitech-jp-atr503-m001
contrib_list=/etc/apt/sources.list.d/mirasel-contrib
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
add_contrib() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 0
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    # deb822: copy every stanza whose suites include the release itself, with contrib only.
    local out
    out=$(awk -v rel="$codename" '
      function flush() {
        if (!off && types != "" && uris != "" && (" " suites " ") ~ (" " rel " ")) {
          printf "Types: %s\nURIs: %s\nSuites: %s\nComponents: contrib\n", types, uris, rel
          if (signed != "") printf "Signed-By: %s\n", signed
          printf "\n"
        }
        types = uris = suites = signed = ""
        off = 0
      }
      FNR == 1 { flush() }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      /^Enabled:[[:space:]]*[Nn]o/ { off = 1 }
      /^Types:/     { sub(/^Types:[[:space:]]*/, "");     types = $0 }
      /^URIs:/      { sub(/^URIs:[[:space:]]*/, "");      uris = $0 }
      /^Suites:/    { sub(/^Suites:[[:space:]]*/, "");    suites = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
      END { flush() }' /etc/apt/sources.list.d/*.sources 2>/dev/null)
    if [ -n "$out" ]; then
      printf '%s\n' "$out" | "${sudo_cmd[@]}" tee "$contrib_list.sources" >/dev/null
      return 0
    fi
  fi
  if [ -f /etc/apt/sources.list ]; then
    # One-line form: "deb [options] URI release components..." becomes the same with contrib.
    local lines
    lines=$(awk -v rel="$codename" '
      $1 == "deb" {
        i = 2
        opts = ""
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
        if ($(i + 1) == rel) print "deb " opts $i " " rel " contrib"
      }' /etc/apt/sources.list)
    if [ -n "$lines" ]; then
      printf '%s\n' "$lines" | "${sudo_cmd[@]}" tee "$contrib_list.list" >/dev/null
    fi
  fi
}

if ! dpkg-query -W -f='${Status}' "$voice" 2>/dev/null | grep -q "install ok installed"; then
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  if ! apt-cache policy "$voice" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
    add_contrib
  fi
fi
install_missing "${packages[@]}"
# Other scripts only need the packages.
[ "${1:-}" = --packages-only ] && exit 0

# MIRASEL_CMAKE_ARGS adds configure options (scripts/test.sh turns warnings into errors).
read -r -a extra_args <<<"${MIRASEL_CMAKE_ARGS:-}"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release "${extra_args[@]}" >/dev/null
cmake --build "$top/build" -j"$(build_jobs)"
