#!/bin/bash
# How well an English listener's machine understands each English voice: every name becomes
# "The next stop is NAME.", is synthesised by each voice, recognised by pocketsphinx with its
# US English model, and scored by word error rate against the words given.
#
# usage: bench/english-voice-wer.sh NAMES [JOBS]
#   NAMES: a file of English stop names, one a line, or a feed's translations.txt (its
#   "en" stop names are taken), or a route's K-names.csv. The first 100 distinct are used.
set -euo pipefail
names=${1:?usage: $0 NAMES [JOBS]}
jobs=${2:-2}
for tool in flite text2wave pocketsphinx_continuous sox python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$names" >"$work/names" <<'PY'
import csv, sys
path = sys.argv[1]
with open(path, encoding="utf-8-sig") as f:
    text = f.read()
lines = text.splitlines()
out = []
head = lines[0] if lines else ""
if head.startswith("table_name") or head.startswith("trans_id"):
    rows = list(csv.DictReader(lines))
    for r in rows:
        lang = (r.get("language") or r.get("lang") or "").strip().lower()
        if lang != "en" and not lang.startswith("en-"):
            continue
        if "table_name" in r and (r["table_name"], r["field_name"]) != ("stops", "stop_name"):
            continue
        out.append(r["translation"].strip())
elif any(l.startswith("row,name,english") for l in lines):
    for r in csv.reader(l for l in lines if not l.startswith("#")):
        if len(r) == 3 and r[0] not in ("row", "destination") and r[2].strip():
            out.append(r[2].strip())
else:
    out = [l.strip() for l in lines if l.strip()]
seen = []
for n in out:
    if n and n not in seen:
        seen.append(n)
print("\n".join(seen[:100]))
PY
count=$(wc -l <"$work/names")
echo "announcements: $count (\"The next stop is NAME.\")"

# voice name, then the command that writes $2 (a WAV) from the text file $1
voices=(
    "flite-kal|flite -voice kal -f \"\$1\" -o \"\$2\""
    "flite-slt|flite -voice slt -f \"\$1\" -o \"\$2\""
    "flite-rms|flite -voice rms -f \"\$1\" -o \"\$2\""
    "festival-slt-hts|text2wave -eval '(voice_cmu_us_slt_arctic_hts)' \"\$1\" -o \"\$2\""
)
i=0
while IFS= read -r name; do
    i=$((i + 1))
    printf 'The next stop is %s.\n' "$name" >"$work/$i.txt"
done <"$work/names"

for entry in "${voices[@]}"; do
    voice=${entry%%|*}
    command=${entry#*|}
    mkdir -p "$work/$voice"
    start=$(date +%s.%N)
    seq 1 "$count" | xargs -P "$jobs" -I{} bash -c "
        set -e
        synth() { $command; }
        synth '$work/{}.txt' '$work/$voice/{}.raw.wav' 2>/dev/null
        sox '$work/$voice/{}.raw.wav' -r 16000 -c 1 -b 16 '$work/$voice/{}.wav'
        pocketsphinx_continuous -infile '$work/$voice/{}.wav' 2>/dev/null | tr -d '\n' >'$work/$voice/{}.heard'
    "
    end=$(date +%s.%N)
    python3 - "$work" "$voice" "$count" "$start" "$end" <<'PY'
import re, sys
work, voice, count, start, end = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
def words(t):
    return re.sub(r"[^a-z0-9' ]", " ", t.lower()).split()
def distance(a, b):
    d = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        prev, d[0] = d[0], i
        for j in range(1, len(b) + 1):
            cur = d[j]
            d[j] = min(d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] != b[j - 1]))
            prev = cur
    return d[len(b)]
errors = total = carried = exact = 0
carrier = ["the", "next", "stop", "is"]
for i in range(1, count + 1):
    ref = words(open(f"{work}/{i}.txt").read())
    try:
        hyp = words(open(f"{work}/{voice}/{i}.heard").read())
    except OSError:
        hyp = []
    errors += distance(ref, hyp)
    total += len(ref)
    exact += ref == hyp
    carried += hyp[:4] == carrier
print(f"{voice:18s} WER {100.0 * errors / total:5.1f} %  ({errors}/{total} words)   "
      f"\"the next stop is\" heard {carried}/{count}   whole sentences right {exact}/{count}"
      f"   {end - start:5.1f} s")
PY
done
