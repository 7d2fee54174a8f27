/*
 * Turns stop names into text for two outputs, the strip and the voice. For the strip, characters
 * are widened and those outside Shift-JIS replaced, the replacement search itself using the
 * widening step. For the voice, voicings() asks the engine through a callback in up to three
 * batches: the written names, then the kana of those that failed, then other spellings of what is
 * still wrong. Word alignment from the first batch feeds the spellings of the third, so the
 * batches must run in that order.
 */
#include "import/StopNames.h"

#include "base/ApiLib.h"
#include "sound/JTalkReading.h"

#include <algorithm>

namespace StopNames {

namespace {

bool isHalfWidthKana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

// Characters that text from other systems carries where Shift-JIS has a look-alike.
struct LookAlike
{
    // Wider than the target because it is compared with a whole code point, while each replacement
    // fits one UTF-16 unit.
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

// Expects one code point that Shift-JIS cannot hold. The table is tried first, then the
// compatibility form: 𝟏 normalises to 1, which stripForm() widens to １. That form may be longer
// than one character and is taken only if all of it fits; otherwise the geta mark is returned.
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
        // A surrogate pair is taken as one character, so that it gets one replacement and not two;
        // a high surrogate at the very end counts alone.
        const qsizetype len = name[k].isHighSurrogate() && k + 1 < name.size() ? 2 : 1;
        const QString ch = name.mid(k, len);
        // The loop adds one itself, so this skips only the second half of a pair.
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
            // At most one ending is removed. A destination that is nothing but an ending, such as
            // 行き, would become empty, so it falls through and is returned whole.
            if (!rest.isEmpty())
                return rest;
        }
    return d;
}

QString stripForm(const QString &name, bool dropParen)
{
    QString out;
    out.reserve(name.size());
    // Half-width kana are gathered and normalised as a run because a voicing mark is a separate
    // character there: ｶ and ﾞ together compose to ガ, but taken one by one the mark would stay
    // apart.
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
        // The pending run must go out before the current character, or the order of the name would
        // change.
        flushKana();
        if (c == u' ')
            out += QChar(0x3000);
        else if (c > 0x20 && c < 0x7F)
            out += QChar(char16_t(c + 0xFEE0));
        else
            out += ch;
    }
    // A name may end in half-width kana, and that run is still waiting here.
    flushKana();
    out = out.trimmed();
    // Testing the full-width parenthesis is enough, as ASCII ones have been widened by now. An
    // opening one at 0 means that nothing stands before it, and -1 that there is none; both leave
    // the name as it is.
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
        // The hiragana block lies 0x60 below the katakana: あ (0x3042) becomes ア (0x30A2). The
        // iteration marks ゝ and ゞ shift by the same amount.
        if (c >= 0x3041 && c <= 0x3096)
            out += QChar(char16_t(c + 0x60));
        else if (c == 0x309D || c == 0x309E)
            out += QChar(char16_t(c + 0x60));
        else
            out += ch;
    }
    return out;
}

// Expects katakana, so convert with katakanaOf() first: hiragana counts as a foreign character
// here. The result is an index in UTF-16 units, and an empty text gives -1.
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
    // Counts two bytes per character, so the name should already be in strip form. Seven
    // characters stay still alone (limit 8) but scroll behind the prefix (limit 6).
    const auto chars = int(ApiLib::toSjis(stripName).size() / 2);
    return chars > (prefix ? StripCells - PrefixCells : StripCells);
}

QStringList pausedForms(const QString &reading)
{
    QStringList forms;
    // Starts at 1, since a pause before the first kana would separate nothing. Each form holds one
    // pause only, so a reading with two such kana gives two forms.
    for (qsizetype i = 1; i < reading.size(); ++i) {
        const char16_t c = reading[i].unicode();
        if (c == u'ハ' || c == u'ヘ' || c == u'ヲ')
            forms << reading.left(i) + QChar(0x3000) + reading.mid(i);
    }
    return forms;
}

