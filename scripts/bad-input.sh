#!/usr/bin/env bash
# The program against damaged input, from outside: started under Xvfb (with openbox) beside
# damaged files of every kind it reads, worked through its remote-control socket and its
# windows, it must answer each with its message or with silence, keep working, and leave
# the settings file whole. Then 200 kills (-9) in the middle of saving must always leave
# the old or the new settings file and, after the next save, no temporary file.
#
#   scripts/bad-input.sh            prints the table of inputs, expected and observed
#
# Screenshots of every message shown go to $BAD_INPUT_SHOTS (default: build/bad-input/).
# As root the program runs as the user nobody, so that unreadable files are unreadable.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"
install_missing xvfb xauth xdotool imagemagick openbox python3 >/dev/null
build=$top/build
if [[ ! -x $build/mirasel || ! -x $build/mirasel-ctl ]]; then
    bash "$top/scripts/setup.sh" >/dev/null
fi
cmake --build "$build" --target mirasel mirasel-ctl mirasel-save-loop >/dev/null

work=$(mktemp -d /tmp/mirasel-bad-input-XXXXXX)
shots=${BAD_INPUT_SHOTS:-$build/bad-input}
mkdir -p "$shots"
run_as=()
if [[ $(id -u) -eq 0 ]]; then
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    chmod 755 "$work"
fi
# A display number nobody holds (an X server leaves a lock file while it runs).
n=${BAD_INPUT_DISPLAY:-93}
while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 1280x1024x24 -ac -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do
    DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
