#!/usr/bin/env bash
# Installs what is missing, builds, and starts ミラセル on the bundled sample routes.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "mirasel: no display found (DISPLAY and WAYLAND_DISPLAY are not set); start it from a desktop session." >&2
  exit 1
fi
cd "$top/samples"
exec "$top/build/mirasel"
