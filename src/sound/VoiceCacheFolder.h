#pragma once

#include <QString>

// Where the synthesised announcements of a run are kept: a folder of the run's own inside
// an owner-only folder of the user's (the runtime folder, else the cache folder). A run
// holds a lock on a file in its folder for as long as it lives, so a later start can tell
// the folders of runs that ended without their teardown (killed, crashed) from those of
// runs still going, whatever became of their process numbers, and remove them.
class VoiceCacheFolder
{
public:
    // The folder of all runs' folders, made when missing: $XDG_RUNTIME_DIR/mirasel-voice
    // when that can be used safely, else mirasel-voice in the user's cache folder. Empty
    // when neither can (a link, another owner's, not a folder).
    static QString base();

    // Makes this run's folder in base (base() when empty): owner-only, locked. Folders of
    // runs that are no longer running are removed first.
    explicit VoiceCacheFolder(const QString &base = QString());
    // Removes the folder and everything in it (links in it are removed, never followed).
    ~VoiceCacheFolder();
    VoiceCacheFolder(const VoiceCacheFolder &) = delete;
    VoiceCacheFolder &operator=(const VoiceCacheFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Removes the folders in base of runs no longer running: a folder of this user's, not a
    // link, whose lock nobody holds (or, older than a minute, that has none). Returns how
    // many were removed.
    static int sweep(const QString &base);

private:
    QString m_path;
    int m_lockFd = -1;
};
