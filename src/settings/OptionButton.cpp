/*
 * Radio buttons grouped by linkOptions instead of by Qt: a click can only select, and the toggled
 * signal of the newly selected button then clears the others. With word wrap on, the button paints
 * its own circle and caption.
 */
#include "settings/OptionButton.h"

#include <QList>
#include <QStyleOptionButton>
#include <QStylePainter>

OptionButton::OptionButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
    // With Qt's own exclusivity the selected button could not be deselected from code.
    setAutoExclusive(false);
}

void OptionButton::setWordWrap(bool on)
{
    m_wordWrap = on;
    update();
}

bool OptionButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void OptionButton::nextCheckState()
{
    // Clicking the selected button keeps it selected.
    setChecked(true);
}

void OptionButton::paintEvent(QPaintEvent *event)
{
    if (!m_wordWrap) {
        QRadioButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, this);
    QStyleOptionButton ind = opt;
    ind.rect = indicator;
    // Centres the circle on the first caption line: a 20-pixel line and a 14-pixel circle put it 3
    // pixels down.
    ind.rect.moveTop(rect().top() + (fontMetrics().height() - indicator.height()) / 2);
    p.drawPrimitive(QStyle::PE_IndicatorRadioButton, ind);
    const int spacing = style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, this);
    QRect textRect = rect();
    textRect.setLeft(indicator.right() + 1 + spacing);
    p.drawItemText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(),
                   isEnabled(), text(), QPalette::WindowText);
}

void linkOptions(std::initializer_list<QAbstractButton *> buttons)
{
    const QList<QAbstractButton *> group(buttons);
    for (QAbstractButton *button : group) {
        // Each handler keeps its own copy of the list, which outlives this call. The
        // toggled(false) it causes returns at once, so the handlers do not set each other off.
        QObject::connect(button, &QAbstractButton::toggled, button, [group, button](bool on) {
            if (!on)
                return;
            for (QAbstractButton *other : group) {
                if (other != button)
                    other->setChecked(false);
            }
        });
    }
}
