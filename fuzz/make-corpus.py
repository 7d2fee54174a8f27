#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from the samples and the file layouts.

Run from anywhere; the files land in fuzz/corpus/<target>/. The same bytes every time
(the pictures come from ImageMagick's convert, the settings from the sample-settings
tool when a build is given as the first argument)."""
import os
import shutil
import struct
import subprocess
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
corpus = os.path.join(top, "fuzz", "corpus")


def put(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def le16(v):
    return struct.pack("<h", v)


def record(name, ticket, cols):
    cols = list(cols) + [0] * (150 - len(cols))
    return struct.pack("<H", len(name)) + name + le16(ticket) + b"".join(le16(c) for c in cols)


# Fare data: the samples, an empty file, one short row, a lone byte, a truncated record.
for name in ("1", "12", "23"):
    with open(os.path.join(top, "samples", name + ".hy3"), "rb") as f:
        put("hy3", "sample-%s.hy3" % name, f.read())
put("hy3", "empty.hy3", b"")
put("hy3", "one-row.hy3", le16(1) + record("駅前".encode("cp932"), 1, [170, -1]))
put("hy3", "lone-byte.hy3", b"\x01")
put("hy3", "cut.hy3", (le16(2) + record(b"A", 1, [1]))[:-3])

# Fare-data CSV: the samples and the quoting forms.
for name in ("1", "12", "23"):
    with open(os.path.join(top, "samples", name + ".csv"), "rb") as f:
        put("hy3csv", "sample-%s.csv" % name, f.read())
put("hy3csv", "quoted.csv",
    '# c\n"A,B",1,170\n"a""b",2,0,-1\n"two\nlines",3,32767\n\r\n'.encode("utf-8"))

# Settings: every text empty, every field set (as the codec tests write them).
empty = (b"\0" * 4 + b"\0" * 34 + b"\0" * 6 + b"\0" * 32 + b"\0" * 22 +
         b"\0" * (20 + 18) + b"\0" * 12 + b"\0" * 22 + b"\0" * 8 + b"\0" * 68 +
         le16(6) + b"\0" * 36)
assert len(empty) == 284, len(empty)
full = bytes.fromhex(
    "0a00 2f686f6d652f895e92c0 0500 2f95fa9197"
    "0000 30201000 60504000 90807000 0300 0100 0000 ffff 0000 ffff 0000 ffff 0000 ffff"
    "0c00 8386815b8355815b2e626d70 1100 433a5c8370836c838b5c4f4e312e676966 0500 782e6a7067"
    "03020100 06050400 09080700 0100 0100 0100 0100 0200 0100 0300 0100 9500 0500"
    "0c0b0a00 0f0e0d00 0200 0100 0100 33221100 0300 0100"
    "0500 612e776176 0500 622e776176 0000 ffff ffff 0000 0800 8e9f82cd2e776176 0900"
    "0500 312e6d6964 0500 322e6d6964 0500 332e6d6964 0000 ffff 0000 ffff"
    "0500 702e776176 0600 70312e776176 0600 70322e776176 0600 70332e776176"
    "0100 0a00 90ae979d8c942e345350 0000 0000 ffff 0a00 323032342f30332f3035"
    "0100 f4010000 b0040000 0100 0100 dc050000 d4feffff"
    "d3ffffff 30750000" + "".join("%02x000000" % i for i in range(1, 18)) + "0600"
    "0100 0200 0300 0100 0200 0300 0100 0200 0300 0100 0200 0300 0100 0200 0300 0000 0300 0100")
for target in ("in4", "settings"):
    put(target, "empty.in4", empty)
    put(target, "full.in4", full)
    put(target, "short.in4", empty[:200])
if len(sys.argv) > 1:
    tool = os.path.join(sys.argv[1], "mirasel-sample-settings")
    out = os.path.join(corpus, "in4", "sample.in4")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([tool, out], check=True, env=env)
    shutil.copy(out, os.path.join(corpus, "settings", "sample.in4"))

# CP932: start and count, then text (valid kanji, half-width kana, a broken pair, a lone
# lead byte at the end, an NEC extension).
def cp932(name, start, count, data):
    put("cp932", name, struct.pack("<ii", start, count) + data)


cp932("kanji", 3, 2, "城北ニュータウン".encode("cp932"))
cp932("mixed", 2, 2, "A駅ｱ".encode("cp932") + b"B")
cp932("broken", 1, 4, b"\x81\x20\x82\xa0\xff\x81")
cp932("nec", 1, 2, b"\x87\x40\xed\x40\xfa\x5c")
cp932("utf8", 1, 3, "次は\u3000停留所".encode("utf-8"))

# Sounds: the sample key click and chime, and wave headers of the forms the check knows.
with open(os.path.join(top, "samples", "sounds", "keyclick.wav"), "rb") as f:
    put("wav", "keyclick.wav", f.read())


def wav(channels, rate, bits, fmt_tag, data, extra=b""):
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * channels * max(bits, 8) // 8,
                      channels * max(bits, 8) // 8, bits) + extra
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"LIST" + struct.pack("<I", 3) + b"abc\0"
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


put("wav", "pcm8.wav", wav(1, 8000, 8, 1, bytes(range(0, 256, 8))))
put("wav", "pcm16-stereo.wav", wav(2, 44100, 16, 1, b"\x00\x10\x00\xf0" * 8))
put("wav", "float.wav", wav(1, 22050, 32, 3, struct.pack("<4f", 0.0, 0.5, -0.5, 0.0)))
put("wav", "adpcm.wav", wav(1, 8000, 4, 0x11, bytes(256 + 4), struct.pack("<HH", 2, 505)))
with open(os.path.join(top, "samples", "sounds", "chime.mid"), "rb") as f:
    put("midi", "chime.mid", f.read())
# One note on, one note off, format 0.
track = bytes.fromhex("00903c40 8100803c00 00ff2f00")
put("midi", "note.mid", b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) +
    b"MTrk" + struct.pack(">I", len(track)) + track)

# Pictures: tiny BMP, GIF and JPEG, and a text file named like a picture.
for ext, name in (("bmp", "panel.bmp"), ("gif", "panel.gif"), ("jpg", "panel.jpg")):
    out = os.path.join(corpus, "picture", name)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run(["convert", "-size", "5x3", "gradient:red-blue", "+set", "date:create",
                    "+set", "date:modify", "-strip", out], check=True)
put("picture", "text.bmp", b"not a picture\n")

# Announcement data: quoted texts with commas, a record running over a line end, CR LF
# and bare LF, a number outside 16 bits, an open quote.
put("tpcsv", "route.csv", ("\"次は、駅前です。\",1,1\r\n市役所前,0,2\r\n" +
                           "\"終点です\",1,3\r\n").encode("cp932"))
put("tpcsv", "bare-lf.csv", "A,1,0\nB, 0 ,\n\n".encode("cp932"))
put("tpcsv", "short-record.csv", "A,1\r\n2\r\nB,0,0\r\n".encode("cp932"))
put("tpcsv", "overflow.csv", b"A,40000,1\r\n")
put("tpcsv", "open-quote.csv", b"\"A,1,1\r\nB,0,0\r\n")

# Ticket plugins: the samples.
for name in ("plain", "full", "qr", "tategaki", "qr-wareki"):
    with open(os.path.join(top, "samples", "tickets", name + ".4SP"), "rb") as f:
        put("plugin", name + ".4SP", f.read())

# Route import: small feeds as "@@ NAME" sections (a route of three poles with zones and
# readings, one with a station of two poles and a loop, one with control characters and
# a quoted name), the real extract in tests/import, and a zip of the first.
import io
import zipfile

small = {
    "agency.txt": "agency_id,agency_name\nA,テストバス\n",
    "stops.txt": "stop_id,stop_code,stop_name,zone_id,parent_station\n"
                 "P1,1,駅前,Z1,\nP2,2,市役所前,Z2,\nP3,3,終点,Z3,\n",
    "routes.txt": "route_id,route_short_name,route_long_name\nR1,12,テスト線\n",
    "trips.txt": "route_id,service_id,trip_id,trip_headsign,direction_id\nR1,S,T1,終点,0\n",
    "stop_times.txt": "trip_id,stop_id,stop_sequence,pickup_type\n"
                      "T1,P1,1,0\nT1,P2,2,0\nT1,P3,3,0\n",
    "calendar.txt": "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,"
                    "start_date,end_date\nS,1,1,1,1,1,0,0,20240101,20251231\n",
    "fare_attributes.txt": "fare_id,price\nF1,150\nF2,200.0\n",
    "fare_rules.txt": "fare_id,route_id,origin_id,destination_id\n"
                      "F1,R1,Z1,Z2\nF2,R1,Z1,Z3\nF1,,Z2,Z3\n",
    "translations.txt": "trans_id,lang,translation\n駅前,ja-Hrkt,えきまえ\n",
}


def sections(files):
    return "".join("@@ %s\n%s" % (n, t) for n, t in files.items()).encode("utf-8")


put("gtfs", "small.txt", sections(small))
poles = dict(small)
poles["stops.txt"] = ("stop_id,stop_name,zone_id,parent_station,location_type\n"
                      "ST,中央,,,1\nP1,中央,Z1,ST,0\nP1b,中央,Z9,ST,0\nP2,病院,Z2,,0\n"
                      "P3,終点,Z3,,0\n")
poles["stop_times.txt"] = ("trip_id,stop_id,stop_sequence\nT1,P1,1\nT1,P2,2\nT1,P1b,3\n"
                           "T1,P3,4\n")
put("gtfs", "poles-and-loop.txt", sections(poles))
controls = dict(small)
controls["stops.txt"] = ("stop_id,stop_name,zone_id\nP1,\"駅\r\n前\x1b]0;x\x07\",Z1\n"
                         "P2,市役所\u202e前\x7f,Z2\nP3,終点\u0085,Z3\n")
put("gtfs", "controls.txt", sections(controls))
extract = os.path.join(top, "tests", "import", "donan-104300")
real = {}
for name in sorted(os.listdir(extract)):
    if name.endswith(".txt"):
        with open(os.path.join(extract, name), encoding="utf-8-sig") as f:
            real[name] = f.read()
put("gtfs", "donan-104300.txt", sections(real))
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    for n, t in small.items():
        info = zipfile.ZipInfo(n, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, t.encode("utf-8"))
put("gtfs", "small.zip", buf.getvalue())
