/*
 * Parses lists of written and spoken forms into a hash and rewrites texts with it. Loading checks
 * the file, hands its bytes to the parser and logs the problems it collected. Parsing and merging
 * both fill the hash first and then rebuild the index by first character, which is all that the
 * replacement step searches. Code that changes the hash must therefore rebuild the index before
 * the next replacement.
 */
#include "sound/Readings.h"

#include "sound/TapeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcReadings, "mirasel.tape")

// One field: trimmed, out of its double quotes when it has them.
QString field(const QString &raw)
{
    // Trimming comes before unquoting, so blanks inside the quotes survive. A lone quote is
    // shorter than two characters and stays as it is.
    QString f = raw.trimmed();
    if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"')))
        f = f.mid(1, f.size() - 2);
    return f;
}

// Kana the engine passes over in silence (ヮ ヵ ヶ ヷ ヸ ヹ ヺ ゎ ゕ ゖ): the first in text, or
// none.
QChar unspoken(const QString &text)
{
    // All of these lie inside the ranges isSpokenForm accepts, so parse needs this second test to
    // refuse them.
    static const QString silent = QStringLiteral("ヮヵヶヷヸヹヺゎゕゖ");
    for (const QChar c : text)
        if (silent.contains(c))
            return c;
    return {};
}

void logOnce(const QString &message)
{
    // The set lives as long as the process and is shared by all callers, hence the lock. Messages
    // from parse carry file and line, so the same fault on another line is still logged.
    static QMutex mutex;
    static QSet<QString> said;
    const QMutexLocker lock(&mutex);
    if (said.contains(message))
        return;
    said.insert(message);
    qCWarning(lcReadings).noquote() << message;
}

} // namespace

bool Readings::isSpokenForm(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The range ends at the long mark ー (30FC) and leaves out the middle dot ・ (30FB).
        // Half-width katakana lie outside it and are refused.
        const bool katakana = u >= 0x30A1 && u <= 0x30FC && u != 0x30FB;
        const bool hiragana = u >= 0x3041 && u <= 0x3096;
        const bool pause = u == 0x3001 || u == 0x3002 || u == 0x3000 || u == u' ';
        if (!katakana && !hiragana && !pause)
            return false;
    }
    return true;
}

Readings Readings::parse(QByteArrayView bytes, const QString &name, QStringList *problems)
{
    Readings r;
    const QString text = mdlM_Tape::tapeText(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto problem = [&](qsizetype line, const QString &reason) {
        if (problems)
            *problems << QStringLiteral("%1:%2: %3").arg(name).arg(line + 1).arg(reason);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // The first comma splits the line, even inside quotes; a later one lands in the spoken
        // form, which isSpokenForm then refuses.
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (line.contains(QChar(0xFFFD))) {
            problem(i, QStringLiteral("bytes that are no Shift-JIS character (or a UTF-8 line "
                                      "among Shift-JIS ones)"));
            continue;
        }
        if (comma < 0) {
            problem(i, QStringLiteral("no comma between the written and the spoken form"));
            continue;
        }
        const QString written = field(line.left(comma));
        const QString spoken = field(line.mid(comma + 1));
        if (written.isEmpty()) {
            problem(i, QStringLiteral("no written form"));
        } else if (!isSpokenForm(spoken)) {
            problem(i, QStringLiteral("the spoken form is not in katakana (or hiragana)"));
        } else if (const QChar c = unspoken(spoken); !c.isNull()) {
            problem(
                i,
                QStringLiteral("the spoken form holds %1, which the engine does not speak").arg(c));
        } else {
            // An identical repeat passes silently; a different one is reported and replaces the
            // earlier.
            if (r.m_spoken.contains(written) && r.m_spoken.value(written) != spoken)
                problem(i, QStringLiteral("a second reading of %1; this one is used").arg(written));
            r.m_spoken.insert(written, spoken);
        }
    }
    r.index();
    return r;
}

Readings Readings::load(const QString &path)
{
    const QFileInfo info(path);
    // A missing file is normal and logs nothing.
    if (!info.exists())
        return {};
    QFile file(path);
    if (!info.isFile() || info.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        logOnce(
            QStringLiteral("%1: cannot be read (not a file, unreadable or over 4 MiB)").arg(path));
        return {};
    }
    // Asking for one byte over the limit reveals a file that grew after the size check.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        logOnce(QStringLiteral("%1: over 4 MiB, not read").arg(path));
        return {};
    }
    QStringList problems;
    Readings r = parse(bytes, path, &problems);
    for (const QString &p : std::as_const(problems))
        logOnce(p);
    return r;
}

void Readings::merge(const Readings &other)
{
    for (auto it = other.m_spoken.cbegin(); it != other.m_spoken.cend(); ++it)
        m_spoken.insert(it.key(), it.value());
    index();
}

void Readings::index()
{
    m_byFirst.clear();
    // front() needs a non-empty key, which parse ensures by refusing empty written forms.
    for (auto it = m_spoken.cbegin(); it != m_spoken.cend(); ++it)
        m_byFirst[it.key().front()] << it.key();
    for (QStringList &forms : m_byFirst)
        std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) {
            // Equal lengths fall back to text order, so the lists do not depend on the hash's
            // order.
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
}

QString Readings::apply(const QString &text) const
{
    if (m_byFirst.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype i = 0;
    while (i < text.size()) {
        const auto it = m_byFirst.constFind(text[i]);
        bool replaced = false;
        if (it != m_byFirst.cend()) {
            for (const QString &written : *it) {
                // The first hit is the longest. With AB read as アイ and A as ウ, ABA gives アイ at 0,
                // moves on to 2 and adds ウ.
                if (view.sliced(i).startsWith(written)) {
                    out += m_spoken.value(written);
                    i += written.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}
