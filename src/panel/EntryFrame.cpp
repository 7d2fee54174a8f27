#include "panel/EntryFrame.h"

#include <QMouseEvent>

EntryFrame::EntryFrame(int index, QWidget *parent)
    : QFrame(parent)
    , m_index(index)
{}

void EntryFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked(m_index);
    QFrame::mouseDoubleClickEvent(event);
}
