/*
 * Checks that the fare display board, drawn at ×1, looks and behaves the same when enlarged by a
 * whole factor in its window or centred on a full-screen surface. Before a test runs, init()
 * deletes the saved board settings and builds a fresh form, while the route file written once by
 * initTestCase() is shared by them all. Most picture checks take the form's own ×1 board image,
 * enlarge it with BoardScale and compare the result with a grab of the window, masking or
 * recolouring what lies outside the rounded outline. The later tests cover the saved settings, the
 * zoom menu, the return from full screen and the owner of dialogs. main() sets up two screens of
 * different size before the application object exists, because several tests look screens up by
 * name.
 */
#include "Hy3Fixture.h"
#include "SoundFixtures.h"
#include "SpeechFixtures.h"
#include "app/BoardScale.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/SeirikenPreview.h"
#include "panel/frmCtl.h"
#include "settings/BoardSettings.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/frmVoiceAdjust.h"
#include "sound/mdlM_Tape.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Hy3Fixture;
using namespace SoundFixtures;
using namespace SpeechFixtures;

namespace {

// The tests count on what these stops put in the first fare cell: 101 once the route is loaded and
// 201 after one step forward.
QByteArray threeStops()
{
    return numberedStops(3, QStringLiteral("駅前%1"), 100);
}

// The window's picture with what its outline leaves out painted black, as the board
// picture (which keeps its corners) is compared only where the window shows.
QImage shown(QWidget *w)
{
    // QImage comparison fails when the pixel formats differ, so the pictures are brought to RGB32,
    // which also takes alpha out of the comparison.
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // An empty mask means that no outline is set. Without this return the subtraction below would
    // leave the whole rectangle and black out the entire picture.
    if (w->mask().isEmpty())
        return img;
    QPainter p(&img);
    for (const QRect &r : QRegion(img.rect()) - w->mask())
        p.fillRect(r, Qt::black);
    return img;
}

// The image is taken by value, so painting detaches a copy and the caller's picture stays as it
// was. The mask must be in the image's own pixels, that is, already at the same factor.
QImage outlined(QImage img, const QRegion &mask, const QColor &outside = Qt::black)
{
    QPainter p(&img);
    for (const QRect &r : QRegion(img.rect()) - mask)
        p.fillRect(r, outside);
    return img;
}

// The enlarged board as the full-screen surface shows it: on the surround outside the
// window's rounded outline.
QImage onSurround(const QImage &board, int factor, const QColor &surround)
{
    // The board is enlarged first and the outline laid over it afterwards. The outline is built
    // from the ×1 size and the factor, so it must get board.size() before scaling, not the size of
    // the enlarged image.
    return outlined(BoardScale::scaleNearest(board, factor),
                    BoardScale::roundedOutline(board.size(), factor), surround);
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init() and cleanup() around
// each data row. A slot ending in _data supplies the rows for the test of the same name. As this
// Q_OBJECT class is defined in a .cpp file, the .moc include at the end is needed for it to link.
class TestBoardZoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void boardImageIsWhatTheWindowShows();
    void zoomIsTheBoardScaledByAWholeFactor_data();
    void zoomIsTheBoardScaledByAWholeFactor();
    void zoomedBoardFollowsEveryStep();
    void scrollingNameOnScreenIsTheBoardEnlarged_data();
    void scrollingNameOnScreenIsTheBoardEnlarged();
    void idleZoomedBoardDoesNoWork();
    void zoomedDoubleClickCopiesFormat();
    void zoomedDragMovesOnlyFromTheSurface_data();
    void zoomedDragMovesOnlyFromTheSurface();
    void fullScreenCentresOnTheSurround();
    void cornersShowTheSurround_data();
    void cornersShowTheSurround();
    void fullScreenKeepsTheWindowPlaceForTheSettingsFile();
    void escapeLeavesFullScreen();
    void zoomIsKeptBetweenRuns();
    void menuOfBoardAndPanel();
    void zoomMenuOffersWhatFits_data();
    void zoomMenuOffersWhatFits();
    void escapeReturnsToAZoomThatFits_data();
    void escapeReturnsToAZoomThatFits();
    void dialogsFromTheFullScreenBoardStayOnIt();

private:
    // A QVERIFY that fails inside this helper or loadRoute() marks the test as failed but returns
    // only from the helper, so the calling test carries on.
    void makeForm();
    void loadRoute();
    // Looks a fare cell up by its object name; the tests use indices 1 to 6. The result is null if
    // no child has that name.
    M_Degit *cell(int i) const
    {
        return m_form->findChild<M_Degit *>(QStringLiteral("Degit(%1)").arg(i));
    }

    // Declared before the form, so it is destroyed after it and the folder still exists while the
    // form shuts down.
    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
};

// Prepares what outlives a single form: the program path inside the temporary folder, hooks that
// skip sleeps and answer message boxes with OK so that nothing waits for a user, and the route
// file.
void TestBoardZoom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setSleepHook([](int) {});
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    // The base name 3 is the route number that loadRoute() enters. The file is flushed and closed
    // when f goes out of scope, before a test reads it.
    QFile f(m_dir.filePath(QStringLiteral("3.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(threeStops());
}

void TestBoardZoom::init()
{
    // The file is removed here and not in makeForm(), so a test can call makeForm() again to play
    // a second run that finds the settings the first one saved.
    QFile::remove(Form1::boardSettingsPath());
    makeForm();
}

void TestBoardZoom::makeForm()
{
    // The old form is destroyed before the new one is constructed. The assignment alone would
    // build the second form while the first was still alive.
    m_form.reset();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    // The fare folder is set on the options of this particular form, so it has to be repeated for
    // every new form before a route is loaded.
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(m_dir.path());
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestBoardZoom::cleanup()
{
    // The answerer is set outside the form and would otherwise carry over into the next test.
    // cleanup() also runs after a failed test, so a test need not undo it itself.
    Zelk4Res::setDialogAnswerer({});
    m_form.reset();
}

// Enters the route through the control panel and checks the first fare, so that a test comparing
// pictures does not pass on an empty board.
void TestBoardZoom::loadRoute()
{
    frmCtl *ctl = m_form->controlPanel();
    QVERIFY(ctl->enterRoute(QStringLiteral("3"), QStringLiteral("1")));
    QCOMPARE(m_form->fareTexts().value(0), QStringLiteral("101"));
}

void TestBoardZoom::boardImageIsWhatTheWindowShows()
{
    loadRoute();
    m_form->controlPanel()->Option4[1]->click(); // a backlight colour on the labels
    // boardImage() still has its square corners while the grab has them blacked out, so the same
    // mask is applied to the image before comparing.
    QCOMPARE(outlined(m_form->boardImage(), m_form->mask()), shown(m_form.get()));
}

void TestBoardZoom::zoomIsTheBoardScaledByAWholeFactor_data()
{
    QTest::addColumn<int>("factor");
    for (int f = 1; f <= 4; ++f)
        QTest::newRow(qPrintable(QStringLiteral("×%1").arg(f))) << f;
}

void TestBoardZoom::zoomIsTheBoardScaledByAWholeFactor()
{
    QFETCH(int, factor);
    loadRoute();
    // Taken before the zoom is set, so the reference is the real ×1 window and not a picture
    // worked out from the enlarged one.
    const QImage one = shown(m_form.get());
    m_form->setZoom(factor);
    QCOMPARE(m_form->zoom(), factor);
    QCOMPARE(m_form->size(), QSize(532, 189) * factor);
    QCOMPARE(m_form->boardFactor(), factor);
    // Both sides have black corners: the left from the enlarged mask, the right from scaling the
    // ×1 corners. They agree only if the enlarged outline is made of whole factor × factor blocks;
    // at ×3 the window is 1596 × 567.
    QVERIFY(shown(m_form.get()) == BoardScale::scaleNearest(one, factor));
    // The outline grows with it.
    QCOMPARE(m_form->mask(), BoardScale::roundedOutline(QSize(532, 189), factor));
}

void TestBoardZoom::zoomedBoardFollowsEveryStep()
{
    loadRoute();
    m_form->setZoom(3);
    const QImage before = m_form->grab().toImage();
    frmCtl *ctl = m_form->controlPanel();
    QVERIFY(ctl->pressControl(frmCtl::Control::DataNext));
    QCOMPARE(m_form->fareTexts().value(0), QStringLiteral("201"));
    // The board image is fetched anew on each poll, so the check follows a board that is still
    // changing and holds once the enlarged window has caught up with it.
    const auto matches = [this] {
        return shown(m_form.get()) ==
               outlined(BoardScale::scaleNearest(m_form->boardImage(), 3), m_form->mask());
    };
    QTRY_VERIFY_WITH_TIMEOUT(matches(), 3000);
    // The match alone would also hold if neither picture had changed, so the window must differ
    // from the one grabbed before the step.
    QVERIFY(m_form->grab().toImage() != before);
    // Display clear blanks the enlarged board too, and releasing brings the row back.
    QVERIFY(ctl->setDisplayClear(true));
    QTRY_VERIFY_WITH_TIMEOUT(matches(), 3000);
    // Clearing leaves six entries, each an empty string; the list itself does not shrink.
    QCOMPARE(m_form->fareTexts(), QStringList(6, QString()));
    QVERIFY(ctl->setDisplayClear(false));
    QTRY_VERIFY_WITH_TIMEOUT(matches(), 3000);
    // Back to ×1: the controls themselves show again, at their designed places.
    m_form->setZoom(1);
    QCOMPARE(m_form->size(), QSize(532, 189));
    QCOMPARE(shown(m_form.get()), outlined(m_form->boardImage(), m_form->mask()));
}

void TestBoardZoom::scrollingNameOnScreenIsTheBoardEnlarged_data()
{
    QTest::addColumn<int>("factor");
    for (int f = 2; f <= 4; ++f)
        QTest::newRow(qPrintable(QStringLiteral("×%1").arg(f))) << f;
}

void TestBoardZoom::scrollingNameOnScreenIsTheBoardEnlarged()
{
    // What reaches the window's surface, frame by frame while a name scrolls (only the
    // strip's changed part enlarged each time), is the whole board enlarged at once.
    QFETCH(int, factor);
    // The scroll is set up and the long name shown before zooming, so the strip is already moving
    // when the enlarged surface takes over.
    m_form->setStripScroll(200, 0);
    m_form->showStopName(QStringLiteral("市立総合医療センター前・県庁北口"));
    m_form->setZoom(factor);
    auto *strip = m_form->findChild<ChimeiCtl_DX *>();
    QVERIFY(strip && strip->isScrolling());
    QScreen *screen = m_form->screen();
    QVERIFY(screen);
    // Keeps the strip positions at which screen and board agreed. It lives outside the lambda
    // because it has to grow from one poll to the next.
    QSet<int> seenAt;
    const auto matches = [&] {
        // Reads the screen and not grab(), which would render the widget afresh and so hide a part
        // that was left out of date on the surface.
        const QImage onScreen =
            screen->grabWindow(m_form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = BoardScale::scaleNearest(m_form->boardImage(), factor);
        if (outlined(onScreen, m_form->mask()) != outlined(expected, m_form->mask()))
            return false;
        seenAt.insert(strip->stripX());
        // One matching frame could be luck or a strip at rest, so three different positions are
        // required. A frame that does not match is not counted and the poll goes on, up to ten
        // seconds.
        return seenAt.size() >= 3;
    };
    QTRY_VERIFY_WITH_TIMEOUT(matches(), 10000);
}

void TestBoardZoom::idleZoomedBoardDoesNoWork()
{
    loadRoute();
    m_form->setZoom(2);
    int refreshes = 0;
    connect(m_form.get(), &Form1::boardChanged, this, [&] { ++refreshes; });
    QTest::qWait(100); // settle what the zoom itself started
    // Counting starts again here, so refreshes caused by the route and the zoom are not held
    // against the idle board.
    refreshes = 0;
    // Nothing moves on the board: looking again must not feed itself.
    QTest::qWait(400);
    QCOMPARE(refreshes, 0);
    QVERIFY(m_form->controlPanel()->pressControl(frmCtl::Control::DataNext));
    QTRY_VERIFY(refreshes > 0);
    QTest::qWait(200);
    // One step may take several refreshes, but by 200 ms after the first is seen there must be no
    // more than four. A board that kept triggering itself would pass that number; the message
    // shows the count reached.
    QVERIFY2(refreshes <= 4, qPrintable(QString::number(refreshes)));
}

void TestBoardZoom::zoomedDoubleClickCopiesFormat()
{
    loadRoute();
    m_form->setZoom(4);
    // Every dialog gets result 1, but only Call_dlg100 also gets the format values, which the
    // cells are checked for below. The answerer stands in for the user, so no dialog waits for
    // input.
    Zelk4Res::setDialogAnswerer([](const Zelk4Res::DialogCall &call) {
        QVariantMap answer{{QStringLiteral("result"), 1}};
        if (call.function == QStringLiteral("Call_dlg100")) {
            answer[QStringLiteral("ZeroMode")] = 2;
            answer[QStringLiteral("Shift")] = 1;
            answer[QStringLiteral("FillZero")] = 3;
        }
        return answer;
    });
    // Cell 4's middle, on the enlarged window.
    const QPoint at = cell(4)->geometry().center() * 4;
    // The click has to go to whichever widget lies on top at that point, as a real one would, and
    // in that widget's own coordinates.
    QWidget *surface = m_form->childAt(at);
    QVERIFY(surface);
    QTest::mouseDClick(surface, Qt::LeftButton, {}, surface->mapFrom(m_form.get(), at));
    // Only cell 4 was double-clicked, yet the format must reach all six cells.
    for (int i = 1; i <= 6; ++i) {
        QCOMPARE(cell(i)->Shift(), qint16(1));
        QCOMPARE(cell(i)->FillZero(), qint16(3));
        QCOMPARE(cell(i)->ZeroMode(), qint16(2));
    }
    QVERIFY(m_form->controlPanel()->isEnabled());
}

void TestBoardZoom::zoomedDragMovesOnlyFromTheSurface_data()
{
    QTest::addColumn<QPoint>("boardSpot");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    // Spots are given in ×1 board pixels and doubled by the test, so (20, 175) becomes (40, 350)
    // in the window.
    QTest::newRow("bezel, left") << QPoint(20, 175) << int(Qt::LeftButton) << true;
    QTest::newRow("bezel, right") << QPoint(20, 175) << int(Qt::RightButton) << false;
    QTest::newRow("fare cell, left") << QPoint(160, 140) << int(Qt::LeftButton) << false;
}

void TestBoardZoom::zoomedDragMovesOnlyFromTheSurface()
{
    QFETCH(QPoint, boardSpot);
    QFETCH(int, button);
    QFETCH(bool, moves);
    m_form->setZoom(2);
    const QPoint spot = boardSpot * 2;
    QWidget *surface = m_form->childAt(spot);
    QVERIFY(surface);
    const QPoint local = surface->mapFrom(m_form.get(), spot);
    const QPoint start = m_form->pos();
    QTest::mousePress(surface, Qt::MouseButton(button), {}, local);
    // The move is built by hand: no button changes during it, so button() is NoButton, while
    // buttons() carries the one held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(local + QPoint(40, 25)),
                     QPointF(surface->mapToGlobal(local + QPoint(40, 25))), Qt::NoButton,
                     Qt::MouseButtons(button), {});
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::MouseButton(button), {}, local + QPoint(40, 25));
    // The window must travel by the same 40 and 25 screen pixels as the pointer, not multiplied by
    // the zoom. A move may arrive late and is polled for.
    if (moves)
        QTRY_COMPARE_WITH_TIMEOUT(m_form->pos(), start + QPoint(40, 25), 2000);
    else
        QCOMPARE(m_form->pos(), start);
}

void TestBoardZoom::fullScreenCentresOnTheSurround()
{
    loadRoute();
    const QColor surround(0x00, 0x47, 0xBB);
    m_form->setSurroundColour(surround);
    QScreen *screen = QGuiApplication::primaryScreen();
    m_form->showBoardFullScreen(screen);
    QVERIFY(m_form->isBoardFullScreen());
    const QRect area = screen->geometry();
    QCOMPARE(m_form->size(), area.size());
    // On a 1920 × 1080 screen the factor is 3: 532 × 3 = 1596 fits the width, while 532 × 4 = 2128
    // does not.
    const int factor = BoardScale::fitFactor(QSize(532, 189), area.size());
    // The area starts at (0, 0) because boardRect() is in window coordinates; the screen's own
    // origin need not be zero.
    const QRect board = BoardScale::centred(QSize(532, 189), factor, QRect(QPoint(), area.size()));
    QCOMPARE(m_form->boardRect(), board);
    const QImage shown = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(board), onSurround(m_form->boardImage(), factor, surround));
    // Everything around the board is the surround colour, up to the board's edge.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(area.width() - 1, area.height() - 1), board.topLeft() - QPoint(1, 1),
          board.bottomRight() + QPoint(1, 1), QPoint(board.left() - 1, board.center().y())})
        QCOMPARE(QColor(shown.pixel(p)), surround);
    // A changed surround shows at once, and a step reaches the full-screen board.
    m_form->setSurroundColour(Qt::black);
    QCOMPARE(QColor(m_form->grab().toImage().pixel(0, 0)), QColor(Qt::black));
    QVERIFY(m_form->controlPanel()->pressControl(frmCtl::Control::DataNext));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_form->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(board) ==
            onSurround(m_form->boardImage(), factor, Qt::black),
        3000);
}

