/*
 * Checks Form1 at its designed size: where it and the control panel open, its outline and picture,
 * dragging, the format dialog on the fare cells, the clock, the ticket number labels, and the
 * colours, formats and stop names handed to it. A new form is built and started for each test, and
 * child controls are fetched by name and index. Dialogs and message boxes are answered by hooks,
 * so nothing waits for a user. The program path lies in a temporary folder, where the last test
 * writes sample settings and removes them again.
 */
#include "Controls.h"
#include "SampleSettings.h"
#include "app/Form1.h"

#include "app/PanelPicture.h"

#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QApplication>
#include <QLabel>
#include <QResource>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

class TestForm1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startGeometry();
    void roundedCorners();
    void builtInPictureInEverySlot();
    void fareCellsAfterStart();
    void dragsWithLeftButtonOnly_data();
    void dragsWithLeftButtonOnly();
    void noDragOnAChildControl();
    void formInfoInTwips();
    void doubleClickCopiesFormat();
    void doubleClickCancelledChangesNothing();
    void clockCells();
    void numberingOnTheLabels();
    void numberingErrorMessage();
    void digitColoursReachEveryShownDigit();
    void digitFormatsComeBackAsGiven();
    void stopNameWithoutPrefixKeepsTheMode_data();
    void stopNameWithoutPrefixKeepsTheMode();
    void sampleBoardSaysTsugiwaOnce();

private:
    QTemporaryDir m_dir;
    // Rebuilt by init() for each test, so a test may delete controls or change formats without
    // touching the next.
    std::unique_ptr<Form1> m_form;
};

void TestForm1::initTestCase()
{
    ApiLib::InstallFontSubstitutes();
    // No settings file is read or written outside the test's own folder.
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
}

void TestForm1::init()
{
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestForm1::cleanup()
{
    // Some answerers hold references to a test's local variables, so they are dropped as soon as
    // the test has ended.
    Zelk4Res::setDialogAnswerer({});
    m_form.reset();
}

void TestForm1::startGeometry()
{
    QCOMPARE(m_form->pos(), QPoint(0, 0));
    QCOMPARE(m_form->size(), QSize(532, 189));
    QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);

    frmCtl *ctl = m_form->controlPanel();
    QVERIFY(ctl->isVisible());
    const QRect area = m_form->screen()->availableGeometry();
    // The panel's frame, title bar included, sits in the lower right corner of the area left free
    // by task bars.
    QCOMPARE(ctl->frameGeometry().bottomRight(), area.bottomRight());
    QCOMPARE(ctl->windowTitle(), QStringLiteral("集中操作盤"));
    QVERIFY(m_form->windowTitle().startsWith(QStringLiteral("ミラセルケーション - 型番:")));

    // The options dialog is built at its first opening, not at start.
    const auto built = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
            return w->objectName() == QLatin1String("frmOption");
        });
    };
    QVERIFY(!built());
    // This call builds the dialog without showing it, so the order matters: the check before it
    // must come first.
    QVERIFY(!m_form->options()->isVisible());
    QVERIFY(built());
}

void TestForm1::roundedCorners()
{
    const QRegion mask = m_form->mask();
    QVERIFY(!mask.isEmpty());
    // The window is 532 x 189, so its last column is 531 and its last row 188. The middles of the
    // top and left edges and the point 3,3 must stay inside, which keeps the cut at the corners
    // small.
    for (const QPoint corner : {QPoint(0, 0), QPoint(531, 0), QPoint(0, 188), QPoint(531, 188)})
        QVERIFY2(!mask.contains(corner),
                 qPrintable(QStringLiteral("corner %1,%2 inside").arg(corner.x()).arg(corner.y())));
    QVERIFY(mask.contains(QPoint(266, 0)));
    QVERIFY(mask.contains(QPoint(0, 94)));
    QVERIFY(mask.contains(QPoint(3, 3)));
}

