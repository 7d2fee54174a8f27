/*
 * Draws the text in Words as square dots into one image and paints that image. dots samples the
 * text to one pixel a dot and keeps the result by row count; picture spreads those pixels at
 * DotPitch over the background, in the lit or the faint colour. A setter that changes something
 * goes through redraw, which rebuilds m_picture, fixes the widget to its size and only then emits
 * pictureChanged, so a listener finds the new image and paintEvent merely copies it.
 */
#include "widgets/StopRequestLamp.h"

#include "base/ApiLib.h"

#include <QPainter>

#include <algorithm>
#include <map>

namespace {

const QString Words = QStringLiteral("次止まります");

QColor fromVb(quint32 c)
{
    // The lowest byte is red: 0x0000FF gives pure red, 0xFF0000 pure blue.
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

} // namespace

StopRequestLamp::StopRequestLamp(QWidget *parent)
    : QWidget(parent)
{
    // This holds because the widget is fixed to the picture's size, so paintEvent covers every
    // pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("次止まります"));
    m_picture = picture(m_lit, m_back, m_fore);
    setFixedSize(m_picture.size());
}

QImage StopRequestLamp::dots(int rows)
{
    // Each character is drawn four times the size, smoothed, and a dot is lit where its
    // square of the drawing is dark enough: small characters keep their strokes that way.
    static std::map<int, QImage> sampledBy;
    // Kept until the program ends, so a font substitute installed after the first call for a row
    // count does not change its dots.
    if (const auto it = sampledBy.find(rows); it != sampledBy.end())
        return it->second;
    const int DotRows = rows;
    const QImage sampled = [DotRows] {
        constexpr int Over = 4;
        const int n = int(Words.size());
        QImage big(n * DotRows * Over, DotRows * Over, QImage::Format_Grayscale8);
        big.fill(Qt::white);
        {
            // The inner block ends the painter before the scan lines of big are read.
            QPainter p(&big);
            QFont font = ApiLib::DesignFont(QStringLiteral("ＭＳ ゴシック"), 9, true);
            // Replaces the size 9 given above: 12 rows make 48 pixels.
            font.setPixelSize(DotRows * Over);
            p.setFont(font);
            p.setPen(Qt::black);
            for (int i = 0; i < n; ++i)
                p.drawText(QRect(i * DotRows * Over, 0, DotRows * Over, DotRows * Over),
                           Qt::AlignCenter, Words.mid(i, 1));
        }
        QImage dots(n * DotRows, DotRows, QImage::Format_RGB32);
        dots.fill(Qt::white);
        for (int y = 0; y < dots.height(); ++y)
            for (int x = 0; x < dots.width(); ++x) {
                int ink = 0;
                for (int dy = 0; dy < Over; ++dy) {
                    const uchar *line = big.constScanLine(y * Over + dy);
                    for (int dx = 0; dx < Over; ++dx)
                        ink += 255 - line[x * Over + dx];
                }
                // The limit is 1224 of a possible 4080: five fully black samples of the sixteen
                // (1275) light the dot, four (1020) do not.
                if (ink > 255 * Over * Over * 3 / 10)
                    dots.setPixel(x, y, qRgb(0, 0, 0));
            }
        return dots;
    }();
    sampledBy[rows] = sampled;
    return sampled;
}

QImage StopRequestLamp::picture(bool lit, QColor back, QColor fore, int width, int height, int rows)
{
    const QImage d = dots(rows);
    const int dotsHeight = d.height() * DotPitch - (DotPitch - DotSize);
    const int dotsWidth = d.width() * DotPitch - (DotPitch - DotSize);
    // A given size below that of the dots is raised to it, so no dot falls outside the image. By
    // default 72 x 12 dots take 215 x 35 pixels, with borders 221 x 41.
    QImage image(width > 0 ? std::max(width, dotsWidth) : dotsWidth + 2 * Border,
                 height > 0 ? std::max(height, dotsHeight) : dotsHeight + 2 * Border,
                 QImage::Format_RGB32);
    // An odd pixel left over goes below or to the right: 18 rows in 432 x 56 start at 54, 1.
    const int top = (image.height() - dotsHeight) / 2;
    const int left = (image.width() - dotsWidth) / 2;
    image.fill(back);
    // An unlit dot still shows faintly, as the strip's unlit LEDs do behind their cover.
    const QColor off = QColor::fromRgbF(float(back.redF() * 0.6 + fore.redF() * 0.18),
                                        float(back.greenF() * 0.6 + fore.greenF() * 0.18),
                                        float(back.blueF() * 0.6 + fore.blueF() * 0.18));
    const QRgb on = (lit ? fore : off).rgb();
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            if (qGray(d.pixel(x, y)) < 128) {
                const int px = left + x * DotPitch, py = top + y * DotPitch;
                for (int dy = 0; dy < DotSize; ++dy)
                    for (int dx = 0; dx < DotSize; ++dx)
                        image.setPixel(px + dx, py + dy, on);
            }
    return image;
}

void StopRequestLamp::redraw()
{
    m_picture = picture(m_lit, m_back, m_fore, m_width, m_height, m_rows);
    setFixedSize(m_picture.size());
    update();
    Q_EMIT pictureChanged();
}

void StopRequestLamp::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    redraw();
}

void StopRequestLamp::setDotRows(int rows)
{
    if (m_rows == rows)
        return;
    m_rows = rows;
    redraw();
}

void StopRequestLamp::setLampSize(int width, int height)
{
    if (m_width == width && m_height == height)
        return;
    m_width = width;
    m_height = height;
    redraw();
}

void StopRequestLamp::setBackground(quint32 back)
{
    const QColor b = fromVb(back);
    if (b == m_back)
        return;
    m_back = b;
    redraw();
}

QSize StopRequestLamp::sizeHint() const
{
    return m_picture.size();
}

void StopRequestLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}
