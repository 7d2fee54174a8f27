#!/usr/bin/env bash
# Installs what is missing, builds, and starts ミラセル on the bundled sample routes.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "mirasel: no display found (DISPLAY and WAYLAND_DISPLAY are not set); start it from a desktop session." >&2
  exit 1
fi
# A first start gets the sample settings (sounds, colours, scroll speed); after that the
# settings the user saved on quitting are kept.
if [ ! -f "$top/build/mirasel.in4" ]; then
  "$top/build/mirasel-sample-settings" "$top/build/mirasel.in4"
fi
cd "$top/samples"
exec "$top/build/mirasel"
