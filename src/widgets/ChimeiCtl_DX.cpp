#include "widgets/ChimeiCtl_DX.h"

#include "base/ApiLib.h"
#include "base/Sjis.h"
#include "widgets/DisplayAccessible.h"
#include "widgets/PersistedProperties.h"
#include "widgets/PropertyBag.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

using namespace ChimeiDots;

constexpr int WidgetWidth = 432;
constexpr int WidgetHeight = 56;

// Defaults of a new instance, which are also the values a saved layout leaves out.
constexpr quint32 DefaultBackColor = 0x808080;
constexpr quint32 DefaultForeColor = 0x00BEFF;
constexpr qint16 DefaultSpeed = 5;
constexpr qint32 DefaultScrollStartWait = 1500;
constexpr qint16 DefaultMode = 0;
constexpr qint16 DefaultAppearance = 1;
constexpr qint16 DefaultFontMode = 0;
constexpr bool DefaultFontBold = false;
constexpr qint16 DefaultTsugiwaMode = 0;
constexpr quint32 DefaultTsugiwaColor = 0x79B9FF;
constexpr qint16 DefaultTsugiwaFontMode = 0;
constexpr bool DefaultTsugiwaBold = false;

// How far ahead the scroll is looked at to find its next visible change; a slower strip
// than this is woken once in that time to look again.
constexpr qint64 LookAheadMs = 1000;

QRgb rgbOf(quint32 ole)
{
    return ApiLib::OleColor(ole).rgb();
}

} // namespace

ChimeiCtl_DX::ChimeiCtl_DX(QWidget *parent)
    : QWidget(parent)
    , m_backColor(DefaultBackColor)
    , m_foreColor(DefaultForeColor)
    , m_speed(DefaultSpeed)
    , m_scrollStartWait(DefaultScrollStartWait)
    , m_mode(DefaultMode)
    , m_appearance(DefaultAppearance)
    , m_fontMode(DefaultFontMode)
    , m_fontBold(DefaultFontBold)
    , m_tsugiwaMode(DefaultTsugiwaMode)
    , m_tsugiwaColor(DefaultTsugiwaColor)
    , m_tsugiwaFontMode(DefaultTsugiwaFontMode)
    , m_tsugiwaBold(DefaultTsugiwaBold)
    , m_frameTimer(this)
{
    setFixedSize(WidgetWidth, WidgetHeight);
    // paintEvent covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    DisplayAccessible::install();
    clearStrip(ViewportWidth);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &ChimeiCtl_DX::onFrame);
}

ChimeiCtl_DX::~ChimeiCtl_DX() = default;

QSize ChimeiCtl_DX::sizeHint() const
{
    return {WidgetWidth, WidgetHeight};
}

template <typename T> void ChimeiCtl_DX::changed(T ChimeiCtl_DX::*member)
{
    Q_EMIT propertyChanged(PersistedProperties::nameOf(member, persisted()));
}

std::span<const PersistedProperty<ChimeiCtl_DX>> ChimeiCtl_DX::persisted()
{
    // Numbers of 16 bits are kept as plain integers in the saved layout.
    static const PersistedProperty<ChimeiCtl_DX> list[] = {
        {"BackColor", &ChimeiCtl_DX::m_backColor, DefaultBackColor},
        {"ForeColor", &ChimeiCtl_DX::m_foreColor, DefaultForeColor},
        {"Speed", &ChimeiCtl_DX::m_speed, int(DefaultSpeed)},
        {"ScrollStartWait", &ChimeiCtl_DX::m_scrollStartWait, DefaultScrollStartWait},
        {"Mode", &ChimeiCtl_DX::m_mode, int(DefaultMode)},
        {"Appearance", &ChimeiCtl_DX::m_appearance, int(DefaultAppearance)},
        {"FontMode", &ChimeiCtl_DX::m_fontMode, int(DefaultFontMode)},
        {"FontBold", &ChimeiCtl_DX::m_fontBold, DefaultFontBold},
        // A saved prefix mode is taken as it stands.
        {"TsugiwaMode", &ChimeiCtl_DX::m_tsugiwaMode, int(DefaultTsugiwaMode)},
        {"TsugiwaColor", &ChimeiCtl_DX::m_tsugiwaColor, DefaultTsugiwaColor},
        {"TsugiwaFontMode", &ChimeiCtl_DX::m_tsugiwaFontMode, int(DefaultTsugiwaFontMode)},
        {"TsugiwaBold", &ChimeiCtl_DX::m_tsugiwaBold, DefaultTsugiwaBold},
    };
    return list;
}

void ChimeiCtl_DX::setBackColor(quint32 color)
{
    m_backColor = color;
    clearStrip(m_strip.width());
    update();
    changed(&ChimeiCtl_DX::m_backColor);
}

