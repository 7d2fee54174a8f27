/*
 * Turns a numeric style into either a modal QMessageBox or a call to an installed answerer, and
 * hands back a vb result code in both cases.
 */
#include "base/MsgBox.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace ApiLib {

namespace {
std::function<int(const MsgBoxCall &)> &msgBoxHook()
{
    // Built on first use, so a hook set during static initialisation still finds a constructed
    // object.
    static std::function<int(const MsgBoxCall &)> hook;
    return hook;
}
} // namespace

QString AppTitle()
{
    return QStringLiteral("ミラセル");
}

int MsgBox(QWidget *owner, const QString &prompt, int style, const QString &title)
{
    // The title is settled before the hook is consulted, so an answerer sees the caption a user
    // would.
    const MsgBoxCall call{prompt, style, title.isEmpty() ? AppTitle() : title};
    if (msgBoxHook())
        return msgBoxHook()(call);

    QMessageBox box(owner);
    box.setWindowTitle(call.title);
    box.setText(prompt);
    // Icon and button set occupy separate bits: vbYesNo + vbExclamation is 52, where 52 & 0x70
    // gives 48 and 52 & 0x07 gives 4.
    switch (style & 0x70) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // The program's own texts are Japanese; so are the buttons, whatever the locale.
    switch (style & 0x07) {
    case vbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Relabelling must follow setStandardButtons, because button() returns null for a button
        // not yet in the box.
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        break;
    case vbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        break;
    case vbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        break;
    // Besides vbOKOnly, the values with no case here (2, 5, 6, 7) get a lone OK button.
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    // Escape or closing the window also arrives here when the box has a Cancel button.
    case QMessageBox::Cancel:
        return vbCancel;
    default:
        return vbOK;
    }
}

void setMsgBoxHook(std::function<int(const MsgBoxCall &)> hook)
{
    msgBoxHook() = std::move(hook);
}

} // namespace ApiLib
