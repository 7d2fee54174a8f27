#pragma once

#include <QDialog>

class Form1;
class frmCtl;

// The options dialog, and at the same time the live store of the settings: the value of
// a setting is the state of the control that shows it. Created hidden at start-up, only
// shown and hidden afterwards.
class frmOption : public QDialog {
    Q_OBJECT

public:
    explicit frmOption(QWidget *parent = nullptr);

    // The two windows the dialog applies its settings to.
    void attach(Form1 *display, frmCtl *controlPanel);

private:
    Form1 *m_display = nullptr;
    frmCtl *m_ctl = nullptr;
};
