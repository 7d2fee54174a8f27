/*
 * Rasterises one character at a time into a reused picture, keeping font work apart from drawing.
 * The setters for face, size and weight rebuild the font and its ascent only on a real change, and
 * render uses both as they stand. Since render returns the member picture itself, the next call
 * overwrites what an earlier one returned.
 */
#include "widgets/ChimeiSample.h"

#include <QFontMetrics>
#include <QPainter>

ChimeiSample::ChimeiSample()
    : m_image(ChimeiDots::SampleSize, ChimeiDots::SampleSize, QImage::Format_RGB32)
{
    m_image.fill(Qt::white);
    updateFont();
}

void ChimeiSample::setFace(ChimeiDots::Face face)
{
    if (face == m_face)
        return;
    m_face = face;
    updateFont();
}

void ChimeiSample::setPixelSize(int pixelSize)
{
    // QFont does not accept a pixel size of zero or less, so 0 becomes 1 before the comparison.
    pixelSize = std::max(pixelSize, 1);
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    updateFont();
}

void ChimeiSample::setBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    updateFont();
}

void ChimeiSample::updateFont()
{
    m_font = QFont();
    m_font.setFamilies(ChimeiDots::familiesFor(m_face));
    m_font.setPixelSize(m_pixelSize);
    m_font.setBold(m_bold);
    // The exact-black test turns smoothed edges into gaps; plain rasterising keeps every
    // stroke whole.
    m_font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    m_ascent = QFontMetrics(m_font).ascent();
}

const QImage &ChimeiSample::render(const QString &text)
{
    m_image.fill(Qt::white);
    if (text.isEmpty())
        return m_image;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, hence the ascent below the wanted top.
    painter.drawText(QPoint(0, m_textTop + m_ascent), text);
    return m_image;
}
