/*
 * Gives access to the files of a feed that is either a plain folder or a zip archive, under the
 * same names in both cases. Opening builds the table of entries, and later lookups go through that
 * table, so a name it does not list is not found. A file can be read in one go or through a stream
 * in pieces; for an archive both share the entry checks, inflate with zlib and compare size and
 * CRC-32 with the central directory. The archive is opened again for each entry, so it has to stay
 * unchanged at its path.
 */
#include "import/FeedArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <limits>

namespace {

constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 LocalSignature = 0x04034b50;
constexpr qint64 EndRecordSize = 22;
// The end record sits within its own size plus the longest comment from the file's end.
constexpr qint64 EndSearchBytes = EndRecordSize + 0xFFFF;
// These caps bound what is read on the word of the end record, whose size field alone could ask
// for almost 4 GiB.
constexpr int MaxEntries = 10000;
constexpr qint64 MaxCentralBytes = qint64(16) << 20;

// The bytes pass through quint8 because char may be signed, and 0x80 and above would then fill the
// high bits with ones. Callers make sure that at + 1 lies inside b. The bytes 50 4B give 0x4B50.
quint16 le16(const QByteArray &b, qint64 at)
{
    return quint16(quint16(static_cast<quint8>(b[at])) |
                   quint16(quint16(static_cast<quint8>(b[at + 1])) << 8));
}
quint32 le32(const QByteArray &b, qint64 at)
{
    return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16);
}

// A plain name of a feed file: no folder part, no dots in front.
bool isFeedFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.startsWith(u'.');
}

} // namespace

// The table is emptied first, and for an archive it is filled only after the whole directory has
// been read, so a failed open leaves no entries. A feed without stops.txt opens too; callers have
// to ask for the files they need.
bool FeedArchive::open(const QString &path, QString &error)
{
    m_path = path;
    m_entries.clear();
    const QFileInfo info(path);
    if (info.isDir()) {
        m_zip = false;
        const QDir dir(path);
        for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Readable))
            if (isFeedFileName(f.fileName()))
                m_entries[f.fileName()] = Entry{};
        return true;
    }
    m_zip = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const qint64 fileSize = file.size();
    if (fileSize < EndRecordSize) {
        error = QStringLiteral("%1: not a folder or a zip file").arg(path);
        return false;
    }
    const qint64 tailStart = std::max<qint64>(0, fileSize - EndSearchBytes);
    file.seek(tailStart);
    const QByteArray tail = file.read(fileSize - tailStart);
    qint64 end = -1;
    // Searches backwards and accepts a signature only where the comment length after it reaches
    // exactly to the end of the file, so that the same four bytes inside a comment are not easily
    // taken for the record. Without a comment the first position fits.
    for (qint64 i = tail.size() - EndRecordSize; i >= 0; --i)
        if (le32(tail, i) == EndSignature &&
            i + EndRecordSize + le16(tail, i + 20) == tail.size()) {
            end = i;
            break;
        }
    if (end < 0) {
        error = QStringLiteral("%1: not a folder or a zip file").arg(path);
        return false;
    }
    const quint16 count = le16(tail, end + 10);
    const quint32 centralSize = le32(tail, end + 12);
    const quint32 centralOffset = le32(tail, end + 16);
    // All ones in these fields is how ZIP64 says that the real value stands in another record.
    if (count == 0xFFFF || centralOffset == 0xFFFFFFFF) {
        error = QStringLiteral("%1: ZIP64 archives are not read").arg(path);
        return false;
    }
    // The sum is made in 64 bits, as two 32-bit fields could wrap round and pass the test.
    if (count > MaxEntries || centralSize > MaxCentralBytes ||
        qint64(centralOffset) + qint64(centralSize) > fileSize) {
        error = QStringLiteral("%1: the zip directory is damaged").arg(path);
        return false;
    }
    file.seek(centralOffset);
    const QByteArray central = file.read(centralSize);
    if (central.size() != qint64(centralSize)) {
        error = QStringLiteral("%1: the zip directory is cut off").arg(path);
        return false;
    }

    // Feed files either at the top of the archive or all in one folder inside it.
    std::map<QString, std::map<QString, Entry>> byFolder;
    qint64 at = 0;
    for (int k = 0; k < count; ++k) {
        // A central record has 46 fixed bytes, then name, extra field and comment. The fixed part
        // is checked before its fields are read, the full length before the name is taken.
        if (at + 46 > central.size() || le32(central, at) != CentralSignature) {
            error = QStringLiteral("%1: the zip directory is damaged").arg(path);
            return false;
        }
        // Sizes and checksum come from here and not from the local header, where a zip written as
        // a stream may leave them zero.
        Entry e;
        e.flags = le16(central, at + 8);
        e.method = le16(central, at + 10);
        e.crc = le32(central, at + 16);
        e.compressedSize = le32(central, at + 20);
        e.size = le32(central, at + 24);
        const quint16 nameLength = le16(central, at + 28);
        const quint16 extraLength = le16(central, at + 30);
        const quint16 commentLength = le16(central, at + 32);
        e.localOffset = le32(central, at + 42);
        if (at + 46 + nameLength + extraLength + commentLength > central.size()) {
            error = QStringLiteral("%1: the zip directory is damaged").arg(path);
            return false;
        }
        const QString name = QString::fromUtf8(central.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;
        if (name.endsWith(u'/'))
            continue;
        // feed/stops.txt splits into feed and stops.txt. Without a slash lastIndexOf gives -1, so
        // the folder is empty and mid(0) is the whole name.
        const qsizetype slash = name.lastIndexOf(u'/');
        const QString folder = slash < 0 ? QString() : name.left(slash);
        const QString base = name.mid(slash + 1);
        if (!isFeedFileName(base) || folder.contains(u'\\') || folder.startsWith(u'/') ||
            folder.split(u'/').contains(QStringLiteral("..")))
            continue;
        byFolder[folder][base] = e;
    }
    // The folder that holds stops.txt, the top one first.
    for (const auto &[folder, entries] : byFolder)
        if (entries.count(QStringLiteral("stops.txt")) && (m_entries.empty() || folder.isEmpty()))
            m_entries = entries;
    // Without a stops.txt the top-level files are still listed, so they can be asked for.
    if (m_entries.empty() && byFolder.count(QString()))
        m_entries = byFolder[QString()];
    return true;
}

