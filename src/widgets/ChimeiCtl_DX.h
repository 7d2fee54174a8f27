#pragma once

#include "widgets/ChimeiSample.h"
#include "widgets/ChimeiScroll.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

class PropertyBag;
template <typename Owner> struct PersistedProperty;

// The dot-matrix LED strip that shows the name of the next stop. A name is laid out once
// as cells of dots on the strip; only the part of the strip in the viewport is ever
// painted, so a name of any length costs a picture of the viewport's size. A name too long
// for the strip scrolls by moving the strip, frame by frame, from a timer. Each distinct
// character is sampled once.
class ChimeiCtl_DX : public QWidget
{
    Q_OBJECT

public:
    explicit ChimeiCtl_DX(QWidget *parent = nullptr);
    ~ChimeiCtl_DX() override;

    // Colours are 0x00BBGGRR. A new background erases what the strip shows.
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 color);
    // The colour of dots drawn from now on.
    quint32 ForeColor() const { return m_foreColor; }
    void setForeColor(quint32 color);
    void Refresh();
    qint16 Speed() const { return m_speed; }
    void setSpeed(qint16 speed);
    qint32 ScrollStartWait() const { return m_scrollStartWait; }
    void setScrollStartWait(qint32 ms);
    // Draws one character's dots with their top-left at (X, Y) of the strip.
    void DrawDot54(qint32 X, qint32 Y, const QString &strText);
    // Shows a stop name (the empty text blanks the strip) and returns at once; a long
    // name goes on scrolling until the next call.
    void SetChimei(const QString &strText);
    // Shows the Japanese name, then the English one (without the 次は prefix), and so on by
    // turns until the next name: each for holdMs or, when it scrolls, until one whole pass
    // has gone by. An empty English name shows the Japanese one alone.
    void SetChimeiPair(const QString &japanese, const QString &english, int holdMs);
    bool isEnglishShown() const { return m_pair && m_pair->englishSide; }
    qint16 Mode() const { return m_mode; }
    void setMode(qint16 mode);
    qint16 Appearance() const { return m_appearance; }
    void setAppearance(qint16 appearance);
    qint16 FontMode() const { return m_fontMode; }
    void setFontMode(qint16 mode);
    bool FontBold() const { return m_fontBold; }
    void setFontBold(bool bold);
    // 0 no prefix, 1 "次" and a smaller "は", 2 both the same size; others become 0.
    qint16 TsugiwaMode() const { return m_tsugiwaMode; }
    void setTsugiwaMode(qint16 mode);
    quint32 TsugiwaColor() const { return m_tsugiwaColor; }
    void setTsugiwaColor(quint32 color);
    // Draws "次は" into the first two cells of the strip.
    void DrawTsugiwa();
    qint16 TsugiwaFontMode() const { return m_tsugiwaFontMode; }
    void setTsugiwaFontMode(qint16 mode);
    bool TsugiwaBold() const { return m_tsugiwaBold; }
    void setTsugiwaBold(bool bold);

    // The saved layout: read without marking anything changed; defaults are not written.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // What the strip holds, drawn whole, and where it stands, for the owner's checks and
    // for tests.
    QImage stripImage() const;
    int stripWidth() const { return m_stripWidth; }
    int stripX() const { return m_x; }
    // The name on the strip now ("" when blank), for assistive technology.
    QString shownName() const { return m_shownName; }
    bool isScrolling() const { return m_scroll.isRunning(); }
    // Moves a running scroll, or the wait of an alternating name, on by ms of wall time at
    // once, as if that time had passed.
    void advanceScroll(qint64 ms);

    QSize sizeHint() const override;
    // The viewport's width: the unit's 432 pixels, or more for a strip widened with its
    // board. Names are laid out for it and scroll across it; a change blanks the strip
    // (the owner shows its name again in the new width).
    int viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(int width);

    // What the strip shows now, exactly as it paints it: its retained picture.
    const QImage &viewPicture();

