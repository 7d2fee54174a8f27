#include "widgets/DegitFace.h"

#include "base/ApiLib.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstring>
#include <numbers>

namespace {

// The size classes in the control's own terms, and where the figure sits in its cell
// (pixels left free at each side; the top margin is two more than the bottom one because
// text is drawn one pixel above the widget's top edge).
struct SizeClass
{
    int cellTwips;
    int heightTwips;
    int points;
    double left, right, top, bottom;
};
// Classes 4..7 are the narrow figures of classes 0..3: four of them fill the width of three,
// for fare cells that take four digits in the box of three.
constexpr int NarrowClasses = 4;
constexpr std::array<SizeClass, 2 *NarrowClasses> SizeClasses = {{
    {195, 300, 18, 2.0, 2.0, 3.0, 1.0},
    {255, 390, 24, 2.0, 2.0, 3.0, 1.0},
    {285, 435, 27, 2.0, 2.0, 3.0, 1.0},
    {165, 225, 14, 1.5, 1.5, 2.0, 0.0},
    {135, 300, 18, 1.5, 1.5, 3.0, 1.0},
    {180, 390, 24, 1.5, 1.5, 3.0, 1.0},
    {210, 435, 27, 1.5, 1.5, 3.0, 1.0},
    {120, 225, 14, 1.0, 1.0, 2.0, 0.0},
}};

// Bar thickness as a share of the figure's height, the gap between neighbouring bars as a
// share of the thickness, the slant (horizontal run per unit of height) and the bar ends.
struct FaceDesign
{
    double thickness;
    double boldThickness;
    double gap;
    double minGap;
    double slant;
    bool rounded;
};
constexpr std::array<FaceDesign, 3> Faces = {{
    {0.105, 0.135, 0.25, 0.60, 0.00, false}, // A
    {0.100, 0.130, 0.25, 0.60, 0.08, false}, // B
    {0.100, 0.130, 0.30, 0.60, 0.00, true},  // C
}};

const SizeClass &sizeClass(int index)
{
    return SizeClasses[std::size_t(std::clamp(index, 0, int(SizeClasses.size()) - 1))];
}

QPainterPath polygonPath(const QList<QPointF> &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

QList<QPointF> mirrored(QList<QPointF> points, double width, double height, bool acrossX,
                        bool acrossY)
{
    for (QPointF &p : points) {
        if (acrossX)
            p.setX(width - p.x());
        if (acrossY)
            p.setY(height - p.y());
    }
    return points;
}

// Bars of a classic LED figure: the outer bars run into the corners and meet there on a
// mitre, the middle bar is pointed at both ends. s is the gap between two bars, measured
// along one axis (so the gap across a mitre is s times the square root of two).
QPainterPath mitredBar(int index, double width, double height, double t, double s)
{
    const double half = t / 2;
    const double m = height / 2;
    const QList<QPointF> top = {{s, 0}, {width - s, 0}, {width - t - s, t}, {t + s, t}};
    const QList<QPointF> upperLeft = {
        {0, s}, {t, t + s}, {t, m - half - s}, {half, m - s}, {0, m - s}};
    switch (index) {
    case 0:
        return polygonPath(top);
    case 1:
        return polygonPath(mirrored(upperLeft, width, height, true, false));
    case 2:
        return polygonPath(mirrored(upperLeft, width, height, true, true));
    case 3:
        return polygonPath(mirrored(top, width, height, false, true));
    case 4:
        return polygonPath(mirrored(upperLeft, width, height, false, true));
    case 5:
        return polygonPath(upperLeft);
    case 6:
        return polygonPath({{half + s, m},
                            {t + s, m - half},
                            {width - t - s, m - half},
                            {width - half - s, m},
                            {width - t - s, m + half},
                            {t + s, m + half}});
    default:
        return {};
    }
}

// Bars of a thin face: capsules on the centre lines of the figure. Two capsules meeting
// at a corner keep the gap s between their round ends.
QPainterPath roundedBar(int index, double width, double height, double t, double s)
{
    const double half = t / 2;
    const double left = half;
    const double right = width - half;
    const double middle = height / 2;
    const double bottom = height - half;
    const double inset = (s + t) / std::numbers::sqrt2 - half;
    const auto across = [&](double y) {
        QPainterPath path;
        path.addRoundedRect(QRectF(left + inset, y - half, right - left - 2 * inset, t), half,
                            half);
        return path;
    };
    const auto down = [&](double x, double from, double to) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x - half, from + inset, t, to - from - 2 * inset), half, half);
        return path;
    };
    switch (index) {
    case 0:
        return across(half);
    case 1:
        return down(right, half, middle);
    case 2:
        return down(right, middle, bottom);
    case 3:
        return across(bottom);
    case 4:
        return down(left, middle, bottom);
    case 5:
        return down(left, half, middle);
    case 6:
        return across(middle);
    default:
        return {};
    }
}