void TestBoardZoom::cornersShowTheSurround_data()
{
    QTest::addColumn<int>("zoom"); // 0: full screen
    QTest::addColumn<QColor>("surround");
    QTest::newRow("full screen, green") << 0 << QColor(0x00, 0xB1, 0x40);
    QTest::newRow("full screen, blue") << 0 << QColor(0x00, 0x47, 0xBB);
    QTest::newRow("x2 window") << 2 << QColor(0x00, 0xB1, 0x40);
    QTest::newRow("x3 window") << 3 << QColor(0x00, 0xB1, 0x40);
    QTest::newRow("x4 window") << 4 << QColor(Qt::black);
}

void TestBoardZoom::cornersShowTheSurround()
{
    // A chroma key must leave nothing of the board outside its rounded outline: each
    // corner pixel of the x1 board, grown to a factor x factor block, is the surround, and
    // the board's own pixels start right beside it.
    QFETCH(int, zoom);
    QFETCH(QColor, surround);
    loadRoute();
    m_form->setSurroundColour(surround);
    if (zoom == 0)
        m_form->showBoardFullScreen(QGuiApplication::primaryScreen());
    else
        m_form->setZoom(zoom);
    const int f = m_form->boardFactor();
    const QRect board = m_form->boardRect();
    QCOMPARE(board.size(), m_form->boardSize() * f);
    const QImage shown = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = BoardScale::scaleNearest(m_form->boardImage(), f);
    // QRect's right() and bottom() are the last pixels inside, so adding 1 and taking off the
    // factor gives the first pixel of the last block. With left 0, width 1596 and factor 3,
    // right() is 1595 and the block covers 1593 to 1595.
    const QPoint corners[] = {board.topLeft(), QPoint(board.right() + 1 - f, board.top()),
                              QPoint(board.left(), board.bottom() + 1 - f),
                              QPoint(board.right() + 1 - f, board.bottom() + 1 - f)};
    for (const QPoint c : corners) {
        for (int dy = 0; dy < f; ++dy)
            for (int dx = 0; dx < f; ++dx)
                QCOMPARE(QColor(shown.pixel(c + QPoint(dx, dy))), surround);
        // Beside the corner, along both edges, the board itself.
        const bool left = c.x() == board.left();
        const bool top = c.y() == board.top();
        // Steps just past the corner block, towards the board. At factor 3 that is x + 3 from a
        // left corner but x − 1 from a right one, because c is the block's top left pixel. The
        // expected image starts at the board, hence the subtraction.
        for (const QPoint q : {QPoint(left ? c.x() + f : c.x() - 1, c.y()),
                               QPoint(c.x(), top ? c.y() + f : c.y() - 1)})
            QCOMPARE(shown.pixel(q), expected.pixel(q - board.topLeft()));
    }
    // A step repaints the board but leaves the corners as they are, in the window's own
    // picture (written straight into its backing store) as in a grab of it.
    QVERIFY(m_form->controlPanel()->pressControl(frmCtl::Control::DataNext));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_form->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(board) ==
            onSurround(m_form->boardImage(), f, surround),
        3000);
    const auto onScreen = [this, board] {
        return m_form->screen()
            ->grabWindow(m_form->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(board);
    };
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(), onSurround(m_form->boardImage(), f, surround), 3000);
}

