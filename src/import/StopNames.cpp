#include "import/StopNames.h"

#include "base/ApiLib.h"

namespace StopNames {

namespace {

bool isHalfWidthKana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

// Characters that text from other systems carries where Shift-JIS has a look-alike.
struct LookAlike
{
    char32_t from;
    char16_t to;
};
constexpr LookAlike LookAlikes[] = {
    {U'\u301C', u'\uFF5E'}, // 〜 wave dash → ～
    {U'\u2212', u'\uFF0D'}, // − minus sign → －
    {U'\u2013', u'\uFF0D'}, // – en dash → －
    {U'\u2016', u'\u2225'}, // ‖ → ∥
    {U'\u00A2', u'\uFFE0'}, // ¢ → ￠
    {U'\u00A3', u'\uFFE1'}, // £ → ￡
    {U'\u00AC', u'\uFFE2'}, // ¬ → ￢
    {U'\u00A6', u'\uFFE4'}, // ¦ → ￤
    {U'\u2014', u'\u2015'}, // — em dash → ―
    {U'\u00A5', u'\uFFE5'}, // ¥ → ￥
    {U'\u203E', u'\uFFE3'}, // ‾ → ￣
    {U'\u00B7', u'\u30FB'}, // · middle dot → ・
    {U'\u2022', u'\u30FB'}, // • bullet → ・
    {U'\uFF65', u'\u30FB'}, // ･ half-width middle dot → ・
};

QString nearestSjis(const QString &ch)
{
    const char32_t c = ch.toUcs4().value(0);
    for (const LookAlike &l : LookAlikes)
        if (l.from == c)
            return QString(QChar(l.to));
    // The compatibility form in the strip's full-width letters (𝟏 → １).
    const QString compatible =
        stripForm(ch.normalized(QString::NormalizationForm_KC), /*dropParen=*/false);
    if (compatible != ch && !compatible.isEmpty() && ApiLib::fitsSjis(compatible))
        return compatible;
    return QString(QChar(0x3013));
}

} // namespace

QString sjisForm(const QString &name, std::vector<Replacement> *replaced)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype k = 0; k < name.size(); ++k) {
        const qsizetype len = name[k].isHighSurrogate() && k + 1 < name.size() ? 2 : 1;
        const QString ch = name.mid(k, len);
        k += len - 1;
        if (ApiLib::fitsSjis(ch)) {
            out += ch;
            continue;
        }
        const QString to = nearestSjis(ch);
        out += to;
        if (replaced)
            replaced->push_back({ch, to});
    }
    return out;
}

QString withoutYuki(const QString &destination)
{
    static const QString endings[] = {QStringLiteral("行き"), QStringLiteral("ゆき"),
                                      QStringLiteral("行")};
    const QString d = destination.trimmed();
    for (const QString &ending : endings)
        if (d.endsWith(ending)) {
            const QString rest = d.left(d.size() - ending.size()).trimmed();
            if (!rest.isEmpty())
                return rest;
        }
    return d;
}

QString stripForm(const QString &name, bool dropParen)
{
    QString out;
    out.reserve(name.size());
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
    return chars > (prefix ? StripCells - PrefixCells : StripCells);
}

} // namespace StopNames
