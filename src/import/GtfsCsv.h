#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

// The text files of a feed: CSV after RFC 4180 (fields in double quotes may hold commas,
// line breaks and doubled quotes), UTF-8 with or without a byte-order mark, lines ended by
// CR LF or LF. The first record names the columns; names are matched without case and
// without surrounding blanks.
//
// What one file can make the reader hold is bounded: a header of at most MaxColumns
// columns, a record of at most MaxColumns fields of which no more than the header's count
// are kept, a field of at most MaxFieldBytes. Control characters (C0, DEL, C1 and the
// bidirectional controls) never reach the fields: they are removed, and the record says
// which of its fields lost some.
namespace GtfsCsv {

constexpr int MaxColumns = 256;
constexpr qsizetype MaxFieldBytes = qsizetype(64) << 10;

// True for the characters taken out of feed text: C0 controls (line breaks and tabs too),
// DEL, C1 controls and the marks that reorder text on a terminal or in a window (U+061C,
// U+200E, U+200F, U+202A..U+202E, U+2066..U+2069).
bool isControl(char32_t c);
// The text without those characters; changed tells whether any went.
QString withoutControls(const QString &text, bool *changed = nullptr);

struct Record
{
    // The fields of the record, as many as the header has.
    const std::vector<QString> *fields = nullptr;
    // Per field: true when control characters were removed from it.
    const std::vector<bool> *cleaned = nullptr;
    // The line the record starts on (1-based; the header is line 1).
    int line = 0;
    QString field(int column) const
    {
        return column >= 0 && column < int(fields->size()) ? (*fields)[std::size_t(column)]
                                                           : QString();
    }
    bool wasCleaned(int column) const
    {
        return column >= 0 && column < int(cleaned->size()) && (*cleaned)[std::size_t(column)];
    }
};

class Reader
{
public:
    // Gives up to max bytes of the file into to: how many, 0 at its end, -1 with a reason.
    using Source = std::function<qint64(char *to, qint64 max, QString &error)>;

    // fileName is used in messages only ("stops.txt:12: …"). The file is read from source
    // in pieces as the records need it; size is what it is expected to hold (for
    // percentRead).
    Reader(Source source, qint64 size, const QString &fileName);
    // A file already in memory.
    Reader(const QByteArray &bytes, const QString &fileName);

    // Reads the header; false with error for an empty file or a broken header.
    bool start();
    // Column of a name in the header, -1 when absent.
    int column(const QString &name) const;
    // The column, or false with error "FILE:1: no column NAME".
    bool need(const QString &name, int &column);
    // Calls visit for each record; false when a record is malformed (a quote not closed,
    // text after a closing quote, a quote inside an unquoted field, a field count that
    // differs from the header's, a field or a record over the bounds, bytes that are not
    // UTF-8) or when visit returns false.
    bool forEach(const std::function<bool(const Record &)> &visit);

    QString error;
    // How far the reading is, 0..100.
    int percentRead() const
    {
        return m_size <= 0 ? 100 : int(std::min<qint64>(100, (m_base + m_pos) * 100 / m_size));
    }
    // "FILE:LINE: reason"
    QString at(int line, const QString &reason) const;
    // The bytes the file is expected to hold.
    qint64 size() const { return m_size; }

private:
    // The next record's fields, at most keep of them stored; count is how many it has and
    // lastText the 1-based number of its last field with text in it.
    bool next(std::size_t keep, int &line, bool &done, int &count, int &lastText);
    // One try at the next record on the bytes at hand; sets m_short instead when it runs
    // into their end before the file's.
    bool parse(std::size_t keep, int &line, bool &done, int &count, int &lastText);
    // Drops the bytes before m_pos and reads on; false with error on a read error.
    bool fill();
    bool addField(const char *data, qsizetype size, int number, int line, std::size_t keep,
                  int &lastText);

    Source m_source;
    // The bytes at hand: the file from m_base on, m_pos into them.
    QByteArray m_bytes;
    qint64 m_base = 0;
    qint64 m_size = 0;
    bool m_eof = false;
    bool m_short = false;
    QString m_file;
    qsizetype m_pos = 0;
    int m_line = 1;
    QStringList m_header;
    std::vector<QString> m_fields;
    std::vector<bool> m_cleaned;
};

} // namespace GtfsCsv
