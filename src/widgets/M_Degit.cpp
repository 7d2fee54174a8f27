#include "widgets/M_Degit.h"

#include "base/ApiLib.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/DegitFace.h"
#include "widgets/DegitText.h"
#include "widgets/DisplayAccessible.h"
#include "widgets/PersistedProperties.h"
#include "widgets/PropertyBag.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// A new control's values, which are also the saved layout's defaults.
constexpr quint32 DefaultBaseForeColor = 9868950;  // 0x969696
constexpr quint32 DefaultDegitForeColor = 7525112; // 0x72D2F8
constexpr qint16 DefaultKeta = 4;
constexpr bool DefaultUserSet = true;
constexpr quint32 DefaultBackColor = 8421504; // 0x808080

// The colour an unset surface starts with, before a new control takes its defaults.
constexpr quint32 CreationBackColor = 0xFFFFFF;

QVariant int16(qint16 v)
{
    return QVariant::fromValue(v);
}
QVariant int32(quint32 v)
{
    return QVariant::fromValue(qint32(v));
}
QVariant defaultValue()
{
    return int16(0);
}

bool isZeroNumber(const QVariant &v)
{
    return DegitIsNumber(v) && v.toDouble() == 0;
}

} // namespace

M_Degit::M_Degit(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    DisplayAccessible::install();

    // Creation: Keta is still 0, so clearing draws no cells.
    m_backColor = CreationBackColor;
    resize(DegitFace::advance(0) * DefaultKeta, DegitFace::cellHeight(0));
    clearSurface();

    // A new control takes its defaults without repainting.
    m_baseForeColor = DefaultBaseForeColor;
    m_degitForeColor = DefaultDegitForeColor;
    m_keta = DefaultKeta;
    m_value = defaultValue();
    m_userSet = DefaultUserSet;
    m_backColor = DefaultBackColor;
    clearSurface();
}

qint32 M_Degit::ShowSetDlg()
{
    qint16 zeroMode = m_zeroMode;
    qint16 shift = m_shift;
    qint16 fillZero = m_fillZero;
    const qint32 result =
        Zelk4Res::Call_dlg100(hwnd(), DegitKeta(m_keta), zeroMode, shift, fillZero);
    // The dialog leaves the three as it received them when cancelled, so they are taken
    // whatever it answered.
    m_zeroMode = zeroMode;
    m_shift = shift;
    m_fillZero = fillZero;
    repaintValue();
    return result;
}

void M_Degit::setBaseForeColor(quint32 color)
{
    m_baseForeColor = color;
    markChanged(&M_Degit::m_baseForeColor);
    repaintValue();
}

void M_Degit::setDegitForeColor(quint32 color)
{
    m_degitForeColor = color;
    markChanged(&M_Degit::m_degitForeColor);
    repaintValue();
}

void M_Degit::setFillZero(qint16 fillZero)
{
    m_fillZero = std::min(fillZero, DegitKeta(m_keta));
    markChanged(&M_Degit::m_fillZero);
}

void M_Degit::setZeroMode(qint16 zeroMode)
{
    // A negative mode is kept: it shows every value as it is.
    m_zeroMode = zeroMode >= 4 ? qint16(0) : zeroMode;
    markChanged(&M_Degit::m_zeroMode);
}

void M_Degit::setShift(qint16 shift)
{
    const qint16 last = DegitKeta(m_keta) - 1;
    m_shift = std::max<qint16>(std::min(shift, last), 0);
    markChanged(&M_Degit::m_shift);
}

void M_Degit::setKeta(qint16 keta)
{
    m_keta = DegitKeta(keta);
    markChanged(&M_Degit::m_keta);
    resizeToCells();
    repaintValue();
}

void M_Degit::setDegitSize(qint16 degitSize)
{
    m_degitSize = qint16(DegitFace::sizeClassFor(degitSize));
    markChanged(&M_Degit::m_degitSize);
    resizeToCells();
    repaintValue();
}

void M_Degit::setDegitStyle(qint16 degitStyle)
{
    m_degitStyle = degitStyle;
    markChanged(&M_Degit::m_degitStyle);
    repaintValue();
}

void M_Degit::setValue(const QVariant &value)
{
    m_value = value;
    markChanged(&M_Degit::m_value);
    repaintValue();
}

