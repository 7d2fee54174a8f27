#!/bin/bash
# Route imports killed at random moments: two routes of one feed imported alternately as the
# same route number into one folder, each killed (SIGKILL) after a random 2 to 20 ms. After
# each kill the next mirasel-gtfs run (here one that finds no feed) finishes what the killed
# one left; then the route's five files must all be of one import, byte for byte, and the
# folder must hold nothing else.
#
#   bash scripts/import-kills.sh [build folder] [kills]
set -u
build=${1:-build}
kills=${2:-200}
here=$(cd "$(dirname "$0")/.." && pwd)
gtfs=$(cd "$build" && pwd)/mirasel-gtfs
feed=$here/tests/import/donan-104300
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files="43.csv 43.hy3 43tp.csv 43-review.csv 43-ride.csv"

import() { # route folder
    "$gtfs" import "$feed" --route "$1" --keito 43 --speech kana --out "$2" >/dev/null 2>&1
}
mkdir -p "$work/a" "$work/b" "$work/out"
import 104300 "$work/a" && import 104310 "$work/b" && import 104300 "$work/out" || {
    echo "import-kills: the imports do not run" >&2
    exit 2
}

mixed=0
strays=0
routes=(104300 104310)
for ((i = 0; i < kills; i++)); do
    # The tool itself in the background (not a function, whose shell would be killed
    # instead of the tool).
    "$gtfs" import "$feed" --route "${routes[i % 2]}" --keito 43 --speech kana \
        --out "$work/out" >/dev/null 2>&1 &
    pid=$!
    sleep "0.$(printf '%03d' $((2 + RANDOM % 19)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    "$gtfs" import "$work/no-feed" --route 104300 --keito 43 --out "$work/out" >/dev/null 2>&1
    from=""
    for f in $files; do
        if cmp -s "$work/out/$f" "$work/a/$f"; then
            from="${from}a"
        elif cmp -s "$work/out/$f" "$work/b/$f"; then
            from="${from}b"
        else
            from="${from}?"
        fi
    done
    if [[ $from != aaaaa && $from != bbbbb ]]; then
        mixed=$((mixed + 1))
        echo "kill $i: mixed set ($from: a = 104300, b = 104310, ? = neither)"
    fi
    extra=$(ls -A "$work/out" | grep -vxF -e 43.csv -e 43.hy3 -e 43tp.csv -e 43-review.csv -e 43-ride.csv)
    if [[ -n $extra ]]; then
        strays=$((strays + $(wc -l <<<"$extra")))
        echo "kill $i: left" $extra
        for name in $extra; do rm -f "$work/out/$name"; done
    fi
    # A mixed set is put right so that the next kill is judged on its own.
    [[ $from == aaaa || $from == bbbb ]] || cp "$work/a/"* "$work/out/"
done
echo "import-kills: $kills kills, $mixed mixed sets, $strays stray files"
[[ $mixed == 0 && $strays == 0 ]]
