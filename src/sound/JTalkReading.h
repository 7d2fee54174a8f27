#pragma once

#include "sound/VoiceParams.h"

#include <QString>
#include <QStringList>

// How Open JTalk itself reads a text: the katakana of its text analysis (the readings it
// prints in its trace), which is what the voice will say. Used to check a text's reading
// before it is ever heard, and to find the names the engine gets wrong.
namespace JTalkReading {

// The engine, its dictionary and a voice are installed (the engine will not analyse
// without a voice, though nothing is voiced here).
bool available();
bool available(const JTalkSetup &setup);

// The reading of each text, in katakana without punctuation, in the order given: what the
// voice says for it. Every piece the engine would voice is analysed by a run of its own
// (the engine reads one line a run, and a word's reading leans on its neighbours, so
// texts joined on a line would read otherwise than they sound, whatever separates them),
// each distinct piece once, as many runs at a time as there are cores (up to eight), each
// some tens of milliseconds; this waits for them without turning an event loop. A text the
// engine could not be run for, or every text when it is not installed, reads as an empty
// string.
QStringList readingsOf(const QStringList &texts);
QStringList readingsOf(const QStringList &texts, const JTalkSetup &setup);

// The reading of one analysis, from the engine's trace text (what follows its "[Text
// analysis result]" line up to the first blank line): the reading field of every word, the
// katakana kept, everything else (pauses, symbols) left out. A word whose text is the
// separator (when not empty) starts the next reading.
QStringList readingsOfTrace(const QByteArray &trace, const QString &separator);

} // namespace JTalkReading