bool FeedArchive::has(const QString &name) const
{
    return m_entries.count(name) > 0;
}

// A missing file and an empty one both give 0; has tells them apart. For an archive this is the
// size the directory states, which only reading the entry confirms.
qint64 FeedArchive::size(const QString &name) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return 0;
    return m_zip ? qint64(it->second.size) : QFileInfo(QDir(m_path).filePath(name)).size();
}

// On success file is open at the entry's first packed byte. Refusals that need only the
// directory's data come before the archive is opened.
bool FeedArchive::openEntryData(const QString &archivePath, const Entry &e, const QString &where,
                                QFile &file, QString &error)
{
    if (e.flags & 1) {
        error = where + QStringLiteral(": encrypted entries are not read");
        return false;
    }
    if (e.method != 0 && e.method != 8) {
        error = where + QStringLiteral(": compression method %1 is not read").arg(e.method);
        return false;
    }
    if (qint64(e.size) > MaxFileBytes) {
        error = where + QStringLiteral(": larger than %1 MiB").arg(MaxFileBytes >> 20);
        return false;
    }
    file.setFileName(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(archivePath, file.errorString());
        return false;
    }
    const qint64 fileSize = file.size();
    if (qint64(e.localOffset) + 30 > fileSize || !file.seek(e.localOffset)) {
        error = where + QStringLiteral(": the entry lies outside the archive");
        return false;
    }
    const QByteArray local = file.read(30);
    if (local.size() != 30 || le32(local, 0) != LocalSignature) {
        error = where + QStringLiteral(": the entry's header is damaged");
        return false;
    }
    // The lengths are read again from the local header, as its extra field may differ from the
    // central one. An entry at 100 with a 9-byte name and no extra field has its data at 100 + 30
    // + 9 = 139.
    const qint64 dataStart = qint64(e.localOffset) + 30 + le16(local, 26) + qint64(le16(local, 28));
    if (dataStart + qint64(e.compressedSize) > fileSize || !file.seek(dataStart)) {
        error = where + QStringLiteral(": the entry lies outside the archive");
        return false;
    }
    return true;
}

