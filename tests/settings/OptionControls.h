#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The options dialog keeps its controls to itself; a test reaches one by the name it was
// designed with, as its object name: "Check1", or "Check3(4)" for element 4 of a control
// array. A name that is not there ends the test program at once, naming the control.
inline QString optionControlName(const char *name, int index)
{
    return index < 0 ? QString::fromLatin1(name)
                     : QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

inline bool hasOptionControl(const QWidget &dialog, const char *name, int index = -1)
{
    return dialog.findChild<QWidget *>(optionControlName(name, index)) != nullptr;
}

template <typename T> T *optionControl(const QWidget &dialog, const char *name, int index = -1)
{
    const QString full = optionControlName(name, index);
    T *w = dialog.findChild<T *>(full);
    if (!w)
        qFatal("the options dialog has no control %s", qPrintable(full));
    return w;
}

// Elements 0..count-1 of a control array.
template <typename T> QList<T *> optionControls(const QWidget &dialog, const char *name, int count)
{
    QList<T *> all;
    for (int k = 0; k < count; ++k)
        all.append(optionControl<T>(dialog, name, k));
    return all;
}
