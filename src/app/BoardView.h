#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QWidget>

class Form1;

// The display window's surface while the board is enlarged or full screen: it covers the
// whole window and shows the ×1 board, as its own controls draw it, grown by a whole
// factor, centred on the surround colour. The board keeps the window's rounded outline:
// its corners, which the window's outline cuts away, show the surround too. Mouse input goes back
// to the display window in board coordinates.
class BoardView : public QWidget
{
    Q_OBJECT

public:
    explicit BoardView(Form1 *display);

    // Factor and the board's place in this widget.
    void setPlacement(int factor, const QPoint &origin, const QColor &surround);
    int factor() const { return m_factor; }
    QPoint origin() const { return m_origin; }
    // Takes a new ×1 picture of the board (the display window's last look), enlarged whole.
    void setBoard(const QImage &board);
    // The same, told what changed since the last picture: only that is enlarged and
    // repainted.
    void setBoard(const QImage &board, const QRect &changed);

    // A point of this widget on the ×1 board, or (-1, -1) on the surround.
    QPoint toBoard(const QPoint &p) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void placeCorners();

    Form1 *m_display;
    int m_factor = 1;
    QPoint m_origin;
    QColor m_surround;
    // The x1 board is the display window's (its last look); only its size is kept here, so
    // that the window may write into its picture without copying it.
    QSize m_boardSize;
    // Where the board's rounded outline leaves the surround, in this widget.
    QRegion m_corners;
};
