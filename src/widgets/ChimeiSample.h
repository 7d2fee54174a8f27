#pragma once

#include "widgets/ChimeiDots.h"

#include <QFont>
#include <QImage>
#include <QString>

// The hidden 18 x 18 surface that one character is drawn into before it becomes dots.
// It keeps its face, size, weight and text position from one drawing to the next, as the
// strip's drawing operations rely on. Text is rasterised without smoothing, so every
// pixel is either the white background or exactly black.
class ChimeiSample
{
public:
    ChimeiSample();

    ChimeiDots::Face face() const { return m_face; }
    void setFace(ChimeiDots::Face face);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);
    bool bold() const { return m_bold; }
    void setBold(bool bold);
    // Distance of the text's top from the sample's top.
    int textTop() const { return m_textTop; }
    void setTextTop(int top) { m_textTop = top; }

    // Clears the sample and draws text at its left edge; returns the sample.
    const QImage &render(const QString &text);
    const QImage &image() const { return m_image; }

private:
    void updateFont();

    ChimeiDots::Face m_face = ChimeiDots::Face::Gothic;
    int m_pixelSize = ChimeiDots::SamplePixelSize;
    bool m_bold = false;
    int m_textTop = 0;
    QFont m_font;
    int m_ascent = 0;
    QImage m_image;
};