// Full screen covers the whole screen, but the position reported for the settings file must stay
// that of the window, and leaving must bring back both its place and its zoomed size.
void TestBoardZoom::fullScreenKeepsTheWindowPlaceForTheSettingsFile()
{
    m_form->move(60, 45);
    QTRY_COMPARE(m_form->pos(), QPoint(60, 45));
    m_form->setZoom(2);
    m_form->showBoardFullScreen(nullptr);
    qint32 left = 0, top = 0;
    m_form->GetFormInfo(left, top);
    // GetFormInfo() reports 15 units to the pixel, so the window at (60, 45) comes out as 900 and
    // 675.
    QCOMPARE(left, 60 * 15);
    QCOMPARE(top, 45 * 15);
    m_form->leaveBoardFullScreen();
    QVERIFY(!m_form->isBoardFullScreen());
    QCOMPARE(m_form->size(), QSize(1064, 378));
    QTRY_COMPARE(m_form->pos(), QPoint(60, 45));
    // Choosing a zoom while full screen leaves full screen at that zoom.
    m_form->showBoardFullScreen(nullptr);
    m_form->setZoom(3);
    QVERIFY(!m_form->isBoardFullScreen());
    QCOMPARE(m_form->size(), QSize(1596, 567));
}

// The settings were deleted by init(), so the zoom before full screen is ×1 and Escape must return
// to 532 × 189.
void TestBoardZoom::escapeLeavesFullScreen()
{
    m_form->showBoardFullScreen(nullptr);
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QVERIFY(!m_form->isBoardFullScreen());
    QCOMPARE(m_form->size(), QSize(532, 189));
    // At ×1 the board's own controls are what shows, the outline as designed.
    QCOMPARE(m_form->mask(), BoardScale::roundedOutline(QSize(532, 189), 1));
}

