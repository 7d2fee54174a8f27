#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// A list of texts written as plain literals.
inline QStringList words(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}
