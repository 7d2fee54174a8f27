#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ApiLib {

// Button sets and icons, combined by adding them as the program's message texts are
// written (vbYesNo + vbQuestion); the answer is one of the vbOK..vbNo values.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// The application's title, used by message boxes that have no caption of their own.
QString AppTitle();

struct MsgBoxCall
{
    QString prompt;
    int style = vbOKOnly;
    QString title;
};

// Shows a modal message box and returns the button pressed. An empty title gives the
// application's title.
int MsgBox(QWidget *owner, const QString &prompt, int style = vbOKOnly,
           const QString &title = QString());

// Tests install an answerer: every message box is handed to it instead of being shown,
// and its return value is the answer. An empty function restores real message boxes.
void setMsgBoxHook(std::function<int(const MsgBoxCall &)> hook);

} // namespace ApiLib
