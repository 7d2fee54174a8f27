#pragma once

#include <QPushButton>

// A push-style option button: it stays pressed while selected, and a click on the pressed
// one keeps it pressed. Grouped with linkOptions like the round ones. Its caption wraps
// onto several lines when the button is too narrow for it.
class OptionPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OptionPushButton(const QString &text, QWidget *parent = nullptr);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
};
