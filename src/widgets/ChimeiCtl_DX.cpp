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
#include <limits>

namespace {

using namespace ChimeiDots;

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
    setFixedSize(ViewportWidth, WidgetHeight);
    // paintEvent covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    DisplayAccessible::install();
    clearStrip(ViewportWidth);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &ChimeiCtl_DX::onFrame);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, &ChimeiCtl_DX::turnPair);
}

ChimeiCtl_DX::~ChimeiCtl_DX() = default;

QSize ChimeiCtl_DX::sizeHint() const
{
    return {m_viewportWidth, WidgetHeight};
}

void ChimeiCtl_DX::setViewportWidth(int width)
{
    width = std::max(width, int(ViewportWidth));
    if (width == m_viewportWidth)
        return;
    endPair();
    stopScroll();
    m_viewportWidth = width;
    m_x = 0;
    m_scroll = ChimeiScroll(width);
    setFixedSize(width, WidgetHeight);
    clearStrip(width);
    showChange();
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
    endPair();
    clearStrip(m_stripWidth);
    showChange();
    changed(&ChimeiCtl_DX::m_backColor);
}

void ChimeiCtl_DX::setForeColor(quint32 color)
{
    m_foreColor = color;
    changed(&ChimeiCtl_DX::m_foreColor);
}

void ChimeiCtl_DX::Refresh()
{
    showChange();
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
    m_viewDirty = true;
    showChange();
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
    m_stripWidth = std::max(width, m_viewportWidth);
    m_cells.clear();
    m_viewDirty = true;
    if (!m_shownName.isEmpty()) {
        m_shownName.clear();
        DisplayAccessible::valueChanged(this);
    }
}

void ChimeiCtl_DX::addCell(qint64 x, qint64 y, const DotMatrix &dots, QRgb rgb)
{
    if (dots.none())
        return;
    m_cells.push_back({x, y, -1, dots, rgb});
    m_viewDirty = true;
}

void ChimeiCtl_DX::addSampleCell(qint64 x, qint64 y, int sample, QRgb rgb)
{
    m_cells.push_back({x, y, sample, {}, rgb});
    m_viewDirty = true;
}

int ChimeiCtl_DX::sampleIndex(const SampleKey &key)
{
    if (const auto it = m_sampleIndex.constFind(key); it != m_sampleIndex.constEnd())
        return *it;
    m_samples.push_back({key, std::nullopt});
    const int index = int(m_samples.size()) - 1;
    m_sampleIndex.insert(key, index);
    return index;
}

const DotMatrix &ChimeiCtl_DX::dotsOf(int sample) const
{
    const Sample &entry = m_samples[std::size_t(sample)];
    if (!entry.dots) {
        m_lazySample.setFace(Face(entry.key.face));
        m_lazySample.setBold(entry.key.bold);
        m_lazySample.setPixelSize(entry.key.pixelSize);
        m_lazySample.setTextTop(0);
        entry.dots = sampleDots(m_lazySample.render(entry.key.text));
    }
    return *entry.dots;
}

void ChimeiCtl_DX::DrawDot54(qint32 X, qint32 Y, const QString &strText)
{
    if (strText.isEmpty())
        return;
    const QString text = horizontalForm(strText);
    m_sample.setFace(faceFor(m_fontMode, sjisCode(text)));
    m_sample.setBold(m_fontBold);
    m_sample.setTextTop(0);
    addSampleCell(X, Y,
                  sampleIndex({text, int(m_sample.face()), m_sample.bold(), m_sample.pixelSize()}),
                  rgbOf(m_foreColor));
    showChange();
}

QImage ChimeiCtl_DX::stripImage() const
{
    QImage image(m_stripWidth, StripHeight, QImage::Format_RGB32);
    image.fill(rgbOf(m_backColor));
    for (const Cell &cell : m_cells)
        paintDots(image, cell.x, cell.y, dotsOf(cell), cell.rgb);
    return image;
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
    addCell(TsugiX, 0, sampleDots(m_sample.render(QStringLiteral("次"))), colour);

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
    addCell(WaX, 0, sampleDots(m_sample.render(QStringLiteral("は"))), colour);

    m_sample.setPixelSize(SamplePixelSize);
    m_sample.setTextTop(0);
    m_sample.setBold(false);
    showChange();
}

void ChimeiCtl_DX::SetChimei(const QString &strText)
{
    endPair();
    drawName(strText);
}

