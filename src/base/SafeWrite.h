#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// The one way the programs write a file. The bytes go to a temporary beside the target
// (<name>.XXXXXX, the form StaleTemporaries sweeps), every byte is checked as it is written,
// the temporary is fsynced and renamed over the target, and the folder is fsynced. A short
// write, a full disk (ENOSPC) or a quota (EDQUOT) is an error naming the file: the old file
// stays as it was and the temporary is removed. A symbolic link at the target is replaced by
// the new file; the file it pointed to is never written.
//
// QSaveFile is not used: with Qt 6.4 its commit() reports success after its final buffered
// flush failed, and it writes through a link at the target.
namespace SafeWrite {

// What went wrong, for the file named; an empty path means nothing did.
struct Error
{
    QString path;
    int code = 0; // errno

    explicit operator bool() const { return !path.isEmpty(); }
    // "<path>: <system text>", for a tool's error output.
    QString describe() const;
    // The program's error number for this failure (a full disk is DiskFull).
    qint32 errNo() const;
    // The Japanese message a window shows: the file's name, then what went wrong.
    QString message() const;
    // The folder refused the file (no permission, a read-only disk, a folder of that name):
    // nothing was lost, the file cannot be kept there at all.
    bool folderRefused() const;
};

// One file written whole. Nothing replaces the target until commit() succeeded; a file
// destroyed without commit() removes its temporary.
class File
{
public:
    explicit File(QString path);
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Creates the temporary, after sweeping what killed saves of the same file left (unless
    // the caller sweeps by age itself, where another process may be writing the same file).
    enum class Sweep { Leftovers, None };
    bool open(Sweep sweep = Sweep::Leftovers);
    bool write(QByteArrayView bytes);
    // Flushes the temporary to the disk, renames it over the target, flushes the folder.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();

    const QString &path() const { return m_path; }
    const QString &temporaryPath() const { return m_temporary; }
    const Error &error() const { return m_error; }

    // For writers of a set: the temporary is written and flushed, but not renamed yet.
    bool finish();
    // The temporary name to use (chosen in advance by a set writer); open() then creates
    // exactly that file and fails if it exists.
    void useTemporary(const QString &temporaryPath) { m_temporary = temporaryPath; }
    // After finish(): the temporary now belongs to the set's journal and stays on the disk.
    void handOver() { m_temporary.clear(); }

private:
    bool fail(int code);

    QString m_path;
    QString m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    Error m_error;
};

// Writes a whole file; false with the error filled in when it failed.
bool writeFile(const QString &path, QByteArrayView bytes, Error *error = nullptr);

// A set of files that belong together (a route's fare data, announcements, review…) is
// replaced whole: after a kill at any moment each file of the set is old, or every one is
// new once the journal has been rolled forward. The journal (a small file in its own
// folder, named by the caller, ending in JournalSuffix) names every temporary and its
// target; it is written before the temporaries, marked complete once all of them are on the
// disk, and removed after the renames.
struct SetFile
{
    QString path;
    QByteArray bytes;
};

inline constexpr char JournalSuffix[] = ".journal";

bool replaceSet(const QString &journalPath, const std::vector<SetFile> &files,
                Error *error = nullptr);
// The same, and the files named in removals (in the folder of the journal or of a file of the
// set) are no longer there once the set is new: they go with the renames, or with the roll
// forward after a kill, and stay while the set is old.
bool replaceSet(const QString &journalPath, const std::vector<SetFile> &files,
                const QStringList &removals, Error *error = nullptr);

// What a killed set writer left in a folder: complete journals are rolled forward, the
// temporaries of incomplete ones removed, and the journals' own temporaries swept. Run it
// before reading or writing sets of that folder (a program start, an import). Returns the
// number of sets rolled forward.
int recoverSets(const QString &folder);

} // namespace SafeWrite
