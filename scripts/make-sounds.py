#!/usr/bin/env python3
"""Writes the sample sounds of samples/sounds: bell-like chimes made by additive synthesis
(22050 Hz, mono, 16-bit WAV) and a small MIDI chime written byte by byte.

Run it from anywhere; it needs nothing beyond the Python standard library and writes the
same bytes every time, so the committed files can be checked against it."""

import math
import os
import struct
import wave

RATE = 22050
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "samples", "sounds")

# Partials of a soft struck bar: (frequency ratio, relative level, decay time in seconds).
# The upper, slightly inharmonic partials die away first, which is what makes it ring like
# a chime instead of beeping.
CHIME = [
    (1.0, 1.00, 0.90),
    (2.0, 0.45, 0.45),
    (3.0, 0.20, 0.25),
    (4.16, 0.12, 0.12),
    (5.43, 0.06, 0.07),
]


def note_hz(name):
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    semis = names[name[0]] + (1 if "#" in name else 0)
    octave = int(name[-1])
    midi = 12 * (octave + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def bell(buffer, start, hz, level, partials=CHIME, decay_scale=1.0):
    """Adds one struck note at sample index start."""
    attack = int(0.004 * RATE)
    for ratio, rel, decay in partials:
        f = hz * ratio
        if f >= RATE / 2:
            continue
        tau = decay * decay_scale
        length = min(len(buffer) - start, int(tau * 7 * RATE))
        w = 2 * math.pi * f / RATE
        for i in range(length):
            env = math.exp(-i / (tau * RATE))
            if i < attack:
                env *= 0.5 - 0.5 * math.cos(math.pi * i / attack)
            buffer[start + i] += level * rel * env * math.sin(w * i)


def finish(buffer, peak):
    """Fades the last quarter to silence, so the ring dies away instead of being cut, and
    scales to the given peak (0..1)."""
    n = len(buffer)
    fade = max(int(0.03 * RATE), n // 4)
    for i in range(fade):
        buffer[n - fade + i] *= 0.5 + 0.5 * math.cos(math.pi * i / fade)
    top = max(abs(v) for v in buffer) or 1.0
    return [int(round(v / top * peak * 32767)) for v in buffer]


def write_wav(name, samples):
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))
    print(f"{name}: {len(samples) / RATE:.2f} s, {os.path.getsize(path)} bytes")


def chime(notes, seconds, peak=0.70, decay_scale=1.0):
    """notes: (start time in s, note name, level)."""
    buffer = [0.0] * int(seconds * RATE)
    for t, name, level in notes:
        bell(buffer, int(t * RATE), note_hz(name), level, decay_scale=decay_scale)
    return finish(buffer, peak)


def key_click():
    # A short tick: a high partial pair with a very fast decay and a touch of body below.
    partials = [(1.0, 1.0, 0.006), (1.53, 0.5, 0.004), (0.25, 0.35, 0.012)]
    buffer = [0.0] * int(0.06 * RATE)
    bell(buffer, 0, 2400.0, 1.0, partials=partials)
    return finish(buffer, 0.35)


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_midi(name):
    """A rising four-note chime on the vibraphone; each note rings on under the next."""
    tpq = 480
    step = 288  # 0.3 s at 120 beats per minute
    keys = [69, 73, 76, 81]  # A4 C#5 E5 A5
    events = [(0, b"\xFF\x51\x03\x07\xA1\x20"), (0, b"\xC0\x0B"), (0, b"\xB0\x07\x64")]
    end = step * 3 + tpq * 2
    for i, key in enumerate(keys):
        events.append((i * step, bytes([0x90, key, 96 if i < 3 else 104])))
        events.append((end, bytes([0x80, key, 0])))
    events.sort(key=lambda e: e[0])
    track = b""
    now = 0
    for tick, data in events:
        track += vlq(tick - now) + data
        now = tick
    track += vlq(0) + b"\xFF\x2F\x00"
    smf = b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq) + b"MTrk" + struct.pack(">I", len(track))
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(smf + track)
    print(f"{name}: {len(smf + track)} bytes")


def main():
    os.makedirs(OUT, exist_ok=True)
    # Route set: the two-tone "pin-pon" that tells the driver the route is in.
    write_wav("routeset.wav", chime([(0.0, "E5", 1.0), (0.38, "C5", 1.0)], 1.7))
    write_wav("keyclick.wav", key_click())
    # Stepping: one short, soft note; by column value one, two or three quick rising notes.
    # A step that an announcement makes sounds together with the voice's first word, so
    # these are over in a quarter of a second and stay well under the voice.
    write_wav("step.wav", chime([(0.0, "G5", 1.0)], 0.25, peak=0.3, decay_scale=0.09))
    write_wav("step1.wav", chime([(0.0, "C6", 1.0)], 0.22, peak=0.3, decay_scale=0.08))
    write_wav(
        "step2.wav",
        chime([(0.0, "G5", 0.9), (0.07, "C6", 1.0)], 0.28, peak=0.3, decay_scale=0.08),
    )
    write_wav(
        "step3.wav",
        chime(
            [(0.0, "E5", 0.8), (0.06, "G5", 0.9), (0.12, "C6", 1.0)],
            0.32,
            peak=0.3,
            decay_scale=0.08,
        ),
    )
    # Before an announcement, chosen by the entry's flag: a rising two-note call for an
    # ordinary stop, three notes for a transfer stop, a falling four-note call for the end.
    write_wav(
        "announce1.wav",
        chime([(0.0, "A5", 0.9), (0.22, "E6", 1.0)], 1.2, peak=0.55, decay_scale=0.8),
    )
    write_wav(
        "announce2.wav",
        chime(
            [(0.0, "C5", 0.8), (0.2, "E5", 0.9), (0.4, "G5", 1.0)],
            1.4,
            peak=0.55,
            decay_scale=0.8,
        ),
    )
    write_wav(
        "announce3.wav",
        chime(
            [(0.0, "E5", 1.0), (0.3, "C5", 0.9), (0.6, "D5", 0.9), (0.9, "G4", 1.0)],
            2.0,
            peak=0.55,
            decay_scale=0.9,
        ),
    )
    write_midi("chime.mid")


if __name__ == "__main__":
    main()
