#include "widgets/ChimeiScroll.h"

#include <cmath>
#include <limits>

ChimeiScroll::ChimeiScroll(int viewportWidth)
    : m_viewportWidth(viewportWidth)
{}

void ChimeiScroll::start(int stripWidth)
{
    m_stripWidth = std::max(stripWidth, 0);
    m_running = true;
    m_q = m_viewportWidth;
    m_left = m_viewportWidth;
    m_pause = 0;
    m_passes = 1;
}

void ChimeiScroll::stop()
{
    m_running = false;
    m_q = 0;
    m_left = 0;
    m_pause = 0;
}

int ChimeiScroll::pixelX() const
{
    // A negative speed moves the strip right without end; keep its pixel representable.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return int(std::clamp(std::floor(m_left), lowest, highest));
}

void ChimeiScroll::advance(qint64 ms, qint16 speed, qint32 startWait)
{
    if (!m_running || ms <= 0)
        return;
    qint64 budget = ms;
    // At most one wrap between two moves, however small the viewport.
    bool wrapped = false;
    while (true) {
        if (m_pause > 0) {
            const qint64 used = std::min(m_pause, budget);
            m_pause -= used;
            budget -= used;
            if (m_pause > 0)
                return;
        }
        const double whole = speed / 200; // integer division: rounded towards zero
        const double exact = speed / 200.0;
        const double next = m_q - whole;
        if (!wrapped && next <= -m_stripWidth) {
            // The strip has left the viewport: the wrap itself takes no time, the wait
            // that follows does.
            m_left = m_viewportWidth;
            m_q = m_viewportWidth - exact;
            m_pause = std::max<qint32>(startWait, 0);
            ++m_passes;
            wrapped = true;
            continue;
        }
        if (budget < 1)
            return;
        m_left = next;
        m_q = next - exact;
        --budget;
        wrapped = false;
    }
}

qint64 ChimeiScroll::msUntilChange(qint16 speed, qint32 startWait, qint64 limit) const
{
    if (!m_running)
        return -1;
    if (m_pause > 0)
        return m_pause;
    ChimeiScroll probe = *this;
    const int x = pixelX();
    for (qint64 t = 1; t <= limit; ++t) {
        probe.advance(1, speed, startWait);
        if (probe.pixelX() != x || probe.isPausing())
            return t;
    }
    return -1;
}
