/*
 * Translates between Qt's check states and the numbers 0, 1 and 2, and replaces the click area and
 * click order of QCheckBox.
 */
#include "settings/VbCheckBox.h"

VbCheckBox::VbCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{}

int VbCheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

ErrInfo VbCheckBox::setValue(int value)
{
    switch (value) {
    case 0:
        setCheckState(Qt::Unchecked);
        return {};
    case 1:
        setCheckState(Qt::Checked);
        return {};
    case 2:
        setTristate(true);
        setCheckState(Qt::PartiallyChecked);
        return {};
    default:
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    }
}

bool VbCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// A click on a greyed box checks it, since only Checked leads to Unchecked. This holds even after
// setValue(2) has made the box tristate.
void VbCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
