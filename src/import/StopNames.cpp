/*
 * Turns a stop name into the forms that the strip and the voice use, and measures or checks the
 * results. The functions share no state. scrolls() expects text already put through stripForm(),
 * and firstNonKana() a reading already put through katakanaOf(), since it counts hiragana as
 * foreign.
 */
#include "import/StopNames.h"

#include "base/ApiLib.h"

namespace StopNames {

namespace {

bool isHalfWidthKana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

} // namespace

QString stripForm(const QString &name, bool dropParen)
{
    QString out;
    out.reserve(name.size());
    // Half-width kana are gathered into a run because a voiced mark is a character of its own: ｶ
    // and ﾞ join into ガ only when normalized together.
    QString kanaRun;
    auto flushKana = [&] {
        if (!kanaRun.isEmpty())
            out += kanaRun.normalized(QString::NormalizationForm_KC);
        kanaRun.clear();
    };
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (isHalfWidthKana(c)) {
            kanaRun += ch;
            continue;
        }
        flushKana();
        if (c == u' ')
            out += QChar(0x3000);
        else if (c > 0x20 && c < 0x7F)
            out += QChar(char16_t(c + 0xFEE0));
        else
            out += ch;
    }
    flushKana();
    out = out.trimmed();
    // ASCII parentheses are full-width by now, so one pair of codes is enough to test.
    if (dropParen && out.endsWith(QChar(0xFF09))) {
        const qsizetype open = out.lastIndexOf(QChar(0xFF08));
        if (open > 0)
            out = out.left(open).trimmed();
    }
    return out;
}

QString katakanaOf(const QString &reading)
{
    QString out;
    out.reserve(reading.size());
    for (QChar ch : reading) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == 0x3000 || c == u'\t')
            continue;
        // Katakana lie 0x60 above hiragana: か 0x304B becomes カ 0x30AB.
        if (c >= 0x3041 && c <= 0x3096)
            out += QChar(char16_t(c + 0x60));
        else if (c == 0x309D || c == 0x309E)
            out += QChar(char16_t(c + 0x60));
        else
            out += ch;
    }
    return out;
}

qsizetype firstNonKana(const QString &katakana, bool middleDot)
{
    for (qsizetype i = 0; i < katakana.size(); ++i) {
        const char16_t c = katakana[i].unicode();
        const bool kana = (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == 0x30FD ||
                          c == 0x30FE || (middleDot && c == 0x30FB);
        if (!kana)
            return i;
    }
    return -1;
}

bool scrolls(const QString &stripName, bool prefix)
{
    const auto chars = int(ApiLib::toSjis(stripName).size() / 2);
    // Seven full-width characters scroll behind the prefix (7 > 6) but stand still alone.
    return chars > (prefix ? StripCells - PrefixCells : StripCells);
}

} // namespace StopNames