void ChimeiCtl_DX::SetChimeiPair(const QString &japanese, const QString &english, int holdMs)
{
    endPair();
    drawName(japanese);
    if (english.isEmpty() || japanese.isEmpty())
        return;
    m_pair = Pair{japanese, english, std::max(holdMs, 1), false, 0};
    startHold();
}

void ChimeiCtl_DX::endPair()
{
    m_holdTimer.stop();
    const bool wasEnglish = isEnglishShown();
    m_pair.reset();
    if (wasEnglish)
        Q_EMIT languageShown(false);
}

void ChimeiCtl_DX::startHold()
{
    if (!m_pair)
        return;
    m_pair->passes = m_scroll.passCount();
    // A scrolling side lasts its pass (see turnAfterPass); a still one the hold.
    if (m_scroll.isRunning())
        m_holdTimer.stop();
    else
        startHoldTimer(m_pair->holdMs);
}

void ChimeiCtl_DX::startHoldTimer(int ms)
{
    m_holdLeft = ms;
    m_holdClock.start();
    m_holdTimer.start(ms);
}

void ChimeiCtl_DX::turnPair()
{
    if (!m_pair)
        return;
    m_pair->englishSide = !m_pair->englishSide;
    const Pair pair = *m_pair;
    if (pair.englishSide) {
        // The English side goes without the 次は prefix (the panel says "Next" instead).
        const qint16 mode = m_tsugiwaMode;
        m_tsugiwaMode = 0;
        drawName(pair.english);
        m_tsugiwaMode = mode;
    } else {
        drawName(pair.japanese);
    }
    startHold();
    Q_EMIT languageShown(pair.englishSide);
}

bool ChimeiCtl_DX::turnAfterPass()
{
    if (!m_pair || !m_scroll.isRunning() || m_scroll.passCount() <= m_pair->passes)
        return false;
    turnPair();
    return true;
}

