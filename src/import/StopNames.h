#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "sound/JTalkReading.h"

#include <functional>
#include <vector>

#include <vector>

// The forms of a stop name: the one the strip shows and the one the voice speaks.
namespace StopNames {

// The strip's form: ASCII letters, digits and signs, the space and half-width katakana
// become their full-width forms, so that every character takes the strip's two bytes.
// With dropParen a trailing part in parentheses goes (市役所前（十和田） → 市役所前), unless
// nothing would be left.
QString stripForm(const QString &name, bool dropParen);

// A character that Shift-JIS cannot hold and what took its place.
struct Replacement
{
    QString from; // one code point (two code units for one outside the BMP)
    QString to;
};

// The name with every character that Shift-JIS cannot hold replaced by its nearest
// Shift-JIS form (a look-alike of the usual mapping differences, or its compatibility
// form, 𝟏 → １), else by 〓, the geta mark that Japanese text puts for a character it
// cannot print. Each replacement is added to replaced.
QString sjisForm(const QString &name, std::vector<Replacement> *replaced = nullptr);

// The destination as the greeting says it, "<destination>行き": a headsign that already
// ends in 行き, 行 or ゆき (前橋駅行, 前橋駅 ゆき) loses that ending, so that the
// greeting does not say 行き twice.
QString withoutYuki(const QString &destination);

// Hiragana become katakana, blanks go; everything else stays as it is.
QString katakanaOf(const QString &reading);

// The first character of a katakana text that is not katakana or the long-vowel mark
// (-1 when every character is one), so a reading with a dot or a kanji left in shows.
// With middleDot the katakana middle dot (・) counts as kana: a name written with one
// (みたら・水族館前) keeps it in its reading.
qsizetype firstNonKana(const QString &katakana, bool middleDot = false);

// Characters of a name on the strip (its Shift-JIS bytes / 2) beyond which the strip
// scrolls: eight cells, of which "次は" takes two when it is shown.
constexpr int StripCells = 8;
constexpr int PrefixCells = 2;
// True when the strip scrolls the name behind "次は" (prefix) or alone.
bool scrolls(const QString &stripName, bool prefix);

// How a name with a reading is given to the voice, judged by what the engine says for it
// inside the announcement sentence (JTalkReading::nameWordsAsVoiced), compared by sound
// (JTalkReading::sameSound):
// 1. the written name, where the engine says it as the reading does (its natural accent);
// 2. else the reading in kana, where the engine says that as written;
// 3. else, the kana being voiced otherwise (the ヘ of ハチノヘ taken for the particle and
//    voiced エ), the first of these that the engine says right: the written name's words
//    that it voices right with the reading's kana for the rest (八戸エキ for 八戸駅前 read
//    ハチノヘエキ); the reading with the kanji of words voiced right elsewhere in the same
//    names put in for their kana (八戸 for ハチノヘ); the reading with a pause (a
//    full-width space) before a kana the engine takes for a particle (ハチノ　ヘ);
// 4. else the reading, marked as not voiced as read.
// A form the engine could not be asked about is taken as written.
struct Voicing
{
    QString spoken;      // what the voice is given
    QString voiced;      // what the engine says for it, in katakana; empty when unknown
    bool asRead = false; // voiced as the reading says
    bool adjusted = false;
    QString writtenVoiced; // what the engine says for the written name
};
using HeardFn = std::function<QList<JTalkReading::VoicedWords>(const QStringList &)>;
std::vector<Voicing> voicings(const QStringList &written, const QStringList &readings,
                              const HeardFn &heard);

// The forms tried for kana the engine voices otherwise (step 3 above), in that order.
// words: the written name's words as voiced; kanjiOf: katakana sounds (soundKey) of words
// voiced right in the names, and their text.
QString keptWordsForm(const JTalkReading::VoicedWords &words, const QString &reading);
QString kanjiForm(const QString &reading, const QHash<QString, QString> &kanjiOf);
QStringList pausedForms(const QString &reading);

} // namespace StopNames
