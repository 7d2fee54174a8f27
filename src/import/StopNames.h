#pragma once

#include <QString>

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

} // namespace StopNames
