#pragma once

#include <QImage>
#include <QWidget>

// The ticket preview area of the control panel: a white picture that keeps what is drawn
// on it and is sized to its picture.
class SeirikenPreview : public QWidget
{
    Q_OBJECT

public:
    explicit SeirikenPreview(QWidget *parent = nullptr);

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    // Clears the picture to its white background.
    void clearPicture();
    // Resizes the picture (cleared) and the widget with it.
    void setPictureSize(const QSize &size);

Q_SIGNALS:
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_image;
};