void TestForm1::builtInPictureInEverySlot()
{
    const QImage &picture = m_form->picture();
    QCOMPARE(picture.size(), QSize(532, 189));
    for (int state = 0; state < 3; ++state)
        QCOMPARE(m_form->builtInPicture(state), picture);
    // Light grey bezel, black board.
    QVERIFY(qGray(picture.pixel(1, 94)) > 160);
    // The mask drops the alpha byte, as an opaque black pixel would otherwise read 0xFF000000.
    QCOMPARE(picture.pixel(20, 90) & 0xFFFFFF, 0u);

    // The picture comes stored with the program, and it is the one the program draws: a
    // stale or missing stored picture shows here.
    const QResource stored(QString::fromLatin1(PanelPicture::ResourcePath));
    QVERIFY(stored.isValid());
    // The stored picture has to be held uncompressed in the program, and its pixels must equal a
    // fresh drawing, so a change to the drawing code also needs the stored picture renewed.
    QCOMPARE(stored.compressionAlgorithm(), QResource::NoCompression);
    QCOMPARE(picture, PanelPicture::draw());
}

void TestForm1::fareCellsAfterStart()
{
    for (int i = 1; i <= 6; ++i) {
        M_Degit *cell = control<M_Degit>(*m_form, "Degit", i);
        QCOMPARE(cell->Keta(), qint16(3));
        QCOMPARE(cell->DegitSize(), qint16(2));
        QCOMPARE(cell->DegitStyle(), qint16(1));
        QCOMPARE(cell->Value().toInt(), 0);
        QCOMPARE(cell->size(), QSize(57, 29));
        QVERIFY(cell->isVisible());
        // The start sets each cell many times over; it is drawn once, at its first paint.
        QTRY_VERIFY(cell->drawCount() > 0);
        QCOMPARE(cell->drawCount(), 1);
        QVERIFY(control<QLabel>(*m_form, "lblSeiriNum", i)->isVisible());
    }
    // Index 0 of the cells and labels is a spare that stays hidden. The clock is hidden too, and
    // its timer does not run until it is wanted.
    QVERIFY(!control<M_Degit>(*m_form, "Degit", 0)->isVisible());
    QVERIFY(!control<QLabel>(*m_form, "lblSeiriNum", 0)->isVisible());
    QVERIFY(!control<M_Degit>(*m_form, "TimeDegit", 0)->isVisible());
    QVERIFY(!control<QTimer>(*m_form, "Timer1")->isActive());
    // Cells 1 and 6 pin the row: from 133 to 448 are 315 pixels, or five steps of 63 when evenly
    // spaced, which leaves 6 between cells 57 wide.
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->pos(), QPoint(133, 129));
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 6)->pos(), QPoint(448, 129));
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 4)->geometry(), QRect(324, 108, 52, 16));
}

void TestForm1::dragsWithLeftButtonOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void TestForm1::dragsWithLeftButtonOnly()
{
    QFETCH(int, button);
    QFETCH(bool, moves);
    // A spot of the window's own surface: the bezel below the caption block.
    const QPoint spot(20, 175);
    // No child may lie here, or the press would belong to that control instead of the window.
    QVERIFY(!m_form->childAt(spot));
    const QPoint start = m_form->pos();
    QTest::mousePress(m_form.get(), Qt::MouseButton(button), {}, spot);
    // The move carries the pressed button in its button state, which a drag is recognised by, and
    // the global point that says where the window should go.
    QMouseEvent move(QEvent::MouseMove, QPointF(spot + QPoint(40, 25)),
                     QPointF(m_form->mapToGlobal(spot + QPoint(40, 25))), Qt::NoButton,
                     Qt::MouseButtons(button), {});
    QApplication::sendEvent(m_form.get(), &move);
    QTest::mouseRelease(m_form.get(), Qt::MouseButton(button), {}, spot + QPoint(40, 25));
    if (moves)
        QTRY_COMPARE_WITH_TIMEOUT(m_form->pos(), start + QPoint(40, 25), 2000);
    else
        QCOMPARE(m_form->pos(), start);
}