bool FeedArchive::read(const QString &name, QByteArray &bytes, QString &error) const
{
    bytes.clear();
    const auto it = m_entries.find(name);
    if (it == m_entries.end()) {
        error = QStringLiteral("%1: the feed has no %2").arg(m_path, name);
        return false;
    }
    if (!m_zip) {
        QFile file(QDir(m_path).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
        if (file.size() > MaxFileBytes) {
            error = QStringLiteral("%1: larger than %2 MiB")
                        .arg(file.fileName())
                        .arg(MaxFileBytes >> 20);
            return false;
        }
        bytes = file.readAll();
        return true;
    }
    const Entry &e = it->second;
    const QString where = QStringLiteral("%1(%2)").arg(m_path, name);
    QFile file;
    if (!openEntryData(m_path, e, where, file, error))
        return false;
    const QByteArray packed = file.read(e.compressedSize);
    if (packed.size() != qint64(e.compressedSize)) {
        error = where + QStringLiteral(": the entry is cut off");
        return false;
    }
    if (e.method == 0) {
        if (e.compressedSize != e.size) {
            error = where + QStringLiteral(": the entry's sizes disagree");
            return false;
        }
        bytes = packed;
    } else {
        z_stream z{};
        // Negative window bits select raw deflate: zip data carry no zlib header or checksum, so
        // the CRC is compared separately below.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            error = where + QStringLiteral(": cannot inflate");
            return false;
        }
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        z.avail_in = uInt(packed.size());
        // One spare byte shows an entry that inflates to more than it says.
        QByteArray out(qsizetype(e.size) + 1, Qt::Uninitialized);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        // Z_FINISH expects the whole entry in one call. For a stated size of 10 the buffer has 11
        // bytes: an entry of 11 ends with produced at 11, one of 12 runs out of room before
        // Z_STREAM_END, and both are refused.
        const int rc = inflate(&z, Z_FINISH);
        const auto produced = qsizetype(z.total_out);
        inflateEnd(&z);
        if (rc != Z_STREAM_END || produced != qsizetype(e.size)) {
            error = where + QStringLiteral(": the compressed data are damaged");
            bytes.clear();
            return false;
        }
        out.truncate(produced);
        bytes = out;
    }
    const auto crc =
        quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                      uInt(bytes.size())));
    if (crc != e.crc) {
        error = where + QStringLiteral(": the entry's checksum does not match");
        bytes.clear();
        return false;
    }
    return true;
}

// Holds copies of what a stream needs after open, so the FeedArchive need not outlive it. zlib
// keeps a pointer back to z, so a State must stay at its address once the inflater is set up.
struct FeedArchive::Stream::State
{
    QFile file;
    QString where;
    bool zip = false;
    bool deflated = false;
    // Set only after inflateInit2 succeeded, so the destructor ends just what was begun.
    bool inflating = false;
    bool ended = false;
    z_stream z{};
    // z.next_in points into this buffer between reads, so it may change only once avail_in is 0.
    QByteArray in;
    qint64 packedLeft = 0; // compressed bytes not yet read from the archive
    qint64 size = 0;       // what the entry says it inflates to
    qint64 produced = 0;
    quint32 expectedCrc = 0;
    quint32 crc = 0;
    ~State()
    {
        if (inflating)
            inflateEnd(&z);
    }
};

FeedArchive::Stream::Stream() = default;
FeedArchive::Stream::~Stream() = default;

bool FeedArchive::Stream::open(const FeedArchive &archive, const QString &name, QString &error)
{
    // A fresh State drops the file and inflater of an earlier open.
    m = std::make_unique<State>();
    const auto it = archive.m_entries.find(name);
    if (it == archive.m_entries.end()) {
        error = QStringLiteral("%1: the feed has no %2").arg(archive.m_path, name);
        return false;
    }
    if (!archive.m_zip) {
        m->file.setFileName(QDir(archive.m_path).filePath(name));
        if (!m->file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1: %2").arg(m->file.fileName(), m->file.errorString());
            return false;
        }
        if (m->file.size() > MaxFileBytes) {
            error = QStringLiteral("%1: larger than %2 MiB")
                        .arg(m->file.fileName())
                        .arg(MaxFileBytes >> 20);
            return false;
        }
        m->where = m->file.fileName();
        return true;
    }
    const Entry &e = it->second;
    m->zip = true;
    m->where = QStringLiteral("%1(%2)").arg(archive.m_path, name);
    const QString &where = m->where;
    QFile &file = m->file;
    if (!openEntryData(archive.m_path, e, where, file, error))
        return false;
    if (e.method == 0 && e.compressedSize != e.size) {
        error = where + QStringLiteral(": the entry's sizes disagree");
        return false;
    }
    m->deflated = e.method == 8;
    m->packedLeft = qint64(e.compressedSize);
    m->size = qint64(e.size);
    m->expectedCrc = e.crc;
    m->crc = quint32(crc32(0L, Z_NULL, 0));
    if (m->deflated) {
        if (inflateInit2(&m->z, -MAX_WBITS) != Z_OK) {
            error = where + QStringLiteral(": cannot inflate");
            return false;
        }
        m->inflating = true;
    }
    return true;
}

