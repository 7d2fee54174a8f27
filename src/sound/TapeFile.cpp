#include "sound/TapeFile.h"

#include "base/ApiLib.h"

#include <QStringDecoder>

#include <algorithm>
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
    qsizetype pos() const { return m_pos; }
    // Where the field read last began, and whether a line end (or the file's end) ended it.
    qsizetype fieldStart() const { return m_fieldStart; }
    bool endedLine() const { return !m_afterComma; }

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
        m_fieldStart = m_pos;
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
    qsizetype m_fieldStart = 0;
    bool m_afterComma = false;
};

// The line ends in the bytes: CR, LF and CR LF each end one line.
qint64 countLineEnds(QByteArrayView bytes)
{
    qint64 ends = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            ++ends;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (bytes[i] == '\n') {
            ++ends;
        }
    }
    return ends;
}

// The 1-based line of a byte offset.
qint32 lineAt(QByteArrayView bytes, qsizetype offset)
{
    const qint64 line =
        1 + countLineEnds(bytes.first(std::clamp<qsizetype>(offset, 0, bytes.size())));
    return static_cast<qint32>(std::min<qint64>(line, std::numeric_limits<qint32>::max()));
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool validUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Settles how the bytes are read and drops the byte order mark of UTF-8 text: true for UTF-8.
bool takeEncoding(QByteArrayView &bytes)
{
    const bool utf8 = isUtf8TapeText(bytes);
    if (utf8 && bytes.startsWith(Utf8Bom))
        bytes = bytes.sliced(Utf8Bom.size());
    return utf8;
}

QString decoded(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : ApiLib::fromSjis(bytes);
}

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
    qint64 lines = countLineEnds(bytes);
    // The last line needs no line end of its own.
    if (!bytes.isEmpty() && !isLineEnd(bytes.back()))
        ++lines;
    return static_cast<qint32>(std::min<qint64>(lines, std::numeric_limits<qint32>::max()));
}

bool isUtf8TapeText(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf8Bom))
        return validUtf8(bytes.sliced(Utf8Bom.size()));
    // Shift-JIS text with any kana or Japanese punctuation is never valid UTF-8 (their lead
    // bytes 0x81..0x83 cannot start a UTF-8 character), while a short UTF-8 text is often
    // valid Shift-JIS too ("ホンマチ" is): valid UTF-8 with a byte beyond ASCII is UTF-8.
    const bool beyondAscii =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0x80) != 0; });
    return beyondAscii && validUtf8(bytes);
}

QString tapeText(QByteArrayView bytes)
{
    const bool utf8 = takeEncoding(bytes);
    return decoded(bytes.toByteArray(), utf8);
}

QString tapeErrorReason(const TapeFileContent &content)
{
    if (content.emptyLine)
        return QStringLiteral("empty line (every line is one entry: text,step,sound)");
    switch (content.error) {
    case TapeReadError::None:
        return {};
    case TapeReadError::NoLines:
        return QStringLiteral("the file has no lines");
    case TapeReadError::Overflow:
        return QStringLiteral("a number outside -32768..32767");
    case TapeReadError::NotANumber:
        return QStringLiteral("not a whole number where the step or sound number stands");
    case TapeReadError::OpenQuote:
        return QStringLiteral("a double quote that is never closed");
    case TapeReadError::PastEnd:
        return QStringLiteral("the entry lacks its step and sound numbers");
    case TapeReadError::TooManyEntries:
        return QStringLiteral("more entries than lines");
    }
    return {};
}

QString tapeErrorReasonJa(const TapeFileContent &content)
{
    if (content.emptyLine)
        return QStringLiteral("空行があります（1行が1件：文,送り,音）");
    switch (content.error) {
    case TapeReadError::None:
        return {};
    case TapeReadError::NoLines:
        return QStringLiteral("行がありません");
    case TapeReadError::Overflow:
        return QStringLiteral("数が -32768～32767 の外です");
    case TapeReadError::NotANumber:
        return QStringLiteral("送り・音の欄が整数ではありません");
    case TapeReadError::OpenQuote:
        return QStringLiteral("閉じていない \" があります");
    case TapeReadError::PastEnd:
        return QStringLiteral("送り・音の欄がありません");
    case TapeReadError::TooManyEntries:
        return QStringLiteral("件数が行数より多くなります");
    }
    return {};
}

TapeFileContent parseTapeFile(QByteArrayView bytes)
{
    TapeFileContent content;
    content.utf8 = takeEncoding(bytes);
    bytes = bytes.first(usefulLength(bytes));
    content.lineCount = countTapeLines(bytes);
    if (content.lineCount == 0) {
        content.error = TapeReadError::NoLines;
        content.failedLine = 1;
        return content;
    }
    content.entries.reserve(size_t(content.lineCount));

    FieldReader reader(bytes);
    while (!reader.atEnd()) {
        const qint32 record = qint32(content.entries.size()) + 1;
        TapeRec rec;
        QByteArray text, step, snd;
        bool openQuote = false;
        const qsizetype recordStart = reader.pos();
        qsizetype at = recordStart;
        bool whole = reader.read(text, openQuote);
        // An empty line: an empty text ended by its line end, at the start of a line.
        const bool emptyLine =
            whole && text.isEmpty() && reader.endedLine() &&
            (reader.fieldStart() == 0 || isLineEnd(bytes[reader.fieldStart() - 1]));
        if (openQuote)
            at = reader.fieldStart();
        qsizetype stepAt = 0, sndAt = 0;
        if (whole) {
            whole = reader.read(step, openQuote);
            stepAt = reader.fieldStart();
        }
        if (whole) {
            whole = reader.read(snd, openQuote);
            sndAt = reader.fieldStart();
        }
        TapeReadError error = TapeReadError::None;
        if (!whole) {
            error = openQuote ? TapeReadError::OpenQuote : TapeReadError::PastEnd;
            if (openQuote)
                at = reader.fieldStart();
        }
        if (error == TapeReadError::None &&
            (error = readNumber(step, rec.nStep)) != TapeReadError::None)
            at = stepAt;
        if (error == TapeReadError::None &&
            (error = readNumber(snd, rec.nSnd)) != TapeReadError::None)
            at = sndAt;
        if (error == TapeReadError::None && record > content.lineCount)
            error = TapeReadError::TooManyEntries;
        if (error != TapeReadError::None) {
            content.error = error;
            content.failedRecord = record;
            content.emptyLine = emptyLine;
            content.failedLine = lineAt(bytes, emptyLine ? recordStart : at);
            return content;
        }
        rec.strTapeText = decoded(text, content.utf8);
        content.entries.push_back(std::move(rec));
    }
    return content;
}

} // namespace mdlM_Tape
