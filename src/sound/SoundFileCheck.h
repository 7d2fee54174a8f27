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

} // namespace SoundFileCheck
