#include "settings/frmOption.h"

#include "app/ApiLib.h"

frmOption::frmOption(QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("オプション"));
    // A fixed dialog frame without a close box: OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ApiLib::twipsToPx(9570), ApiLib::twipsToPx(5610));
    setStyleSheet(QStringLiteral("frmOption { background-color: #C0C0C0; }"));
}

void frmOption::attach(Form1 *display, frmCtl *controlPanel) {
    m_display = display;
    m_ctl = controlPanel;
}
