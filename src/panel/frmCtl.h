#pragma once

#include "base/ErrInfo.h"
#include "editor/EditorBoard.h"
#include "fare/FareTable.h"
#include "remote/RemoteBoard.h"
#include "ride/RideRunner.h"
#include "settings/OptionsHost.h"
#include "settings/SettingsRecords.h"
#include "sound/mdlM_Tape.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class EntryFrame;
class Form1;
class Settings;
class SeirikenPreview;
class QAction;
class frmGtfsImport;
class RouteEditor;
class frmRide;
class GpsSource;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QShortcut;
class frmCtl;

// The list frame's digit lists, made the first time anything asks for one: nobody sees
// them before the list frame is brought forward, and making them is a good part of the
// panel's start. Reading one, or walking them, makes them all.
template <std::size_t N> class DigitLists
{
public:
    explicit DigitLists(frmCtl *panel)
        : m_panel(panel)
    {}
    QListWidget *operator[](std::size_t i) const
    {
        make();
        return m_lists[i];
    }
    auto begin() const
    {
        make();
        return m_lists.cbegin();
    }
    auto end() const
    {
        make();
        return m_lists.cend();
    }

private:
    friend class frmCtl;
    void make() const;
    frmCtl *m_panel;
    std::array<QListWidget *, N> m_lists{};
};

