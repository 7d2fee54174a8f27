#pragma once

#include <QPushButton>

// A flat button without caption whose face is the colour it stands for (0x00BBGGRR).
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(quint32 color, QWidget *parent = nullptr);

    quint32 BackColor() const { return m_color; }
    void setBackColor(quint32 color);

Q_SIGNALS:
    void backColorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 m_color;
};
