#include "base/SafeWrite.h"

#include "base/ErrInfo.h"
#include "base/StaleTemporaries.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeWrite {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The folder's entry for a renamed file is on the disk only once the folder is flushed.
// Some file systems cannot flush a folder; the rename itself has happened then.
void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The same six letters and digits StaleTemporaries recognises.
QString randomTail()
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail(6, QLatin1Char('x'));
    for (QChar &c : tail)
        c = QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
    return tail;
}

bool isTemporaryOf(const QString &temporary, const QString &target)
{
    if (temporary.size() != target.size() + 7 || !temporary.startsWith(target) ||
        temporary.at(target.size()) != QLatin1Char('.'))
        return false;
    const QStringView tail = QStringView(temporary).right(6);
    return std::all_of(tail.begin(), tail.end(),
                       [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
}

// A regular file of this user, not a link: what a set's recovery may rename or remove.
bool ownRegularFile(const QString &path)
{
    struct stat st
    {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::getuid();
}

bool exists(const QString &path)
{
    struct stat st
    {};
    return ::lstat(encoded(path).constData(), &st) == 0 || errno != ENOENT;
}

// Set writers and recoveries of one folder run one at a time, across processes and threads
// (flock locks belong to an open file, so two opens conflict even within one process).
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

constexpr char JournalMagic[] = "mirasel file set";
constexpr char StatePending[] = "state pending";
constexpr char StateComplete[] = "state complete";
constexpr qint64 JournalLimit = 1 << 20;

struct Journal
{
    bool complete = false;
    std::vector<std::pair<QString, QString>> entries; // temporary, target
    QStringList removals;                             // whole paths
};

constexpr char RemoveTag[] = "remove";

QByteArray journalBytes(const Journal &journal)
{
    QByteArray out = QByteArray(JournalMagic) + '\n';
    out += QByteArray(journal.complete ? StateComplete : StatePending) + '\n';
    for (const auto &[temporary, target] : journal.entries)
        out += temporary.toUtf8() + '\t' + target.toUtf8() + '\n';
    for (const QString &removal : journal.removals)
        out += QByteArray(RemoveTag) + '\t' + removal.toUtf8() + '\n';
    out += "end\n";
    return out;
}

// A journal of ours, whole; anything else (a user's file of that name, a damaged one) is
// left alone.
bool readJournal(const QString &path, Journal &journal)
{
    if (!ownRegularFile(path))
        return false;
    QFile file(path);
    if (file.size() > JournalLimit || !file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 4 || lines[0] != JournalMagic || lines.last() != "" ||
        lines[lines.size() - 2] != "end")
        return false;
    if (lines[1] == StateComplete)
        journal.complete = true;
    else if (lines[1] != StatePending)
        return false;
    for (qsizetype i = 2; i < lines.size() - 2; ++i) {
        const qsizetype tab = lines[i].indexOf('\t');
        if (tab < 0)
            return false;
        const QString temporary = QString::fromUtf8(lines[i].left(tab));
        const QString target = QString::fromUtf8(lines[i].mid(tab + 1));
        if (temporary == QLatin1String(RemoveTag)) {
            journal.removals << target;
            continue;
        }
        // Only a temporary of its own target, so that a planted journal renames nothing else.
        if (!isTemporaryOf(temporary, target))
            return false;
        journal.entries.emplace_back(temporary, target);
    }
    // Removals only beside the journal or a file of its set, so that a planted journal
    // removes nothing elsewhere.
    QStringList folders{QFileInfo(path).absolutePath()};
    for (const auto &entry : journal.entries)
        folders << QFileInfo(entry.second).absolutePath();
    for (const QString &removal : journal.removals)
        if (!QFileInfo(removal).isAbsolute() ||
            !folders.contains(QFileInfo(removal).absolutePath()))
            return false;
    return true;
}

// The removals of a set that is new; those already gone are fine.
void removeAll(const QStringList &removals)
{
    QStringList folders;
    for (const QString &removal : removals) {
        if (::unlink(encoded(removal).constData()) == 0 && !folders.contains(folderOf(removal)))
            folders.append(folderOf(removal));
    }
    for (const QString &folder : folders)
        syncFolder(folder);
}

// Finishes or undoes the set of one journal, under the folder's lock. True when the set was
// rolled forward.
bool recoverJournal(const QString &journalPath)
{
    Journal journal;
    if (!readJournal(journalPath, journal))
        return false;
    QStringList folders;
    for (const auto &[temporary, target] : journal.entries) {
        if (!ownRegularFile(temporary))
            continue; // already renamed, or never created
        if (journal.complete)
            ::rename(encoded(temporary).constData(), encoded(target).constData());
        else
            ::unlink(encoded(temporary).constData());
        if (!folders.contains(folderOf(target)))
            folders.append(folderOf(target));
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    if (journal.complete)
        removeAll(journal.removals);
    ::unlink(encoded(journalPath).constData());
    syncFolder(folderOf(journalPath));
    return journal.complete;
}

} // namespace

QString Error::describe() const
{
    char buffer[256];
    const char *text = ::strerror_r(code, buffer, sizeof buffer);
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(text));
}

qint32 Error::errNo() const
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return ErrNo::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrNo::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return ErrNo::PathNotFound;
    default:
        return ErrNo::DeviceIoError;
    }
}

bool Error::folderRefused() const
{
    return code == EACCES || code == EPERM || code == EROFS || code == EISDIR;
}

QString Error::message() const
{
    return QStringLiteral("%1 に書き込めませんでした。元のファイルはそのままです。\n%2")
        .arg(QDir::toNativeSeparators(path), ErrorDescription(errNo()));
}

