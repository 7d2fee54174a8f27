#pragma once

#include <QString>

// The forms of a stop name: the one the strip shows and the one the voice speaks.
namespace StopNames {

// The strip's form: ASCII letters, digits and signs, the space and half-width katakana
// become their full-width forms, so that every character takes the strip's two bytes.
// With dropParen a trailing part in parentheses goes (市役所前（十和田） → 市役所前), unless
// nothing would be left.
QString stripForm(const QString &name, bool dropParen);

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