// The control panel "集中操作盤": route entry, reset and data steps, backlight, display
// clear, scroll sliders, late-night fares, the announcement tape, settings, version and
// the fold-out ticket preview. Closing it ends the program.
class frmCtl : public QDialog,
               public mdlM_Tape::TapePanel,
               public OptionsHost,
               public RemoteBoard,
               public RideBoard,
               public EditorBoard
{
    Q_OBJECT

public:
    explicit frmCtl(Form1 *display);
    ~frmCtl() override;

    Form1 *display() const { return m_display; }

    // The end of the run, as after the closing question's はい: sounds and the speech engine
    // stopped, the settings saved when asked, the main loop told to return.
    void endRun(bool saveSettings);

    // The panel's load: the display window's title, the keypad's key shapes, the speech
    // engine for the announcement tape.
    void Form_Load();

    // The fare data of the route in use and the position on it, for the whole run.
    DataIo::FareTable &fareData() { return m_fare; }
    const DataIo::FareTable &fareData() const { return m_fare; }

    // Shows row nIndex of the fare data: fares, information numbers, preview, stop name.
    // A row outside 1..301 shows nothing.
    void DispData(qint16 nIndex);
    // Reset: 0 takes the route from the digit lists, 1 from the keypad.
    void Command1_Click(int index);
    // Data back (0) and forward (1).
    void Command2_Click(int index);
    // Set while a tape press steps the fares with its chime after the voice: the step's
    // chime is kept here instead of played.
    bool m_keepStepChime = false;
    std::optional<QString> m_keptStepChime;
    // Keypad keys 0..9, 10 "系統", 11 "区間".
    void CommandButton1_Click(int index);
    void List2_Click(int index);
    void List3_Click(int index);
    // Sends Frame1(index) behind the other entry frame.
    void Frame1_DblClick(int index);
    // Display clear, pressed or released as Check1 now stands.
    void Check1_Click();
    // Preview fold-out, opened or closed as Check4 now stands.
    void Check4_Click();
    void Command8_Click();
    void HScroll1_Change(int index);
    void MnuHideCopy_Click();
    // The announcement tape: back, forward (each may step the fare data with it), stop and
    // the voice adjust dialog.
    void cmdTapeBack_Click();
    void cmdTapeNext_Click();
    // A tape press (index 1 forward, 0 back) and its data step, the step chime in the order
    // the voice settings ask for.
    void tapeStep(int index);
    void cmdTapeStop_Click();
    void cmdTapeSet_Click();

    // What a dialog opened from the panel's keys belongs to: the full-screen board when it
    // shows (the dialog opens on the board's screen, and the panel stays under the board),
    // otherwise the panel.
    QWidget *dialogOwner();

    // The tape module's view of this panel.
    void setTapeFrameEnabled(bool enabled) override;
    void setTapeFrameCaption(const QString &caption) override;
    void setTapeFrameToolTip(const QString &text) override;
    void enableTapeButtons() override;
    mdlM_Tape::PreAnnounceSettings preAnnounceSettings() const override;
    QWidget *tapeDialogOwner() override { return dialogOwner(); }
    VoiceParams storedVoice() override;
    void keepVoice(const VoiceParams &params) override;

    // Backlight state index (0 OFF, 1 ON1, 2 ON2): the panel picture chosen for that
    // state and the ticket-number colour.
    void Option4_Click(qint16 index);
    // The ticket preview as the chosen plugin gives it: the picture's size (cleared) and
    // the company names of the plugin at pluginFile.
    void setSeirikenPreviewSize(const QSize &size);
    void clearSeirikenCompanies() override;
    void loadSeirikenCompanies(const QString &pluginFile);
    // The options dialog's view of this panel.
    void seirikenPluginChosen(const QString &file, const Zelk4Res::PlgInfo &info) override;
    void applySettings() override;
    const QImage &seirikenPicture() const;
    // The backlight state selected now: 0 OFF, 1 ON1, 2 ON2.
    qint16 backlightState() const;
    // The panel's part of the settings file: the model's, with the panel's place now, and
    // taken from the model's. Taking stops at the first value a control refuses and
    // returns it.
    void GetCtrlDataInfo(mdlIniIoEx::CtrlData &c) const;
    ErrInfo SetCtrlDataInfo();

    // Route entry with digit lists (0) and with the keypad (1), in the same place.
    std::array<EntryFrame *, 2> Frame1{};
    DigitLists<5> List2{this};
    DigitLists<3> List3{this};
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QFrame *Picture1 = nullptr;
    std::array<QPushButton *, 2> Command1{};
    QLabel *Label9 = nullptr;
    std::array<QLabel *, 3> Label2{};
    std::array<QPushButton *, 12> CommandButton1{};

    QPushButton *Check1 = nullptr;
    std::array<QPushButton *, 2> Command2{};

    QGroupBox *grpM_Tape = nullptr;
    QPushButton *cmdTapeBack = nullptr;
    QPushButton *cmdTapeNext = nullptr;
    QPushButton *cmdTapeStop = nullptr;
    QPushButton *cmdTapeSet = nullptr;

    QGroupBox *Frame2 = nullptr;
    std::array<QPushButton *, 3> Option4{};

    QFrame *Frame6 = nullptr;
    std::array<QLabel *, 2> Label3{};
    std::array<QScrollBar *, 2> HScroll1{};
    std::array<QLabel *, 2> Label1{};
    QCheckBox *Check2 = nullptr;

    QPushButton *Command4 = nullptr;
    QPushButton *Command8 = nullptr;
    QPushButton *Check4 = nullptr;
    QLabel *Label4 = nullptr;
    SeirikenPreview *picSeirikenPrev = nullptr;
    QComboBox *Combo1 = nullptr;
    QMenu *MnuHide = nullptr;
    QAction *MnuHideCopy = nullptr;

    // Which route-entry frame was last sent behind the other (0 or 1).
    qint16 nEntryPanel = 0;
    // -1: keypad digits go to the route read-out; any other value: to the section.
    qint16 nKeyTarget = 0;
    // The ticket date held at the last reset.
    QString strSeiriDate;
    // The strip's prefix mode while a text is shown without it.
    qint16 nTsugiwaSave = 0;
    // The window shapes of the keypad keys.
    std::array<QRegion, 12> hKeyRgn;

    // Operation from outside the window (the remote control), see RemoteBoard.
    using Control = RemoteBoard::Control;
    bool pressControl(Control control) override;
    bool enterRoute(const QString &route, const QString &section) override;
    bool setDisplayClear(bool on) override;
    bool setNightFare(bool on) override;
    bool selectBacklight(int index) override;
    RemoteProtocol::BoardState boardState() const override;
    void whenBoardChanges(std::function<void()> changed) override;
    bool waitingForUser() const override;
    QString ride(const RemoteProtocol::Request &request) override;
    QString requestStop() override;

    // Rides (運行): by timetable, by an NMEA log, by gpsd. Each needs a route set first; it
    // starts at the route's first stop. Empty when started, else why not.
    RideRunner &rideRunner() { return *m_ride; }
    QString rideTimetable(const QString &trip, int speed,
                          RideRunner::StartAt at = RideRunner::StartAt::FirstStop);
    QString rideNmea(const QString &file, int speed);
    QString rideGps(const QString &hostPort);
    void rideStop();
    // The ride data of the route set now (K-ride.csv beside its fare data).
    RideFile::ReadResult rideData() const;
    RideFile::ReadResult rideData(const QString &baseName) const;
    QString rideBaseName() const;
    // 運行…: the ride window (one, shown again when open).
    frmRide *openRide();

    // The ride's view of this panel.
    int nextTapeStep() const override;
    bool pressTapeNext() override;
    bool pressDataNext() override;
    void speakAnnouncement(const QString &text, bool chime) override;
    bool announcing() const override;
    void setStopRequestLamp(bool on) override;
    bool restartRoute(const QString &baseName) override;
    bool boardBlank() const override;

Q_SIGNALS:
    // Something the board shows or the panel state may have changed: a row shown, display
    // clear, the backlight, the late-night switch, a reset.
    void displayChanged();
    // A double-click on the background of Frame1(index).
    void frameDoubleClicked(int index);
    // The GPS ride's source, tried in the background, could not be reached: the ride ended.
    void rideRefused(const QString &message);

public Q_SLOTS:
    // Escape and every other dialog-style dismissal close the panel the one way there is:
    // through the closing question.
    void reject() override;

protected:
    // Closing the panel asks, and on Yes saves the settings and ends the program.
    void closeEvent(QCloseEvent *event) override;
    // The stored place is taken again once the window manager has framed the panel.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The board's menu (zoom, full screen, surround colour) on the panel's background.
    void contextMenuEvent(QContextMenuEvent *event) override;

public:
    // 路線データの取り込み…: the import dialog for a GTFS-JP feed (one, shown again when open).
    frmGtfsImport *openGtfsImport();

    // 路線データの編集…: the route editor (one, shown again when open), on route keito; an
    // empty keito takes the route set on the panel.
    RouteEditor *openRouteEditor(const QString &keito = QString());
    // A fare data file (K.hy3) handed to the program, as the desktop does with a double
    // click: the editor opens route K of the file's own folder. Null, after saying why, when
    // the file is no route's fare data or the open editor's changes were kept.
    RouteEditor *openRouteFile(const QString &path);
    // Closes the route editor, which asks about unsaved changes; false when it stays open.
    bool closeRouteEditor();

    // EditorBoard
    void showEditedRoute(const QString &keito, const std::vector<DataIo::FareRow> &rows, int stop,
                         const QByteArray &tape, const QByteArray &readings) override;
    void endEditedRoute() override;
    int boardMaxFare() const override;
    QList<int> boardInfoColumns() const override;

private:
    QPointer<frmGtfsImport> m_gtfsImport;
    QPointer<RouteEditor> m_routeEditor;
    // The route set before the editor put its rows on the board, and whether the stepping
    // buttons were on; a reset drops it, as the edited rows are gone then.
    std::optional<DataIo::FareTable> m_fareBeforeEdit;
    bool m_steppingBeforeEdit = false;
    // The edited announcements, in a folder of their own while they are on the board.
    std::unique_ptr<QTemporaryDir> m_editedTape;
    QPointer<frmRide> m_rideWindow;
    RideRunner *m_ride = nullptr;
    GpsSource *m_gps = nullptr;
    void connectRide();
    QString startGpsSource(GpsSource *source);
    // An announcement asked of the voice and not yet begun, and since when.
    mutable bool m_speechPending = false;
    int m_speechStarts = 0;
    // The ride's own reset (a loop starting again) is under way.
    bool m_rideResetting = false;
    qint64 m_speechAskedAt = 0;
    qint64 m_chimeUntil = 0;
    void connectSettingsHandlers();
    // The panel's saved state (the sliders, 深夜料金, the preview toggle, the entry frame)
    // into the model, as the controls show it.
    void keepCtrlData();
    void boardReshaped();
    // The settings button: the options dialog, modal, with both windows disabled.
    void Command4_Click();
    void buildEntryFrames();
    // The digit lists with their handlers, names, keys and place in the Tab order; once.
    template <std::size_t N> friend class DigitLists;
    void buildDigitLists();
    void showListFrame();
    void connectDigitLists();
    void digitListKeys();
    bool m_digitListsBuilt = false;
    void buildControls();
    void connectFareHandlers();
    void connectTapeHandlers();
    void MakeKeyShapes();
    // Keyboard shortcuts, tooltips with their keys, Tab order, accessible names.
    void connectKeyboard();
    // Focus and keys follow the entry frame in front.
    void applyEntryFrameKeys();
    // Steps 3 to 5 of showing a row: the ticket date, the cleared preview and, with the
    // preview on, the plugin's ticket of row nIndex drawn into it.
    // pluginFile: the plugin to draw with, the one in the settings when null.
    void drawSeirikenPreview(qint16 nIndex, const QString &pluginFile = QString());
    // A company chosen in the preview's list.
    void Combo1_Click();

    Form1 *m_display;
    Settings &m_settings;
    DataIo::FareTable m_fare;
    // Shortcuts that belong to the keypad frame and to the list frame.
    std::vector<QShortcut *> m_keypadShortcuts;
    std::vector<QShortcut *> m_listShortcuts;
    // Where the settings put the panel (its frame's top-left corner).
    QPoint m_restoredPlace;
};

template <std::size_t N> void DigitLists<N>::make() const
{
    m_panel->buildDigitLists();
}
