#pragma once

#include "app/Form1Layout.h"
#include "app/SeirikenNumbering.h"
#include "fare/FarePages.h"
#include "fare/RouteNames.h"
#include "settings/BoardSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsRecords.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class BoardRecorder;
class BoardView;
class ChimeiCtl_DX;
class M_Degit;
class QLabel;
class QMenu;
class QScreen;
class QTimer;
class StopRequestLamp;
class frmCtl;
class frmOption;

// The display window: a borderless 532 × 189 board (taller by a row of cells for each further
// row of a wide board, wider by four cells for a wide board of four digits) with the
// stop-name strip, six fare cells and their ticket-number labels on a panel picture. It holds
// the settings model; its start-up creates the control panel, and the options dialog is
// built when first opened.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The start sequence: defaults, both other windows, positions and the rounded outline.
    void startUp();

    frmCtl *controlPanel() const { return m_ctl.get(); }
    Settings &settings() const { return *m_settings; }
    // The options dialog, built at the first call (its first opening).
    frmOption *options();
    // Whether the options dialog has been built (it copies the settings in as it is).
    bool hasOptions() const { return m_option != nullptr; }

    // Background picture, drawn unscaled from the top-left corner.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    // Window position in twips, for the settings file.
    void GetFormInfo(qint32 &displayLeft, qint32 &displayTop) const;
    void SetFormInfo(qint32 displayLeft, qint32 displayTop);
    // The rounded outline belongs to the window once given; there is nothing to release.
    void DeleteRgn();

    // What the fares of tickets 1..N and the ticket-number labels of the board show, for
    // reports outside the window; a blank cell gives an empty text. A fare on a page not
    // showing is given as its cell would show it.
    QStringList fareTexts() const;
    QStringList ticketTexts() const;
    // The page of fares on the cells, from 1; 1 when the route's tickets fit the board.
    int farePage() const { return m_fares.page() + 1; }

    // The board's size follows its shape in the model: rows of fare cells (1..3) of three or
    // four digits, six a row (ten on a wide board of four digits), and the fare columns N the
    // cells page through (6..140) every pageSeconds. A change of it lays the board out again,
    // with the built-in pictures of that size.
    int cells() const { return boardSettings().cells(); }

    // What the other windows and modules ask of the board. The board's controls are its
    // own; each carries its designed name as object name ("Degit(3)", "ChimeiCtl").

    // Colours of every digit on the board: the six fare cells and the clock.
    void applyDigitColours(quint32 back, quint32 base, quint32 lit);
    // Shift, zero mode and zero fill of fare cells 1..6, as the settings file keeps them.
    std::array<mdlIniIoEx::DegitFormatEntry, 6> digitFormats() const;
    void applyDigitFormats(const std::array<mdlIniIoEx::DegitFormatEntry, 6> &formats);

    // A row of fares and information numbers onto the board: the page holding the newest
    // ticket first, then every page with an issued ticket in turn.
    void showRow(const DataIo::RowWrites &writes, int newestColumn);
    // Every fare shows the same value (a number, a text, or a blank " "); the first page.
    void setFares(const QVariant &value);
    // Every fare cell lit as 888 (true) or dark (false); the pages stop turning.
    void resetFares(bool lit);
    // Display clear: the strip, the fare cells and the clock go dark, the clock stops.
    void blankBoard();
    // The clock runs again if it is shown.
    void resumeClock();

    // The stop-name strip: its look, its scroll and what it shows.
    struct StripLook
    {
        quint32 backColor = 0;
        quint32 foreColor = 0;
        qint16 fontMode = 0;
        bool fontBold = false;
        qint16 tsugiwaMode = 0;
        quint32 tsugiwaColor = 0;
        qint16 tsugiwaFontMode = 0;
        bool tsugiwaBold = false;
    };
    StripLook stripLook() const;
    void applyStripLook(const StripLook &look);
    void setStripScroll(qint16 speed, qint32 startWait);
    qint16 stripPrefixMode() const;
    void setStripPrefixMode(qint16 mode);
    // Shows a name; without the "次は" prefix even where the prefix mode would draw it.
    void showStopName(const QString &name, bool withPrefix = true);
    // The route's English names: with the board's setting, a name shown with the prefix
    // alternates with its English one, and the panel's arrow says "Next" meanwhile.
    void setEnglishNames(RouteNames::Names names);
    bool nextArrowShown() const { return m_nextShown; }

    // 次止まります lit (or put out), where the board's settings put it: on the strip, taking
    // turns with the name; under the fare cells, steady; or nowhere.
    void showStopRequest(bool lit);
    bool stopRequestShown() const;

    // The ticket-number labels 1..6.
    void showTicketNumbers(bool shown);
    void setTicketLabelColour(const QColor &colour);
    // Captions of the labels (a missing caption keeps its label's text) and the size of
    // label 1's face. False, with nothing written, when a label is missing from the board.
    bool setTicketCaptions(const SeirikenLabels &labels);
    // The numbering style of the labels, kept so that every page numbers its own tickets.
    bool setTicketNumbering(qint16 nStyle, qint16 nZeroPad);

    // Built-in pictures for the backlight states OFF (0), ON1 (1) and ON2 (2).
    const QImage &builtInPicture(int state) const { return imgRes.at(std::size_t(state)); }
    void setBuiltInPicture(int state, const QImage &picture);

    // The size of the board at ×1, in pixels: the window's unenlarged size, taller by a
    // row of cells for each further row of a wide board.
    QSize boardSize() const;
    // The board as its controls draw it at ×1 (boardSize()), from their retained pictures:
    // the same pixels the window shows at ×1, whatever the zoom.
    QImage boardImage();
    // The picture of the last look at the board (taken when boardChanged was sent).
    const QImage &lastBoardImage() const { return m_lastBoard; }
    // The board as it shows now: the last look, brought up to date by drawing again only
    // the controls that changed since. What a recording writes, frame by frame.
    const QImage &currentBoardImage();

    // The windowed board at ×1..×4, every pixel a square; kept between runs.
    void setZoom(int factor);
    int zoom() const { return boardSettings().zoom; }
    // Full screen on screen (the window's own when null): the board at the largest whole
    // factor that fits, centred on the surround colour. Kept between runs.
    void showBoardFullScreen(QScreen *screen);
    void leaveBoardFullScreen();
    bool isBoardFullScreen() const { return m_fullScreen; }
    void setSurroundColour(const QColor &colour);
    QColor surroundColour() const { return boardSettings().surround; }
    // The screen the board shows on: the full-screen one, or the one under its window.
    QScreen *boardScreen() const;
    // The largest zoom (1..4) whose window fits screen's free area; 1 when none does.
    int largestZoomThatFits(const QScreen *screen) const;
    // The factor and place of the board in the window now.
    int boardFactor() const;
    QRect boardRect() const;
    const BoardSettings &boardSettings() const { return m_settings->board(); }
    // Where the board's own settings file is (beside the settings file).
    static QString boardSettingsPath();

    // The board's menu (zoom, full screen, surround colour), also popped up by the control
    // panel.
    void popupBoardMenu(const QPoint &globalPos);
    // Builds that menu into menu; exposed so that tests can trigger its entries.
    void fillBoardMenu(QMenu *menu);

    // Mouse input from the enlarged surface, at a point of the ×1 board ((-1, -1) on the
    // surround): passed to the control there, or taken as a drag of the window.
    void boardMousePress(const QPoint &boardPos, QMouseEvent *event);
    void boardMouseMove(QMouseEvent *event);
    void boardMouseRelease(QMouseEvent *event);
    void boardDoubleClick(const QPoint &boardPos, QMouseEvent *event);

    // Observers of the board at ×1 (a recording, which asks for currentBoardImage()).
    void setBoardObserved(bool observed);

    // A still of the board as it shows (at its zoom factor): a PNG file in the recording
    // folder, and the same picture on the clipboard. The file's path; empty, with the
    // reason in error, when it could not be written (the clipboard has it all the same).
    QString saveStill(QString *error = nullptr);

    // A recording of the board with the mixed sound, into the recording folder, in the
    // chosen format and frame rate, enlarged as the board shows. False, with the reason,
    // when it cannot start (ffmpeg missing, say). A mark on the board shows it runs.
    // With durationMs, it ends by itself after that long.
    // file: where to (its ending chooses the format); empty = a new name in the recording folder.
    bool startRecording(QString *error = nullptr, int durationMs = 0, const QString &file = {});
    void stopRecording();
    bool isRecording() const;
    BoardRecorder *recorder() const { return m_recorder.get(); }
    // Frame rate (30 or 60) and format ("mp4" or "webm") of the next recording; kept.
    void setRecordingChoice(int fps, const QString &format);
    // The folder for stills and recordings (empty: the user's video or picture folder).
    void setRecordingFolder(const QString &folder);
    QString recordingFolder(bool forVideo) const;
    // The ffmpeg to run (empty: the system's); for tests and unusual installs.
    void setFfmpegProgram(const QString &program) { m_ffmpegProgram = program; }

