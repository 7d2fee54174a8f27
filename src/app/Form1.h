#pragma once

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class ChimeiCtl_DX;
class M_Degit;
class QLabel;
class QTimer;
class frmCtl;
class frmOption;

// The display window: a borderless 532 × 189 board with the stop-name strip, six fare
// cells and their ticket-number labels on a panel picture. Its start-up creates the
// options dialog and the control panel.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The start sequence: defaults, both other windows, positions and the rounded outline.
    void startUp();

    frmCtl *controlPanel() const { return m_ctl.get(); }
    frmOption *options() const { return m_option.get(); }

    // Background picture, drawn unscaled from the top-left corner.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    // Window position in twips, for the settings file.
    void GetFormInfo(qint32 &displayLeft, qint32 &displayTop) const;
    void SetFormInfo(qint32 displayLeft, qint32 displayTop);
    // The rounded outline belongs to the window once given; there is nothing to release.
    void DeleteRgn();

    // What fare cells 1..6 and ticket-number labels 1..6 show, for reports outside the
    // window; a blank cell gives an empty text.
    QStringList fareTexts() const;
    QStringList ticketTexts() const;

    std::array<M_Degit *, 7> Degit{};
    std::array<M_Degit *, 2> TimeDegit{};
    std::array<QLabel *, 7> lblSeiriNum{};
    ChimeiCtl_DX *ChimeiCtl = nullptr;
    // Built-in pictures for the backlight states OFF, ON1 and ON2.
    std::array<QImage, 3> imgRes;
    QTimer *Timer1 = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Timer1_Timer();
    void Degit_DblClick(int index);
    void applyRoundedRegion();
    void placeControlPanelInCorner();

    QImage m_picture;
    std::unique_ptr<frmOption> m_option;
    std::unique_ptr<frmCtl> m_ctl;
    // Dragging by hand where the window system cannot move the window for us.
    bool m_dragging = false;
    // Where the start sequence put the control panel.
    QPoint m_ctlCorner;
    QPoint m_dragOffset;
};