// Returns the bytes put into to, 0 at the end and -1 on failure. An archive entry's checksum is
// judged only by the call that finds the end, so a caller has to read until 0 before relying on
// the data. max must be above zero.
qint64 FeedArchive::Stream::read(char *to, qint64 max, QString &error)
{
    State &s = *m;
    if (!s.zip) {
        const qint64 n = s.file.read(to, max);
        if (n < 0)
            error = QStringLiteral("%1: %2").arg(s.where, s.file.errorString());
        return n;
    }
    auto damaged = [&] {
        error = s.where + QStringLiteral(": the compressed data are damaged");
        return qint64(-1);
    };
    if (s.ended) {
        if (s.produced != s.size)
            return damaged();
        if (s.crc != s.expectedCrc) {
            error = s.where + QStringLiteral(": the entry's checksum does not match");
            return -1;
        }
        return 0;
    }
    qint64 n = 0;
    if (!s.deflated) {
        // An empty stored entry gives want 0: nothing is read, ended is set at once and the call
        // at the bottom makes the final checks.
        const qint64 want = std::min(max, s.packedLeft);
        n = want > 0 ? s.file.read(to, want) : 0;
        if (n < 0 || (want > 0 && n == 0)) {
            error = s.where + QStringLiteral(": the entry is cut off");
            return -1;
        }
        s.packedLeft -= n;
        s.produced += n;
        s.ended = s.packedLeft == 0;
    } else {
        // One spare byte past the stated size shows an entry that inflates to more.
        const qint64 room = std::min(max, s.size + 1 - s.produced);
        // inflate may take input without giving output, so this goes on until there is a byte or
        // the stream ends; returning 0 earlier would look like the end. With size 10 and 10
        // produced, room is still 1, enough to reach the end marker or catch an eleventh byte.
        while (n == 0 && !s.ended) {
            if (s.z.avail_in == 0 && s.packedLeft > 0) {
                s.in.resize(qsizetype(std::min<qint64>(s.packedLeft, qint64(64) << 10)));
                const qint64 got = s.file.read(s.in.data(), s.in.size());
                if (got <= 0) {
                    error = s.where + QStringLiteral(": the entry is cut off");
                    return -1;
                }
                s.packedLeft -= got;
                s.z.next_in = reinterpret_cast<Bytef *>(s.in.data());
                s.z.avail_in = uInt(got);
            }
            if (room <= 0)
                return damaged();
            s.z.next_out = reinterpret_cast<Bytef *>(to);
            s.z.avail_out = uInt(room);
            const int rc = inflate(&s.z, Z_NO_FLUSH);
            n = room - qint64(s.z.avail_out);
            // Z_BUF_ERROR means no progress and is accepted only when the input is used up and
            // more can be fetched. With nothing left to fetch and no end marker seen the entry is
            // damaged, and stopping keeps the loop from running forever.
            if (rc == Z_STREAM_END)
                s.ended = true;
            else if (rc != Z_OK && !(rc == Z_BUF_ERROR && s.z.avail_in == 0 && s.packedLeft > 0))
                return damaged();
            else if (n == 0 && s.z.avail_in == 0 && s.packedLeft == 0)
                return damaged();
        }
        s.produced += n;
        if (s.produced > s.size)
            return damaged();
    }
    s.crc = quint32(crc32(s.crc, reinterpret_cast<const Bytef *>(to), uInt(n)));
    // n is 0 here only once the entry has ended, so the second call makes the final checks and
    // goes no deeper.
    if (n == 0)
        return read(to, max, error);
    return n;
}
