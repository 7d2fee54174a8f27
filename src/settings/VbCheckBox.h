#pragma once

#include "base/ErrInfo.h"

#include <QCheckBox>

// A check box whose value is 0 (unchecked), 1 (checked) or 2 (greyed). A user's click
// toggles between checked and unchecked; the greyed state is only ever set by the program.
class VbCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit VbCheckBox(const QString &text, QWidget *parent = nullptr);

    int Value() const;
    // Any other value than 0, 1 or 2 is refused and leaves the box as it was.
    ErrInfo setValue(int value);

protected:
    // The whole rectangle of the box takes the click, not only the square and caption.
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;
};
