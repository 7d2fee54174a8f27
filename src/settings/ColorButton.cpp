/*
 * Paints a button as a plain block of its colour; setting a different colour repaints it and
 * signals, setting the same one does neither.
 */
#include "settings/ColorButton.h"

#include "base/ApiLib.h"

#include <QPainter>
#include <qdrawutil.h>

ColorButton::ColorButton(quint32 color, QWidget *parent)
    : QPushButton(parent)
    , m_color(color)
{
    setFlat(true);
}

void ColorButton::setBackColor(quint32 color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT backColorChanged();
}

void ColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ApiLib::OleColor(m_color));
    qDrawShadePanel(&p, rect(), palette(), isDown(), 1);
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // A one-pixel outline lands one pixel past the rectangle's size, so -4 matches the 3.
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}
