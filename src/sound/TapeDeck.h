#pragma once

#include "sound/TapeFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mdlM_Tape {

// The pre-announcement settings as the options dialog holds them at the moment of a press.
struct PreAnnounceSettings
{
    bool always = true; // PreAnnounceByFlag: always (true) or by the entry's flag
    bool sync = true;   // PreAnnounceSync: the announcement starts after the sound
    QString sound;      // PreAnnounceSound, the always sound
    QString sound1, sound2, sound3;
};

// What one press of a tape button asks for, in the order it happens: the sound on its
// channel, then the entry's text.
struct TapeStep
{
    bool speak = false; // false: the position stopped at an end, nothing is spoken
    qint32 pos = 0;
    QString soundFile;  // empty: no sound
    QString soundAlias; // "S3" forward, "S2" back
    bool soundSync = false;
};

// The announcement table and the position on it: TapeData(1..TapeCount) and TapePos.
class TapeDeck
{
public:
    // Takes the image of the route's file (nullopt: it could not be read at all). True when
    // every line was read; on a failure TapeCount, TapeData and TapePos keep what the
    // interrupted load left: the count of the file's lines (0 for a missing or empty file,
    // whose table is not even recreated) and the entries before the failing one, with the
    // position on it.
    bool load(const std::optional<QByteArray> &bytes);

    // How the last load went: its line count, error, line and encoding (no entries).
    const TapeFileContent &lastRead() const { return m_lastRead; }

    TapeStep next(const PreAnnounceSettings &settings);
    TapeStep back(const PreAnnounceSettings &settings);

    qint32 pos() const { return m_pos; }
    qint32 count() const { return m_lastRead.lineCount; }
    // nStep, nSnd and the text of entry n; 0 (or empty) outside 1..TapeCount.
    qint16 step(qint32 n) const;
    qint16 snd(qint32 n) const;
    QString text(qint32 n) const;

private:
    const TapeRec *entry(qint32 n) const;
    static QString flagSound(const PreAnnounceSettings &settings, qint16 nSnd);

    std::vector<TapeRec> m_data; // entry n at n - 1
    qint32 m_pos = 0;
    TapeFileContent m_lastRead;
};

} // namespace mdlM_Tape
