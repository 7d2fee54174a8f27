/*
 * Reads a feed's CSV files record by record without holding a big file whole. Reader keeps a
 * window of bytes in m_bytes: next() asks parse() for one record, and when parse() runs into the
 * end of the window before the end of the file, fill() drops the consumed bytes, appends more and
 * the same record is parsed again. Fields pass through addField(), which checks the encoding and
 * removes control characters. start() has to run before column(), need() and forEach(), since it
 * takes the byte-order mark and the header, and forEach() measures each record against that
 * header.
 */
#include "import/GtfsCsv.h"

#include <QStringDecoder>

namespace GtfsCsv {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The text is copied only from the first control character on; until then out stays empty and the
// original is returned. For "ab", a BEL and "c", out becomes "ab" at index 2 and then takes the
// "c".
QString withoutControls(const QString &text, bool *changed)
{
    QString out;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isControl(text[i].unicode())) {
            if (!any) {
                out = text.left(i);
                any = true;
            }
        } else if (any) {
            out += text[i];
        }
    }
    if (changed)
        *changed = any;
    return any ? out : text;
}

Reader::Reader(Source source, qint64 size, const QString &fileName)
    : m_source(std::move(source))
    , m_size(size)
    , m_file(fileName)
{}

// With m_eof set from the start, parse() never reports a short record, so fill() is not reached
// and the empty m_source is never called.
Reader::Reader(const QByteArray &bytes, const QString &fileName)
    : m_bytes(bytes)
    , m_size(bytes.size())
    , m_eof(true)
    , m_file(fileName)
{}

bool Reader::fill()
{
    // A piece at least as big as what is at hand, so a long record is tried again only
    // a few times.
    constexpr qsizetype Piece = qsizetype(64) << 10;
    // m_base moves on by what is dropped, so m_base + m_pos stays the position in the file that
    // percentRead() uses. With 64 KiB of an unfinished record at hand another 64 KiB is asked for,
    // then 128 KiB, and so on.
    m_base += m_pos;
    m_bytes.remove(0, m_pos);
    m_pos = 0;
    const qsizetype had = m_bytes.size();
    const qsizetype want = std::max(Piece, had);
    m_bytes.resize(had + want);
    const qint64 got = m_source(m_bytes.data() + had, want, error);
    m_bytes.resize(had + std::max<qint64>(0, got));
    if (got < 0)
        return false;
    // Only a read of 0 bytes marks the end; a piece shorter than asked for does not.
    m_eof = got == 0;
    return true;
}

QString Reader::at(int line, const QString &reason) const
{
    return QStringLiteral("%1:%2: %3").arg(m_file).arg(line).arg(reason);
}

bool Reader::addField(const char *data, qsizetype size, int number, int line, std::size_t keep,
                      int &lastText)
{
    // Noted before the keep check, so that forEach() also learns of text in a surplus field that
    // is not stored.
    if (size > 0)
        lastText = number;
    if (m_fields.size() >= keep)
        return true;
    bool ascii = true;
    bool controls = false;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        ascii = ascii && b < 0x80;
        controls = controls || b < 0x20 || b == 0x7F;
    }
    QString text;
    if (ascii) {
        text = QString::fromLatin1(data, size);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(QByteArrayView(data, size));
        if (utf8.hasError()) {
            error = at(line, QStringLiteral("field %1 is not valid UTF-8").arg(number));
            return false;
        }
        controls = true; // C1 and the bidirectional marks are not single bytes
    }
    bool cleaned = false;
    if (controls)
        text = withoutControls(text, &cleaned);
    // Both vectors grow together, so that one column number serves for Record::field() and
    // Record::wasCleaned().
    m_fields.push_back(std::move(text));
    m_cleaned.push_back(cleaned);
    return true;
}

bool Reader::next(std::size_t keep, int &line, bool &done, int &count, int &lastText)
{
    while (true) {
        // parse() may have gone over many bytes and line breaks before it ran short, so position
        // and line are both put back; otherwise the second try would start inside the record and
        // count its lines twice.
        const qsizetype pos = m_pos;
        const int startLine = m_line;
        m_short = false;
        const bool read = parse(keep, line, done, count, lastText);
        if (!m_short)
            return read;
        // The record goes on past the bytes at hand: read on and take it again whole.
        m_pos = pos;
        m_line = startLine;
        if (!fill())
            return false;
    }
}

