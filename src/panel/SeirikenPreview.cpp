/*
 * Keeps the ticket picture in an off-screen image that paintEvent() only copies, so drawings
 * survive repaints; drawing through image() schedules none by itself.
 */
#include "panel/SeirikenPreview.h"

#include <QMouseEvent>
#include <QPainter>

SeirikenPreview::SeirikenPreview(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer erases the background, so paintEvent() must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SeirikenPreview::clearPicture()
{
    if (!m_image.isNull())
        m_image.fill(Qt::white);
    update();
}

void SeirikenPreview::setPictureSize(const QSize &size)
{
    // At least 1×1, because an empty size would give a null image.
    m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    resize(m_image.size());
    update();
}

void SeirikenPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, m_image);
}

void SeirikenPreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        Q_EMIT contextMenuRequested(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}
