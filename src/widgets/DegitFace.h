#pragma once

#include "widgets/DegitSegments.h"

#include <QColor>
#include <QPainterPath>
#include <QString>

class QImage;
class QPainter;

// The program's three seven-segment faces "M_DegitA" (upright bevelled bars), "M_DegitB"
// (slanted bars, as on a bus fare board) and "M_DegitC" (thin rounded bars), drawn as
// vector glyphs. Every character of a face has the same advance, the cell width of its
// size class, so a row of unlit 8s and a right-aligned value meet cell by cell.
class DegitFace
{
public:
    enum Face { FaceA, FaceB, FaceC };

    // How a row is drawn: the face, the size class 0..3, bold bars, and the extra pixels
    // after each character.
    struct Look
    {
        Face face = FaceA;
        int sizeClass = 0;
        bool bold = false;
        int charExtra = 0;
        bool operator==(const Look &) const = default;
    };

    // DegitStyle 1 is "M_DegitB", 2 is "M_DegitC", anything else "M_DegitA".
    static Face faceFor(qint16 degitStyle);
    static QString faceName(Face face);

    // DegitSize 1, 2 or 3 is its own class, any other value class 0.
    static int sizeClassFor(qint16 degitSize);
    // The narrow figures of a size class (0..3): the same height, four in the width of
    // three (10, 12, 14 and 8 pixels at 96 dpi).
    static int narrowClass(int sizeClass);
    static int cellWidthTwips(int sizeClass);
    static int heightTwips(int sizeClass);
    static int pointSize(int sizeClass);
    // Advance and height of a cell in pixels: 13 x 20, 17 x 26, 19 x 29, 11 x 15.
    static int advance(int sizeClass);
    static int cellHeight(int sizeClass);

    // Outlines in cell coordinates: the cell's top left corner is (0, 0).
    static QPainterPath segmentPath(Face face, int sizeClass, bool bold, DegitSegment segment);
    static QPainterPath glyphPath(Face face, int sizeClass, bool bold, QChar c);

    static int textWidth(const QString &text, const Look &look);
    // Draws only the lit strokes of text, the first cell's top left corner at topLeft, so
    // what lies beneath stays visible between them.
    static void drawText(QPainter &painter, const Look &look, QPointF topLeft, const QString &text,
                         const QColor &color);

    // One whole digit row: cleared to back, keta unlit 8s from the left edge, s lit
    // against the right edge, both with their text cell's top at y = -1.
    static void drawDegit(QImage &surface, const Look &look, const QString &s, int keta,
                          const QColor &back, const QColor &unlit, const QColor &lit);
};
