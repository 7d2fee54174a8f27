/*
 * Splits the bytes of one CSV file into records and hands them to a visitor one at a time. start()
 * must run first: it takes the first record as the header, whose names column() and need() search
 * and whose length forEach() holds the later records to. Both start() and forEach() draw on
 * next(), which moves m_pos and m_line forward, so a Reader goes through its file once. The bytes
 * are held by reference and have to outlive it.
 */
#include "import/GtfsCsv.h"

#include <QStringDecoder>

namespace GtfsCsv {

Reader::Reader(const QByteArray &bytes, const QString &fileName)
    : m_bytes(bytes)
    , m_file(fileName)
{
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

QString Reader::at(int line, const QString &reason) const
{
    return QStringLiteral("%1:%2: %3").arg(m_file).arg(line).arg(reason);
}

// Fetches the next record. The end of the input is a true with done set; false means a malformed
// record, with error filled.
bool Reader::next(std::vector<QString> &fields, int &line, bool &done)
{
    fields.clear();
    done = false;
    const qsizetype n = m_bytes.size();
    // Blank lines between records are skipped.
    while (m_pos < n && (m_bytes[m_pos] == '\n' || m_bytes[m_pos] == '\r')) {
        if (m_bytes[m_pos] == '\n')
            ++m_line;
        ++m_pos;
    }
    if (m_pos >= n) {
        done = true;
        return true;
    }
    // Taken before any field is read, since a line break inside quotes moves m_line on.
    line = m_line;
    QByteArray field;
    const char *data = m_bytes.constData();
    // Ends one field. The conversion to QString is what runs the decoder, so hasError() means
    // something only after it.
    auto finish = [&](int fieldLine) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(field);
        if (utf8.hasError()) {
            error =
                at(fieldLine, QStringLiteral("field %1 is not valid UTF-8").arg(fields.size() + 1));
            return false;
        }
        fields.push_back(std::move(text));
        field.clear();
        return true;
    };
    while (true) {
        if (m_pos < n && data[m_pos] == '"') {
            const int openLine = m_line;
            ++m_pos;
            while (true) {
                const qsizetype q = m_bytes.indexOf('"', m_pos);
                if (q < 0) {
                    error = at(openLine, QStringLiteral("field %1: the quote is never closed")
                                             .arg(fields.size() + 1));
                    return false;
                }
                for (qsizetype i = m_pos; i < q; ++i)
                    if (data[i] == '\n')
                        ++m_line;
                field.append(data + m_pos, q - m_pos);
                m_pos = q + 1;
                // Two quotes in a row stand for one: "a""b" adds a, then a quote, then b, and
                // gives a"b.
                if (m_pos < n && data[m_pos] == '"') {
                    field.append('"');
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (m_pos < n && data[m_pos] != ',' && data[m_pos] != '\n' && data[m_pos] != '\r') {
                error = at(m_line, QStringLiteral("field %1: text after the closing quote")
                                       .arg(fields.size() + 1));
                return false;
            }
        } else {
            qsizetype i = m_pos;
            while (i < n && data[i] != ',' && data[i] != '\n' && data[i] != '\r') {
                if (data[i] == '"') {
                    error = at(m_line, QStringLiteral("field %1: a quote inside an unquoted field")
                                           .arg(fields.size() + 1));
                    return false;
                }
                ++i;
            }
            field.append(data + m_pos, i - m_pos);
            m_pos = i;
        }
        if (!finish(m_line))
            return false;
        // The last record may end without a line break. After a final comma the loop runs once
        // more with nothing left, so "a," gives two fields, the second empty.
        if (m_pos >= n)
            return true;
        const char c = data[m_pos];
        if (c == ',') {
            ++m_pos;
            continue;
        }
        // CR LF, LF, or a lone CR.
        if (c == '\r')
            ++m_pos;
        if (m_pos < n && data[m_pos] == '\n')
            ++m_pos;
        ++m_line;
        return true;
    }
}

bool Reader::start()
{
    std::vector<QString> fields;
    int line = 0;
    bool done = false;
    if (!next(fields, line, done))
        return false;
    if (done) {
        error = at(1, QStringLiteral("the file is empty (no header)"));
        return false;
    }
    // Lower-cased here while column() compares exactly, so callers must pass lower-case names: a
    // header " Stop_ID" is found as stop_id.
    m_header.clear();
    for (const QString &f : fields)
        m_header << f.trimmed().toLower();
    return true;
}

int Reader::column(const QString &name) const
{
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
    std::vector<QString> fields;
    fields.reserve(std::size_t(m_header.size()));
    while (true) {
        int line = 0;
        bool done = false;
        if (!next(fields, line, done))
            return false;
        if (done)
            return true;
        // A trailing empty field or two (spreadsheets pad rows) is let through; a missing
        // or a surplus field with text is not.
        while (fields.size() > std::size_t(m_header.size()) && fields.back().isEmpty())
            fields.pop_back();
        if (fields.size() != std::size_t(m_header.size())) {
            error = at(line, QStringLiteral("%1 fields where the header has %2")
                                 .arg(fields.size())
                                 .arg(m_header.size()));
            return false;
        }
        // One vector serves all records and the Record points into it, so a visitor has to copy
        // what it wants to keep.
        const Record r{&fields, line};
        // A false from visit leaves error as it is; the reason is then the visitor's to give.
        if (!visit(r))
            return false;
    }
}

} // namespace GtfsCsv
