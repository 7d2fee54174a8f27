#!/usr/bin/env bash
# The program against damaged input, from outside: started under Xvfb (with openbox) beside
# damaged files of every kind it reads, worked through its remote-control socket and its
# windows, it must answer each with its message or with silence, keep working, and leave
# the settings file whole. Then 200 kills (-9) in the middle of saving must always leave
# the old or the new settings file and, after the next save, no temporary file. The route
# importer (mirasel-gtfs) gets feeds built to exhaust memory and time, a full disk and
# kills in the middle of writing a route.
#
#   scripts/bad-input.sh            prints the table of inputs, expected and observed
#
# BAD_INPUT_BUILD names another build folder to try (an older build, to see a row fail);
# BAD_INPUT_ONLY a list of the parts to run: settings data saving side signals socket
# remote copies stills importer kills (all when empty). The full-disk rows mount small
# tmpfs file systems and need root; without it they say skipped.
#
# Screenshots of every message shown go to $BAD_INPUT_SHOTS (default: build/bad-input/).
# As root the program runs as the user nobody, so that unreadable files are unreadable.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"
install_missing xvfb xauth xdotool imagemagick openbox python3 >/dev/null
build=${BAD_INPUT_BUILD:-$top/build}
if [[ ! -x $build/mirasel || ! -x $build/mirasel-ctl ]]; then
    bash "$top/scripts/setup.sh" >/dev/null
fi
cmake --build "$build" --target mirasel mirasel-ctl mirasel-save-loop mirasel-gtfs mirasel-hy3 \
    >/dev/null
want() { [[ -z ${BAD_INPUT_ONLY:-} || " $BAD_INPUT_ONLY " == *" $1 "* ]]; }

work=$(mktemp -d /tmp/mirasel-bad-input-XXXXXX)
shots=${BAD_INPUT_SHOTS:-$build/bad-input}
mkdir -p "$shots"
run_as=()
owner=$(id -u)
if [[ $(id -u) -eq 0 ]]; then
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    owner=65534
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
mounts=()
cleanup() {
    kill "$wm" "$xvfb" 2>/dev/null
    local m
    for m in ${mounts[@]+"${mounts[@]}"}; do umount "$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
# The windows go to the X server above, whatever platform the calling shell asks for (an
# offscreen program has no window for xdotool to find and close).
unset QT_QPA_PLATFORM

rows=()
failures=0
row() { # input expected observed
    local verdict=ok
    [[ $3 == "$2"* ]] || { verdict=FAULT; failures=$((failures + 1)); }
    rows+=("$1|$2|$3|$verdict")
}
skipped() { rows+=("$1|$2|$3|skipped"); } # input expected why

# A small file system for the full-disk rows: a tmpfs of that size, the program's user's,
# mounted for the run (only root may). False when it cannot be had.
small_disk() { # folder size
    mkdir -p "$1"
    [[ $(id -u) -eq 0 ]] || return 1
    mount -t tmpfs -o "size=$2,uid=$owner,gid=$owner,mode=0755" tmpfs "$1" 2>/dev/null || return 1
    mounts+=("$1")
}
# Fills a small disk up to the given number of bytes left free (a multiple of the page
# size), so that the next file written past them is cut short by the disk: a short write,
# not a refusal of the first byte.
leave_free() { # folder bytes
    local avail
    avail=$(($(stat -f -c '%a * %S' "$1")))
    ((avail <= $2)) || head -c $((avail - $2)) /dev/zero >"$1/.filler" 2>/dev/null
}
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
# The peak resident memory of a running process, in MB.
peak_mb() { awk '/^VmHWM/ {print int($2 / 1024)}' "/proc/$1/status" 2>/dev/null || echo "?"; }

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
    local panel="" question i w
    # xdotool's conditions are "any" unless told "all"; the exact name, since a search by
    # name also finds longer titles.
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name "集中操作盤" 2>/dev/null); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "集中操作盤" ]] && panel=$w
    done
    # A window that comes up meanwhile (another copy's) may take the key: try again.
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$panel" key alt+F4 2>/dev/null
        for i in $(seq 1 20); do
            question=$(xdotool search --all --onlyvisible --pid "$pid" --name "ミラセルの終了確認" 2>/dev/null | head -1)
            [[ -n $question ]] && break 2
            sleep 0.1
        done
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
if want settings; then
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
fi