void TestForm1::noDragOnAChildControl()
{
    const QPoint onCell = control<M_Degit>(*m_form, "Degit", 2)->geometry().center();
    const QPoint start = m_form->pos();
    // The events go to the form itself although the point lies on cell 2. The form therefore has
    // to find out what is under the press, and must not start a drag there.
    QTest::mousePress(m_form.get(), Qt::LeftButton, {}, onCell);
    QMouseEvent move(QEvent::MouseMove, QPointF(onCell + QPoint(30, 0)),
                     QPointF(m_form->mapToGlobal(onCell + QPoint(30, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(m_form.get(), &move);
    QTest::mouseRelease(m_form.get(), Qt::LeftButton, {}, onCell);
    QCOMPARE(m_form->pos(), start);
}

void TestForm1::formInfoInTwips()
{
    // Twips are 15 to a pixel: 1500,3000 puts the window at 100,200, and reading it back gives the
    // same numbers.
    m_form->SetFormInfo(1500, 3000);
    qint32 left = 0;
    qint32 top = 0;
    m_form->GetFormInfo(left, top);
    QCOMPARE(m_form->pos(), QPoint(100, 200));
    QCOMPARE(left, 1500);
    QCOMPARE(top, 3000);
    // A position partly off the screen is kept as stored; one that would leave the board
    // mostly off it is brought onto the screen.
    m_form->SetFormInfo(-1500, 0);
    QCOMPARE(m_form->pos(), QPoint(-100, 0));
    // This would be 2000 pixels to the left and 40000 down. The window is brought back whole, and
    // the corrected place, not the given one, is what is read out afterwards.
    m_form->SetFormInfo(-30000, 600000);
    QVERIFY(m_form->screen()->availableGeometry().contains(m_form->frameGeometry()));
    m_form->GetFormInfo(left, top);
    QCOMPARE(left, 0);
    QCOMPARE(top, ApiLib::pxToTwips(m_form->y()));
}

void TestForm1::doubleClickCopiesFormat()
{
    // Each cell gets its own number, 10 to 60, to show later that copying the format leaves the
    // values alone.
    for (int i = 1; i <= 6; ++i)
        control<M_Degit>(*m_form, "Degit", i)->setValue(i * 10);
    bool panelDisabledDuringDialog = false;
    Zelk4Res::setDialogAnswerer([&](const Zelk4Res::DialogCall &call) {
        // Noted inside the answerer, since the panel is disabled only while the dialog is open and
        // is enabled again by the time the double click returns.
        panelDisabledDuringDialog = !m_form->controlPanel()->isEnabled();
        QVariantMap answer{{QStringLiteral("result"), 1}};
        if (call.function == QStringLiteral("Call_dlg100")) {
            answer[QStringLiteral("ZeroMode")] = 3;
            answer[QStringLiteral("Shift")] = 1;
            answer[QStringLiteral("FillZero")] = 2;
        }
        return answer;
    });
    QTest::mouseDClick(control<M_Degit>(*m_form, "Degit", 4), Qt::LeftButton);
    QVERIFY(panelDisabledDuringDialog);
    QVERIFY(m_form->controlPanel()->isEnabled());
    // Cell 4 was clicked, yet all six cells must take the accepted format.
    for (int i = 1; i <= 6; ++i) {
        M_Degit *cell = control<M_Degit>(*m_form, "Degit", i);
        QCOMPARE(cell->ZeroMode(), qint16(3));
        QCOMPARE(cell->Shift(), qint16(1));
        QCOMPARE(cell->FillZero(), qint16(2));
        QCOMPARE(cell->Value().toInt(), i * 10);
    }
}

void TestForm1::doubleClickCancelledChangesNothing()
{
    // Result 0 is a cancelled dialog. The cells must keep their starting format, and the panel
    // must be enabled again on this way out too.
    Zelk4Res::setDialogAnswerer([](const Zelk4Res::DialogCall &) {
        return QVariantMap{{QStringLiteral("result"), 0}};
    });
    QTest::mouseDClick(control<M_Degit>(*m_form, "Degit", 2), Qt::LeftButton);
    QVERIFY(m_form->controlPanel()->isEnabled());
    for (int i = 1; i <= 6; ++i) {
        QCOMPARE(control<M_Degit>(*m_form, "Degit", i)->ZeroMode(), qint16(0));
        QCOMPARE(control<M_Degit>(*m_form, "Degit", i)->Shift(), qint16(0));
    }
}

void TestForm1::clockCells()
{
    control<M_Degit>(*m_form, "TimeDegit", 0)->show();
    control<QTimer>(*m_form, "Timer1")->start();
    // The timer's tick writes the time as doubles, so the type of the minute cell's value tells a
    // written time from the starting value; a plain 0 could be either.
    QTRY_VERIFY_WITH_TIMEOUT(
        control<M_Degit>(*m_form, "TimeDegit", 1)->Value().typeId() == QMetaType::Double, 3000);
    const int hour = control<M_Degit>(*m_form, "TimeDegit", 0)->Value().toInt();
    QVERIFY(hour >= 0 && hour <= 23);
    const int minute = control<M_Degit>(*m_form, "TimeDegit", 1)->Value().toInt();
    QVERIFY(minute >= 0 && minute <= 59);
}

void TestForm1::numberingOnTheLabels()
{
    // With these arguments label 1 reads "な し" in a smaller font, 16 pixels instead of 19, and the
    // others count on from ０２.
    mdlPanel::SeirikenNumSet(*m_form, 3, 1);
    QStringList texts;
    for (int i = 1; i <= 6; ++i)
        texts << control<QLabel>(*m_form, "lblSeiriNum", i)->text();
    QCOMPARE(texts.join(QLatin1Char('|')), QStringLiteral("な し|０２|０３|０４|０５|０６"));
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 1)->font().pixelSize(), 16);
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 2)->font().pixelSize(), 19);

    // Nothing selected: the captions stay, label 1 goes back to its designed size.
    mdlPanel::SeirikenNumSet(*m_form, -1, 0);
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 1)->text(), QStringLiteral("な し"));
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 1)->font().pixelSize(), 19);
    // The designed font may be missing on this system, so the family is compared with the one
    // installed in its place.
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 1)->font().family(),
             ApiLib::InstalledFamily(QStringLiteral("ＭＳ Ｐゴシック")));
}

