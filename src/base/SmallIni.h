#pragma once

#include "base/SafeWrite.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The small text files kept beside the settings file ("[Section]" and "Key=value" lines, as
// QSettings writes them). Only flat values are read: a string, quoted or not, with the usual
// backslash escapes. Lists, "@Variant(…)" and other typed forms, files larger than MaxBytes
// and things that are no regular file read as absent, so the caller's default holds; what was
// passed over is told in one log line per file (reportIgnored()).
class SmallIni
{
public:
    static constexpr qint64 MaxBytes = 64 * 1024;

    // A missing file is empty without a word.
    static SmallIni read(const QString &path);
    static SmallIni parse(const QByteArray &bytes, const QString &name);

    // Keys are "Section/Key". The fallback when the key is absent, not flat or not of the kind.
    QString text(const QString &key, const QString &fallback = {}) const;
    int integer(const QString &key, int fallback) const;
    double number(const QString &key, double fallback) const;
    bool flag(const QString &key, bool fallback) const;

    // The flat values' keys, in no particular order.
    QStringList keys() const { return m_values.keys(); }

    // The one log line of what was passed over, if anything was; the text of that line.
    QString reportIgnored() const;

    // Writing: values in the order set, grouped under their sections.
    void set(const QString &key, const QString &value);
    QByteArray serialized() const;
    // Saved whole through a temporary file in the same folder (no lock file, no stray copy),
    // after sweeping what killed saves of the file left; leftovers: as StaleTemporaries.
    bool save(const QString &path, const QStringList &leftovers = {},
              SafeWrite::Error *error = nullptr) const;

private:
    QString m_name;
    QHash<QString, QString> m_values;
    std::vector<std::pair<QString, QString>> m_order; // for writing
    mutable QStringList m_ignored;
    bool m_whollyIgnored = false;
    QString m_why;
};