File::File(QString path)
    : m_path(std::move(path))
{}

File::~File()
{
    if (!m_committed)
        discard();
}

bool File::fail(int code)
{
    m_error = Error{m_path, code};
    discard();
    return false;
}

bool File::open(Sweep sweep)
{
    m_error = {};
    m_committed = false;
    const bool chosen = !m_temporary.isEmpty();
    if (!chosen && sweep == Sweep::Leftovers)
        StaleTemporaries::remove(m_path);
    constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        if (!chosen)
            m_temporary = m_path + QLatin1Char('.') + randomTail();
        // 0666 less the umask, as a new file of the user's would be.
        m_fd = ::open(encoded(m_temporary).constData(), Flags, 0666);
        if (m_fd < 0) {
            const int code = errno;
            if (code == EINTR || (code == EEXIST && !chosen && attempt < 100))
                continue;
            m_temporary.clear();
            m_error = Error{m_path, code};
            return false;
        }
    }
    // A file replaced keeps its permissions; a link at the target says nothing about them.
    struct stat old
    {};
    if (::lstat(encoded(m_path).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
    return true;
}

bool File::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return m_error ? false : fail(EBADF);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        done += n;
    }
    return true;
}

bool File::finish()
{
    if (m_fd < 0)
        return m_error ? false : fail(EBADF);
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    return true;
}

bool File::commit()
{
    if (!finish())
        return false;
    if (::rename(encoded(m_temporary).constData(), encoded(m_path).constData()) != 0)
        return fail(errno);
    m_committed = true;
    syncFolder(folderOf(m_path));
    return true;
}

void File::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty() && !m_committed)
        ::unlink(encoded(m_temporary).constData());
    m_temporary.clear();
}

bool writeFile(const QString &path, QByteArrayView bytes, Error *error)
{
    File file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

bool replaceSet(const QString &journalPath, const std::vector<SetFile> &files, Error *error)
{
    return replaceSet(journalPath, files, {}, error);
}

bool replaceSet(const QString &journalPath, const std::vector<SetFile> &files,
                const QStringList &removals, Error *error)
{
    const auto failed = [error](const Error &e) {
        if (error)
            *error = e;
        return false;
    };
    const FolderLock lock(folderOf(journalPath));
    // A set this journal left unfinished is finished (or undone) before it is written again.
    recoverJournal(journalPath);

    Journal journal;
    for (const SetFile &file : files) {
        if (file.path.contains(QLatin1Char('\n')) || file.path.contains(QLatin1Char('\t')))
            return failed(Error{file.path, EINVAL});
        StaleTemporaries::remove(file.path);
        // Whole paths, so that a recovery run from another folder finds the same files.
        const QString target = QFileInfo(file.path).absoluteFilePath();
        QString temporary;
        do
            temporary = target + QLatin1Char('.') + randomTail();
        while (exists(temporary));
        journal.entries.emplace_back(temporary, target);
    }
    const QString journalFolder = QFileInfo(journalPath).absolutePath();
    for (const QString &removal : removals) {
        const QString whole = QFileInfo(removal).absoluteFilePath();
        const QString folder = QFileInfo(whole).absolutePath();
        const bool beside =
            folder == journalFolder ||
            std::any_of(journal.entries.begin(), journal.entries.end(), [&folder](const auto &e) {
                return QFileInfo(e.second).absolutePath() == folder;
            });
        if (!beside || removal.contains(QLatin1Char('\n')) || removal.contains(QLatin1Char('\t')))
            return failed(Error{removal, EINVAL});
        journal.removals << whole;
    }
    // Named before they exist, so that a kill at any moment leaves nothing the next recovery
    // cannot find.
    Error e;
    if (!writeFile(journalPath, journalBytes(journal), &e))
        return failed(e);
    const auto undo = [&journalPath] {
        ::unlink(encoded(journalPath).constData());
        syncFolder(folderOf(journalPath));
    };

    std::vector<std::unique_ptr<File>> open;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto file = std::make_unique<File>(files[i].path);
        file->useTemporary(journal.entries[i].first);
        if (!file->open() || !file->write(files[i].bytes) || !file->finish()) {
            e = file->error();
            open.clear(); // removes the temporaries
            undo();
            return failed(e);
        }
        open.push_back(std::move(file));
    }
    journal.complete = true;
    if (!writeFile(journalPath, journalBytes(journal), &e)) {
        open.clear();
        undo();
        return failed(e);
    }
    // From here the set is new: a kill, or a rename that fails, leaves the journal to finish
    // the renames.
    for (auto &file : open)
        file->handOver();
    QStringList folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString &temporary = journal.entries[i].first;
        if (::rename(encoded(temporary).constData(), encoded(files[i].path).constData()) != 0)
            return failed(Error{files[i].path, errno}); // the journal stays for recovery
        if (!folders.contains(folderOf(files[i].path)))
            folders.append(folderOf(files[i].path));
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    removeAll(journal.removals);
    undo();
    return true;
}

int recoverSets(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    const FolderLock lock(folder);
    QDir dir(folder);
    const QString journalPattern = QStringLiteral("*") + QLatin1String(JournalSuffix);
    int rolled = 0;
    for (const QString &name : dir.entryList({journalPattern}, QDir::Files | QDir::Hidden)) {
        if (recoverJournal(dir.filePath(name)))
            ++rolled;
    }
    // A journal's own temporary, left by a kill while it was written.
    for (const QString &name :
         dir.entryList({journalPattern + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden))
        StaleTemporaries::remove(dir.filePath(name.chopped(7)));
    return rolled;
}

} // namespace SafeWrite
