#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The text files of a feed: CSV after RFC 4180 (fields in double quotes may hold commas,
// line breaks and doubled quotes), UTF-8 with or without a byte-order mark, lines ended by
// CR LF or LF. The first record names the columns; names are matched without case and
// without surrounding blanks.
namespace GtfsCsv {

struct Record
{
    // The fields of the record, as many as the header has.
    const std::vector<QString> *fields = nullptr;
    // The line the record starts on (1-based; the header is line 1).
    int line = 0;
    QString field(int column) const
    {
        return column >= 0 && column < int(fields->size()) ? (*fields)[std::size_t(column)]
                                                           : QString();
    }
};

class Reader
{
public:
    // fileName is used in messages only ("stops.txt:12: …").
    Reader(const QByteArray &bytes, const QString &fileName);

    // Reads the header; false with error for an empty file or a broken header.
    bool start();
    // Column of a name in the header, -1 when absent.
    int column(const QString &name) const;
    // The column, or false with error "FILE:1: no column NAME".
    bool need(const QString &name, int &column);
    // Calls visit for each record; false when a record is malformed (a quote not closed,
    // text after a closing quote, a quote inside an unquoted field, a field count that
    // differs from the header's, bytes that are not UTF-8) or when visit returns false.
    bool forEach(const std::function<bool(const Record &)> &visit);

    QString error;
    // How far the reading is, 0..100.
    int percentRead() const
    {
        return m_bytes.isEmpty() ? 100 : int(qint64(m_pos) * 100 / qint64(m_bytes.size()));
    }
    // "FILE:LINE: reason"
    QString at(int line, const QString &reason) const;

private:
    bool next(std::vector<QString> &fields, int &line, bool &done);

    const QByteArray &m_bytes;
    QString m_file;
    qsizetype m_pos = 0;
    int m_line = 1;
    QStringList m_header;
};

} // namespace GtfsCsv