bool Reader::parse(std::size_t keep, int &line, bool &done, int &count, int &lastText)
{
    m_fields.clear();
    m_cleaned.clear();
    done = false;
    count = 0;
    lastText = 0;
    // m_bytes does not change during one parse(), so n and the data pointer taken below hold until
    // it returns; only next() calls fill(), between two tries.
    const qsizetype n = m_bytes.size();
    // True when at is past the bytes at hand but not past the file.
    auto cut = [&](qsizetype at) {
        if (at < n || m_eof)
            return false;
        m_short = true;
        return true;
    };
    // Blank lines between records are skipped.
    while (m_pos < n && (m_bytes[m_pos] == '\n' || m_bytes[m_pos] == '\r')) {
        if (m_bytes[m_pos] == '\n')
            ++m_line;
        ++m_pos;
    }
    if (cut(m_pos))
        return false;
    if (m_pos >= n) {
        done = true;
        return true;
    }
    line = m_line;
    const char *data = m_bytes.constData();
    QByteArray quoted;
    while (true) {
        if (++count > MaxColumns) {
            error = at(line, QStringLiteral("more than %1 fields").arg(MaxColumns));
            return false;
        }
        // A quoted field can span lines and move m_line on, so the line it began on is kept for
        // messages.
        const int fieldLine = m_line;
        auto tooLong = [&] {
            error = at(
                fieldLine,
                QStringLiteral("field %1 is longer than %2 bytes").arg(count).arg(MaxFieldBytes));
            return false;
        };
        if (cut(m_pos))
            return false;
        if (m_pos < n && data[m_pos] == '"') {
            ++m_pos;
            quoted.clear();
            while (true) {
                const qsizetype q = m_bytes.indexOf('"', m_pos);
                if (q < 0) {
                    if (cut(n))
                        return false;
                    error = at(fieldLine,
                               QStringLiteral("field %1: the quote is never closed").arg(count));
                    return false;
                }
                if (quoted.size() + (q - m_pos) > MaxFieldBytes)
                    return tooLong();
                for (qsizetype i = m_pos; i < q; ++i)
                    if (data[i] == '\n')
                        ++m_line;
                quoted.append(data + m_pos, q - m_pos);
                m_pos = q + 1;
                // The byte after a quote decides whether it closes the field or is the first of a
                // doubled pair, so it has to be at hand. For "a""b" the first stretch gives a, the
                // pair adds one quote, and the second stretch gives b: a"b.
                if (cut(m_pos))
                    return false;
                if (m_pos < n && data[m_pos] == '"') {
                    quoted.append('"');
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (m_pos < n && data[m_pos] != ',' && data[m_pos] != '\n' && data[m_pos] != '\r') {
                error =
                    at(m_line, QStringLiteral("field %1: text after the closing quote").arg(count));
                return false;
            }
            if (!addField(quoted.constData(), quoted.size(), count, fieldLine, keep, lastText))
                return false;
        } else {
            qsizetype i = m_pos;
            while (i < n && data[i] != ',' && data[i] != '\n' && data[i] != '\r') {
                if (data[i] == '"') {
                    error =
                        at(m_line,
                           QStringLiteral("field %1: a quote inside an unquoted field").arg(count));
                    return false;
                }
                // Tested before i moves on, so a field of exactly MaxFieldBytes passes and one
                // byte more fails.
                if (i - m_pos >= MaxFieldBytes)
                    return tooLong();
                ++i;
            }
            if (cut(i))
                return false;
            if (!addField(data + m_pos, i - m_pos, count, m_line, keep, lastText))
                return false;
            m_pos = i;
        }
        // The last record may end with the file instead of a line break.
        if (m_pos >= n)
            return true;
        const char c = data[m_pos];
        if (c == ',') {
            ++m_pos;
            continue;
        }
        // CR LF, LF, or a lone CR.
        if (c == '\r') {
            ++m_pos;
            // A CR as the last byte at hand may be half of a CR LF. Without waiting for the next
            // byte, the LF would be taken for a blank line by the next record and counted a second
            // time.
            if (cut(m_pos))
                return false;
        }
        if (m_pos < n && data[m_pos] == '\n')
            ++m_pos;
        ++m_line;
        return true;
    }
}

bool Reader::start()
{
    // A source may hand out fewer than three bytes at once, and the byte-order mark can only be
    // recognised whole.
    while (!m_eof && m_bytes.size() < 3)
        if (!fill())
            return false;
    if (m_base == 0 && m_pos == 0 && m_bytes.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    int line = 0, count = 0, lastText = 0;
    bool done = false;
    if (!next(MaxColumns, line, done, count, lastText))
        return false;
    if (done) {
        error = at(1, QStringLiteral("the file is empty (no header)"));
        return false;
    }
    m_header.clear();
    for (const QString &f : m_fields)
        m_header << f.trimmed().toLower();
    return true;
}

int Reader::column(const QString &name) const
{
    // Header names are stored in lower case, so name has to be given in lower case; of two equal
    // columns the first is found.
    return int(m_header.indexOf(name));
}

bool Reader::need(const QString &name, int &col)
{
    col = column(name);
    if (col < 0) {
        error = at(1, QStringLiteral("no column %1").arg(name));
        return false;
    }
    return true;
}

bool Reader::forEach(const std::function<bool(const Record &)> &visit)
{
    const auto columns = std::size_t(m_header.size());
    m_fields.reserve(columns);
    m_cleaned.reserve(columns);
    while (true) {
        int line = 0, count = 0, lastText = 0;
        bool done = false;
        if (!next(columns, line, done, count, lastText))
            return false;
        if (done)
            return true;
        // A trailing empty field or two (spreadsheets pad rows) is let through; a missing
        // or a surplus field with text is not.
        const int fields = count > int(columns) ? std::max(int(columns), lastText) : count;
        if (fields != int(columns)) {
            error = at(
                line, QStringLiteral("%1 fields where the header has %2").arg(fields).arg(columns));
            return false;
        }
        // The record points into vectors that the next record overwrites, so visit has to copy
        // what it wants to keep.
        const Record r{&m_fields, &m_cleaned, line};
        if (!visit(r))
            return false;
    }
}

} // namespace GtfsCsv