void ChimeiCtl_DX::setForeColor(quint32 color)
{
    m_foreColor = color;
    changed(&ChimeiCtl_DX::m_foreColor);
}

void ChimeiCtl_DX::Refresh()
{
    update();
}

void ChimeiCtl_DX::setSpeed(qint16 speed)
{
    // Steps already due ran at the old speed.
    if (isScrolling())
        onFrame();
    m_speed = speed;
    schedule();
    changed(&ChimeiCtl_DX::m_speed);
}

void ChimeiCtl_DX::setScrollStartWait(qint32 ms)
{
    if (isScrolling())
        onFrame();
    m_scrollStartWait = ms;
    schedule();
    changed(&ChimeiCtl_DX::m_scrollStartWait);
}

void ChimeiCtl_DX::setMode(qint16 mode)
{
    m_mode = mode;
    changed(&ChimeiCtl_DX::m_mode);
}

void ChimeiCtl_DX::setAppearance(qint16 appearance)
{
    m_appearance = appearance;
    changed(&ChimeiCtl_DX::m_appearance);
}

void ChimeiCtl_DX::setFontMode(qint16 mode)
{
    m_fontMode = mode;
    changed(&ChimeiCtl_DX::m_fontMode);
}

void ChimeiCtl_DX::setFontBold(bool bold)
{
    m_sample.setBold(bold);
    m_fontBold = bold;
    changed(&ChimeiCtl_DX::m_fontBold);
}

void ChimeiCtl_DX::setTsugiwaMode(qint16 mode)
{
    m_tsugiwaMode = (mode >= 0 && mode <= 2) ? mode : qint16(0);
    changed(&ChimeiCtl_DX::m_tsugiwaMode);
}

void ChimeiCtl_DX::setTsugiwaColor(quint32 color)
{
    m_tsugiwaColor = color;
    changed(&ChimeiCtl_DX::m_tsugiwaColor);
}

void ChimeiCtl_DX::setTsugiwaFontMode(qint16 mode)
{
    m_tsugiwaFontMode = mode;
    changed(&ChimeiCtl_DX::m_tsugiwaFontMode);
}

void ChimeiCtl_DX::setTsugiwaBold(bool bold)
{
    m_tsugiwaBold = bold;
    changed(&ChimeiCtl_DX::m_tsugiwaBold);
}

void ChimeiCtl_DX::clearStrip(int width)
{
    width = std::max(width, ViewportWidth);
    if (m_strip.isNull() || m_strip.width() != width)
        m_strip = QImage(width, StripHeight, QImage::Format_RGB32);
    m_strip.fill(rgbOf(m_backColor));
    if (!m_shownName.isEmpty()) {
        m_shownName.clear();
        DisplayAccessible::valueChanged(this);
    }
}

void ChimeiCtl_DX::DrawDot54(qint32 X, qint32 Y, const QString &strText)
{
    if (strText.isEmpty())
        return;
    const QString text = horizontalForm(strText);
    m_sample.setFace(faceFor(m_fontMode, sjisCode(text)));
    m_sample.setBold(m_fontBold);
    m_sample.setTextTop(0);
    paintDots(m_strip, X, Y, sampleDots(m_sample.render(text)), rgbOf(m_foreColor));
    update();
}

void ChimeiCtl_DX::DrawTsugiwa()
{
    m_sample.setPixelSize(SamplePixelSize);
    m_sample.setTextTop(0);
    // Without a bold prefix of its own the prefix keeps the sample's weight, which is the
    // name's once a name character has been drawn.
    if (m_tsugiwaBold)
        m_sample.setBold(true);
    if (const auto face = tsugiFace(m_tsugiwaFontMode))
        m_sample.setFace(*face);
    const QRgb colour = rgbOf(m_tsugiwaColor);
    paintDots(m_strip, TsugiX, 0, sampleDots(m_sample.render(QStringLiteral("次"))), colour);

    if (m_tsugiwaMode == 1) {
        m_sample.setPixelSize(SmallWaPixelSize);
        m_sample.setTextTop(SmallWaTop);
    } else {
        m_sample.setPixelSize(SamplePixelSize);
        m_sample.setTextTop(0);
    }
    if (const auto face = waFace(m_tsugiwaFontMode))
        m_sample.setFace(*face);
    if (m_tsugiwaBold)
        m_sample.setBold(true);
    paintDots(m_strip, WaX, 0, sampleDots(m_sample.render(QStringLiteral("は"))), colour);

    m_sample.setPixelSize(SamplePixelSize);
    m_sample.setTextTop(0);
    m_sample.setBold(false);
    update();
}