void ChimeiCtl_DX::drawName(const QString &strText)
{
    // A new name ends the scroll of the one before; a scroll that ends leaves its strip
    // at 0. Nothing here lets other events run, so a later request can never be drawn
    // over by an earlier one.
    stopScroll();
    showChange();
    if (strText.isEmpty()) {
        clearStrip(m_stripWidth);
        return;
    }

    // The name is converted once and cut into 2-byte pieces over its bytes; each distinct
    // piece is converted back and sampled once, so a name of any length costs one pass.
    const QByteArray sjis = ApiLib::toSjis(strText);
    const qint32 n = qint32(std::min<qsizetype>(sjis.size(), std::numeric_limits<qint32>::max()));
    const bool prefix = m_tsugiwaMode != 0;
    const StripLayout layout = layoutFor(n / 2, prefix, m_viewportWidth);
    clearStrip(layout.stripWidth);
    m_shownName = strText;
    DisplayAccessible::valueChanged(this);
    m_x = layout.left;
    if (prefix)
        DrawTsugiwa();
    // The table of samples only ever grows by the distinct characters of names; a run of
    // hostile names cannot make it grow without end. Only the prefix, drawn with dots of
    // its own, is on the strip at this point.
    if (m_samples.size() > 65536) {
        m_samples.clear();
        m_sampleIndex.clear();
    }
    // Pieces past the end of the name are empty and draw nothing.
    const qint64 pieces = std::min<qint64>(pieceCount(n, prefix), (qint64(n) + 1) / 2);
    m_cells.reserve(std::size_t(pieces) + m_cells.size());
    const QRgb fore = rgbOf(m_foreColor);
    const int size = m_sample.pixelSize();
    std::optional<Face> lastFace;
    for (qint64 i = 0; i < pieces; ++i) {
        const qsizetype at = qsizetype(2 * i);
        const auto b0 = static_cast<unsigned char>(sjis[at]);
        const bool pair = at + 1 < sjis.size();
        const quint32 bytesKey =
            pair ? 0x10000u | (quint32(b0) << 8) | static_cast<unsigned char>(sjis[at + 1]) : b0;
        auto piece = m_pieceTexts.constFind(bytesKey);
        if (piece == m_pieceTexts.constEnd()) {
            const QString text = horizontalForm(ApiLib::fromSjis(sjis.mid(at, pair ? 2 : 1)));
            piece = m_pieceTexts.insert(bytesKey, {text, sjisCode(text)});
        }
        const Face face = faceFor(m_fontMode, piece->code);
        lastFace = face;
        addSampleCell(layout.x0 + qint64(layout.pitch) * i, 0,
                      sampleIndex({piece->text, int(face), m_fontBold, size}), fore);
    }
    // The sample keeps the face and weight of the last character drawn, as drawing each one
    // through DrawDot54 leaves it.
    if (lastFace) {
        m_sample.setFace(*lastFace);
        m_sample.setBold(m_fontBold);
        m_sample.setTextTop(0);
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
        m_viewDirty = true;
        showChange();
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
    if (turnAfterPass())
        return;
    applyScroll();
    schedule();
}

void ChimeiCtl_DX::advanceScroll(qint64 ms)
{
    if (m_pair && m_holdTimer.isActive()) {
        m_holdLeft -= ms;
        const qint64 left = m_holdLeft - m_holdClock.elapsed();
        if (left <= 0)
            turnPair();
        else
            m_holdTimer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
        return;
    }
    if (!m_scroll.isRunning())
        return;
    m_scroll.advance(ms, m_speed, m_scrollStartWait);
    m_lastTick = m_clock.elapsed();
    if (turnAfterPass())
        return;
    applyScroll();
    schedule();
}

void ChimeiCtl_DX::applyScroll()
{
    const int x = m_scroll.pixelX();
    if (x == m_x)
        return;
    m_x = x;
    m_viewDirty = true;
    Q_EMIT pictureChanged();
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

void ChimeiCtl_DX::renderView()
{
    if (m_view.size() != size())
        m_view = QImage(size(), QImage::Format_RGB32);
    // The viewport shows its background wherever the strip is not: beside a strip that
    // has moved in part, and below it.
    m_view.fill(rgbOf(m_backColor));
    // Only the stretch of the strip inside the viewport is drawn.
    const qint64 from = std::max<qint64>(0, -qint64(m_x));
    const qint64 to = std::min<qint64>(m_stripWidth, qint64(width()) - m_x);
    if (to > from) {
        QImage part(int(to - from), StripHeight, QImage::Format_RGB32);
        part.fill(rgbOf(m_backColor));
        for (const Cell &cell : m_cells) {
            if (cell.x + CellWidth <= from || cell.x >= to)
                continue;
            paintDots(part, cell.x - from, cell.y, dotsOf(cell), cell.rgb);
        }
        QPainter painter(&m_view);
        painter.drawImage(QPoint(int(m_x + from), StripTop), part);
    }
    // The three-dimensional viewport is sunk into the board: a 2-pixel shadow at the top
    // and left, and at the right a rim only a little darker than the background, so that
    // no edge is lighter than the strip (a light line there reads as a stray line on the
    // board, not as a bevel). Its bottom edge lies below the widget (the viewport is 58
    // pixels high, the widget 56). The flat one has no bevel.
    if (m_appearance != 0) {
        QPainter painter(&m_view);
        const int w = m_view.width();
        const int h = m_view.height();
        const QColor back = QColor::fromRgb(rgbOf(m_backColor));
        const auto shade = [&back](int percent) {
            return QColor(back.red() * percent / 100, back.green() * percent / 100,
                          back.blue() * percent / 100);
        };
        painter.fillRect(0, 0, w, 1, Qt::black);
        painter.fillRect(0, 0, 1, h, Qt::black);
        painter.fillRect(1, 1, w - 2, 1, shade(50));
        painter.fillRect(1, 1, 1, h - 1, shade(50));
        painter.fillRect(w - 1, 1, 1, h - 1, shade(75));
    }
    m_viewDirty = false;
}

const QImage &ChimeiCtl_DX::viewPicture()
{
    if (m_viewDirty || m_view.size() != size())
        renderView();
    return m_view;
}

void ChimeiCtl_DX::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, viewPicture());
}

void ChimeiCtl_DX::ReadProperties(const PropertyBag &bag)
{
    PersistedProperties::read(*this, bag, persisted());
    m_sample.setBold(m_fontBold);
    clearStrip(m_stripWidth);
    showChange();
}

void ChimeiCtl_DX::WriteProperties(PropertyBag &bag) const
{
    PersistedProperties::write(*this, bag, persisted());
}

void ChimeiCtl_DX::showChange()
{
    // Told first: a repaint may look at the picture at once.
    Q_EMIT pictureChanged();
    update();
}
