#!/usr/bin/env bash
# Builds the Debian package of ミラセル from debian/ into build-deb/ (installed paths under
# /usr), with dpkg-buildpackage, as a packager would; the build runs the test suite too
# (DEB_BUILD_OPTIONS=nocheck skips it).
#   bash scripts/package-deb.sh           build mirasel_<version>_<arch>.deb and its -dbgsym
#                                         from this tree
#   bash scripts/package-deb.sh --source  build the source package (.dsc, .orig.tar.xz,
#                                         .debian.tar.xz) and the binaries from the release
#                                         tarball of scripts/release.sh VERSION, and run
#                                         lintian over the whole .changes
#   bash scripts/package-deb.sh --check   also run lintian (pedantic), appstreamcli and
#                                         desktop-file-validate, install the package with
#                                         apt, check that the installed programs answer
#                                         without a display, that the program starts and
#                                         saves its settings in ~/.config/mirasel for an
#                                         ordinary user and for root without writing below
#                                         /usr, and remove it again
# --source and --check may be given together.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"

check=0
source_build=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --source) source_build=1 ;;
    *) echo "usage: $0 [--source] [--check]" >&2; exit 2 ;;
  esac
done

install_missing dpkg-dev debhelper fakeroot help2man librsvg2-bin
bash "$top/scripts/setup.sh" --packages-only

out=$top/build-deb
rm -rf "$out"
mkdir -p "$out"
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
upstream=${version%-*}
if ((source_build)); then
  # The upstream tarball as released, unpacked, with debian/ beside it: what a sponsor builds.
  tarball=$top/build-release/mirasel-$upstream.tar.xz
  [ -f "$tarball" ] || { echo "no $tarball: run scripts/release.sh $upstream first" >&2; exit 1; }
  cp "$tarball" "$out/mirasel_$upstream.orig.tar.xz"
  tar -C "$out" -xf "$tarball"
  src=$out/mirasel-$upstream
  cp -a "$top/debian" "$src/debian"
  build_args=(-F)
else
  # dpkg-buildpackage builds in the source folder and leaves the packages beside it: a copy
  # of the tree (no build folders, no .git) in build-deb/src keeps both inside build-deb/.
  src=$out/src
  mkdir -p "$src"
  tar -C "$top" --exclude-vcs --exclude='./build*' --exclude='./obj-*' \
    --exclude='./debian/.debhelper' -cf - . | tar -C "$src" -xf -
  build_args=(-b)
fi
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(build_jobs) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc "${build_args[@]}") \
  >"$out/build.log" 2>&1 || { tail -40 "$out/build.log"; echo "dpkg-buildpackage failed ($out/build.log)"; exit 1; }
tail -12 "$out/build.log"
changes=$(ls "$out"/mirasel_*.changes)
deb=$(ls "$out"/mirasel_*_*.deb | grep -v dbgsym)
echo "built: $deb"
if ((source_build)); then
  ls "$out"/mirasel_*.dsc "$out"/mirasel_*.orig.tar.xz "$out"/mirasel_*.debian.tar.xz
  echo "== the upload: $(basename "$changes")"
  sed -n '/^Files:/,$p' "$changes"
fi

run_lintian() {
  install_missing lintian
  # lintian asks not to be run as root: as root, it reads the packages as nobody.
  local lintian_cmd=(lintian) home
  if [ "$(id -u)" -eq 0 ]; then
    home=$(mktemp -d)
    chown nobody:nogroup "$home"
    chmod 755 "$out" "$home"
    lintian_cmd=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home" lintian)
  fi
  "${lintian_cmd[@]}" "$@"
}

if ((source_build)); then
  echo "== lintian --pedantic -I -E --show-overrides (source and binaries)"
  # The one tag expected until an ITP bug is filed and closed by the changelog.
  run_lintian --pedantic -I -E --show-overrides --tag-display-limit 0 "$changes" | tee "$out/lintian.txt"
  # Overridden tags (O:, with their reasons as N:) are shown, not counted.
  if grep -E "^[IWEPX]: " "$out/lintian.txt" |
    grep -v -E "^W: mirasel( source| changes)?: initial-upload-closes-no-bugs" | grep -q .; then
    echo "lintian has more to say than initial-upload-closes-no-bugs"
    exit 1
  fi
fi
((check)) || exit 0

install_missing lintian appstream desktop-file-utils xvfb xauth xdotool openbox man-db
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "${sudo_cmd[@]}" rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

echo "== lintian --pedantic"
run_lintian --pedantic --fail-on error,warning,pedantic "$changes"

