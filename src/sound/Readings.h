#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// How words are to be spoken, given by the user where the engine reads them wrong: a file
// readings.csv of lines "written form,spoken form", the spoken form in katakana, UTF-8 or
// Shift-JIS as the announcement files are. Empty lines and lines starting with # are
// skipped; either form may stand in double quotes. Before a text is synthesised, every
// written form in it is replaced by its spoken form, the longest first where several
// start at the same place; what a replacement put in is not looked at again. The text
// itself (on the strip, in the fare data) is never changed.
class Readings
{
public:
    // Reads a file image; a line that is no reading is left out, and said in problems as
    // "FILE:LINE: reason" (FILE being name).
    static Readings parse(QByteArrayView bytes, const QString &name, QStringList *problems);
    // Reads a file (missing: no readings); problems are logged, each once per run.
    static Readings load(const QString &path);

    // Adds other's readings; where both give one for the same written form, other's wins.
    void merge(const Readings &other);

    bool isEmpty() const { return m_spoken.isEmpty(); }
    qsizetype size() const { return m_spoken.size(); }
    QString spokenFor(const QString &written) const { return m_spoken.value(written); }

    QString apply(const QString &text) const;

    bool operator==(const Readings &other) const { return m_spoken == other.m_spoken; }

    // Whether a spoken form is one the engine speaks as written: katakana (with the long
    // mark), hiragana, and the pauses 、。 and blanks.
    static bool isSpokenForm(const QString &text);

    // The largest file read; a bigger one is not a readings file.
    static constexpr qint64 MaxFileBytes = qint64(4) * 1024 * 1024;

private:
    void index();

    QHash<QString, QString> m_spoken;
    // Written forms by their first character, longest first.
    QHash<QChar, QStringList> m_byFirst;
};