Q_SIGNALS:
    // The board's picture may have changed (while enlarged, full screen or observed).
    void boardChanged();
    // The board took another shape from the model (its cells, size and pages).
    void reshaped();
    // The fares turned to another page by themselves.
    void pageTurned();

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<M_Degit *, Form1Layout::MaxCells + 1> Degit{};
    std::array<M_Degit *, 2> TimeDegit{};
    // Guarded: the ticket-number routine reports a label missing from the layout.
    std::array<QPointer<QLabel>, Form1Layout::MaxCells + 1> lblSeiriNum{};
    ChimeiCtl_DX *ChimeiCtl = nullptr;
    std::array<QImage, 3> imgRes;
    QTimer *Timer1 = nullptr;

    // The cells and labels 1..count exist from here on; a board shows no more than it has
    // built, and a wider one builds the rest when it is shaped.
    void buildCells(int count);
    int m_builtCells = 0;
    QFont m_labelFont;
    QPalette m_labelPalette;
    std::optional<std::array<quint32, 3>> m_digitColours;

    void Timer1_Timer();
    void settingsChanged(Settings::Parts parts);
    void applyBoardShape();
    void showFarePage();
    void turnFarePage();
    void Degit_DblClick(int index);
    void applyRoundedRegion();
    void placeControlPanelInCorner();
    void applyBoardLayout();
    void refreshBoard();
    // Brings the last look up to date; the part of the board that changed.
    QRect lookAgain();
    // The board within rect, from the panel picture and the controls there.
    QImage composeBoard(const QRect &rect);
    void markBoardChanged(const QWidget *control);
    void watchBoardControl(QWidget *control);
    void saveBoardSettings();
    void chooseSurroundColour();
    QWidget *boardChildAt(const QPoint &boardPos) const;
    QWidget *boardControl(QObject *o) const;
    void forwardMouse(QWidget *child, const QPoint &boardPos, QMouseEvent *event);
    void startDrag(QMouseEvent *event);
    void menuStartRecording();
    void menuSaveStill();
    void showRecordingMark();
    void onRecordingFinished(bool ok, const QString &file, const QString &message);

    QImage m_picture;
    QImage m_boardBase;
    // The built-in picture of the shape shown, and the cells of the page that show a
    // ticket's column (the rest left off the board when the board's setting says so).
    QImage m_shapePicture;
    int m_usedCells = -1;
    RouteNames::Names m_englishNames;
    bool m_nextShown = false;
    int usedCells() const;
    void showUsedCells();
    // Outlives both windows that read it.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<frmOption> m_option;
    std::unique_ptr<frmCtl> m_ctl;
    // Dragging by hand where the window system cannot move the window for us.
    bool m_dragging = false;
    // Where the start sequence put the control panel.
    QPoint m_ctlCorner;
    QPoint m_dragOffset;

    BoardView *m_view = nullptr;
    // The shape the board was last laid out for.
    BoardSettings m_shaped;
    bool m_fullScreen = false;
    QPointer<QScreen> m_fullScreenOn;
    // Where the window stands when not full screen; what the settings file keeps.
    QPoint m_normalPos;
    QImage m_lastBoard;
    // What changed on the board since the last look, and whether it all did.
    QRect m_boardDirty;
    bool m_boardAllDirty = true;
    // No control stands over the stop-name strip.
    bool m_stripAlone = false;
    QElapsedTimer m_sinceWholeLook;
    int m_observers = 0;
    // The child a press on the enlarged surface went to, for its move and release.
    QPointer<QWidget> m_pressTarget;

    std::unique_ptr<BoardRecorder> m_recorder;
    StopRequestLamp *m_requestLamp = nullptr;
    QTimer *m_requestTurn = nullptr;
    void placeRequestLamp();
    QLabel *m_recordMark = nullptr;
    QTimer *m_recordMarkTimer = nullptr;
    QString m_ffmpegProgram;

    DataIo::FarePages m_fares;
    // Wakes only to turn the page, and only while more than one page is issued.
    QTimer *m_pageTimer = nullptr;
    // The cells show the lamp test or the display clear, not the fares.
    bool m_faresReset = false;
    bool m_ticketsShown = true;
    std::optional<std::pair<qint16, qint16>> m_numbering;
    // The fare column under label 1 as the labels read now.
    int m_labelsFrom = 1;
};