# The metadata as the package holds it. Without --no-net the validator also fetches the
# homepage, which says nothing about the file and fails on a machine without a network.
dpkg-deb -x "$deb" "$work/deb"
echo "== appstreamcli validate --pedantic --no-net"
appstreamcli validate --pedantic --no-net "$work"/deb/usr/share/metainfo/*.metainfo.xml |
  tee "$work/appstream"
! grep -q -E '^[IWEP]: ' "$work/appstream" || { echo "appstreamcli has remarks"; exit 1; }
echo "== manual pages (lexgrog, man -l)"
for page in "$work"/deb/usr/share/man/man1/*.1.gz; do
  lexgrog "$page"
  man -l "$page" >/dev/null 2>"$work/man-warnings"
  [ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; exit 1; }
done
echo "== desktop-file-validate"
desktop-file-validate "$work"/deb/usr/share/applications/*.desktop | tee "$work/desktop-hints"
[ ! -s "$work/desktop-hints" ] || { echo "desktop-file-validate has hints"; exit 1; }

echo "== installing"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
mapfile -t installed < <(dpkg -L mirasel)
id=$(basename "$(ls /usr/share/metainfo/*.metainfo.xml | xargs grep -l '<binary>mirasel</binary>')" .metainfo.xml)
version=$(dpkg-query -W -f='${Version}' mirasel)
for f in /usr/bin/mirasel /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/icons/hicolor/24x24/apps/$id.png \
         /usr/share/man/man1/mirasel.1.gz /usr/share/doc/mirasel/copyright \
         /usr/share/mirasel/samples/12.hy3 /usr/share/mirasel/samples/sounds/step.wav; do
  [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done
[ ! -e /usr/bin/mirasel-panel-picture ] || { echo "the build tool mirasel-panel-picture is installed"; exit 1; }
echo "installed mirasel $version ($id)"
# Anything a run leaves below /usr shows as newer than this.
touch "$work/stamp"

# An ordinary user: nobody, with a home folder of its own for this check; root with another.
home=$work/home
roothome=$work/roothome
mkdir -p "$home" "$roothome" "$work/run"
"${sudo_cmd[@]}" chown nobody:nogroup "$home"
clean_env=(env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy)
as_user=("${sudo_cmd[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups
         "${clean_env[@]}" HOME="$home")
as_root=("${sudo_cmd[@]}" "${clean_env[@]}" HOME="$roothome")

# Every installed program answers --help and --version on stdout, with no display and no
# running program (mirasel-ctl must not look for one).
for program in $(printf '%s\n' "${installed[@]}" | grep '^/usr/bin/'); do
  name=$(basename "$program")
  "${as_user[@]}" XDG_RUNTIME_DIR=/nonexistent "$program" --help >"$work/out" 2>"$work/err" ||
    { echo "$name --help failed: $(cat "$work/err")"; exit 1; }
  head -1 "$work/out" | grep -q "^Usage: " || { echo "$name --help printed no usage"; exit 1; }
  got=$("${as_user[@]}" XDG_RUNTIME_DIR=/nonexistent "$program" --version 2>"$work/err") ||
    { echo "$name --version failed: $(cat "$work/err")"; exit 1; }
  [ "$got" = "$name ${version%-*}" ] || { echo "$name --version said: $got"; exit 1; }
  echo "$name: --help and --version answer without a display"
done

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done

# Starts the installed program as the given runner from the desktop entry's folder, closes
# the control panel, answers the closing question and checks the settings file in $1.
run_once() {
  local who=$1 saved=$2
  shift 2
  (cd /usr/share/mirasel/samples && exec "$@" DISPLAY="$DISPLAY" /usr/bin/mirasel) \
    >"$work/log" 2>&1 &
  local app=$! panel box
  pids+=($app)
  panel=$(timeout 30 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
  [ -n "$panel" ] || { echo "the installed program showed no control panel ($who)"; cat "$work/log"; exit 1; }
  xdotool windowactivate --sync "$panel" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^ミラセルの終了確認$' | head -1)
  [ -n "$box" ] || { echo "no closing question ($who)"; exit 1; }
  for _ in $(seq 10); do
    xdotool windowactivate "$box" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    for _ in $(seq 20); do kill -0 "$app" 2>/dev/null || break 2; sleep 0.1; done
  done
  if kill -0 "$app" 2>/dev/null; then echo "the installed program did not end ($who)"; exit 1; fi
  if ! "${sudo_cmd[@]}" test -s "$saved"; then
    echo "the installed program saved no settings in $saved ($who)"
    cat "$work/log"
    exit 1
  fi
  echo "$who: started, quit, settings saved in ~/.config/mirasel ($("${sudo_cmd[@]}" stat -c %s "$saved") bytes)"
}
run_once "an ordinary user (nobody)" "$home/.config/mirasel/mirasel.in4" "${as_user[@]}"
run_once "root" "$roothome/.config/mirasel/mirasel.in4" "${as_root[@]}"

written=$(find /usr/bin /usr/share/mirasel /usr/share/doc/mirasel -newer "$work/stamp" 2>/dev/null)
[ -z "$written" ] || { echo "written below /usr: $written"; exit 1; }
echo "nothing was written below /usr"

echo "== removing"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mirasel >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
left=()
for f in "${installed[@]}"; do
  [ -d "$f" ] && continue
  [ -e "$f" ] && left+=("$f")
done
for d in /usr/share/mirasel /usr/share/doc/mirasel; do [ -e "$d" ] && left+=("$d"); done
((${#left[@]} == 0)) || { echo "left after removal: ${left[*]}"; exit 1; }
echo "removed: no file of the package is left"