void TestBoardZoom::zoomIsKeptBetweenRuns()
{
    m_form->setZoom(3);
    m_form->setSurroundColour(QColor(1, 2, 3));
    // Read back while the form is still open: both settings must reach the file as they are
    // changed, not just when the form closes.
    const BoardSettings saved = BoardSettings::load(Form1::boardSettingsPath());
    QCOMPARE(saved.zoom, 3);
    QCOMPARE(saved.surround, QColor(1, 2, 3));
    makeForm();
    QCOMPARE(m_form->zoom(), 3);
    QCOMPARE(m_form->size(), QSize(1596, 567));
    QCOMPARE(m_form->surroundColour(), QColor(1, 2, 3));

    // Full screen is remembered too, so the next form must start in it without being asked.
    m_form->showBoardFullScreen(nullptr);
    makeForm();
    QVERIFY(m_form->isBoardFullScreen());
    QCOMPARE(m_form->size(), QGuiApplication::primaryScreen()->geometry().size());
    // The settings file of the unit is not where these live.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("mirasel.in4"))));
}

void TestBoardZoom::menuOfBoardAndPanel()
{
    // The display window's menu.
    QMenu menu;
    m_form->fillBoardMenu(&menu);
    auto *zoom2 = menu.findChild<QAction *>(QStringLiteral("zoom2"));
    QVERIFY(zoom2);
    // The actions are found by object name and triggered directly; this menu is never shown.
    zoom2->trigger();
    QCOMPARE(m_form->zoom(), 2);
    auto *full = menu.findChild<QAction *>(QStringLiteral("fullScreen1"));
    QVERIFY(full);
    full->trigger();
    QVERIFY(m_form->isBoardFullScreen());

    // The same menu on the control panel's background.
    frmCtl *ctl = m_form->controlPanel();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), ctl->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(ctl, &event);
    QMenu *popup = nullptr;
    // The popup may open only after the event loop has run, so the active popup is fetched again
    // on each poll. The inner parentheses make the assignment itself the condition.
    QTRY_VERIFY((popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    auto *leave = popup->findChild<QAction *>(QStringLiteral("leaveFullScreen"));
    QVERIFY(leave && leave->isEnabled());
    // ×4 would run off the 1920 pixels of this screen.
    QVERIFY(!popup->findChild<QAction *>(QStringLiteral("zoom4")));
    auto *zoom3 = popup->findChild<QAction *>(QStringLiteral("zoom3"));
    QVERIFY(zoom3);
    popup->close();
    zoom3->trigger();
    QVERIFY(!m_form->isBoardFullScreen());
    QCOMPARE(m_form->zoom(), 3);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Over the ticket preview the panel leaves the menu to the preview's own.
    QTest::mouseClick(ctl->Check4, Qt::LeftButton);
    const QPoint onPreview =
        ctl->picSeirikenPrev->mapTo(ctl, ctl->picSeirikenPrev->rect().center());
    // childAt() skips hidden children, so this makes sure something is showing at the spot before
    // the menu event is sent there.
    QVERIFY(ctl->childAt(onPreview));
    QContextMenuEvent there(QContextMenuEvent::Mouse, onPreview, ctl->mapToGlobal(onPreview));
    const qsizetype menusBefore = m_form->findChildren<QMenu *>().size();
    QApplication::sendEvent(ctl, &there);
    // The event must not add a QMenu anywhere below the form, which is how a menu put up by the
    // panel is ruled out.
    QCOMPARE(m_form->findChildren<QMenu *>().size(), menusBefore);
}

namespace {

// Returns null when no screen has the name, as on a platform started without the two-screen setup;
// the callers check for that before using it.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// The entries of the menu's 表示倍率, and the one checked.
std::pair<QStringList, QString> zoomEntries(QMenu &menu)
{
    QStringList entries;
    QString checked;
    for (QAction *a : menu.actions()) {
        // Matches on the visible text and needs a submenu as well. If there is no such entry, the
        // list comes back empty and the comparison in the test fails.
        if (a->text() != u"表示倍率" || !a->menu())
            continue;
        for (QAction *z : a->menu()->actions()) {
            entries << z->text();
            if (z->isChecked())
                checked = z->text();
        }
    }
    return {entries, checked};
}

} // namespace

void TestBoardZoom::zoomMenuOffersWhatFits_data()
{
    QTest::addColumn<QByteArray>("boardIni");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("checked");
    const QByteArray twenty("[Board]\nFareColumns=20\nFareDigits=4\nRows=2\n");
    // The unit board is 532 × 189. Width is what limits it: 1596 at ×3 fits 1920 and 2128 at ×4
    // does not, while on 1280 pixels ×2 takes 1064 and ×3 is already too wide.
    QTest::newRow("unit board, 1920 × 1080")
        << QByteArray() << "left" << false << QStringList{"×1", "×2", "×3"} << "×1";
    QTest::newRow("unit board, 1280 × 720")
        << QByteArray() << "right" << false << QStringList{"×1", "×2"} << "×1";
    QTest::newRow("twenty cells, 1920 × 1080")
        << twenty << "left" << false << QStringList{"×1", "×2"} << "×1";
    // Full screen shows the factor it picked, the largest that fits.
    QTest::newRow("unit board full screen, 1920 × 1080")
        << QByteArray() << "left" << true << QStringList{"×1", "×2", "×3"} << "×3";
    QTest::newRow("unit board full screen, 1280 × 720")
        << QByteArray() << "right" << true << QStringList{"×1", "×2"} << "×2";
    QTest::newRow("twenty cells full screen, 1280 × 720")
        << twenty << "right" << true << QStringList{"×1"} << "×1";
}

void TestBoardZoom::zoomMenuOffersWhatFits()
{
    QFETCH(QByteArray, boardIni);
    QFETCH(QString, screen);
    QFETCH(bool, fullScreen);
    QFETCH(QStringList, entries);
    QFETCH(QString, checked);
    // init() has already built a form with default settings, so a row with its own board writes
    // the file, closes it to flush it, and builds the form again to have it read.
    if (!boardIni.isEmpty()) {
        QFile ini(Form1::boardSettingsPath());
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(boardIni);
        ini.close();
        makeForm();
    }
    QScreen *on = screenNamed(screen);
    QVERIFY(on);
    // The menu depends on the screen the window is on, so the window is moved there, and its
    // arrival awaited, before the menu is filled.
    const QPoint at = on->geometry().topLeft() + QPoint(10, 10);
    m_form->move(at);
    QTRY_COMPARE(m_form->pos(), at);
    if (fullScreen)
        m_form->showBoardFullScreen(on);
    QMenu menu;
    m_form->fillBoardMenu(&menu);
    const auto [shownEntries, shownChecked] = zoomEntries(menu);
    QCOMPARE(shownEntries, entries);
    QCOMPARE(shownChecked, checked);
}

void TestBoardZoom::escapeReturnsToAZoomThatFits_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("back");
    QTest::newRow("×4 on 1920 × 1080 comes back at ×3") << "left" << 4 << 3;
    QTest::newRow("×3 on 1280 × 720 comes back at ×2") << "right" << 3 << 2;
    QTest::newRow("×2 on 1920 × 1080 stays") << "left" << 2 << 2;
}

