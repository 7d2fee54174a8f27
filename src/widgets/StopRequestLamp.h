#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The board's 次止まります lamp: the words as LED dots, sampled and drawn the way the stop-name
// strip draws a name (a dark sample pixel becomes a square dot), lit in the strip's colour
// when a stop has been requested and dark otherwise.
class StopRequestLamp : public QWidget
{
    Q_OBJECT

public:
    // The strip's dots (2 x 2 at a pitch of 3), in characters of 11 dots.
    static constexpr int DotRows = 11;
    static constexpr int DotPitch = 3;
    static constexpr int DotSize = 2;
    static constexpr int Border = 3;
    explicit StopRequestLamp(QWidget *parent = nullptr);

    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    // The strip's background and dot colours (0x00BBGGRR).
    void setColours(quint32 back, quint32 fore);
    QSize sizeHint() const override;

    // Which dots of the words are lit: a picture of DotRows rows, one pixel a dot.
    static QImage dots();
    // The lamp as it shows: dots drawn at DotPitch over the background.
    static QImage picture(bool lit, QColor back, QColor fore);

Q_SIGNALS:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lit = false;
    QColor m_back{Qt::black};
    QColor m_fore{0xff, 0x80, 0x00};
    QImage m_picture;
};