namespace {

bool hasKanji(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF; });
}

// How many words from the start, and from the end, sound as the reading's start and end
// do; offsets into the reading's sound key.
struct Alignment
{
    qsizetype front = 0, back = 0; // words
    qsizetype from = 0, to = 0;    // the reading's part between them
};

// Matches words greedily from the start, then from the end, without letting the two parts overlap.
// If the words are 八戸 (ハチノヘ) and 駅前 (エキマエ) and the key is ハチノヘエキ, the first word matches and from
// becomes 4. The second fits neither way, so エキ, from 4 to 6, remains between them.
Alignment align(const JTalkReading::VoicedWords &words, const QString &key)
{
    Alignment a;
    a.to = key.size();
    while (a.front < words.size()) {
        const QString k = JTalkReading::soundKey(words[a.front].pronunciation);
        // A word with an empty key would match anywhere without using up any sound, so matching
        // stops at it.
        if (k.isEmpty() || !QStringView(key).mid(a.from).startsWith(k))
            break;
        a.from += k.size();
        ++a.front;
    }
    while (a.front + a.back < words.size()) {
        const QString k = JTalkReading::soundKey(words[words.size() - 1 - a.back].pronunciation);
        // The length test comes first: it keeps the end part from reaching into sound already
        // given to the front words.
        if (k.isEmpty() || a.to - k.size() < a.from ||
            QStringView(key).mid(a.to - k.size(), k.size()) != k)
            break;
        a.to -= k.size();
        ++a.back;
    }
    return a;
}

} // namespace

QString keptWordsForm(const JTalkReading::VoicedWords &words, const QString &reading)
{
    const QString key = JTalkReading::soundKey(reading);
    // The reading's kana are taken by place in its key: one for one.
    if (key.size() != reading.size())
        return {};
    const Alignment a = align(words, key);
    // With no word kept, the form would be just the reading, which has been tried already.
    if (a.front == 0 && a.back == 0)
        return {};
    QString form;
    for (qsizetype i = 0; i < a.front; ++i)
        form += words[i].surface;
    form += reading.mid(a.from, a.to - a.from);
    for (qsizetype i = words.size() - a.back; i < words.size(); ++i)
        form += words[i].surface;
    return form;
}

QString kanjiForm(const QString &reading, const QHash<QString, QString> &kanjiOf)
{
    const QString key = JTalkReading::soundKey(reading);
    // Offsets found in the key are used on the reading, which holds only when both have the same
    // length.
    if (key.size() != reading.size() || kanjiOf.isEmpty())
        return {};
    QString form;
    bool changed = false;
    // With 八戸 known for ハチノヘ, the reading ハチノヘエキ misses at lengths 6 and 5, matches at 4 and goes
    // on at エ. エ and キ have no match and are copied, giving 八戸エキ.
    for (qsizetype i = 0; i < key.size();) {
        qsizetype taken = 0;
        // The longest sound that some word of the names gives.
        for (qsizetype len = key.size() - i; len >= 2 && taken == 0; --len)
            if (const auto it = kanjiOf.constFind(key.mid(i, len)); it != kanjiOf.cend()) {
                form += *it;
                taken = len;
            }
        if (taken == 0) {
            form += reading[i];
            taken = 1;
        } else {
            changed = true;
        }
        i += taken;
    }
    return changed ? form : QString();
}

