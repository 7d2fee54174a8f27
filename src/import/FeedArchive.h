#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

class QFile;

// Where a feed's text files come from: a folder, or a .zip file read through its central
// directory (stored and deflated entries, no ZIP64, no encryption). Only the plain file
// names of the feed are ever looked up, so nothing outside the folder or the archive can
// be named; an archive whose files all sit in one folder inside it is read from there.
// Every size is checked against the archive's own size and a bound before anything is
// allocated or inflated, and each inflated entry must match its stored size and CRC.
class FeedArchive
{
public:
    // Largest file of a feed taken, inflated (stop_times.txt of a big city).
    static constexpr qint64 MaxFileBytes = qint64(512) << 20;

    // False with a reason when the path is neither a folder nor a readable zip file.
    bool open(const QString &path, QString &error);

    // True when the feed has the file (e.g. "stops.txt").
    bool has(const QString &name) const;
    // The file's size, as the folder or the archive's directory gives it (0 for none).
    qint64 size(const QString &name) const;
    // The file's bytes; false with a reason for a broken entry or a read error.
    bool read(const QString &name, QByteArray &bytes, QString &error) const;

    // One file read from its start in pieces, so that a big file is never held whole; the
    // same checks as read(), the size and the CRC of an entry checked at its end.
    class Stream
    {
    public:
        Stream();
        ~Stream();
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;
        // False with a reason, as read() gives it.
        bool open(const FeedArchive &archive, const QString &name, QString &error);
        // Up to max bytes into to: how many, 0 at the end, -1 with a reason.
        qint64 read(char *to, qint64 max, QString &error);

    private:
        struct State;
        std::unique_ptr<State> m;
    };

    // The feed as the user named it (for messages).
    QString path() const { return m_path; }

private:
    struct Entry
    {
        quint16 method = 0;
        quint16 flags = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };
    // Checks what the entry's header says and leaves file open at the entry's first data
    // byte; false with the reason, named by where, otherwise.
    static bool openEntryData(const QString &archivePath, const Entry &e, const QString &where,
                              QFile &file, QString &error);
    QString m_path;
    bool m_zip = false;
    // By plain file name (folder entries: the name alone).
    std::map<QString, Entry> m_entries;
};
