// The stop request lamp on the board.
#include "app/Form1.h"

#include "widgets/ChimeiCtl_DX.h"
#include "widgets/StopRequestLamp.h"

#include <QTimer>

void Form1::placeRequestLamp()
{
    if (!m_requestLamp)
        return;
    const QRect strip = ChimeiCtl->geometry();
    const bool bottom = boardSettings().requestLamp == BoardSettings::RequestLamp::Bottom;
    // On the strip it takes the whole strip, in turn with the name (as a one-line board
    // shows both), so that no half of a character of the name shows beside it.
    // The strip's own characters there; smaller ones under the cells.
    m_requestLamp->setDotRows(bottom ? 8 : 18);
    m_requestLamp->setLampSize(bottom ? 0 : strip.width(), bottom ? 0 : strip.height());
    const QSize lamp = m_requestLamp->size();
    if (bottom) {
        const QSize board = boardSize();
        m_requestLamp->move((board.width() - lamp.width()) / 2, board.height() - lamp.height() - 4);
    } else {
        m_requestLamp->move(strip.topLeft());
    }
}

void Form1::showStopRequest(bool lit)
{
    const bool shown = lit && boardSettings().requestLamp != BoardSettings::RequestLamp::Hidden;
    if (!m_requestLamp) {
        if (!shown)
            return;
        m_requestLamp = new StopRequestLamp(this);
        m_requestLamp->setObjectName(QStringLiteral("StopRequestLamp"));
        watchBoardControl(m_requestLamp);
        connect(m_requestLamp, &StopRequestLamp::pictureChanged, this,
                [this] { markBoardChanged(m_requestLamp); });
    }
    m_requestLamp->setBackground(ChimeiCtl->BackColor());
    m_requestLamp->setLit(lit);
    placeRequestLamp();
    m_requestLamp->raise();
    m_requestLamp->setVisible(shown);
    // On the strip the lamp and the name take turns every TurnMs while it is lit; the timer
    // runs only then.
    constexpr int TurnMs = 2000;
    const bool turns = shown && boardSettings().requestLamp == BoardSettings::RequestLamp::Strip;
    if (turns && !m_requestTurn) {
        m_requestTurn = new QTimer(this);
        m_requestTurn->setInterval(TurnMs);
        connect(m_requestTurn, &QTimer::timeout, this,
                [this] { m_requestLamp->setVisible(!m_requestLamp->isVisible()); });
    }
    if (m_requestTurn) {
        if (turns)
            m_requestTurn->start();
        else
            m_requestTurn->stop();
    }
}

bool Form1::stopRequestShown() const
{
    return m_requestLamp && m_requestLamp->isLit() &&
           (m_requestLamp->isVisible() || (m_requestTurn && m_requestTurn->isActive()));
}
