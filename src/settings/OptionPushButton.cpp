/*
 * A checkable push button that a click can only press, never release; linkOptions releases it when
 * another of its group is selected.
 */
#include "settings/OptionPushButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

OptionPushButton::OptionPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setCheckable(true);
    setAutoExclusive(false);
}

void OptionPushButton::nextCheckState()
{
    setChecked(true);
}

void OptionPushButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws only the frame here; its own caption would not wrap, so the text is drawn
    // separately below.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, this) / 2 + 2;
    p.drawItemText(rect().adjusted(margin, margin, -margin, -margin),
                   Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text(),
                   QPalette::ButtonText);
}
