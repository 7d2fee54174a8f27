#!/usr/bin/env bash
# Under a real window manager (openbox on Xvfb) the control panel stays where it was left:
# moved once, then ten starts and quits in a row must each find it in the same place.
# Usage: panel_place_wm.sh <mirasel executable>. Exits 77 (skipped) without Xvfb, openbox
# or xdotool.
set -Eeuo pipefail
# A step that fails says which it was, rather than ending the test without a word.
trap 'echo "failed at line $LINENO: $BASH_COMMAND"' ERR
program=$1
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${PLACE_SHOT:-}" ] && cp "$work/log" "${PLACE_SHOT%.png}.log" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The program's settings go beside it: a copy of its own in the work folder.
cp "$program" "$work/mirasel"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache SDL_AUDIODRIVER=dummy
# A runtime folder of its own: the remote control socket of a program another test (or the
# user) runs at the same time is not this one's.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(cat "$work/display")
openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
[ -e "$work/wm-ready" ] || { echo "openbox did not start"; exit 1; }

panel=""
start() {
  (cd "$work" && exec ./mirasel >>"$work/log" 2>&1) &
  app=$!
  panel=$(timeout 40 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
  [ -n "$panel" ] || { echo "no control panel"; exit 1; }
  # Settled: the same place for most of a second (a busy machine maps and frames the
  # window late), within ten seconds.
  local last="" now same=0
  for _ in $(seq 100); do
    now=$(xdotool getwindowgeometry --shell "$panel" | grep -E '^(X|Y)=' | tr '\n' ' ')
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    [ "$same" -ge 8 ] && break
    last=$now
    sleep 0.1
  done
  place=$now
}
quit() {
  # The window manager closes the active window on Alt+F4; on a busy machine a key can
  # be lost while the focus moves, so it is tried again.
  local box=""
  for _ in $(seq 5); do
    xdotool windowactivate --sync "$panel" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    # A search that times out must not end the script (set -e with pipefail): the key is
    # pressed again instead.
    box=$(timeout 6 xdotool search --sync --onlyvisible --name '^ミラセルの終了確認$' | head -1) ||
      box=""
    [ -n "$box" ] && break
  done
  [ -n "$box" ] || { echo "no closing question"; exit 1; }
  # はい has the focus; a key can be lost while the box is still being mapped, so it is
  # pressed again until the program has gone.
  for _ in $(seq 10); do
    xdotool windowactivate "$box" >/dev/null 2>&1 || true
    xdotool windowfocus "$box" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    for _ in $(seq 20); do kill -0 "$app" 2>/dev/null || break 2; sleep 0.1; done
  done
  if kill -0 "$app" 2>/dev/null; then
    echo "the program did not end (box $box, active $(xdotool getactivewindow 2>&1), focus $(xdotool getwindowfocus 2>&1))"
    [ -n "${PLACE_SHOT:-}" ] && import -window root "$PLACE_SHOT"
    exit 1
  fi
  wait "$app" || true
  [ -s "$work/mirasel.in4" ] || { echo "no settings file written"; exit 1; }
}

start
xdotool windowmove --sync "$panel" 300 400 || true
for _ in $(seq 30); do
  xdotool getwindowgeometry --shell "$panel" | grep -q '^X=30[0-9]$' && break
  sleep 0.1
done
start_place=$(xdotool getwindowgeometry --shell "$panel" | grep -E '^(X|Y)=' | tr '\n' ' ')
quit
echo "left at: $start_place"
for run in $(seq 10); do
  start
  echo "start $run: $place"
  if [ "$place" != "$start_place" ]; then
    echo "the panel moved: left at $start_place, found at $place on start $run"
    exit 1
  fi
  quit
done
echo "ten starts, the panel stayed at $start_place"
