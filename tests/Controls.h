#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The windows keep their controls to themselves; a test reaches one by the name it was
// designed with, which is its object name: "Check1", or "Check3(4)" for element 4 of a
// control array. A name that is not there ends the test program at once, naming it.
inline QString controlName(const char *name, int index)
{
    return index < 0 ? QString::fromLatin1(name)
                     : QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

inline bool hasControl(const QObject &window, const char *name, int index = -1)
{
    return window.findChild<QObject *>(controlName(name, index)) != nullptr;
}

template <typename T> T *control(const QObject &window, const char *name, int index = -1)
{
    const QString full = controlName(name, index);
    T *w = window.findChild<T *>(full);
    if (!w)
        qFatal("no control %s in %s", qPrintable(full), qPrintable(window.objectName()));
    return w;
}

// Elements 0..count-1 of a control array.
template <typename T> QList<T *> controls(const QObject &window, const char *name, int count)
{
    QList<T *> all;
    for (int k = 0; k < count; ++k)
        all.append(control<T>(window, name, k));
    return all;
}
