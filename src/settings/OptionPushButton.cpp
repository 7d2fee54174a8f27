#include "settings/OptionPushButton.h"

OptionPushButton::OptionPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent) {
    setCheckable(true);
    setAutoExclusive(false);
}

void OptionPushButton::nextCheckState() {
    setChecked(true);
}
