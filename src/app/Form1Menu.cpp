// The board's context menu: zoom, full screen, surround colour, stills and recording.
#include "app/Form1.h"

#include "app/BoardScale.h"
#include "base/ApiLib.h"
#include "settings/Settings.h"
#include "ticket/Zelk4ResDialogs.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

// Builds the board's popup menu afresh for each request, so its checks, enabled states and list of
// screens are those of the moment it opens. popupBoardMenu makes and shows it, and fillBoardMenu
// puts the entries in. Their handlers run after popup() has returned: they capture values by copy,
// ask again for state that may have changed, and hand over to the Form1 methods that change the
// stored settings, the layout or the recording.
void Form1::popupBoardMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu must live on the heap and delete itself when it closes;
    // the parent only covers a window that goes first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillBoardMenu(menu);
    menu->popup(globalPos);
}

// Submenus belong to menu and the action groups to their submenu, so deleting the menu takes
// everything with it.
void Form1::fillBoardMenu(QMenu *menu)
{
    // Only factors whose window fits the board's screen; the factor in use is shown, full
    // screen's too, also when it is not one of them.
    QMenu *zoomMenu = menu->addMenu(QStringLiteral("表示倍率"));
    auto *zoomGroup = new QActionGroup(zoomMenu);
    // The result is never below MinZoom, so the list has at least one entry even on a screen too
    // small for it.
    const int fits = largestZoomThatFits(boardScreen());
    // In full screen the stored zoom is not what is shown, so the factor comes from the view.
    const int inUse = m_fullScreen ? boardFactor() : boardSettings().zoom;
    for (int f = BoardScale::MinZoom; f <= fits; ++f) {
        QAction *a = zoomMenu->addAction(QStringLiteral("×%1").arg(f));
        a->setObjectName(QStringLiteral("zoom%1").arg(f));
        a->setCheckable(true);
        a->setChecked(inUse == f);
        zoomGroup->addAction(a);
        // Choosing a factor also ends full screen, since setZoom() goes back to the window.
        connect(a, &QAction::triggered, this, [this, f] { setZoom(f); });
    }
    // Full screen fits its factor to the whole screen, the list above only to the available area.
    // With fits 3 and inUse 4 no entry above is checked, and this adds a checked ×4 that cannot be
    // chosen.
    if (inUse > fits) {
        QAction *a =
            zoomMenu->addAction(m_fullScreen ? QStringLiteral("×%1（全画面表示）").arg(inUse)
                                             : QStringLiteral("×%1").arg(inUse));
        a->setObjectName(QStringLiteral("zoomInUse"));
        a->setCheckable(true);
        a->setChecked(true);
        a->setEnabled(false);
    }

    QMenu *screenMenu = menu->addMenu(QStringLiteral("全画面表示"));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens[i];
        const QSize size = screen->geometry().size();
        QAction *a = screenMenu->addAction(QStringLiteral("画面%1：%2（%3×%4）")
                                               .arg(i + 1)
                                               .arg(screen->name())
                                               .arg(size.width())
                                               .arg(size.height()));
        a->setObjectName(QStringLiteral("fullScreen%1").arg(i + 1));
        a->setCheckable(true);
        // m_fullScreenOn keeps its screen after full screen has ended, so m_fullScreen has to be
        // tested as well.
        a->setChecked(m_fullScreen && m_fullScreenOn == screen);
        // A screen can be unplugged while the menu is open. The pointer is then null and the click
        // does nothing; passed on, null would mean the window's own screen.
        QPointer<QScreen> target(screen);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                showBoardFullScreen(target);
        });
    }
    screenMenu->addSeparator();
    // The text after the tab is only shown in the shortcut column; the key itself is handled in
    // keyPressEvent().
    QAction *leave = screenMenu->addAction(QStringLiteral("全画面表示を終了\tEsc"));
    leave->setObjectName(QStringLiteral("leaveFullScreen"));
    leave->setEnabled(m_fullScreen);
    connect(leave, &QAction::triggered, this, &Form1::leaveBoardFullScreen);

    QMenu *surround = menu->addMenu(QStringLiteral("全画面の周囲の色"));
    const std::array<std::pair<QString, QColor>, 3> presets{{
        {QStringLiteral("グリーン（クロマキー）"), QColor(0x00, 0xB1, 0x40)},
        {QStringLiteral("ブルー（クロマキー）"), QColor(0x00, 0x47, 0xBB)},
        {QStringLiteral("黒"), QColor(Qt::black)},
    }};
    for (const auto &[name, colour] : presets) {
        QAction *a = surround->addAction(name);
        a->setCheckable(true);
        // A colour chosen in the dialog that equals none of the presets leaves all three
        // unchecked.
        a->setChecked(boardSettings().surround == colour);
        const QColor c = colour;
        connect(a, &QAction::triggered, this, [this, c] { setSurroundColour(c); });
    }
    QAction *other = surround->addAction(QStringLiteral("その他の色..."));
    other->setObjectName(QStringLiteral("surroundOther"));
    connect(other, &QAction::triggered, this, &Form1::chooseSurroundColour);

    menu->addSeparator();
    QAction *still = menu->addAction(QStringLiteral("静止画を保存（PNG・クリップボード）"));
    still->setObjectName(QStringLiteral("saveStill"));
    connect(still, &QAction::triggered, this, &Form1::menuSaveStill);
    const bool recording = isRecording();
    QAction *record =
        menu->addAction(recording ? QStringLiteral("録画を停止") : QStringLiteral("録画を開始"));
    record->setObjectName(QStringLiteral("record"));
    // The state at the click decides, not the label, as a recording may have ended while the menu
    // was open.
    connect(record, &QAction::triggered, this, [this] {
        if (isRecording())
            stopRecording();
        else
            menuStartRecording();
    });
    QMenu *how = menu->addMenu(QStringLiteral("録画の設定"));
    // startRecording() reads format and rate once, at the start, so they are locked while a
    // recording runs.
    how->setEnabled(!recording);
    auto *formats = new QActionGroup(how);
    for (const auto &[name, key] :
         {std::pair{QStringLiteral("MP4（H.264／AAC）"), QStringLiteral("mp4")},
          std::pair{QStringLiteral("WebM（VP9／Opus）"), QStringLiteral("webm")}}) {
        QAction *a = how->addAction(name);
        a->setObjectName(QStringLiteral("format_") + key);
        a->setCheckable(true);
        a->setChecked(boardSettings().recordFormat == key);
        formats->addAction(a);
        const QString k = key;
        // setRecordingChoice() stores both values, so each entry passes the other one as it stands
        // at the click.
        connect(a, &QAction::triggered, this,
                [this, k] { setRecordingChoice(boardSettings().recordFps, k); });
    }
    how->addSeparator();
    auto *rates = new QActionGroup(how);
    for (int fps : {30, 60}) {
        QAction *a = how->addAction(QStringLiteral("%1 fps").arg(fps));
        a->setObjectName(QStringLiteral("fps%1").arg(fps));
        a->setCheckable(true);
        a->setChecked(boardSettings().recordFps == fps);
        rates->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, fps] { setRecordingChoice(fps, boardSettings().recordFormat); });
    }
    how->addSeparator();
    QAction *folder = how->addAction(QStringLiteral("保存先フォルダ..."));
    connect(folder, &QAction::triggered, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, QStringLiteral("保存先フォルダ"), recordingFolder(true));
        // A cancelled dialog gives an empty string; stored, that would drop the chosen folder and
        // bring back the standard ones.
        if (!dir.isEmpty())
            setRecordingFolder(dir);
    });
}

void Form1::chooseSurroundColour()
{
    // The dialog works on an OLE colour number held in colour, converted on the way in and back; a
    // result of 0 leaves the surround as it was.
    quint32 colour = ApiLib::ToOleColor(boardSettings().surround);
    if (Zelk4Res::Zk3ChooseColor(this, colour, m_settings->custColors()) != 0)
        setSurroundColour(ApiLib::OleColor(colour));
}
