#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What a sound file must look like before its bytes are handed to the mixer or the synth:
// a size the program will read, and for a wave file a header whose sizes fit the file and
// a length the program will hold decoded. Anything else is silent.
namespace SoundFileCheck {

// The largest wave file read at all: minutes of CD-quality sound, far beyond any bus chime.
constexpr qint64 MaxWaveFileBytes = qint64(64) << 20;
// The longest wave sound held decoded (the mixer converts it to its own 16-bit format, so
// a long 8 kHz file would otherwise grow many times over).
constexpr qint64 MaxWaveSeconds = 300;
// The largest MIDI file read: whole songs are a few hundred kilobytes.
constexpr qint64 MaxMidiFileBytes = qint64(4) << 20;

// True when bytes (the whole file) are a RIFF WAVE file whose format chunk and data chunk
// lie inside the file, with a format the length rule can be worked out for
// and a length of at most MaxWaveSeconds.
bool waveFits(QByteArrayView bytes);

// True when bytes are a Standard MIDI File that reads cleanly from end to end: a header
// chunk of format 0..2 with at least one track and a time division, every chunk inside the
// file, as many track chunks as the header says, and in each track only whole events
// (delta times of at most four bytes, data bytes below 0x80, running status only after a
// channel message, meta and system-exclusive lengths inside the chunk, no tempo of 0).
// The synthesizer's own reader can hang on damaged files; it is only given these.
bool midiFits(QByteArrayView bytes);

} // namespace SoundFileCheck
