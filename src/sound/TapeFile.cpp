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

    // Goes on reading at offset (a line's start), after a fault.
    void seek(qsizetype offset)
    {
        m_pos = std::clamp<qsizetype>(offset, 0, m_bytes.size());
        m_afterComma = false;
    }
    // Goes on reading at the start of the next line, unless already at one.
    void skipToLineStart()
    {
        m_afterComma = false;
        if (m_pos == 0 || m_pos >= m_bytes.size() || isLineEnd(m_bytes[m_pos - 1]))
            return;
        while (m_pos < m_bytes.size() && !isLineEnd(m_bytes[m_pos]))
            ++m_pos;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
            ++m_pos;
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

// Lines of offsets asked for in increasing order, counted on from the last one asked, so
// that naming the line of every fault stays one pass over the bytes.
class LineCounter
{
public:
    explicit LineCounter(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    qint32 lineAt(qsizetype offset)
    {
        offset = std::clamp<qsizetype>(offset, 0, m_bytes.size());
        if (offset < m_offset) {
            m_offset = 0;
            m_ends = 0;
        }
        // A CR LF split by the last offset is one line end: counted at its CR.
        qsizetype from = m_offset;
        if (from > 0 && from < offset && m_bytes[from - 1] == '\r' && m_bytes[from] == '\n')
            ++from;
        m_ends += countLineEnds(m_bytes.sliced(from, offset - from));
        m_offset = offset;
        return static_cast<qint32>(
            std::min<qint64>(1 + m_ends, std::numeric_limits<qint32>::max()));
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_offset = 0;
    qint64 m_ends = 0;
};

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool validUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The offset of the first byte that breaks UTF-8 (bytes.size() when none does).
qsizetype firstNonUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto c = uchar(bytes[i]);
        const int len = c < 0x80                   ? 1
                        : (c >= 0xC2 && c <= 0xDF) ? 2
                        : (c & 0xF0) == 0xE0       ? 3
                        : (c >= 0xF0 && c <= 0xF4) ? 4
                                                   : 0;
        if (len == 0 || i + len > bytes.size() || !validUtf8(bytes.sliced(i, len)))
            return i;
        i += len;
    }
    return i;
}

// A lead byte of a UTF-8 character of three bytes or more: every kana, kanji and Japanese
// punctuation mark is one, while Shift-JIS text makes none that is valid.
bool hasWideUtf8(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0xE0; });
}