void TestForm1::numberingErrorMessage()
{
    mdlPanel::SeirikenNumSet(*m_form, 0, 0);
    QList<ApiLib::MsgBoxCall> shown;
    // The hook keeps a reference to the local list, so it is taken out again before the list goes
    // away.
    ApiLib::setMsgBoxHook([&](const ApiLib::MsgBoxCall &call) {
        shown << call;
        return int(ApiLib::vbOK);
    });
    // A label gone from the board.
    delete control<QLabel>(*m_form, "lblSeiriNum", 4);
    mdlPanel::SeirikenNumSet(*m_form, 10, 1);
    ApiLib::setMsgBoxHook({});

    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("エラー！"));
    QCOMPARE(shown[0].style, ApiLib::vbOKOnly + ApiLib::vbCritical);
    QVERIFY(
        shown[0].prompt.startsWith(QStringLiteral("エラーです！\r\n\r\nコード：91\r\n\r\n内容：")));
    QVERIFY(
        shown[0].prompt.endsWith(QStringLiteral("\r\n\r\nモジュール：IniIO-SeirikenNumSet( )")));
    // The labels keep what the last numbering wrote.
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 1)->text(), QStringLiteral("１"));
}

void TestForm1::digitColoursReachEveryShownDigit()
{
    // The fare cells and the clock take the colours; the hidden spare cell 0 keeps its own.
    const quint32 spareBack = control<M_Degit>(*m_form, "Degit", 0)->BackColor();
    // Three colours with nine different bytes, so that swapped colours or swapped red and blue
    // would show.
    m_form->applyDigitColours(0x010203, 0x040506, 0x070809);
    QList<M_Degit *> digits = controls<M_Degit>(*m_form, "TimeDegit", 2);
    for (int i = 1; i <= 6; ++i)
        digits << control<M_Degit>(*m_form, "Degit", i);
    for (const M_Degit *d : digits) {
        QCOMPARE(d->BackColor(), 0x010203u);
        QCOMPARE(d->BaseForeColor(), 0x040506u);
        QCOMPARE(d->DegitForeColor(), 0x070809u);
    }
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 0)->BackColor(), spareBack);
}

