#pragma once

#include <QString>

// Whether another running copy of the program works on the same file (its settings): a
// lock on a small file in the user's runtime folder (RuntimeFolder) whose name is made from
// the guarded file's absolute path, held for as long as the object lives. The system lets
// go of the lock when the process ends, however it ends, so a copy that crashed never
// keeps the next one out; a copy that ends normally removes the file as well.
class InstanceLock
{
public:
    enum class State {
        Held,          // this copy has the file
        HeldByAnother, // another running copy has it
        Unavailable,   // no runtime folder or no lock file: nobody can tell (why())
    };

    explicit InstanceLock(const QString &guardedPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return m_state; }
    QString why() const { return m_why; }
    QString lockPath() const { return m_lockPath; }

    // <runtime folder>/<program base name>-<hash of the guarded path>.lock; empty, with why,
    // when there is no safe runtime folder.
    static QString lockPathFor(const QString &guardedPath, QString *why = nullptr);

private:
    State m_state = State::Unavailable;
    QString m_why;
    QString m_lockPath;
    int m_fd = -1;
};