void TestBoardZoom::escapeReturnsToAZoomThatFits()
{
    QFETCH(QString, screen);
    QFETCH(int, zoom);
    QFETCH(int, back);
    QScreen *on = screenNamed(screen);
    QVERIFY(on);
    const QPoint at = on->geometry().topLeft() + QPoint(10, 10);
    m_form->move(at);
    QTRY_COMPARE(m_form->pos(), at);
    // A zoom too large for the screen is accepted here; it is the return from full screen that
    // brings it down to one that fits.
    m_form->setZoom(zoom); // kept from a larger screen, say
    m_form->showBoardFullScreen(on);
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QVERIFY(!m_form->isBoardFullScreen());
    QCOMPARE(m_form->zoom(), back);
    QCOMPARE(m_form->size(), m_form->boardSize() * back);
    // The reduced zoom must also be saved, otherwise the next run would start again with the one
    // that does not fit.
    QCOMPARE(BoardSettings::load(Form1::boardSettingsPath()).zoom, back);
}

void TestBoardZoom::dialogsFromTheFullScreenBoardStayOnIt()
{
    // 音声の調節 (F8) from the full-screen board opens over the board on its screen, as the
    // board's own dialog: the control panel is not brought up over the board with it.
    QTemporaryDir engineDir;
    QVERIFY(engineDir.isValid());
    const QString engine = engineDir.path();
    const QByteArray answer = wav(level(6000, 3000));
    // The engine path and the answer are captured by value because the function is kept and may be
    // called after this statement. It is set before makeForm(), so the new form starts with this
    // engine in place.
    mdlM_Tape::setEngineSetupSource(
        [engine, answer] { return makeEngine(QDir(engine), Engine::Answers, answer); });
    // Runs on every way out, including a failed check. Being declared after engineDir it goes
    // first, so the tape side is released before the engine's folder is deleted.
    const auto tidy = qScopeGuard([] {
        mdlM_Tape::TapeRelease();
        mdlM_Tape::setEngineSetupSource({});
    });
    makeForm();
    // The tape file carries the route number 3 as well, and both it and the folder option must be
    // in place before loadRoute().
    QFile tape(m_dir.filePath(QStringLiteral("3tp.csv")));
    QVERIFY(tape.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tape.write(ApiLib::toSjis(QStringLiteral("毎度ご乗車ありがとうございます,0,0\r\n")));
    tape.close();
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(m_dir.path());
    loadRoute();
    QScreen *right = screenNamed(QStringLiteral("right"));
    QVERIFY(right);
    m_form->showBoardFullScreen(right);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // F8 is pressed only once the panel's tape button is enabled, which can come some time after
    // the route is loaded.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->controlPanel()->cmdTapeSet->isEnabled(), 10000);

    QWidget *owner = nullptr;
    QString dialogScreen;
    // Queued before the key press because a modal dialog holds keyClick() until it closes; the
    // timer then fires inside the dialog's own event loop. It notes the owner and the screen, then
    // cancels so the test can go on. If no dialog is up, owner stays null and the comparison below
    // fails.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<frmVoiceAdjust *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        owner = dialog->parentWidget();
        const QPoint centre = dialog->frameGeometry().center();
        if (QScreen *s = QGuiApplication::screenAt(centre))
            dialogScreen = s->name();
        dialog->cmdCancel->click();
    });
    QTest::keyClick(m_form.get(), Qt::Key_F8);
    QCOMPARE(owner, m_form.get());
    QCOMPARE(dialogScreen, QStringLiteral("right"));
    QVERIFY(m_form->isBoardFullScreen());

    // Back in its window the board leaves its dialogs to the panel again.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QCOMPARE(m_form->controlPanel()->dialogOwner(), m_form->controlPanel());
}

// Written out in place of QTEST_MAIN because Qt picks its platform when QApplication is
// constructed, so the variable must be set before that. TWO_SCREENS is joined to the text at
// compile time and so must be a string literal. A platform other than offscreen is left as the
// caller set it.
int main(int argc, char *argv[])
{
    // Two screens side by side, 1920 × 1080 and 1280 × 720, unless another platform is asked
    // for.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TWO_SCREENS);
    QApplication app(argc, argv);
    TestBoardZoom test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_boardzoom.moc"