# --- Fare data, announcement data, panel pictures, sounds ------------------------------
if want data; then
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
# 15 MB: under the 16 MiB a tp.csv may have, so that the quote is what is tried.
cp "$fare/1.hy3" "$fare/11.hy3" &&
    { printf '"'; head -c 15000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$tape/11tp.csv"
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
route_case 11 "tp.csv with a 15 MB open quote (the cap is 16 MiB)" "silence, running"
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
fi

# --- Saving: a full disk, a read-only folder -------------------------------------------
if want saving; then
# The settings file in the user's folder, on a disk with 8 KiB left for a file of 66 kB:
# the save's writes are cut short part of the way.
new_case fulldisk
if small_disk "$case/config" 128k; then
    mkdir -p "$case/config/mirasel"
    head -c 65535 /dev/zero | tr '\0' 'A' >"$work/long.txt"
    settings=$case/config/mirasel/mirasel.in4
    make_settings "$settings" "$sample" "text:0=@$work/long.txt"
    [[ ${#run_as[@]} -eq 0 ]] || chown -R 65534:65534 "$case/config"
    leave_free "$case/config" 8192
    before=$(sha256sum <"$settings")
    start
    ready
    quit
    seen=$(message_or_silence 5 save-fulldisk)
    wait "$pid" 2>/dev/null
    now=$([[ $(sha256sum <"$settings") == "$before" ]] && echo "old file whole" || echo "file changed")
    temps=$(find "$case/config/mirasel" -mindepth 1 ! -name mirasel.in4 | wc -l)
    row "save: a full disk cuts the settings file short (66 kB, 8 KiB free)" \
        "message, old file whole, 0 temporary files" "$seen, $now, $temps temporary files"
else
    skipped "save: a full disk cuts the settings file short" "message, old file whole" \
        "needs root to mount a small tmpfs"
fi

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
fi

# --- The files beside the settings file ------------------------------------------------
if want side; then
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
    # Started when the remote control answers: the windows are up and the files read.
    local t0 ms mb seen
    t0=$(date +%s%N)
    start
    ready >/dev/null
    ms=$(ms_since "$t0")
    mb=$(peak_mb "$pid")
    seen=$(message_or_silence 4 "side-$1")
    row "beside the settings: $2" "silence, running, start under 1 s, under 200 MB" \
        "$seen, $(alive), start $( ((ms < 1000)) && echo "under 1 s" || echo "took ${ms} ms"), $( [[ $mb =~ ^[0-9]+$ ]] && ((mb < 200)) && echo "under 200 MB" || echo "peak ${mb} MB") (${ms} ms, ${mb} MB)"
    stop
}
side_case plain "none (for comparison)" none
side_case board-nested "board file nested 60000 deep (540 kB)" board-nested
side_case voice-nested "voice file nested 60000 deep (540 kB)" voice-nested
side_case board-huge "board file of 1 GB (sparse)" board-huge
side_case voice-huge "voice file of 1 GB (sparse)" voice-huge
side_case voice-fifo "a FIFO as the voice file" voice-fifo
fi

# --- Signals: a clean end, nothing saved ------------------------------------------------
if want signals; then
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
fi

# --- The remote socket ------------------------------------------------------------------
if want socket; then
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
fi

# --- The remote control: idle clients, a message box ------------------------------------
if want remote; then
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
fi

# --- 200 kills in the middle of saving --------------------------------------------------
if want kills; then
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
fi

# --- Two copies on one settings folder --------------------------------------------------
if want copies; then
# The second copy asks; started read-only, its quit keeps what the first one saved.
new_case copies
cp "$sample" "$case/mirasel.in4"
[[ ${#run_as[@]} -eq 0 ]] || chown -R 65534:65534 "$case"
start
first=$pid
ready >/dev/null
start
second=$pid
asked=silence
for _ in $(seq 1 50); do
    box=""
    for w in $(xdotool search --all --onlyvisible --pid "$second" --name "ミラセル" 2>/dev/null); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "ミラセル" ]] && box=$w
    done
    if [[ -n $box ]]; then
        import -window "$box" "$shots/second-copy.png" 2>/dev/null
        xdotool windowactivate --sync "$box" key alt+y 2>/dev/null
        asked=message
        break
    fi
    sleep 0.1
done
for _ in $(seq 1 50); do
    [[ $(xdotool search --onlyvisible --pid "$second" 2>/dev/null | wc -l) -ge 2 ]] && break
    sleep 0.1
done
# Both panels stand at the place the settings keep: the second one's goes elsewhere, so
# that each can be told apart on the screen.
for w in $(xdotool search --all --onlyvisible --pid "$second" --name "集中操作盤" 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == "集中操作盤" ]] && xdotool windowmove "$w" 100 500
done
sleep 0.5
# The first copy changes a setting and quits, saving it; then the second one quits.
ctl night on >/dev/null
pid=$first
quit
wait "$first" 2>/dev/null
saved=$(sha256sum <"$case/mirasel.in4")
pid=$second
kill -0 "$second" 2>/dev/null && running=running || running=gone
quit
wait "$second" 2>/dev/null
row "a second copy on the same settings, started read-only" \
    "message, running, the first copy's save kept" \
    "$asked, $running, $([[ $(sha256sum <"$case/mirasel.in4") == "$saved" ]] && echo "the first copy's save kept" || echo "the first copy's save undone")"
fi

# --- Stills ---------------------------------------------------------------------------
if want stills; then
# 静止画を保存 into a folder on a disk with 8 KiB left: a picture of tens of kB is cut
# short by the disk.
new_case stills
if small_disk "$case/stills" 64k; then
    printf '[Recording]\nFolder=%s\n' "$case/stills" >"$case/mirasel.board.ini"
    [[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$case/mirasel.board.ini"
    leave_free "$case/stills" 8192
    start
    ready >/dev/null
    board=""
    for w in $(windows); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == *"型番"* ]] && board=$w
    done
    xdotool mousemove --window "$board" 60 60 click 3 2>/dev/null
    sleep 0.5
    # The menu: 表示倍率, 全画面表示, 全画面の周囲の色, then 静止画を保存.
    xdotool key Down Down Down Down Return 2>/dev/null
    seen=$(message_or_silence 5 still-fulldisk)
    pictures=$(find "$case/stills" -name '*.png' | wc -l)
    others=$(find "$case/stills" -mindepth 1 ! -name '*.png' ! -name .filler | wc -l)
    row "still (静止画を保存) into a full folder" "message, running, 0 pictures, 0 other files" \
        "$seen, $(alive), $pictures pictures, $others other files"
    stop
else
    skipped "still (静止画を保存) into a full folder" "message, 0 pictures" \
        "needs root to mount a small tmpfs"
fi
fi

# --- The route importer -----------------------------------------------------------------
if want importer; then
feeds=$work/feeds
mkdir -p "$feeds"
cat >"$work/feed.py" <<'PY'
# Writes a GTFS-JP feed as a zip: feed.py KIND OUT [N]
#   base        five stops in a row, each its own zone, all fares known
#   line        N stops named 停留所k; other: N stops named 乗場k, other fares
#   escapes     the base feed with terminal escapes in the route's and a stop's name
#   poles       one station of N poles, each its own zone; the trip calls at 15 of them
#               and only its first two poles have a fare
#   prices      the base feed with N prices for one pair of zones
#   commas      the base feed whose stops.txt is its header and N MiB of commas
#   longname    the base feed with a first stop name of N characters
import sys, zipfile
kind, out = sys.argv[1], sys.argv[2]
n = int(sys.argv[3]) if len(sys.argv) > 3 else 0
names = ["駅前", "市役所前", "中央", "病院", "終点"]
readings = ["えきまえ", "しやくしょまえ", "ちゅうおう", "びょういん", "しゅうてん"]
step = 50
if kind in ("line", "other"):
    names = [("停留所%d" if kind == "line" else "乗場%d") % (k + 1) for k in range(n)]
    readings = [("ていりゅうじょ%d" if kind == "line" else "のりば%d") % (k + 1) for k in range(n)]
    step = 10 if kind == "line" else 20
count = len(names)
stops = ["P%d,10%d,%s,Z%d,,0" % (k + 1, k + 1, names[k], k + 1) for k in range(count)]
seq = ["P%d" % (k + 1) for k in range(count)]
route_long = "テスト線"
prices = sorted({150 + step * (d - o - 1) for o in range(count) for d in range(o + 1, count)})
fares = ["F%d,%d,JPY,0,0" % (p, p) for p in prices]
rules = ["F%d,R1,Z%d,Z%d," % (150 + step * (d - o - 1), o + 1, d + 1)
         for o in range(count) for d in range(o + 1, count)]
if kind == "longname":
    stops[0] = "P1,101,%s,Z1,,0" % ("長" * n)
if kind == "escapes":
    route_long = "\x1b]0;pwned\x07テスト線\x1b[2J"
    stops[0] = "P1,101,駅前\x1b[2J\x07,Z1,,0"
if kind == "poles":
    stops = ["S,,大駅,,,1"] + ["P%d,,大駅%d番のりば,Z%d,S,0" % (k, k, k) for k in range(1, n + 1)]
    seq = ["P%d" % k for k in range(1, 16)]
    rules = ["F150,R1,Z1,Z2,"]
if kind == "prices":
    fares += ["G%d,%d,JPY,0,0" % (i, 100 + i) for i in range(n)]
    rules = [r for r in rules if not r.endswith(",Z1,Z2,")] + ["G%d,R1,Z1,Z2," % i for i in range(n)]
times = []
for t, h in (("T1", 8), ("T2", 9)):
    times += ["%s,%02d:%02d:%02d,%02d:%02d:%02d,%s,%d,0" % (t, h, k // 60, k % 60, h, k // 60, k % 60, s, k + 1)
              for k, s in enumerate(seq)]
f = {
    "agency.txt": "agency_id,agency_name,agency_url,agency_timezone,agency_lang\nA1,テストバス,http://example.invalid/,Asia/Tokyo,ja\n",
    "feed_info.txt": "feed_publisher_name,feed_publisher_url,feed_lang,feed_version\nテスト市,http://example.invalid/,ja,2024.1\n",
    "stops.txt": "stop_id,stop_code,stop_name,zone_id,parent_station,location_type\n" + "\n".join(stops) + "\n",
    "routes.txt": "route_id,agency_id,route_short_name,route_long_name,route_type\nR1,A1,12,%s,3\n" % route_long,
    "trips.txt": "route_id,service_id,trip_id,trip_headsign,direction_id\nR1,S,T1,終点,0\nR1,S,T2,終点,0\n",
    "stop_times.txt": "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type\n" + "\n".join(times) + "\n",
    "calendar.txt": "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\nS,1,1,1,1,1,0,0,20240101,20251231\n",
    "fare_attributes.txt": "fare_id,price,currency_type,payment_method,transfers\n" + "\n".join(fares) + "\n",
    "fare_rules.txt": "fare_id,route_id,origin_id,destination_id,contains_id\n" + "\n".join(rules) + "\n",
    "translations.txt": "trans_id,lang,translation\n" + "".join("%s,ja-Hrkt,%s\n" % p for p in zip(names, readings)),
}
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in f.items():
        if kind == "commas" and name == "stops.txt":
            # One record of a few hundred million empty fields, half a megabyte once packed.
            with z.open(name, "w", force_zip64=True) as w:
                w.write(text.split("\n", 1)[0].encode() + b"\n")
                chunk = b"," * (1 << 20)
                for _ in range(n):
                    w.write(chunk)
            continue
        z.writestr(name, text)
PY
cat >"$work/measure.py" <<'PY'
# measure.py SECONDS LIMIT-MiB ERRFILE COMMAND... -> status|seconds|peak MB, the command's
# standard error in ERRFILE; status "timeout" when it ran out of time (it is killed).
import resource, subprocess, sys, time
timeout, limit, errfile, cmd = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
def limited():
    if limit > 0:
        resource.setrlimit(resource.RLIMIT_AS, (limit << 20, limit << 20))
t0 = time.monotonic()
with open(errfile, "wb") as err:
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, preexec_fn=limited)
    try:
        status = p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill(); p.wait(); status = "timeout"
seconds = time.monotonic() - t0
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print("%s|%.2f|%d" % (status, seconds, peak))
PY
chmod 644 "$work/feed.py" "$work/measure.py"
syspy=$([[ -x /usr/bin/python3 ]] && echo /usr/bin/python3 || command -v python3)
for f in "base" "line 30" "other 30" "escapes" "poles 1000" "prices 40000" "commas 511" \
    "longname 10000"; do
    # shellcheck disable=SC2086
    set -- $f
    python3 "$work/feed.py" "$1" "$feeds/$1.zip" ${2:-}
done
chmod -R a+rX "$feeds"
errs=$work/import-errors
mkdir -p "$errs"
[[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$errs"
out_folder() { # name -> sets out, a folder of the program's user
    out=$work/import-$1
    mkdir -p "$out"
    [[ ${#run_as[@]} -eq 0 ]] || chown 65534:65534 "$out"
}
# Runs the importer under a time bound and an address-space limit (MiB, 0: none):
# sets status, secs, mb and err (its standard error's file).
measure() { # name seconds limit-MiB arguments...
    local name=$1
    shift
    err=$errs/$name.err
    IFS='|' read -r status secs mb < <("${run_as[@]}" "$syspy" "$work/measure.py" "$1" "$2" \
        "$err" "$build/mirasel-gtfs" "${@:3}")
}
under() { # seconds limit -> "under N s" or the time taken
    awk -v s="$1" -v l="$2" 'BEGIN { if (s < l) printf "under %s s", l; else printf "took %s s", s }'
}
files_of() { find "$1" -mindepth 1 -maxdepth 1 ! -name .filler -printf '%f\n' | sort | tr '\n' ' '; }

out_folder commas
measure commas 120 4096 import "$feeds/commas.zip" --route R1 --keito 12 --out "$out"
named=$(grep -m1 -o 'stops\.txt:[0-9]*' "$err")
row "import: stops.txt of a header and 511 MiB of commas (a 0.5 MB zip)" \
    "exit 1, names stops.txt:LINE, nothing written, under 1 GB" \
    "exit $status, $([[ $named == stops.txt:[0-9]* ]] && echo "names stops.txt:LINE" || echo "names no stops.txt line"), $([[ -z $(files_of "$out") ]] && echo "nothing written" || echo "wrote $(files_of "$out")"), $( ((mb < 1024)) && echo "under 1 GB" || echo "peak $mb MB") ($named, $secs s, $mb MB)"

out_folder poles
measure poles 60 0 import "$feeds/poles.zip" --route R1 --keito 12 --out "$out"
row "import: a station of 1000 poles, each its own zone, few fares" "exit 0, under 1 s" \
    "exit $status, $(under "$secs" 1) ($secs s)"

out_folder prices
measure prices 60 0 import "$feeds/prices.zip" --route R1 --keito 12 --out "$out"
row "import: 40,000 prices for one pair of zones" "exit 0, under 1 s" \
    "exit $status, $(under "$secs" 1) ($secs s)"

out_folder longname
measure longname 60 0 import "$feeds/longname.zip" --route R1 --keito 12 --out "$out"
row "import: a stop name of 10,000 characters" "exit 0, under 10 kB of warnings" \
    "exit $status, $( (($(stat -c %s "$err") < 10000)) && echo "under 10 kB of warnings" || echo "$(stat -c %s "$err") bytes of warnings")"

# Names with the escapes that set a terminal's title and clear its screen.
out_folder escapes
"${run_as[@]}" "$build/mirasel-gtfs" list "$feeds/escapes.zip" >"$work/escapes.list" 2>&1
"${run_as[@]}" "$build/mirasel-gtfs" import "$feeds/escapes.zip" --route R1 --keito 12 \
    --out "$out" >>"$work/escapes.list" 2>&1
"${run_as[@]}" "$build/mirasel-hy3" dump "$out/12.hy3" >"$work/escapes.dump" 2>&1
controls() { # files... -> control characters other than tab and line ends in them
    python3 -c 'import sys
n = 0
for p in sys.argv[1:]:
    try: d = open(p, "rb").read()
    except OSError: continue
    n += sum(d.count(bytes([c])) for c in [*range(0, 9), 11, 12, *range(14, 32), 127])
    t = d.decode("utf-8", "replace")
    n += sum(t.count(chr(c)) for c in [*range(0x80, 0xA0), *range(0x202A, 0x202F), *range(0x2066, 0x206A)])
print(n)' "$@"
}
row "list and import: names with terminal escapes (ESC ] 0; BEL, ESC [ 2J)" \
    "0 control characters printed, 0 written" \
    "$(controls "$work/escapes.list") control characters printed, $(controls "$work/escapes.dump" "$out/12tp.csv" "$out/12.csv") written"

# A full disk under a route imported before: 8 KiB left for some 20 kB of new files.
out_folder fulldisk
if small_disk "$out" 64k; then
    "${run_as[@]}" "$build/mirasel-gtfs" import "$feeds/other.zip" --route R1 --keito 12 \
        --out "$out" >/dev/null 2>&1
    names=$(files_of "$out")
    old=$(cd "$out" && sha256sum $names 2>/dev/null)
    leave_free "$out" 8192
    measure fulldisk 60 0 import "$feeds/line.zip" --route R1 --keito 12 --out "$out"
    now=$(cd "$out" && sha256sum $names 2>/dev/null)
    row "import: a full disk (8 KiB free) over a route imported before" \
        "failed, old files whole, no other file" \
        "$( ((status != 0)) && echo failed || echo "exit 0"), $([[ -n $old && $now == "$old" ]] && echo "old files whole" || echo "old files changed"), $([[ $(files_of "$out") == "$names" ]] && echo "no other file" || echo "files: $(files_of "$out")") ($(grep -m1 . "$err" | cut -c1-80))"
else
    skipped "import: a full disk over a route imported before" "failed, old files whole" \
        "needs root to mount a small tmpfs"
fi

# The same commas, 64 MiB of them, through the program's own import dialog (the panel's
# menu, 路線データの取り込み…): the program keeps running, within the feed's memory budget,
# and says why.
python3 "$work/feed.py" commas "$feeds/commas64.zip" 64
chmod a+r "$feeds/commas64.zip"
new_case import-dialog
start
ready >/dev/null
panel=""
for w in $(xdotool search --all --onlyvisible --pid "$pid" --name "集中操作盤" 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == "集中操作盤" ]] && panel=$w
done
# 路線データの取り込み… stands near the end of the menu, followed by as many entries as the
# build has (the route editor, rides): tried from the last one up.
dialog=""
for ups in "Up" "Up Up" "Up Up Up" "Up Up Up Up" "Up Up Up Up Up"; do
    xdotool mousemove --window "$panel" 4 4 click 3 2>/dev/null
    sleep 0.5
    # shellcheck disable=SC2086
    xdotool key $ups Return 2>/dev/null
    for _ in $(seq 1 20); do
        dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name "路線データの取り込み" 2>/dev/null | head -1)
        [[ -n $dialog ]] && break 2
        sleep 0.1
    done
    xdotool key Escape Escape 2>/dev/null
done
if [[ -n $dialog ]]; then
    xdotool windowactivate --sync "$dialog" type --delay 2 "$feeds/commas64.zip" 2>/dev/null
    xdotool key Return 2>/dev/null
    # Reading ends in a few seconds either way: with a message, or with the program gone.
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    import -window "$dialog" "$shots/import-dialog-commas.png" 2>/dev/null
    mb=$(peak_mb "$pid")
    row "import dialog: stops.txt of a header and 64 MiB of commas" "running, under 1 GB" \
        "$(alive), $([[ $mb =~ ^[0-9]+$ ]] && ((mb < 1024)) && echo "under 1 GB" || echo "peak $mb MB") ($mb MB; the dialog: $shots/import-dialog-commas.png)"
else
    row "import dialog: stops.txt of a header and 64 MiB of commas" "running, under 1 GB" \
        "no dialog came up"
fi
stop

# Two routes imported in turn into one folder under one route number, each run killed
# 2 to 20 ms in: every time, the route's files are all of one import, as the next run of
# the tool on the folder finds them (it first finishes what a killed import left; so does
# a reset of the program).
out_folder kills
"$syspy" - "$out" "$build/mirasel-gtfs" "$feeds/line.zip" "$feeds/other.zip" \
    ${run_as[@]+"${run_as[@]}"} >"$work/import-kills.log" 2>&1 <<'PY'
import os, random, subprocess, sys, time
out, tool, a, b, *run_as = sys.argv[1:]
def run(feed, kill_after=None):
    p = subprocess.Popen(run_as + [tool, "import", feed, "--route", "R1", "--keito", "12",
                                   "--out", out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if kill_after is not None:
        time.sleep(kill_after)
        p.kill()
    return p.wait()
def state():  # every file of the folder, by name
    got = {}
    for n in os.listdir(out):
        with open(os.path.join(out, n), "rb") as f:
            got[n] = f.read()
    return got
ref = {}
for feed in (b, a):
    run(feed)
    ref[feed] = state()
def look():  # what the next run finds: one that reads no feed, writes nothing
    subprocess.run(run_as + [tool, "import", out + "/no-such-feed.zip", "--route", "R1",
                             "--keito", "12", "--out", out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return state()
mixed = 0
for i in range(200):
    run(a if i % 2 else b, random.uniform(0.002, 0.020))
    now = look()
    if now != ref[a] and now != ref[b]:
        mixed += 1
run(a)
strays = len(set(os.listdir(out)) - set(ref[a]))
print(mixed, strays)
PY
read -r mixed strays <"$work/import-kills.log"
row "200 x kill -9 while importing two routes in turn into one folder" \
    "0 mixed sets, 0 stray files after the next import" \
    "${mixed:-?} mixed sets, ${strays:-?} stray files after the next import"
fi

printf '%s\n' "input|expected|observed|verdict" "---|---|---|---" "${rows[@]}" |
    column -t -s '|' -o ' | '
echo "screenshots of the messages: $shots"
((failures == 0))
