/*
 * Holds the announcement table and turns each forward or back press into a TapeStep for the caller
 * to carry out; nothing is played here. load fills the table and sets the position, next and back
 * move it, and the lookups go through entry, which answers null outside the table.
 */
#include "sound/TapeDeck.h"

#include <utility>

namespace mdlM_Tape {

bool TapeDeck::load(const std::optional<QByteArray> &bytes)
{
    // Cleared first, so that count() is 0 when there are no bytes, though m_data and m_pos keep
    // their old values.
    m_lastRead = {};
    if (!bytes)
        return false;
    TapeFileContent content = parseTapeFile(*bytes);
    std::vector<TapeRec> entries = std::move(content.entries);
    m_lastRead = std::move(content);
    m_lastRead.entries.clear();
    if (m_lastRead.error == TapeReadError::NoLines)
        return false;
    // Sized by the file's lines, not by the entries read, so those after a failure exist but are
    // blank.
    m_data.assign(size_t(count()), TapeRec{});
    m_pos = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        m_data[i] = std::move(entries[i]);
    if (m_lastRead.error != TapeReadError::None) {
        m_pos = m_lastRead.failedRecord;
        return false;
    }
    m_pos = 0;
    return true;
}

const TapeRec *TapeDeck::entry(qint32 n) const
{
    // n < 1 is tested first, so the cast never sees a negative number.
    if (n < 1 || n > count() || size_t(n) > m_data.size())
        return nullptr;
    return &m_data[size_t(n - 1)];
}

qint16 TapeDeck::step(qint32 n) const
{
    const TapeRec *rec = entry(n);
    return rec ? rec->nStep : 0;
}

qint16 TapeDeck::snd(qint32 n) const
{
    const TapeRec *rec = entry(n);
    return rec ? rec->nSnd : 0;
}

QString TapeDeck::text(qint32 n) const
{
    const TapeRec *rec = entry(n);
    return rec ? rec->strTapeText : QString();
}

QString TapeDeck::flagSound(const PreAnnounceSettings &settings, qint16 nSnd)
{
    switch (nSnd) {
    case 1:
        return settings.sound1;
    case 2:
        return settings.sound2;
    case 3:
        return settings.sound3;
    default:
        return QString();
    }
}

// With 3 entries, presses from 0 speak 1, 2 and 3; a fourth stays on 3 with speak false.
TapeStep TapeDeck::next(const PreAnnounceSettings &settings)
{
    TapeStep s;
    // A position left past the end by a failed load comes back to the last entry.
    if (m_pos >= count()) {
        m_pos = count();
        s.pos = m_pos;
        return s;
    }
    ++m_pos;
    s.speak = true;
    s.pos = m_pos;
    s.soundFile = settings.always ? settings.sound : flagSound(settings, snd(m_pos));
    s.soundAlias = QStringLiteral("S3");
    s.soundSync = settings.sync;
    return s;
}

// From 2 it moves to 1 and speaks; from 1 or 0 it ends on 1 silently. Unlike next, it goes by the
// entry's flag even when settings.always is set.
TapeStep TapeDeck::back(const PreAnnounceSettings &settings)
{
    TapeStep s;
    if (m_pos - 1 < 1) {
        m_pos = 1;
        s.pos = m_pos;
        return s;
    }
    --m_pos;
    s.speak = true;
    s.pos = m_pos;
    s.soundFile = flagSound(settings, snd(m_pos));
    s.soundAlias = QStringLiteral("S2");
    s.soundSync = settings.sync;
    return s;
}

} // namespace mdlM_Tape