int segmentIndex(DegitSegment segment)
{
    int index = 0;
    while (index < DegitSegmentCount && !(segment & (1 << index)))
        ++index;
    return index;
}

} // namespace

DegitFace::Face DegitFace::faceFor(qint16 degitStyle)
{
    switch (degitStyle) {
    case 1:
        return FaceB;
    case 2:
        return FaceC;
    default:
        return FaceA;
    }
}

QString DegitFace::faceName(Face face)
{
    switch (face) {
    case FaceB:
        return QStringLiteral("M_DegitB");
    case FaceC:
        return QStringLiteral("M_DegitC");
    default:
        return QStringLiteral("M_DegitA");
    }
}

int DegitFace::sizeClassFor(qint16 degitSize)
{
    return degitSize >= 1 && degitSize <= 3 ? degitSize : 0;
}

int DegitFace::narrowClass(int sizeClass)
{
    return std::clamp(sizeClass, 0, NarrowClasses - 1) + NarrowClasses;
}

int DegitFace::cellWidthTwips(int index)
{
    return sizeClass(index).cellTwips;
}
int DegitFace::heightTwips(int index)
{
    return sizeClass(index).heightTwips;
}
int DegitFace::pointSize(int index)
{
    return sizeClass(index).points;
}
int DegitFace::advance(int index)
{
    return ApiLib::twipsToPx(sizeClass(index).cellTwips);
}
int DegitFace::cellHeight(int index)
{
    return ApiLib::twipsToPx(sizeClass(index).heightTwips);
}

QPainterPath DegitFace::segmentPath(Face face, int index, bool bold, DegitSegment segment)
{
    const SizeClass &size = sizeClass(index);
    const FaceDesign &design = Faces[std::clamp(int(face), 0, 2)];
    const double x0 = size.left;
    const double y0 = size.top;
    const double height = cellHeight(index) - size.bottom - y0;
    const double run = design.slant * height;
    const double width = advance(index) - size.right - x0 - run;

    // A narrow figure has the height of its wide one but less width: its bars are the wide
    // bars narrowed in the same ratio, so the middle bar stays a bar as long, for its
    // thickness, as the wide face's (with the wide thickness it shrinks to a dot).
    double t = (bold ? design.boldThickness : design.thickness) * height;
    if (index >= NarrowClasses) {
        const int wideIndex = index - NarrowClasses;
        const SizeClass &wide = sizeClass(wideIndex);
        // A thin bar keeps a pixel and a bit, or the smallest figures lose their top bar.
        t = std::max(t * width / (advance(wideIndex) - wide.right - wide.left - run),
                     std::min(t, 1.25));
    }
    const double gap = std::max(design.minGap, design.gap * t);
    const int bar = segmentIndex(segment);
    if (bar >= DegitSegmentCount)
        return {};
    const QPainterPath path = design.rounded
                                  ? roundedBar(bar, width, height, t, gap)
                                  : mitredBar(bar, width, height, t, gap / std::numbers::sqrt2);
    // Slanting leans the top to the right and keeps the bottom left corner in place.
    const QTransform place(1, 0, -design.slant, 1, x0 + run, y0);
    return place.map(path);
}

QPainterPath DegitFace::glyphPath(Face face, int index, bool bold, QChar c)
{
    QPainterPath glyph;
    glyph.setFillRule(Qt::WindingFill);
    const quint8 lit = segmentsFor(c);
    for (int i = 0; i < DegitSegmentCount; ++i) {
        if (lit & (1 << i))
            glyph.addPath(segmentPath(face, index, bold, DegitSegment(1 << i)));
    }
    return glyph;
}

int DegitFace::textWidth(const QString &text, const Look &look)
{
    return int(text.size()) * (advance(look.sizeClass) + look.charExtra);
}

