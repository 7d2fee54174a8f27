#include "sound/TapeFile.h"

#include "base/ApiLib.h"

#include <limits>

namespace mdlM_Tape {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The bytes that count: everything up to the end of the last line that holds anything,
// so that empty lines at the end are neither lines nor records.
qsizetype usefulLength(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && (isLineEnd(bytes[end - 1]) || isBlank(bytes[end - 1])))
        --end;
    return end;
}

class FieldReader
{
public:
    explicit FieldReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    // One field as raw bytes; false when the file ends before it (or inside its quote). A
    // comma at the very end still ends an empty field after it.
    bool read(QByteArray &field, bool &openQuote)
    {
        openQuote = false;
        field.clear();
        if (atEnd()) {
            const bool emptyLast = m_afterComma;
            m_afterComma = false;
            return emptyLast;
        }
        while (m_pos < m_bytes.size() && isBlank(m_bytes[m_pos]))
            ++m_pos;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '"') {
            const qsizetype start = ++m_pos;
            while (m_pos < m_bytes.size() && m_bytes[m_pos] != '"')
                ++m_pos;
            if (m_pos >= m_bytes.size()) {
                openQuote = true;
                return false;
            }
            field = m_bytes.sliced(start, m_pos - start).toByteArray();
            ++m_pos;
            // Whatever stands between the closing quote and the delimiter is dropped.
            while (m_pos < m_bytes.size() && m_bytes[m_pos] != ',' && !isLineEnd(m_bytes[m_pos]))
                ++m_pos;
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_bytes.size() && m_bytes[m_pos] != ',' && !isLineEnd(m_bytes[m_pos]))
                ++m_pos;
            qsizetype end = m_pos;
            while (end > start && isBlank(m_bytes[end - 1]))
                --end;
            field = m_bytes.sliced(start, end - start).toByteArray();
        }
        skipDelimiter();
        return true;
    }

private:
    void skipDelimiter()
    {
        m_afterComma = false;
        if (m_pos >= m_bytes.size())
            return;
        if (m_bytes[m_pos] == ',') {
            ++m_pos;
            m_afterComma = true;
        } else if (m_bytes[m_pos] == '\r') {
            ++m_pos;
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
                ++m_pos;
        } else if (m_bytes[m_pos] == '\n') {
            ++m_pos;
        }
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
};

// A whole decimal number with an optional sign; the value saturates while it is read so
// that a long run of digits still reads as out of range.
TapeReadError readNumber(const QByteArray &field, qint16 &value)
{
    value = 0;
    if (field.isEmpty())
        return TapeReadError::None;
    qsizetype i = 0;
    bool negative = false;
    if (field[0] == '+' || field[0] == '-') {
        negative = field[0] == '-';
        ++i;
    }
    if (i == field.size())
        return TapeReadError::NotANumber;
    qint64 v = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return TapeReadError::NotANumber;
        v = std::min<qint64>(v * 10 + (c - '0'), Q_INT64_C(1) << 32);
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return TapeReadError::Overflow;
    value = static_cast<qint16>(v);
    return TapeReadError::None;
}

} // namespace

QString TapeFilePath(const QString &strDir, const QString &strRoute)
{
    // The route number's decimal value; reading stops at the first character that is not
    // a digit, the way the reset reads its entry.
    qint64 route = 0;
    for (const QChar c : strRoute.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        route = std::min<qint64>(route * 10 + (c.unicode() - '0'), Q_INT64_C(999999999999));
    }
    return ApiLib::JoinPath(strDir, QString::number(route) + QStringLiteral("tp.csv"));
}

qint32 countTapeLines(QByteArrayView bytes)
{
    bytes = bytes.first(usefulLength(bytes));
    qint64 lines = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            ++lines;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (bytes[i] == '\n') {
            ++lines;
        }
    }
    // The last line needs no line end of its own.
    if (!bytes.isEmpty() && !isLineEnd(bytes.back()))
        ++lines;
    return static_cast<qint32>(std::min<qint64>(lines, std::numeric_limits<qint32>::max()));
}

TapeFileContent parseTapeFile(QByteArrayView bytes)
{
    TapeFileContent content;
    bytes = bytes.first(usefulLength(bytes));
    content.lineCount = countTapeLines(bytes);
    if (content.lineCount == 0) {
        content.error = TapeReadError::NoLines;
        return content;
    }
    content.entries.reserve(size_t(content.lineCount));

    FieldReader reader(bytes);
    while (!reader.atEnd()) {
        const qint32 record = qint32(content.entries.size()) + 1;
        TapeRec rec;
        QByteArray text, step, snd;
        bool openQuote = false;
        const bool whole = reader.read(text, openQuote) && reader.read(step, openQuote) &&
                           reader.read(snd, openQuote);
        TapeReadError error = TapeReadError::None;
        if (!whole)
            error = openQuote ? TapeReadError::OpenQuote : TapeReadError::PastEnd;
        if (error == TapeReadError::None)
            error = readNumber(step, rec.nStep);
        if (error == TapeReadError::None)
            error = readNumber(snd, rec.nSnd);
        if (error == TapeReadError::None && record > content.lineCount)
            error = TapeReadError::TooManyEntries;
        if (error != TapeReadError::None) {
            content.error = error;
            content.failedRecord = record;
            return content;
        }
        rec.strTapeText = ApiLib::fromSjis(text);
        content.entries.push_back(std::move(rec));
    }
    return content;
}

} // namespace mdlM_Tape
