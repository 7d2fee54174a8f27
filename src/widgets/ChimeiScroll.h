#pragma once

#include "widgets/ChimeiDots.h"

#include <QtGlobal>

// The motion of a scrolling strip over wall time, without any timer: the owner feeds it
// the milliseconds that have passed and reads where the strip stands.
//
// Each millisecond is one step. A step moves the strip left by the whole part of
// speed / 200 and then by speed / 200 once more (the second part only counts from the
// next step's position on). When the next position would put the strip completely past
// the viewport's left edge, the strip is placed at the viewport's right edge instead and
// stays there for the start wait before the next pass moves it.
class ChimeiScroll
{
public:
    explicit ChimeiScroll(int viewportWidth = ChimeiDots::ViewportWidth);

    // Starts the first pass at the viewport's right edge, at once.
    void start(int stripWidth);
    // Ends the scroll; the strip's left edge goes to 0.
    void stop();

    bool isRunning() const { return m_running; }
    bool isPausing() const { return m_running && m_pause > 0; }
    qint64 pauseRemaining() const { return m_running ? m_pause : 0; }
    // The strip's left edge as placed, and the whole pixel it is shown at.
    double left() const { return m_left; }
    int pixelX() const;
    int passCount() const { return m_passes; }

    // Runs what ms milliseconds of wall time hold. Speed and start wait are read at every
    // step; a negative start wait counts as none.
    void advance(qint64 ms, qint16 speed, qint32 startWait);

    // Milliseconds until the shown pixel changes or a pause begins or ends, looking at
    // most limit ahead with the speed and wait of now; -1 when nothing happens that soon.
    qint64 msUntilChange(qint16 speed, qint32 startWait, qint64 limit) const;

private:
    int m_viewportWidth;
    int m_stripWidth = 0;
    bool m_running = false;
    double m_q = 0;    // the running position, ahead of the placed edge by the last exact part
    double m_left = 0; // the placed edge
    qint64 m_pause = 0;
    int m_passes = 0;
};