void DegitFace::drawText(QPainter &painter, const Look &look, QPointF topLeft, const QString &text,
                         const QColor &color)
{
    const int step = advance(look.sizeClass) + look.charExtra;
    QPointF origin = topLeft;
    for (const QChar c : text) {
        if (segmentsFor(c)) {
            painter.fillPath(glyphPath(look.face, look.sizeClass, look.bold, c).translated(origin),
                             color);
        }
        origin.rx() += step;
    }
}

namespace {

// One cell of a row as drawn: the background, the unlit 8 when the cell has one, the lit
// character over it. A cell's figure stays inside its advance (the side margins are at
// least a pixel), so a row is its cells side by side, and a cell drawn once is the same
// pixels wherever it lands on the pixel grid.
struct CellKey
{
    int face;
    int sizeClass;
    bool bold;
    int width;
    int height;
    QColor back;
    bool unlitEight;
    QColor unlit;
    char16_t lit;
    QColor litColor;
    bool operator==(const CellKey &) const = default;
};

size_t qHash(const CellKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.face, k.sizeClass, k.bold, k.width, k.height, k.back.rgba(),
                      k.unlitEight, k.unlit.rgba(), k.lit, k.litColor.rgba());
}

// A board has a few looks and a dozen characters; the bound only matters to a program that
// keeps changing colours.
constexpr qsizetype MaxCachedCells = 1024;

void drawCell(QImage &cell, const DegitFace::Look &look, const CellKey &key)
{
    DegitFace::Look unspaced = look;
    unspaced.charExtra = 0;
    cell.fill(key.back);
    QPainter painter(&cell);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (key.unlitEight)
        DegitFace::drawText(painter, unspaced, QPointF(0, -1), QStringLiteral("8"), key.unlit);
    if (key.lit)
        DegitFace::drawText(painter, unspaced, QPointF(0, -1), QString(QChar(key.lit)),
                            key.litColor);
}

const QImage &cachedCell(const DegitFace::Look &look, const CellKey &key)
{
    static QHash<CellKey, QImage> cells;
    const auto found = cells.constFind(key);
    if (found != cells.constEnd())
        return *found;
    if (cells.size() >= MaxCachedCells)
        cells.clear();
    QImage cell(key.width, key.height, QImage::Format_RGB32);
    drawCell(cell, look, key);
    return *cells.insert(key, cell);
}

// The row from cached cells; false when the lit text does not sit on the cells' grid (an
// owner-made width that is not whole cells from the right) or the surface is not one the
// cells can be copied into; the full drawing handles those.
bool drawFromCells(QImage &surface, const DegitFace::Look &look, const QString &s, int keta,
                   const QColor &back, const QColor &unlit, const QColor &lit)
{
    const int step = DegitFace::advance(look.sizeClass) + look.charExtra;
    const qsizetype litLeft = surface.width() - DegitFace::textWidth(s, look);
    if (surface.format() != QImage::Format_RGB32 || step <= 0 || litLeft % step != 0)
        return false;
    const qsizetype firstLit = litLeft / step; // whole cells, as checked above
    const qsizetype cells = (surface.width() + step - 1) / step;
    CellKey key{int(look.face), look.sizeClass, look.bold, step, surface.height(),
                back,           false,          unlit,     0,    lit};
    surface.fill(back);
    uchar *const bits = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    for (qsizetype i = 0; i < cells; ++i) {
        key.unlitEight = i < keta;
        const qsizetype k = i - firstLit;
        const QChar c = k >= 0 && k < s.size() ? s[k] : QChar();
        key.lit = segmentsFor(c) ? c.unicode() : 0;
        if (!key.unlitEight && !key.lit)
            continue;
        const QImage &cell = cachedCell(look, key);
        const qsizetype x = i * step;
        const auto bytes = std::size_t(std::min<qsizetype>(step, surface.width() - x)) * 4;
        const uchar *from = cell.constBits();
        uchar *to = bits + x * 4;
        for (int y = 0; y < surface.height(); ++y, from += cell.bytesPerLine(), to += stride)
            std::memcpy(to, from, bytes);
    }
    return true;
}

} // namespace

void DegitFace::drawDegit(QImage &surface, const Look &look, const QString &s, int keta,
                          const QColor &back, const QColor &unlit, const QColor &lit)
{
    if (drawFromCells(surface, look, s, keta, back, unlit, lit))
        return;
    surface.fill(back);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    drawText(painter, look, QPointF(0, -1), QString(keta, QLatin1Char('8')), unlit);
    const int w = textWidth(s, look);
    drawText(painter, look, QPointF(surface.width() - w, -1), s, lit);
}
