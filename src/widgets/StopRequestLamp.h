#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The board's 次止まります lamp: the words as LED dots, sampled and drawn the way the stop-name
// strip draws a name (a dark sample pixel becomes a square dot), lit red on the strip's
// background when a stop has been requested.
class StopRequestLamp : public QWidget
{
    Q_OBJECT

public:
    // The strip's dots (2 x 2 at a pitch of 3), in characters of 12 dots, or of the strip's
    // own 18 when the lamp takes the strip's place (setDotRows).
    static constexpr int DotRows = 12;
    static constexpr int DotPitch = 3;
    static constexpr int DotSize = 2;
    static constexpr int Border = 3;
    explicit StopRequestLamp(QWidget *parent = nullptr);

    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    // The strip's background colour (0x00BBGGRR); the lamp's dots are red, as request lamps
    // are.
    void setBackground(quint32 back);
    // The lamp's size: at least its dots', the dots in the middle (0: the dots and borders).
    void setLampSize(int width, int height);
    // Rows of dots a character has.
    void setDotRows(int rows);
    QSize sizeHint() const override;

    // Which dots of the words are lit: a picture of rows rows, one pixel a dot.
    static QImage dots(int rows = DotRows);
    // The lamp as it shows: dots drawn at DotPitch over the background.
    static QImage picture(bool lit, QColor back, QColor fore, int width = 0, int height = 0,
                          int rows = DotRows);

Q_SIGNALS:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lit = false;
    QColor m_back{Qt::black};
    QColor m_fore{0xff, 0x30, 0x18};
    int m_rows = DotRows;
    int m_width = 0;
    int m_height = 0;
    QImage m_picture;
    void redraw();
};
