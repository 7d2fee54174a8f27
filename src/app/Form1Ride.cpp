// The stop request lamp on the board.
#include "app/Form1.h"

#include "widgets/ChimeiCtl_DX.h"
#include "widgets/StopRequestLamp.h"

void Form1::placeRequestLamp()
{
    if (!m_requestLamp)
        return;
    const QRect strip = ChimeiCtl->geometry();
    const bool bottom = boardSettings().requestLamp == BoardSettings::RequestLamp::Bottom;
    // On the strip it covers the strip's whole height, so that no dot of the name shows
    // above or below it.
    m_requestLamp->setLampHeight(bottom ? 0 : strip.height());
    const QSize lamp = m_requestLamp->size();
    if (bottom) {
        const QSize board = boardSize();
        m_requestLamp->move((board.width() - lamp.width()) / 2, board.height() - lamp.height() - 4);
    } else {
        // Over the strip's right end, where a name of the usual length leaves it dark.
        m_requestLamp->move(strip.right() + 1 - lamp.width(),
                            strip.top() + (strip.height() - lamp.height()) / 2);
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
}

bool Form1::stopRequestShown() const
{
    return m_requestLamp && m_requestLamp->isVisible() && m_requestLamp->isLit();
}