std::vector<Voicing> voicings(const QStringList &written, const QStringList &readings,
                              const HeardFn &heard)
{
    const qsizetype n = written.size();
    std::vector<Voicing> out(static_cast<size_t>(n));
    const QList<JTalkReading::VoicedWords> words =
        heard ? heard(written) : QList<JTalkReading::VoicedWords>();
    // 1. The written name; and the words of the names that the engine voices as their
    // readings say, for step 3.
    QHash<QString, QString> kanjiOf;
    // Indexes of names whose written form did not match; each has a non-empty reading, so
    // readings[i] is valid for them later.
    QList<qsizetype> left;
    for (qsizetype i = 0; i < n; ++i) {
        Voicing &v = out[size_t(i)];
        v.spoken = written[i];
        v.voiced = JTalkReading::pronunciationOf(words.value(i));
        // Kept apart because voiced is overwritten when another form is chosen.
        v.writtenVoiced = v.voiced;
        const QString &reading = readings.value(i);
        // Without a reading there is nothing to compare: the written name stays and asRead remains
        // false.
        if (reading.isEmpty())
            continue;
        const JTalkReading::VoicedWords &w = words.value(i);
        const Alignment a = align(w, JTalkReading::soundKey(reading));
        // Only words inside the aligned front or back parts are collected, even from names that
        // fail as a whole. The map is complete before step 3, so a name can also borrow from one
        // later in the list.
        for (qsizetype k = 0; k < w.size(); ++k)
            if ((k < a.front || k >= w.size() - a.back) && hasKanji(w[k].surface) &&
                JTalkReading::soundKey(w[k].pronunciation).size() >= 2)
                kanjiOf.insert(JTalkReading::soundKey(w[k].pronunciation), w[k].surface);
        if (JTalkReading::sameSound(v.voiced, reading))
            v.asRead = true;
        else
            left << i;
    }
    if (left.isEmpty())
        return out;
    // 2. The reading as kana.
    QStringList kana;
    for (const qsizetype i : std::as_const(left))
        kana << readings[i];
    const QList<JTalkReading::VoicedWords> kanaHeard =
        heard ? heard(kana) : QList<JTalkReading::VoicedWords>();
    QList<qsizetype> misvoiced;
    for (qsizetype k = 0; k < left.size(); ++k) {
        Voicing &v = out[size_t(left[k])];
        v.spoken = kana[k];
        v.voiced = JTalkReading::pronunciationOf(kanaHeard.value(k));
        // An unknown pronunciation counts as read correctly, yet the name still goes on to step 3;
        // if no form matches there, the kana and this flag stand.
        v.asRead = v.voiced.isEmpty() || JTalkReading::sameSound(v.voiced, kana[k]);
        if (!v.asRead || v.voiced.isEmpty())
            misvoiced << left[k];
    }
    // 3. Other forms of the same sound, in their order.
    QStringList forms;
    // Runs parallel to forms: formOf[f] is the name that forms[f] belongs to, so that one batch
    // can serve all names.
    QList<qsizetype> formOf;
    for (const qsizetype i : std::as_const(misvoiced)) {
        QStringList tried{keptWordsForm(words.value(i), readings[i]),
                          kanjiForm(readings[i], kanjiOf)};
        tried << pausedForms(readings[i]);
        tried.removeDuplicates();
        // The reading and the written name are left out because the engine was already asked about
        // both.
        for (const QString &form : std::as_const(tried))
            if (!form.isEmpty() && form != readings[i] && form != written[i]) {
                forms << form;
                formOf << i;
            }
    }
    if (forms.isEmpty())
        return out;
    const QList<JTalkReading::VoicedWords> formsHeard =
        heard ? heard(forms) : QList<JTalkReading::VoicedWords>();
    QList<qsizetype> settled;
    for (qsizetype f = 0; f < forms.size(); ++f) {
        const qsizetype i = formOf[f];
        const QString said = JTalkReading::pronunciationOf(formsHeard.value(f));
        // The forms of a name stand in order of preference, so the first that sounds right wins
        // and later ones are passed over.
        if (settled.contains(i) || !JTalkReading::sameSound(said, readings[i]))
            continue;
        Voicing &v = out[size_t(i)];
        v.spoken = forms[f];
        v.voiced = said;
        v.asRead = true;
        v.adjusted = true;
        settled << i;
    }
    return out;
}

} // namespace StopNames