cleanup() {
    kill "$wm" "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8

rows=()
failures=0
row() { # input expected observed
    local verdict=ok
    [[ $3 == "$2"* ]] || { verdict=FAULT; failures=$((failures + 1)); }
    rows+=("$1|$2|$3|$verdict")
}

# A settings file: the sample settings with the given texts replaced (index=hex bytes, or
# @file for the bytes of a file) and numbers of the panel record patched (offset=hex).
make_settings() { # out base [text:N=hexbytes ...] [panel:OFFSET=hexbytes ...]
    python3 - "$@" <<'PY'
import sys
out, base, *edits = sys.argv[1:]
data = open(base, "rb").read()
# Walk the layout: texts and fixed runs of numbers, in file order.
layout = ["t", "t", 34, "t", "t", "t", 32, 22, "t", "t", 8, "t", 2, "t", "t", "t", 8,
          "t", "t", "t", "t", 2, "t", 6, "t", 136]
parts, at = [], 0
for item in layout:
    if item == "t":
        n = int.from_bytes(data[at:at + 2], "little")
        parts.append(["t", data[at + 2:at + 2 + n]]); at += 2 + n
    else:
        parts.append(["n", bytearray(data[at:at + item])]); at += item
texts = [p for p in parts if p[0] == "t"]
for e in edits:
    kind, rest = e.split(":", 1)
    key, value = rest.split("=", 1)
    raw = open(value[1:], "rb").read() if value.startswith("@") else bytes.fromhex(value)
    if kind == "text":
        texts[int(key)][1] = raw
    elif kind == "panel":
        off = int(key)
        parts[2][1][off:off + len(raw)] = raw
with open(out, "wb") as f:
    for kind, value in parts:
        f.write(len(value).to_bytes(2, "little") + value if kind == "t" else value)
PY
}

# One copy of the program in its own folder (its settings live beside it).
new_case() { # name -> sets case, prog, sock
    case=$work/$1
    mkdir -p "$case/fare" "$case/tape" "$case/run" "$case/config"
    cp "$build/mirasel" "$case/mirasel"
    chmod 700 "$case/run"
    [[ ${#run_as[@]} -eq 0 ]] || chown -R 65534:65534 "$case"
    sock=$case/run/mirasel.sock
}
start() { # [ulimit-f]
    (
        cd "$case" || exit
        if [[ -n ${1:-} ]]; then
            trap '' XFSZ
            ulimit -f "$1"
        fi
        exec "${run_as[@]}" env XDG_RUNTIME_DIR="$case/run" XDG_CONFIG_HOME="$case/config" \
            HOME="$case" ./mirasel >"$case/out.log" 2>&1
    ) &
    pid=$!
}
ctl() {
    "${run_as[@]}" env XDG_RUNTIME_DIR="$case/run" timeout 30 "$build/mirasel-ctl" "$@" 2>&1
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
# Waits for a message box (a third visible window) for up to $1 seconds; screenshots it,
# answers it with Return and prints "message", or prints "silence".
message_or_silence() { # seconds name [pid of the command that may cause it]
    local deadline=$((SECONDS + $1)) w settle=0
    while ((SECONDS < deadline)); do
        # The command has answered and nothing came up meanwhile: silence.
        if [[ -n ${3:-} ]] && ! kill -0 "$3" 2>/dev/null; then
            settle=$((settle + 1))
            ((settle > 3)) && break
        fi
        for w in $(windows); do
            if [[ $(xdotool getwindowname "$w" 2>/dev/null) != "集中操作盤" &&
                $(xdotool getwindowname "$w" 2>/dev/null) != *"型番"* ]]; then
                import -window "$w" "$shots/$2.png" 2>/dev/null
                xdotool windowactivate --sync "$w" key Return 2>/dev/null
                sleep 0.3
                echo message
                return
            fi
        done
        sleep 0.2
    done
    echo silence
}
ready() { # waits until the remote control answers
    local i
    for i in $(seq 1 100); do
        ctl state >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
alive() { kill -0 "$pid" 2>/dev/null && ctl state >/dev/null 2>&1 && echo running || echo gone; }
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
quit() { # closes the panel through the window manager and answers はい
    local panel question i
    panel=$(xdotool search --onlyvisible --pid "$pid" --name "集中操作盤" | head -1)
    xdotool windowactivate --sync "$panel" key alt+F4 2>/dev/null
    for i in $(seq 1 50); do
        question=$(xdotool search --onlyvisible --name "ミラセルの終了確認" 2>/dev/null | head -1)
        [[ -n $question ]] && break
        sleep 0.1
    done
    [[ -n $question ]] || return 1
    xdotool windowactivate --sync "$question" key alt+y 2>/dev/null
    sleep 0.3
}

sample=$work/sample.in4
QT_QPA_PLATFORM=offscreen "$build/mirasel-sample-settings" "$sample" >/dev/null 2>&1
hex() { python3 -c "import sys; sys.stdout.write(sys.argv[1].encode().hex())" "$1"; }
# Stop names are Shift-JIS in a fare data file.
sjis() { python3 -c "import sys; sys.stdout.write(sys.argv[1].encode('cp932').hex())" "$1"; }

# --- The settings file at start -------------------------------------------------------
settings_case() { # name expected how
    new_case "in4-$1"
    case $3 in
    none) ;;
    empty) : >"$case/mirasel.in4" ;;
    cut) head -c 200 "$sample" >"$case/mirasel.in4" ;;
    huge) cp "$sample" "$case/mirasel.in4" && truncate -s 3G "$case/mirasel.in4" ;;
    folder) mkdir "$case/mirasel.in4" ;;
    unreadable) cp "$sample" "$case/mirasel.in4" && chmod 000 "$case/mirasel.in4" ;;
    badsjis) make_settings "$case/mirasel.in4" "$sample" "text:0=ff8120fd" "text:5=81" ;;
    badlist) make_settings "$case/mirasel.in4" "$sample" "panel:14=6300" ;;
    longtexts)
        head -c 65535 /dev/zero | tr '\0' 'A' >"$work/long.txt"
        make_settings "$case/mirasel.in4" "$sample" "text:0=@$work/long.txt"
        ;;
    esac
    [[ ${#run_as[@]} -eq 0 ]] || chown -h 65534:65534 "$case/mirasel.in4" 2>/dev/null
    local t0=$SECONDS
    start
    local seen
    seen=$(message_or_silence 4 "in4-$1")
    ready >/dev/null
    row "settings: $2" "$4" "$seen, $(alive), started in $((SECONDS - t0)) s"
    stop
}
settings_case none "none" none "silence, running"
settings_case empty "empty file" empty "message, running"
settings_case cut "cut at 200 bytes" cut "message, running"
settings_case huge "3 GB (sparse)" huge "silence, running"
settings_case folder "a folder in its place" folder "silence, running"
settings_case unreadable "unreadable" unreadable "message, running"
settings_case badsjis "invalid Shift-JIS texts" badsjis "silence, running"
settings_case badlist "list position 99" badlist "message, running"
settings_case longtexts "a 65535-byte text" longtexts "silence, running"

# --- Fare data, announcement data, panel pictures, sounds ------------------------------
py_hy3() { # out count [name-hex ...] (each record: name, ticket 1, fares 100..)
    python3 - "$@" <<'PY'
import sys, struct
out, count, *names = sys.argv[1:]
data = struct.pack("<h", int(count))
for n in names:
    name = open(n[1:], "rb").read() if n.startswith("@") else bytes.fromhex(n)
    data += struct.pack("<H", len(name)) + name + struct.pack("<h", 1)
    data += b"".join(struct.pack("<h", 100 + k) for k in range(150))
open(out, "wb").write(data)
PY
}
new_case data
fare=$case/fare
tape=$case/tape
py_hy3 "$fare/1.hy3" 3 "$(sjis 駅前)" "$(sjis 市役所)" "$(sjis 終点)"
: >"$fare/2.hy3"
py_hy3 "$fare/3.hy3" 5 "$(hex A)" "$(hex B)" && head -c -100 "$fare/3.hy3" >"$fare/3.tmp" &&
    mv "$fare/3.tmp" "$fare/3.hy3"
py_hy3 "$fare/4.hy3" 302 "$(hex A)" "$(hex B)"
printf '\x00\x80' >"$fare/5.hy3"
head -c 65535 /dev/zero | tr '\0' '\377' >"$work/invalid.bin"
py_hy3 "$fare/6.hy3" 2 "@$work/invalid.bin" "$(hex B)"
mkdir "$fare/7.hy3"
cp "$fare/1.hy3" "$fare/8.hy3" && chmod 000 "$fare/8.hy3"
printf '\xff\x7f\x01\x00A' >"$fare/9.hy3"
cp "$fare/1.hy3" "$fare/10.hy3" && head -c 3000000 /dev/urandom >"$tape/10tp.csv"
cp "$fare/1.hy3" "$fare/11.hy3" &&
    { printf '"'; head -c 20000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$tape/11tp.csv"
cp "$fare/1.hy3" "$fare/12.hy3" && mkdir "$tape/12tp.csv"
printf 'not a picture\n' >"$case/text.bmp"
python3 - "$case/huge.bmp" <<'PY'
import sys, struct
# A BMP header claiming 60000 x 60000 pixels of 24 bits, with no pixels behind it.
w = h = 60000
hdr = b"BM" + struct.pack("<IHHI", 0, 0, 0, 54)
hdr += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(hdr)
PY
convert -size 40x20 xc:red "$case/good.jpg" 2>/dev/null && head -c 200 "$case/good.jpg" >"$case/cut.jpg"
head -c 44 "$top/samples/sounds/keyclick.wav" >"$case/claims.wav" &&
    printf '\xf0\xff\xff\xff' | dd of="$case/claims.wav" bs=1 seek=40 conv=notrunc 2>/dev/null
truncate -s 2G "$case/big.wav" && head -c 44 "$top/samples/sounds/keyclick.wav" |
    dd of="$case/big.wav" conv=notrunc 2>/dev/null
printf 'MThd\0\0\0\6\0\0\0\1\1\377*\0\377\377\377\377\377\377\377\377\300\0\340MTr' >"$case/spin.mid"
# The panel: individual pictures, ON1 and ON2 from user files; keys sound the big wave,
# route set sounds the damaged MIDI.
make_settings "$case/mirasel.in4" "$sample" "text:0=$(hex "$fare")" "text:1=$(hex "$tape")" \
    "text:3=$(hex "$case/text.bmp")" "text:4=$(hex "$case/huge.bmp")" \
    "text:6=$(hex "$case/big.wav")" "text:5=$(hex "$case/spin.mid")" \
    "panel:18=0000ffff" "panel:22=0000ffff0000ffff0000ffff"
[[ ${#run_as[@]} -eq 0 ]] || chown -R 65534:65534 "$case"
chmod 000 "$fare/8.hy3"
start
message_or_silence 4 start >/dev/null
ready || echo "the program did not start" >&2
route_case() { # route what expected
    local t0=$SECONDS answer seen
    ctl route "$1" 1 >"$case/answer" 2>&1 &
    local c=$!
    seen=$(message_or_silence 12 "route-$1" "$c")
    wait "$c"
    answer=$(tr -d '\n' <"$case/answer")
    row "route $1: $2" "$3" "$seen, $(alive), ${answer:0:20}, $((SECONDS - t0)) s"
}
route_case 1 "a whole file (3 rows)" "silence, running"
route_case 99 "no such file" "message, running"
route_case 2 "empty file" "message, running"
route_case 3 "cut inside record 3 of 5" "message, running"
route_case 4 "count 302" "message, running"
route_case 5 "count -32768" "message, running"
route_case 6 "a 65535-byte name of invalid bytes" "silence, running"
route_case 7 "a folder named 7.hy3" "message, running"
route_case 8 "unreadable" "message, running"
route_case 9 "count 32767, 5 bytes" "message, running"
route_case 10 "tp.csv of 3 MB of random bytes" "silence, running"
route_case 11 "tp.csv with a 20 MB open quote" "silence, running"
route_case 12 "a folder named 12tp.csv" "silence, running"
for k in on1 on2 off; do
    ctl backlight "$k" >/dev/null &
    c=$!
    seen=$(message_or_silence 4 "backlight-$k" "$c")
    wait "$c"
    case $k in
    on1) row "picture: text file named .bmp" "message, running" "$seen, $(alive)" ;;
    on2) row "picture: BMP header of 60000 x 60000" "message, running" "$seen, $(alive)" ;;
    off) row "picture: OFF, user picture named but empty" "silence, running" "$seen, $(alive)" ;;
    esac
done
import -window root "$shots/data-case.png" 2>/dev/null
before=$(sha256sum <"$case/mirasel.in4")
stop
row "settings untouched without a save" "same" "$([[ $(sha256sum <"$case/mirasel.in4") == "$before" ]] && echo same || echo changed)"

# --- Saving: a full disk, a read-only folder -------------------------------------------
new_case fulldisk
make_settings "$case/mirasel.in4" "$sample" "text:0=$(hex /data)"
[[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$case/mirasel.in4"
before=$(sha256sum <"$case/mirasel.in4")
start 0 # no file may grow at all: the save cannot write a byte
ready
quit_and_check() { # name expected
    quit
    local seen
    seen=$(message_or_silence 5 "save-$1")
    wait "$pid" 2>/dev/null
    local now
    now=$([[ $(sha256sum <"$case/mirasel.in4") == "$before" ]] && echo "old file whole" || echo "file changed")
    local temps
    temps=$(find "$case" -maxdepth 1 -name 'mirasel.in4.??????' | wc -l)
    row "save: $1" "$2" "$seen, $now, $temps temporary files"
}
quit_and_check "disk full (file size limit)" "message, old file whole, 0 temporary files"

new_case readonly
cp "$sample" "$case/mirasel.in4"
[[ ${#run_as[@]} -eq 0 ]] || chown -R 65534:65534 "$case"
chmod 555 "$case"
before=$(sha256sum <"$case/mirasel.in4")
start
ready
quit
seen=$(message_or_silence 4 save-readonly)
wait "$pid" 2>/dev/null
chmod 755 "$case"
row "save: read-only program folder" "silence, old file whole, saved in the user's folder" \
    "$seen, $([[ $(sha256sum <"$case/mirasel.in4") == "$before" ]] && echo "old file whole" || echo "file changed"), $([[ -f $case/config/mirasel/mirasel.in4 ]] && echo "saved in the user's folder" || echo "not saved")"

# --- The files beside the settings file ------------------------------------------------
nested() { # out key count
    python3 - "$@" <<'PY'
import sys
out, key, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
section, name = key.split("/")
with open(out, "w") as f:
    f.write("[%s]\n%s=%s1.5%s\n" % (section, name, "@Variant(" * n, ")" * n))
PY
}
side_case() { # name what how
    new_case "side-$1"
    case $3 in
    board-nested) nested "$case/mirasel.board.ini" Board/Zoom 60000 ;;
    voice-nested) nested "$case/mirasel-voice.ini" Voice/Speed 60000 ;;
    board-huge) printf '[Board]\nZoom=2\n' >"$case/mirasel.board.ini" && truncate -s 1G "$case/mirasel.board.ini" ;;
    voice-huge) printf '[Voice]\nSpeed=2\n' >"$case/mirasel-voice.ini" && truncate -s 1G "$case/mirasel-voice.ini" ;;
    voice-fifo) mkfifo "$case/mirasel-voice.ini" ;;
    esac
    [[ ${#run_as[@]} -eq 0 ]] || chown -h 65534:65534 "$case"/mirasel*.ini 2>/dev/null
    local t0=$SECONDS
    start
    local seen
    seen=$(message_or_silence 4 "side-$1")
    ready >/dev/null
    row "beside the settings: $2" "silence, running" "$seen, $(alive), started in $((SECONDS - t0)) s"
    stop
}
side_case board-nested "board file nested 60000 deep (540 kB)" board-nested
side_case voice-nested "voice file nested 60000 deep (540 kB)" voice-nested
side_case board-huge "board file of 1 GB (sparse)" board-huge
side_case voice-huge "voice file of 1 GB (sparse)" voice-huge
side_case voice-fifo "a FIFO as the voice file" voice-fifo

# --- Signals: a clean end, nothing saved ------------------------------------------------
for sig in TERM INT HUP; do
    new_case "signal-$sig"
    mkdir -p "$case/tmp"
    [[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$case/tmp"
    (
        cd "$case" || exit
        exec "${run_as[@]}" env XDG_RUNTIME_DIR="$case/run" XDG_CONFIG_HOME="$case/config" \
            TMPDIR="$case/tmp" HOME="$case" ./mirasel >"$case/out.log" 2>&1
    ) &
    pid=$!
    ready >/dev/null
    # The speech engine's folder is made while starting; give it the moment it needs.
    for _ in $(seq 1 30); do
        [[ -n $(find "$case/tmp" "$case/run" -mindepth 1 ! -name mirasel.sock 2>/dev/null) ]] && break
        sleep 0.1
    done
    kill -"$sig" "$pid"
    wait "$pid"
    status=$?
    left=$(find "$case/tmp" "$case/run" -mindepth 1 2>/dev/null | wc -l)
    saved=$([[ -e $case/mirasel.in4 ]] && echo "settings saved" || echo "nothing saved")
    row "SIG$sig" "exit 0, 0 files left, nothing saved" "exit $status, $left files left, $saved"
done

# --- The remote socket ------------------------------------------------------------------
new_case "socket-noxdg"
mkdir -p "$case/tmp"
[[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$case/tmp"
(
    cd "$case" || exit
    exec "${run_as[@]}" env -u XDG_RUNTIME_DIR XDG_CONFIG_HOME="$case/config" TMPDIR="$case/tmp" \
        HOME="$case" ./mirasel >"$case/out.log" 2>&1
) &
pid=$!
answer=""
for _ in $(seq 1 100); do
    answer=$("${run_as[@]}" env -u XDG_RUNTIME_DIR TMPDIR="$case/tmp" timeout 10 "$build/mirasel-ctl" state 2>&1) && break
    sleep 0.1
done
folder=$(find "$case/tmp" -mindepth 1 -maxdepth 1 -name 'mirasel-*' -printf '%m' 2>/dev/null)
xdg=$(grep -c XDG_RUNTIME_DIR "$case/out.log")
row "no XDG_RUNTIME_DIR: program and mirasel-ctl" "answers, folder 700, no word of XDG" \
    "$([[ $answer == "{"* ]] && echo answers || echo "no answer ($answer)"), folder $folder, $([[ $xdg == 0 ]] && echo "no word of XDG" || echo "XDG said")"
stop

new_case "socket-squatted"
mkdir -p "$case/tmp" "$case/elsewhere"
[[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$case/tmp" "$case/elsewhere"
uid=$(${run_as[@]+"${run_as[@]}"} id -u)
ln -s "$case/elsewhere" "$case/tmp/mirasel-$uid"
(
    cd "$case" || exit
    exec "${run_as[@]}" env -u XDG_RUNTIME_DIR XDG_CONFIG_HOME="$case/config" TMPDIR="$case/tmp" \
        HOME="$case" ./mirasel >"$case/out.log" 2>&1
) &
pid=$!
for _ in $(seq 1 50); do grep -q "remote control off" "$case/out.log" && break; sleep 0.1; done
socks=$(find "$case" /tmp -maxdepth 2 -name 'mirasel.sock' -newer "$case/tmp" 2>/dev/null | wc -l)
row "fallback folder taken (a link)" "remote control off, no socket anywhere" \
    "$(grep -q 'remote control off' "$case/out.log" && echo 'remote control off' || echo 'listening'), $([[ $socks == 0 ]] && echo 'no socket anywhere' || echo "$socks sockets")"
stop

if [[ ${#run_as[@]} -gt 0 ]]; then
    # Another user (root here) listens where the user's tool looks and answers anything.
    fake=$work/fake
    mkdir -p "$fake" && chmod 777 "$fake"
    python3 - "$fake/mirasel.sock" >"$work/fake.log" 2>&1 <<'PY' &
import os, socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777); s.listen(4)
s.settimeout(20)
try:
    c, _ = s.accept(); c.settimeout(2)
    try: got = c.recv(100)
    except OSError: got = b""
    c.sendall(b"ok\n"); print("got", got)
except OSError: pass
PY
    fakepid=$!
    for _ in $(seq 1 50); do [[ -S $fake/mirasel.sock ]] && break; sleep 0.1; done
    out=$("${run_as[@]}" timeout 10 "$build/mirasel-ctl" --socket "$fake/mirasel.sock" next 2>&1)
    status=$?
    kill "$fakepid" 2>/dev/null; wait "$fakepid" 2>/dev/null
    row "another user's server at the socket" "exit 2, nothing sent" \
        "exit $status, $(grep -q "got b'n" "$work/fake.log" && echo 'command sent' || echo 'nothing sent')"
fi

# --- The remote control: idle clients, a message box ------------------------------------
new_case "remote-idle"
start
ready >/dev/null
# The system's python, which the program's user can run (a user's own shim may not be).
syspy=$([[ -x /usr/bin/python3 ]] && echo /usr/bin/python3 || command -v python3)
"${run_as[@]}" "$syspy" - "$sock" >"$work/idle.log" 2>&1 <<'PY' &
import socket, sys, time
held = []
for i in range(64):
    s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); held.append(s)
    if i % 2: s.send(b"sta")  # half a line
time.sleep(45)
PY
idlepid=$!
sleep 1
early=$(ctl state | head -c 40)
t0=$SECONDS
late=""
while ((SECONDS - t0 < 40)); do
    late=$(ctl state) && [[ $late == "{"* ]] && break
    sleep 1
done
row "64 idle and half-line clients" "refused at first, answered" \
    "$([[ $early == "{"* ]] && echo answered || echo refused) at first, $([[ $late == "{"* ]] && echo "answered after $((SECONDS - t0 + 1)) s" || echo 'never answered')"
kill "$idlepid" 2>/dev/null; wait "$idlepid" 2>/dev/null
stop

new_case "remote-box"
start
ready >/dev/null
ctl route 99 1 >/dev/null &
routepid=$!
box=""
for _ in $(seq 1 50); do
    for w in $(windows); do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        [[ $name != "集中操作盤" && $name != *"型番"* ]] && box=$w
    done
    [[ -n $box ]] && break
    sleep 0.1
done
t0=$(date +%s%N)
during=$(ctl next)
ms=$((($(date +%s%N) - t0) / 1000000))
[[ -n $box ]] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
wait "$routepid" 2>/dev/null
row "next while a reset's message box is open" "error busy" "$during (in $ms ms)"
stop

# --- 200 kills in the middle of saving --------------------------------------------------
kills=$work/kills
mkdir -p "$kills"
QT_QPA_PLATFORM=offscreen "$build/mirasel-save-loop" "$kills" expected 2>/dev/null
partial=0
leftover=0
for i in $(seq 1 200); do
    QT_QPA_PLATFORM=offscreen "$build/mirasel-save-loop" "$kills" loop 2>/dev/null &
    p=$!
    sleep "0.$((100 + RANDOM % 400))"
    kill -9 "$p"
    wait "$p" 2>/dev/null
    if ! cmp -s "$kills/mirasel.in4" "$kills/a.in4" && ! cmp -s "$kills/mirasel.in4" "$kills/b.in4"; then
        partial=$((partial + 1))
        cp "$kills/mirasel.in4" "$shots/partial-$i.in4"
    fi
    leftover=$((leftover + $(find "$kills" -maxdepth 1 -name 'mirasel.in4.??????' | wc -l)))
done
QT_QPA_PLATFORM=offscreen "$build/mirasel-save-loop" "$kills" once 2>/dev/null
after=$(find "$kills" -maxdepth 1 -name 'mirasel.in4.??????' | wc -l)
row "200 x kill -9 while saving" "0 partial files, 0 temporary files after the next save" \
    "$partial partial files, $after temporary files after the next save ($leftover seen between kills)"

# The files beside it, as the program saves them.
for which in voice board; do
    name=$([[ $which == voice ]] && echo mirasel-voice.ini || echo mirasel.board.ini)
    dir=$work/kills-$which
    mkdir -p "$dir"
    QT_QPA_PLATFORM=offscreen "$build/mirasel-save-loop" "$dir" expected "$which" 2>/dev/null
    partial=0
    for i in $(seq 1 100); do
        QT_QPA_PLATFORM=offscreen "$build/mirasel-save-loop" "$dir" loop "$which" 2>/dev/null &
        p=$!
        sleep "0.$((20 + RANDOM % 80))"
        kill -9 "$p"
        wait "$p" 2>/dev/null
        if ! cmp -s "$dir/$name" "$dir/a.ini" && ! cmp -s "$dir/$name" "$dir/b.ini"; then
            partial=$((partial + 1))
            cp "$dir/$name" "$shots/partial-$which-$i.ini"
        fi
    done
    QT_QPA_PLATFORM=offscreen "$build/mirasel-save-loop" "$dir" once "$which" 2>/dev/null
    stray=$(find "$dir" -maxdepth 1 -name "$name.*" | wc -l)
    row "100 x kill -9 while saving $name" "0 partial files, 0 stray files after the next save" \
        "$partial partial files, $stray stray files after the next save"
done

printf '%s\n' "input|expected|observed|verdict" "---|---|---|---" "${rows[@]}" |
    column -t -s '|' -o ' | '
echo "screenshots of the messages: $shots"
((failures == 0))
