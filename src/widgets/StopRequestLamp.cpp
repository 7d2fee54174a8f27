#include "widgets/StopRequestLamp.h"

#include "base/ApiLib.h"

#include <QPainter>

namespace {

const QString Words = QStringLiteral("次止まります");

QColor fromVb(quint32 c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

} // namespace

StopRequestLamp::StopRequestLamp(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("次止まります"));
    m_picture = picture(m_lit, m_back, m_fore);
    setFixedSize(m_picture.size());
}

QImage StopRequestLamp::dots()
{
    static const QImage sampled = [] {
        const int n = int(Words.size());
        QImage image(n * DotRows, DotRows, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont font = ApiLib::DesignFont(QStringLiteral("ＭＳ ゴシック"), 9);
        font.setPixelSize(DotRows);
        font.setBold(true);
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int i = 0; i < n; ++i)
            p.drawText(QRect(i * DotRows, 0, DotRows, DotRows), Qt::AlignCenter, Words.mid(i, 1));
        return image;
    }();
    return sampled;
}

QImage StopRequestLamp::picture(bool lit, QColor back, QColor fore)
{
    const QImage d = dots();
    QImage image(d.width() * DotPitch - (DotPitch - DotSize) + 2 * Border,
                 d.height() * DotPitch - (DotPitch - DotSize) + 2 * Border, QImage::Format_RGB32);
    image.fill(back);
    // An unlit dot still shows faintly, as the strip's unlit LEDs do behind their cover.
    const QColor off = QColor::fromRgbF(float(back.redF() * 0.6 + fore.redF() * 0.18),
                                        float(back.greenF() * 0.6 + fore.greenF() * 0.18),
                                        float(back.blueF() * 0.6 + fore.blueF() * 0.18));
    const QRgb on = (lit ? fore : off).rgb();
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            if (qGray(d.pixel(x, y)) < 128) {
                const int px = Border + x * DotPitch, py = Border + y * DotPitch;
                for (int dy = 0; dy < DotSize; ++dy)
                    for (int dx = 0; dx < DotSize; ++dx)
                        image.setPixel(px + dx, py + dy, on);
            }
    return image;
}

void StopRequestLamp::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    m_picture = picture(m_lit, m_back, m_fore);
    update();
    Q_EMIT pictureChanged();
}

void StopRequestLamp::setColours(quint32 back, quint32 fore)
{
    const QColor b = fromVb(back), f = fromVb(fore);
    if (b == m_back && f == m_fore)
        return;
    m_back = b;
    m_fore = f;
    m_picture = picture(m_lit, m_back, m_fore);
    update();
    Q_EMIT pictureChanged();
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
