#include "app/PanelPicture.h"

#include "base/ApiLib.h"
#include "widgets/DegitFace.h"

#include <QPainter>
#include <QPainterPath>
#include <QResource>

#include <array>

namespace PanelPicture {

namespace {

// Geometry of the board in pixels; the controls of the window sit on these places.
constexpr QRect kBoard(5, 5, 522, 179);
constexpr QRect kArrow(9, 21, 56, 52);
constexpr QRect kStripArea(68, 17, 436, 60);
constexpr std::array<int, 6> kCellX{133, 195, 258, 322, 385, 448};
constexpr int kCellY = 129;
constexpr QSize kCell(57, 29);
constexpr std::array<int, 7> kColumnLine{130, 192, 255, 319, 382, 445, 507};
constexpr int kTableTop = 103;
constexpr int kTableMiddle = 126;
constexpr int kTableBottom = 162;

const QColor kBezel(0xC4, 0xC4, 0xC4);
const QColor kBezelLight(0xE8, 0xE8, 0xE8);
const QColor kBezelDark(0x80, 0x80, 0x80);
const QColor kStripGrey(0x58, 0x58, 0x58);
const QColor kUnlit(0x38, 0x38, 0x38);

void drawBezel(QPainter &p)
{
    p.fillRect(0, 0, Width, Height, kBezel);
    p.setPen(kBezelLight);
    p.drawLine(0, 0, Width - 1, 0);
    p.drawLine(0, 0, 0, Height - 1);
    p.setPen(kBezelDark);
    p.drawLine(0, Height - 1, Width - 1, Height - 1);
    p.drawLine(Width - 1, 0, Width - 1, Height - 1);
    p.setPen(kBezelDark);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(kBoard).adjusted(-0.5, -0.5, 0.5, 0.5), 4, 4);
}

void drawArrow(QPainter &p)
{
    QPainterPath arrow;
    const QRectF r(kArrow);
    arrow.moveTo(r.left(), r.top());
    arrow.lineTo(r.right() - 16, r.top());
    arrow.lineTo(r.right(), r.center().y());
    arrow.lineTo(r.right() - 16, r.bottom());
    arrow.lineTo(r.left(), r.bottom());
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);

    p.setPen(Qt::white);
    p.setFont(ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 12, true));
    p.drawText(QRectF(r.left() + 2, r.top(), r.width() - 16, r.height()), Qt::AlignCenter,
               QStringLiteral("次は"));
}

void drawStripArea(QPainter &p)
{
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(kStripGrey);
    p.drawRect(QRectF(kStripArea).adjusted(0.5, 0.5, -0.5, -0.5));
}

void drawCaptions(QPainter &p)
{
    p.setPen(Qt::white);
    p.setFont(ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 10.5, true));
    p.drawText(QRect(10, kTableTop + 2, 116, kTableMiddle - kTableTop - 2), Qt::AlignCenter,
               QStringLiteral("整理券番号"));
    QFont fare = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 15.75, true);
    fare.setLetterSpacing(QFont::AbsoluteSpacing, 14);
    p.setFont(fare);
    // Letter spacing adds after the last character too; shift right to stay centred.
    p.drawText(QRect(10 + 7, kTableMiddle + 2, 116, kTableBottom - kTableMiddle - 2),
               Qt::AlignCenter, QStringLiteral("運賃"));
}

void drawTable(QPainter &p)
{
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(kColumnLine.front(), kTableTop, kColumnLine.back(), kTableTop);
    p.drawLine(kColumnLine.front(), kTableMiddle, kColumnLine.back(), kTableMiddle);
    p.drawLine(kColumnLine.front(), kTableBottom, kColumnLine.back(), kTableBottom);
    for (int x : kColumnLine)
        p.drawLine(x, kTableTop, x, kTableBottom);
}

// Printed unlit "888" under each fare cell, in the fare cells' own face.
void drawUnlitCells(QPainter &p)
{
    const DegitFace::Look look{DegitFace::FaceB, 2, true, 0};
    const QString eights = QStringLiteral("888");
    const int width = DegitFace::textWidth(eights, look);
    for (int x : kCellX) {
        const QPointF topLeft(x + kCell.width() - width, kCellY - 1);
        DegitFace::drawText(p, look, topLeft, eights, kUnlit);
    }
}

} // namespace

QImage draw()
{
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    drawBezel(p);
    drawArrow(p);
    drawStripArea(p);
    drawCaptions(p);
    drawTable(p);
    drawUnlitCells(p);
    p.end();
    return image;
}

QByteArray storedBytes(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    bytes.reserve(qsizetype(rgb.width()) * rgb.height() * 4);
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 4);
    return bytes;
}

QImage builtIn()
{
    const QResource stored{QString::fromLatin1(ResourcePath)};
    constexpr qint64 size = qint64(Width) * Height * 4;
    // Stored uncompressed, so the pixels are read where they lie.
    if (stored.isValid() && stored.compressionAlgorithm() == QResource::NoCompression &&
        stored.size() == size) {
        const QImage view(stored.data(), Width, Height, Width * 4, QImage::Format_RGB32);
        return view.copy();
    }
    return draw();
}

} // namespace PanelPicture
