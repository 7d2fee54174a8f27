#include "panel/EntryFrame.h"

#include <QMouseEvent>

EntryFrame::EntryFrame(int index, QWidget *parent)
    : QFrame(parent)
    , m_index(index)
{}

void EntryFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Labels and the separator do not take mouse events, so their double-clicks arrive
    // here too; only the frame's own background swaps the frames.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
        Q_EMIT doubleClicked(m_index);
    QFrame::mouseDoubleClickEvent(event);
}
