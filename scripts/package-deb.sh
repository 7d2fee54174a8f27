#!/usr/bin/env bash
# Builds the Debian package of ミラセル into build-deb/ (installed paths under /usr).
#   bash scripts/package-deb.sh          build the package
#   bash scripts/package-deb.sh --check  build it, install it with apt, and check that the
#                                        installed program starts for an ordinary user and
#                                        saves its settings in that user's ~/.config/mirasel
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# cpack's dependency scan needs dpkg-shlibdeps and file.
install_missing dpkg-dev file
bash "$top/scripts/setup.sh" --packages-only
cmake -S "$top" -B "$top/build-deb" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DMIRASEL_NO_TESTS=ON >/dev/null
cmake --build "$top/build-deb" -j"$(build_jobs)"
(cd "$top/build-deb" && cpack -G DEB >/dev/null)
deb=$(ls -t "$top"/build-deb/mirasel_*.deb | head -1)
echo "built: $deb"
((check)) || exit 0

install_missing xvfb xauth xdotool openbox
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb"
for f in /usr/bin/mirasel /usr/bin/mirasel-hy3 /usr/share/applications/mirasel.desktop \
         /usr/share/icons/hicolor/scalable/apps/mirasel.svg /usr/share/metainfo/mirasel.metainfo.xml \
         /usr/share/mirasel/samples/12.hy3 /usr/share/mirasel/samples/sounds/step.wav; do
  [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done
mirasel --version

# An ordinary user: nobody, with a home folder of its own for this check.
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "${sudo_cmd[@]}" rm -rf "$work"
}
trap cleanup EXIT
home=$work/home
chmod 755 "$work"
mkdir -p "$home"
"${sudo_cmd[@]}" chown nobody:nogroup "$home"
as_user=("${sudo_cmd[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups
         env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy)

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done

(cd /usr/share/mirasel/samples && exec "${as_user[@]}" DISPLAY="$DISPLAY" /usr/bin/mirasel) \
  >"$work/log" 2>&1 &
app=$!
pids+=($app)
panel=$(timeout 30 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
[ -n "$panel" ] || { echo "the installed program showed no control panel"; cat "$work/log"; exit 1; }
xdotool windowactivate --sync "$panel" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^ミラセルの終了確認$' | head -1)
[ -n "$box" ] || { echo "no closing question"; exit 1; }
for _ in $(seq 10); do
  xdotool windowactivate "$box" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers Return
  for _ in $(seq 20); do kill -0 "$app" 2>/dev/null || break 2; sleep 0.1; done
done
if kill -0 "$app" 2>/dev/null; then echo "the installed program did not end"; exit 1; fi

saved=$home/.config/mirasel/mirasel.in4
if [ ! -s "$saved" ]; then
  echo "the installed program saved no settings in $saved"
  cat "$work/log"
  exit 1
fi
[ ! -e /usr/bin/mirasel.in4 ] || { echo "settings were written into /usr/bin"; exit 1; }
echo "installed and checked: an ordinary user's settings were saved in ~/.config/mirasel ($(stat -c %s "$saved") bytes)"