void ChimeiCtl_DX::SetChimei(const QString &strText)
{
    // A new name ends the scroll of the one before; a scroll that ends leaves its strip
    // at 0. Nothing here lets other events run, so a later request can never be drawn
    // over by an earlier one.
    stopScroll();
    update();
    if (strText.isEmpty()) {
        clearStrip(m_strip.width());
        return;
    }

    const qint32 n = Sjis::lenB(strText);
    const bool prefix = m_tsugiwaMode != 0;
    const StripLayout layout = layoutFor(n / 2, prefix);
    clearStrip(layout.stripWidth);
    m_shownName = strText;
    DisplayAccessible::valueChanged(this);
    m_x = layout.left;
    if (prefix)
        DrawTsugiwa();
    const int pieces = pieceCount(n, prefix);
    for (int i = 1; i <= pieces; ++i) {
        const QString piece = Sjis::midB(strText, 2 * i - 1, 2);
        // Past the end every piece is empty.
        if (piece.isEmpty())
            break;
        DrawDot54(layout.x0 + layout.pitch * (i - 1), 0, piece);
    }
    if (!layout.scrolls)
        return;
    startScroll(layout.stripWidth);
    // Last, because the change notice may run a handler that shows another name.
    if (m_speed == 0)
        setSpeed(1);
}

void ChimeiCtl_DX::startScroll(int stripWidth)
{
    m_scroll.start(stripWidth);
    m_clock.restart();
    m_lastTick = 0;
    applyScroll();
    schedule();
}

void ChimeiCtl_DX::stopScroll()
{
    m_frameTimer.stop();
    if (m_scroll.isRunning()) {
        m_scroll.stop();
        m_x = 0;
        update();
    }
}

void ChimeiCtl_DX::onFrame()
{
    if (!m_scroll.isRunning()) {
        m_frameTimer.stop();
        return;
    }
    const qint64 now = m_clock.elapsed();
    m_scroll.advance(now - m_lastTick, m_speed, m_scrollStartWait);
    m_lastTick = now;
    applyScroll();
    schedule();
}

void ChimeiCtl_DX::advanceScroll(qint64 ms)
{
    if (!m_scroll.isRunning())
        return;
    m_scroll.advance(ms, m_speed, m_scrollStartWait);
    m_lastTick = m_clock.elapsed();
    applyScroll();
    schedule();
}

void ChimeiCtl_DX::applyScroll()
{
    const int x = m_scroll.pixelX();
    if (x == m_x)
        return;
    m_x = x;
    repaint();
}

void ChimeiCtl_DX::schedule()
{
    if (!m_scroll.isRunning()) {
        m_frameTimer.stop();
        return;
    }
    const qint64 next = m_scroll.msUntilChange(m_speed, m_scrollStartWait, LookAheadMs);
    if (next < 0 && m_speed == 0) {
        // A strip that cannot move needs no frames until its speed changes.
        m_frameTimer.stop();
        return;
    }
    qint64 interval = next < 0 ? LookAheadMs : next;
    // A pause is waited out in one piece; a move is shown at most once per frame.
    if (!m_scroll.isPausing())
        interval = std::max<qint64>(interval, frameMs());
    const int ms = int(std::min<qint64>(interval, std::numeric_limits<int>::max()));
    // A running timer with the same period keeps its rhythm; restarting it every frame
    // would cost a registration each time.
    if (!m_frameTimer.isActive() || m_frameTimer.interval() != ms)
        m_frameTimer.start(ms);
}

int ChimeiCtl_DX::frameMs() const
{
    const QScreen *s = screen();
    const double rate = s ? s->refreshRate() : 60.0;
    if (!(rate > 0))
        return 16;
    return std::clamp(int(std::floor(1000.0 / rate)), 8, 50);
}

void ChimeiCtl_DX::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The viewport shows its background wherever the strip is not: beside a strip that
    // has moved in part, and below it.
    const QColor back = ApiLib::OleColor(m_backColor);
    const QRect placed(QPoint(m_x, StripTop), m_strip.size());
    if (placed.left() > 0)
        painter.fillRect(QRect(0, 0, placed.left(), height()), back);
    if (placed.right() < width() - 1)
        painter.fillRect(QRect(placed.right() + 1, 0, width() - placed.right() - 1, height()),
                         back);
    if (placed.bottom() < height() - 1)
        painter.fillRect(QRect(0, placed.bottom() + 1, width(), height() - placed.bottom() - 1),
                         back);
    // The raster engine clips the blit to what shows.
    painter.drawImage(placed.topLeft(), m_strip);
}

void ChimeiCtl_DX::ReadProperties(const PropertyBag &bag)
{
    PersistedProperties::read(*this, bag, persisted());
    m_sample.setBold(m_fontBold);
    clearStrip(m_strip.width());
    update();
}

void ChimeiCtl_DX::WriteProperties(PropertyBag &bag) const
{
    PersistedProperties::write(*this, bag, persisted());
}
