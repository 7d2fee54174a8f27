#pragma once

#include <QCheckBox>

// A check box whose square shows a tick when checked, drawn over what its style sheet
// paints: the panel's navy 深夜料金 box would otherwise show on as a navy square a driver
// cannot tell from off.
class TickCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TickCheckBox(const QString &text, QWidget *parent = nullptr);

    // The square's rectangle in the box's pixels, where the tick goes.
    QRect indicatorRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
