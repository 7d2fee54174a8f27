#pragma once

#include <QPushButton>

// A push button whose caption wraps onto further lines when it is wider than the button,
// as the panel's narrow buttons need; the caption itself stays one text.
class WrapButton : public QPushButton
{
    Q_OBJECT

public:
    explicit WrapButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