// UTF-16 as editors save it: with its byte-order mark, or (without one) with NUL bytes,
// which no Shift-JIS or UTF-8 text holds.
bool isUtf16(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0');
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

QString EnglishTapeFilePath(const QString &strDir, const QString &strRoute)
{
    QString path = TapeFilePath(strDir, strRoute);
    path.chop(4);
    return path + QStringLiteral("-en.csv");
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
    // A short UTF-8 text is often valid Shift-JIS too ("ホンマチ" is), and Shift-JIS can be
    // valid UTF-8 too (half-width ﾏｴ, CF B4, is ϴ), but only UTF-8 makes valid characters of
    // three bytes: Japanese text in UTF-8 always has one.
    return hasWideUtf8(bytes) && validUtf8(bytes);
}

QString tapeText(QByteArrayView bytes)
{
    const bool utf8 = takeEncoding(bytes);
    // A mark before text that is not UTF-8 is no text either.
    if (!utf8 && bytes.startsWith(Utf8Bom))
        bytes = bytes.sliced(Utf8Bom.size());
    return decoded(bytes.toByteArray(), utf8);
}

QString tapeErrorReason(const TapeFileContent &content)
{
    return content.faults.empty() ? QString() : tapeFaultReason(content.faults.front());
}

QString tapeErrorReasonJa(const TapeFileContent &content)
{
    return content.faults.empty() ? QString() : tapeFaultReasonJa(content.faults.front());
}

QString tapeFaultReason(const TapeFault &fault)
{
    if (fault.emptyLine)
        return QStringLiteral("empty line (every line is one entry: text,step,sound)");
    if (fault.shortLine)
        return QStringLiteral("the line ends before its step and sound numbers (every line is "
                              "one entry: text,step,sound)");
    switch (fault.error) {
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
    case TapeReadError::BadText:
        return QStringLiteral("bytes that are no Shift-JIS character");
    case TapeReadError::MixedEncoding:
        return QStringLiteral(
            "a line in UTF-8 among lines in Shift-JIS (save the whole file in one of them)");
    case TapeReadError::BomNotUtf8:
        return QStringLiteral("a UTF-8 byte order mark, but this line is not UTF-8");
    case TapeReadError::Utf16:
        return QStringLiteral("UTF-16 text (save the file as Shift-JIS or UTF-8)");
    }
    return {};
}

QString tapeFaultReasonJa(const TapeFault &fault)
{
    if (fault.emptyLine)
        return QStringLiteral("空行があります（1行が1件：文,送り,音）");
    if (fault.shortLine)
        return QStringLiteral("送り・音の欄の前で行が終わっています（1行が1件：文,送り,音）");
    switch (fault.error) {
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
    case TapeReadError::BadText:
        return QStringLiteral("シフトJISの文字でないバイトがあります");
    case TapeReadError::MixedEncoding:
        return QStringLiteral("シフトJISの行の中にUTF-8の行があります（どちらかにそろえて保存）");
    case TapeReadError::BomNotUtf8:
        return QStringLiteral("UTF-8の印（BOM）がありますが、この行はUTF-8ではありません");
    case TapeReadError::Utf16:
        return QStringLiteral("UTF-16です（シフトJISかUTF-8で保存）");
    }
    return {};
}

TapeFileContent parseTapeFile(QByteArrayView bytes)
{
    TapeFileContent content;
    auto addFault = [&content](const TapeFault &fault) {
        if (content.faultCount++ == 0) {
            content.error = fault.error;
            content.failedLine = fault.line;
            content.emptyLine = fault.emptyLine;
        }
        if (content.faults.size() < size_t(TapeFileContent::MaxFaults))
            content.faults.push_back(fault);
    };
    // Text that is not in the encodings the file may have: nothing of it is read.
    if (isUtf16(bytes)) {
        // Its line ends are not the file's lines.
        addFault({1, TapeReadError::Utf16});
        return content;
    }
    if (bytes.startsWith(Utf8Bom) && !validUtf8(bytes.sliced(Utf8Bom.size()))) {
        content.lineCount = countTapeLines(bytes);
        addFault({lineAt(bytes, Utf8Bom.size() + firstNonUtf8(bytes.sliced(Utf8Bom.size()))),
                  TapeReadError::BomNotUtf8});
        return content;
    }
    content.utf8 = takeEncoding(bytes);
    bytes = bytes.first(usefulLength(bytes));
    content.lineCount = countTapeLines(bytes);
    if (content.lineCount == 0) {
        addFault({1, TapeReadError::NoLines});
        return content;
    }
    content.entries.reserve(size_t(content.lineCount));

    LineCounter lines(bytes);
    FieldReader reader(bytes);
    qint32 record = 0;
    while (!reader.atEnd()) {
        ++record;
        TapeRec rec;
        QByteArray text, step, snd;
        bool openQuote = false;
        const qsizetype recordStart = reader.pos();
        qsizetype at = recordStart;
        // Where the entry's line ended before its last field, and where the next line
        // starts: a fault of such an entry is its line's.
        qsizetype shortAt = -1, nextLine = -1;
        auto noteLineEnd = [&](qsizetype fieldStart) {
            if (shortAt < 0 && reader.endedLine() && !reader.atEnd()) {
                shortAt = fieldStart;
                nextLine = reader.pos();
            }
        };
        bool whole = reader.read(text, openQuote);
        const qsizetype textAt = reader.fieldStart();
        // An empty line: an empty text ended by its line end, at the start of a line.
        const bool emptyLine =
            whole && text.isEmpty() && reader.endedLine() &&
            (reader.fieldStart() == 0 || isLineEnd(bytes[reader.fieldStart() - 1]));
        if (whole)
            noteLineEnd(textAt);
        qsizetype stepAt = 0, sndAt = 0;
        if (whole) {
            whole = reader.read(step, openQuote);
            stepAt = reader.fieldStart();
            if (whole)
                noteLineEnd(stepAt);
        }
        if (whole) {
            whole = reader.read(snd, openQuote);
            sndAt = reader.fieldStart();
        }
        TapeReadError error = TapeReadError::None;
        if (!whole) {
            error = openQuote ? TapeReadError::OpenQuote : TapeReadError::PastEnd;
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
        if (error == TapeReadError::None) {
            rec.strTapeText = decoded(text, content.utf8);
            if (!content.utf8 && hasWideUtf8(text) && validUtf8(text))
                error = TapeReadError::MixedEncoding;
            else if (!content.utf8 && rec.strTapeText.contains(QChar(0xFFFD)))
                error = TapeReadError::BadText;
            if (error != TapeReadError::None)
                at = textAt;
        }
        if (error != TapeReadError::None) {
            TapeFault fault;
            fault.error = error;
            fault.emptyLine = emptyLine;
            fault.shortLine = !emptyLine && shortAt >= 0 && error != TapeReadError::BadText &&
                              error != TapeReadError::MixedEncoding;
            fault.line = lines.lineAt(emptyLine ? recordStart : fault.shortLine ? shortAt : at);
            if (content.faultCount == 0)
                content.failedRecord = record;
            addFault(fault);
            if (error == TapeReadError::TooManyEntries)
                break;
            // The rest of the file is read for its faults, from the line after this one.
            if (fault.shortLine || emptyLine)
                reader.seek(nextLine >= 0 ? nextLine : reader.pos());
            else
                reader.skipToLineStart();
            continue;
        }
        if (content.faultCount == 0)
            content.entries.push_back(std::move(rec));
    }
    return content;
}

} // namespace mdlM_Tape
