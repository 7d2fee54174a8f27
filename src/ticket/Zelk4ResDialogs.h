#pragma once

#include "ticket/Zelk4Res.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// The resource library's dialogs. Each one is modal and owned by the given window.
namespace Zelk4Res {

// What a dialog would show: the function's name and its inputs by name.
struct DialogCall
{
    QString function;
    QVariantMap shown;
};
// Tests install an answerer: every dialog is handed to it instead of being shown. Its
// answer carries "result" and the values the user would have left (by the same names
// as the function's parameters). An empty function restores the real dialogs.
using DialogAnswerer = std::function<QVariantMap(const DialogCall &)>;
void setDialogAnswerer(DialogAnswerer answerer);
const DialogAnswerer &dialogAnswerer();

// Digit settings for a display of keta digits: ZeroMode 0..3, Shift 0..keta-1,
// FillZero 0..keta, with a live preview. Returns 1 when accepted; on cancel the three
// stay as received.
qint32 Call_dlg100(QWidget *owner, qint16 keta, qint16 &zeroMode, qint16 &shift, qint16 &fillZero);

// A box titled with the application's title showing text, lines split by CR LF (a bare
// LF or CR breaks too), selectable, with an OK button.
// Answerer: shown "mode", "text", "lines" (QStringList); the answer is not read.
void Call_dlg110(QWidget *owner, qint32 mode, const QString &text);

// A calendar date picker starting at the date held in date (today when it holds none);
// non-zero = accepted, all eight fields filled (wDayOfWeek 0 = Sunday, the time 0). On
// cancel date stays as received.
// Answerer: shown "wYear", "wMonth", "wDay" (as received), "start" (QDate); answer
// "result" and, when non-zero, "wYear", "wMonth", "wDay" of the chosen day (a day that
// does not exist counts as cancel).
qint32 Call_dlg111(QWidget *owner, SYSTEMTIME &date);

// Colour picker seeded from color and custColors; non-zero = chosen, the colour written
// back into color and the custom colours into custColors[0..15] (the picker has sixteen;
// custColors[16] is never changed). On cancel both stay as received.
// Answerer: shown "color" (quint32), "custColors" (QVariantList of 17); answer "result"
// and, when non-zero, "color" and "custColors" (entries past the sixteenth are ignored).
qint32 Zk3ChooseColor(QWidget *owner, quint32 &color, CustColorTable &custColors);

// File picker for an existing file. filter is description, NUL, pattern, NUL, ... , NUL;
// patterns match in either case. A damaged filter gives its whole pairs (none: all
// files). Returns the chosen full path, or the empty text when cancelled.
// Answerer: shown "flags", "filter" (as received), "nameFilters" (QStringList, Qt's
// "description (patterns)" form), "initialName", "title"; answer "path".
QString Zk3FileDlg(QWidget *owner, qint32 flags, const QString &filter, const QString &initialName,
                   const QString &title);

// Folder picker; the chosen folder, or the empty text when cancelled.
// Answerer: shown "title"; answer "folder".
QString Zk3FolderDlg(QWidget *owner, const QString &title);

} // namespace Zelk4Res