void TestForm1::digitFormatsComeBackAsGiven()
{
    std::array<mdlIniIoEx::DegitFormatEntry, 6> formats{};
    for (int i = 0; i < 6; ++i)
        formats[std::size_t(i)] = {qint16(i % 3), qint16(i % 4), qint16(i % 2 + 1)};
    m_form->applyDigitFormats(formats);
    const auto back = m_form->digitFormats();
    for (std::size_t i = 0; i < 6; ++i) {
        QCOMPARE(back[i].Shift, formats[i].Shift);
        QCOMPARE(back[i].ZeroMode, formats[i].ZeroMode);
        QCOMPARE(back[i].FillZero, formats[i].FillZero);
    }
    // The array counts from 0 and the cells from 1, so entry 5 belongs to cell 6.
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 6)->ZeroMode(), formats[5].ZeroMode);
}

void TestForm1::stopNameWithoutPrefixKeepsTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("small は") << 1;
    QTest::newRow("same size") << 2;
}

void TestForm1::stopNameWithoutPrefixKeepsTheMode()
{
    // A name shown without the prefix is drawn as with mode 0, and the mode stays.
    QFETCH(int, mode);
    const QString name = QStringLiteral("市役所前");
    ChimeiCtl_DX *strip = control<ChimeiCtl_DX>(*m_form, "ChimeiCtl");
    m_form->setStripPrefixMode(0);
    m_form->showStopName(name);
    // The reference is drawn in mode 0 before the mode changes; QImage shares its data until
    // written to, so this copy stays as it is when the strip is drawn again.
    const QImage plain = strip->stripImage();

    m_form->setStripPrefixMode(qint16(mode));
    m_form->showStopName(name, false);
    QCOMPARE(strip->stripImage(), plain);
    QCOMPARE(m_form->stripPrefixMode(), qint16(mode));

    // Without the second argument the prefix is drawn again. The picture must now differ, which
    // shows that the equality above was not simply a mode without effect.
    m_form->showStopName(name);
    QVERIFY(strip->stripImage() != plain);
}

void TestForm1::sampleBoardSaysTsugiwaOnce()
{
    // The panel picture carries its own "次は" arrow; the sample settings draw no second
    // one on the strip in front of the stop name.
    QCOMPARE(writeSampleSettings(), QString());
    // The form from init() started before the file existed, so a second one is needed to read the
    // sample settings.
    m_form.reset();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    // Removed as soon as the form has read it, before a check can end the test early and leave the
    // file for a later start.
    QFile::remove(mdlIniIoEx::SettingsFilePath());
    QCOMPARE(m_form->picture(), PanelPicture::draw());
    QVERIFY(m_form->controlPanel()->enterRoute(QStringLiteral("12"), QStringLiteral("1")));
    QVERIFY(m_form->controlPanel()->pressControl(frmCtl::Control::DataNext));
    auto *strip = control<ChimeiCtl_DX>(*m_form, "ChimeiCtl");
    QVERIFY(!strip->shownName().isEmpty());
    QCOMPARE(m_form->stripPrefixMode(), qint16(0));
    const QImage shown = strip->stripImage();
    const QRgb prefix = ApiLib::OleColor(m_form->stripLook().tsugiwaColor).rgb();
    int prefixDots = 0;
    int nameDots = 0;
    const QRgb name = ApiLib::OleColor(m_form->stripLook().foreColor).rgb();
    // Counts the strip's dots in the prefix colour and in the name colour. Finding some name dots
    // shows that the strip was really drawn, so that zero prefix dots means no prefix and not an
    // empty picture. The two colours have to differ for both checks to hold.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            prefixDots += shown.pixel(x, y) == prefix ? 1 : 0;
            nameDots += shown.pixel(x, y) == name ? 1 : 0;
        }
    QCOMPARE(prefixDots, 0);
    QVERIFY(nameDots > 0);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
