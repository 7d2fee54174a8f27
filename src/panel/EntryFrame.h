#pragma once

#include <QFrame>

// One of the two route-entry frames of the control panel; a double-click on its own
// background (not on a child control) asks for the frames to be swapped.
class EntryFrame : public QFrame
{
    Q_OBJECT

public:
    explicit EntryFrame(int index, QWidget *parent = nullptr);
    int index() const { return m_index; }

Q_SIGNALS:
    void doubleClicked(int index);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_index;
};