void M_Degit::ResetDegit(bool nMode)
{
    const qint16 shift = m_shift;
    const qint16 zeroMode = m_zeroMode;
    const qint16 fillZero = m_fillZero;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(nMode ? QString(DegitKeta(m_keta), QLatin1Char('8')) : QString());
    // Restored through the setters, which do not repaint: the lamp picture stays.
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

void M_Degit::setUserSet(bool userSet)
{
    m_userSet = userSet;
    markChanged(&M_Degit::m_userSet);
}

void M_Degit::setBackColor(quint32 color)
{
    m_backColor = color;
    clearSurface();
    markChanged(&M_Degit::m_backColor);
    repaintValue();
}

std::span<const PersistedProperty<M_Degit>> M_Degit::persisted()
{
    // Any number 0 is the default value, whatever its width.
    static const auto zeroAsDefault = [](const QVariant &v) {
        return isZeroNumber(v) ? defaultValue() : v;
    };
    static const PersistedProperty<M_Degit> list[] = {
        {"BaseForeColor", &M_Degit::m_baseForeColor, int32(DefaultBaseForeColor)},
        {"DegitForeColor", &M_Degit::m_degitForeColor, int32(DefaultDegitForeColor)},
        {"FillZero", &M_Degit::m_fillZero, int16(0)},
        {"ZeroMode", &M_Degit::m_zeroMode, int16(0)},
        {"Shift", &M_Degit::m_shift, int16(0)},
        {"Keta", &M_Degit::m_keta, int16(DefaultKeta)},
        {"DegitSize", &M_Degit::m_degitSize, int16(0)},
        {"DegitStyle", &M_Degit::m_degitStyle, int16(0)},
        {"Value", &M_Degit::m_value, defaultValue(), zeroAsDefault},
        {"UserSet", &M_Degit::m_userSet, DefaultUserSet},
        {"BackColor", &M_Degit::m_backColor, int32(DefaultBackColor)},
    };
    return list;
}

void M_Degit::ReadProperties(const PropertyBag &bag)
{
    PersistedProperties::read(*this, bag, persisted());
    clearSurface();
}

void M_Degit::WriteProperties(PropertyBag &bag) const
{
    PersistedProperties::write(*this, bag, persisted());
}

QSize M_Degit::sizeHint() const
{
    const int sizeClass = drawnSizeClass();
    return {DegitFace::advance(sizeClass) * DegitKeta(m_keta), DegitFace::cellHeight(sizeClass)};
}

void M_Degit::paintEvent(QPaintEvent *)
{
    fitSurface();
    drawPending();
    QPainter painter(this);
    painter.drawImage(0, 0, m_surface);
}

void M_Degit::resizeEvent(QResizeEvent *event)
{
    fitSurface();
    QWidget::resizeEvent(event);
}

void M_Degit::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_EMIT DblClick();
    event->accept();
}

void M_Degit::DrawDegit(const QVariant &value, quint32 unlitColor, quint32 litColor)
{
    // Drawing covers the whole surface: an earlier drawing still waiting would be lost.
    const bool replacing = m_pending.has_value();
    m_pending.reset();
    fitSurface();
    PendingDraw draw;
    draw.text = DegitText(value, m_zeroMode, m_fillZero, m_shift, m_keta);
    draw.look.face = DegitFace::faceFor(m_degitStyle);
    draw.look.sizeClass = drawnSizeClass();
    draw.look.bold = m_degitBold;
    draw.look.charExtra = m_charExtra;
    draw.keta = DegitKeta(m_keta);
    draw.back = ApiLib::OleColor(m_backColor);
    draw.unlit = ApiLib::OleColor(unlitColor);
    draw.lit = ApiLib::OleColor(litColor);
    if (!replacing && draw == m_drawn)
        return;
    const QString shown = draw.text.trimmed();
    m_pending = std::move(draw);
    showChange();
    setShown(shown);
}

void M_Degit::setShown(const QString &text)
{
    if (text == m_shown)
        return;
    m_shown = text;
    DisplayAccessible::valueChanged(this);
}

void M_Degit::drawPending()
{
    if (!m_pending)
        return;
    const PendingDraw draw = *std::exchange(m_pending, std::nullopt);
    DegitFace::drawDegit(m_surface, draw.look, draw.text, draw.keta, draw.back, draw.unlit,
                         draw.lit);
    m_drawn = draw;
    ++m_draws;
}

void M_Degit::repaintValue()
{
    DrawDegit(m_value, m_baseForeColor, m_degitForeColor);
}

int M_Degit::drawnSizeClass() const
{
    const int sizeClass = DegitFace::sizeClassFor(m_degitSize);
    return m_narrow ? DegitFace::narrowClass(sizeClass) : sizeClass;
}

void M_Degit::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    resizeToCells();
    repaintValue();
}

void M_Degit::resizeToCells()
{
    // A repaint follows at the new size.
    m_pending.reset();
    resize(sizeHint());
    updateGeometry();
}

void M_Degit::clearSurface()
{
    m_pending.reset();
    fitSurface();
    m_surface.fill(ApiLib::OleColor(m_backColor));
    m_drawn.reset();
    showChange();
    setShown(QString());
}

// The surface follows the widget's size and keeps what it holds; new area is background.
// A hidden widget gets its resize event only when shown, so drawing checks this too.
void M_Degit::fitSurface()
{
    if (m_surface.size() == size())
        return;
    // A drawing asked for at the old size is made at that size, as it would have been.
    if (!m_surface.isNull())
        drawPending();
    QImage grown(size(), QImage::Format_RGB32);
    grown.fill(ApiLib::OleColor(m_backColor));
    if (!m_surface.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, m_surface);
    }
    m_surface = grown;
    m_drawn.reset();
}

template <typename T> void M_Degit::markChanged(T M_Degit::*member)
{
    Q_EMIT propertyChanged(PersistedProperties::nameOf(member, persisted()));
}

void M_Degit::showChange()
{
    // Told first: a repaint may look at the picture at once.
    Q_EMIT pictureChanged();
    update();
}