Q_SIGNALS:
    // A persisted property differs now; name is its persisted name.
    void propertyChanged(const QString &name);
    // What the strip shows may have changed (a repaint is on its way).
    void pictureChanged();
    // An alternating name turned to its English (true) or Japanese (false) side; also false
    // when the next name ends the alternation while the English side shows.
    void languageShown(bool english);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The persisted properties, each named once, in the saved layout's order.
    static std::span<const PersistedProperty<ChimeiCtl_DX>> persisted();
    template <typename T> void changed(T ChimeiCtl_DX::*member);
    void clearStrip(int width);
    void drawName(const QString &strText);
    void endPair();
    void startHold();
    void startHoldTimer(int ms);
    void turnPair();
    // After a move of the scroll: an alternating name turns once its pass is over.
    bool turnAfterPass();
    struct SampleKey
    {
        QString text;
        int face;
        bool bold;
        int pixelSize;
        bool operator==(const SampleKey &) const = default;
    };
    friend size_t qHash(const SampleKey &key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.face, key.bold, key.pixelSize);
    }
    // The sample of a character in a face, weight and size: an index into m_samples.
    int sampleIndex(const SampleKey &key);
    // Its dots, sampled the first time they are needed.
    const ChimeiDots::DotMatrix &dotsOf(int sample) const;
    void addCell(qint64 x, qint64 y, const ChimeiDots::DotMatrix &dots, QRgb rgb);
    void addSampleCell(qint64 x, qint64 y, int sample, QRgb rgb);
    void renderView();
    // A repaint, told to whoever keeps a copy of the strip's picture.
    void showChange();
    void startScroll(int stripWidth);
    void stopScroll();
    void onFrame();
    void applyScroll();
    void schedule();
    int frameMs() const;

    quint32 m_backColor;
    quint32 m_foreColor;
    qint16 m_speed;
    qint32 m_scrollStartWait;
    qint16 m_mode;
    qint16 m_appearance;
    qint16 m_fontMode;
    bool m_fontBold;
    qint16 m_tsugiwaMode;
    quint32 m_tsugiwaColor;
    qint16 m_tsugiwaFontMode;
    bool m_tsugiwaBold;

    // Everything drawn on the strip since it was last cleared, in drawing order: dots of
    // their own, or (sample 0 and up) a character's, sampled when first shown.
    struct Cell
    {
        qint64 x = 0;
        qint64 y = 0;
        int sample = -1;
        ChimeiDots::DotMatrix dots;
        QRgb rgb = 0;
    };
    std::vector<Cell> m_cells;
    const ChimeiDots::DotMatrix &dotsOf(const Cell &cell) const
    {
        return cell.sample < 0 ? cell.dots : dotsOf(cell.sample);
    }
    int m_stripWidth = 0;
    int m_viewportWidth = ChimeiDots::ViewportWidth;
    // What the viewport shows; drawn again only when the strip or its place changed.
    QImage m_view;
    bool m_viewDirty = true;
    struct Sample
    {
        SampleKey key;
        mutable std::optional<ChimeiDots::DotMatrix> dots;
    };
    std::vector<Sample> m_samples;
    QHash<SampleKey, int> m_sampleIndex;
    // Samples the characters of the strip, apart from m_sample, whose face, weight and
    // size the drawing operations keep from one drawing to the next.
    mutable ChimeiSample m_lazySample;
    // What each 2-byte piece of a Shift-JIS name shows, by its bytes.
    struct Piece
    {
        QString text;
        quint32 code = 0;
    };
    QHash<quint32, Piece> m_pieceTexts;
    QString m_shownName;
    int m_x = 0;
    ChimeiSample m_sample;
    ChimeiScroll m_scroll;
    QTimer m_frameTimer;
    struct Pair
    {
        QString japanese;
        QString english;
        int holdMs = 0;
        bool englishSide = false;
        int passes = 0; // the scroll's passes when the side was drawn
    };
    std::optional<Pair> m_pair;
    QTimer m_holdTimer;
    // The hold of the side shown: its length, less what advanceScroll took, from when it began.
    qint64 m_holdLeft = 0;
    QElapsedTimer m_holdClock;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
};
