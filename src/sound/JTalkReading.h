#pragma once

#include "sound/VoiceParams.h"

#include <QString>
#include <QStringList>

// How Open JTalk itself reads a text: the katakana of its text analysis (the readings it
// prints in its trace), which is what the voice will say. Used to check a text's reading
// before it is ever heard, and to find the names the engine gets wrong. Each call runs the
// engine of the setup given, by default the one found on this machine (JTalkSetup::find).
namespace JTalkReading {

// The engine, its dictionary and a voice are installed (the engine will not analyse
// without a voice, though nothing is voiced here).
bool available(const JTalkSetup &setup = JTalkSetup::find());

// The reading of each text, in katakana without punctuation, in the order given: what the
// voice says for it. Every piece the engine would voice is analysed by a run of its own
// (the engine reads one line a run, and a word's reading leans on its neighbours, so
// texts joined on a line would read otherwise than they sound, whatever separates them),
// each distinct piece once, as many runs at a time as there are cores (up to eight), each
// some tens of milliseconds; this waits for them without turning an event loop. A text the
// engine could not be run for, or every text when it is not installed, reads as an empty
// string.
QStringList readingsOf(const QStringList &texts, const JTalkSetup &setup = JTalkSetup::find());

// What the voice says: the pronunciation of each text (the engine's own field, which is
// what it voices: the particle は as ワ, へ as エ, 通り as トーリ), in katakana, each piece
// run as it is voiced, like readingsOf.
QStringList pronunciationsOf(const QStringList &texts,
                             const JTalkSetup &setup = JTalkSetup::find());

// The same with the engine's pauses shown as "、", for a person to read.
QStringList heardOf(const QStringList &texts, const JTalkSetup &setup = JTalkSetup::find());

// The sentence a stop name is announced in; the name's reading leans on it (高見 alone is
// タカミ, in it コウケン).
const QString NameSentence = QStringLiteral("次は、%1です。");
// The pronunciation of each name as the voice says it inside NameSentence: only the
// name's own words, in katakana. Empty for a name the engine could not be run for.
QStringList namesAsVoiced(const QStringList &names, const JTalkSetup &setup = JTalkSetup::find());

// One word of a name as the engine takes it: its text and its pronunciation in katakana
// (empty for a symbol or a pause).
struct VoicedWord
{
    QString surface;
    QString pronunciation;
    bool operator==(const VoicedWord &) const = default;
};
using VoicedWords = QList<VoicedWord>;
// The words of each name inside NameSentence; none for a name the engine could not be
// run for.
QList<VoicedWords> nameWordsAsVoiced(const QStringList &names,
                                     const JTalkSetup &setup = JTalkSetup::find());
QString pronunciationOf(const VoicedWords &words);

// The name's words in the trace of NameSentence around it: the words after the
// sentence's first "、" and before its last "です".
VoicedWords nameOfSentenceTrace(const QByteArray &trace);

// A katakana text as it sounds, for comparing a reading with a pronunciation by the
// lenient rules: a long-vowel mark is its vowel again, オウ and オオ sound alike (as do
// エイ and エエ), ヅ is ズ, ヂ is ジ, ヲ is オ; what is not katakana goes. ハ, ヘ and the
// rest are kept as written: a particle voiced ワ or エ is a real difference.
QString soundKey(const QString &katakana);
// A pronunciation and a reading (katakana or hiragana) that sound the same.
bool sameSound(const QString &pronunciation, const QString &reading);

// The reading of one analysis, from the engine's trace text (what follows its "[Text
// analysis result]" line up to the first blank line): the reading field of every word, the
// katakana kept, everything else (pauses, symbols) left out. A word whose text is the
// separator (when not empty) starts the next reading.
QStringList readingsOfTrace(const QByteArray &trace, const QString &separator);

} // namespace JTalkReading
