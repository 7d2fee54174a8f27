#pragma once

#include "widgets/DegitFace.h"

#include <QImage>
#include <QVariant>
#include <QWidget>

#include <optional>

#include <span>

class PropertyBag;
template <typename Owner> struct PersistedProperty;

// One group of seven-segment digit cells on the fare board. Every cell shows a dark 8;
// the value is lit over them, right-aligned. What is drawn stays on a retained surface
// until the next repainting setter, exactly like the board keeps its last picture.
class M_Degit : public QWidget
{
    Q_OBJECT

public:
    explicit M_Degit(QWidget *parent = nullptr);

    // Lets the user edit ZeroMode, Shift and FillZero in the digit settings dialog; the
    // three are taken as the dialog leaves them. Returns 1 when the user confirmed.
    qint32 ShowSetDlg();

    quint32 BaseForeColor() const { return m_baseForeColor; }
    void setBaseForeColor(quint32 color);
    quint32 DegitForeColor() const { return m_degitForeColor; }
    void setDegitForeColor(quint32 color);
    qint16 FillZero() const { return m_fillZero; }
    void setFillZero(qint16 fillZero);
    qint16 ZeroMode() const { return m_zeroMode; }
    void setZeroMode(qint16 zeroMode);
    qint16 Shift() const { return m_shift; }
    void setShift(qint16 shift);
    qint16 Keta() const { return m_keta; }
    void setKeta(qint16 keta);
    qint16 DegitSize() const { return m_degitSize; }
    // Narrow figures of the same size class, four in the width of three. The owner's
    // choice for this run (a board of four-digit fares), not kept with the layout.
    bool Narrow() const { return m_narrow; }
    void setNarrow(bool narrow);
    void setDegitSize(qint16 degitSize);
    qint16 DegitStyle() const { return m_degitStyle; }
    void setDegitStyle(qint16 degitStyle);
    QVariant Value() const { return m_value; }
    void setValue(const QVariant &value);
    // The characters the cells light now ("170", "888", "" when blank), for assistive
    // technology.
    QString shownText() const { return m_shown; }
    // True lights every segment of every cell, false blanks every cell; the format
    // (Shift, ZeroMode, FillZero) is the same afterwards.
    void ResetDegit(bool nMode);
    bool UserSet() const { return m_userSet; }
    void setUserSet(bool userSet);
    QWidget *hwnd() { return this; }
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 color);

    // The saved layout: read straight into the fields (no corrections, no resizing, no
    // repaint), and written without the values that equal a new control's.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    QSize sizeHint() const override;

    // How often the cells have been drawn onto the surface (drawing waits for the paint).
    int drawCount() const { return m_draws; }

Q_SIGNALS:
    void DblClick();
    // A persisted property was set through its setter.
    void propertyChanged(const QString &name);
    // What the cells show may have changed (a repaint is on its way).
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // A repaint, told to whoever keeps a copy of the cells' picture.
    void showChange();
    void DrawDegit(const QVariant &value, quint32 unlitColor, quint32 litColor);
    void drawPending();
    void repaintValue();
    void resizeToCells();
    int drawnSizeClass() const;
    void clearSurface();
    void fitSurface();
    void setShown(const QString &text);
    // The persisted properties, each named once, in the saved layout's order.
    static std::span<const PersistedProperty<M_Degit>> persisted();
    template <typename T> void markChanged(T M_Degit::*member);

    // Chosen once at creation. Only the old Windows 9x family drew this face thin with a
    // pixel between characters; every system this program runs on draws it bold.
    bool m_degitBold = true;
    int m_charExtra = 0;

    quint32 m_baseForeColor = 0;
    quint32 m_degitForeColor = 0;
    qint16 m_fillZero = 0;
    qint16 m_zeroMode = 0;
    qint16 m_shift = 0;
    qint16 m_keta = 0;
    qint16 m_degitSize = 0;
    bool m_narrow = false;
    qint16 m_degitStyle = 0;
    QVariant m_value;
    bool m_userSet = false;
    quint32 m_backColor = 0;
    QImage m_surface;
    QString m_shown;
    // A repaint as it was asked for: what to draw is fixed by the setter, the drawing
    // itself waits for the next paint (or for the surface to change size), so that a run
    // of setters draws once.
    struct PendingDraw
    {
        QString text;
        DegitFace::Look look;
        int keta = 0;
        QColor back, unlit, lit;
        bool operator==(const PendingDraw &) const = default;
    };
    std::optional<PendingDraw> m_pending;
    // What the surface shows, while it is exactly one drawing at the surface's size: asking
    // for the same drawing again changes no pixel, so it is not drawn or repainted.
    std::optional<PendingDraw> m_drawn;
    int m_draws = 0;
};
