/*
 * Lets the base class paint the check box first and then strokes a tick over its square, which the
 * style locates.
 */
#include "panel/TickCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {
// The tick's colour: the box's own navy on the white square.
const QColor TickColour(0x00, 0x00, 0x80);
} // namespace

TickCheckBox::TickCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{}

QRect TickCheckBox::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

void TickCheckBox::paintEvent(QPaintEvent *event)
{
    QCheckBox::paintEvent(event);
    // A partially checked box gets no tick either.
    if (checkState() != Qt::Checked)
        return;
    const QRectF r = QRectF(indicatorRect()).adjusted(2, 2, -2, -2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the square but stays visible on a small one: a width of 7 gives 1.75,
    // a width of 4 gives 1.5.
    QPen pen(TickColour, std::max(1.5, r.width() / 4.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPointF points[] = {{r.left(), r.top() + r.height() * 0.55},
                              {r.left() + r.width() * 0.38, r.bottom()},
                              {r.right(), r.top()}};
    p.drawPolyline(points, 3);
}
