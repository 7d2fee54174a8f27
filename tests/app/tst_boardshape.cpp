/*
 * Runs the whole fare board form on route files written to a temporary folder and checks its
 * shape, pages, fares and pixels. Each test writes the board's settings with start, which builds
 * the form, then enters a route with resetRoute and moves along it with step, both by clicks on
 * the control panel. The results are read back from the cells and labels by object name, from the
 * board's image and from the remote state. The fares are computed from stop and ticket, so an
 * expected text such as 97 tells which stop and which ticket it belongs to. cleanup takes the form
 * and its settings file away after each test.
 */
#include "Controls.h"
#include "Hy3Fixture.h"
#include "app/Form1.h"
#include "app/PanelPicture.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "remote/RemoteProtocol.h"
#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"
#include "widgets/PropertyBag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Hy3Fixture;

namespace {

// n stops, stop e issuing ticket e. At stop e the tickets 1..e are held and ticket c
// pays base + 10 * e + c; the tickets not issued yet pay 0 (a blank cell).
QByteArray ticketPerStop(int n, int base = 0)
{
    // The file starts with the number of stops, then has one record a stop: name length 2, the two
    // name bytes, the ticket issued, and 150 fares.
    QByteArray f = le16(n);
    for (int e = 1; e <= n; ++e) {
        // The name has to stay two bytes long to agree with the length before it, so only the last
        // digit of e is used: stop 10 is S0 and stop 12 is S2 again.
        QByteArray r = le16(2) + QByteArray("S") + QByteArray::number(e % 10) + le16(e);
        // With base 0, stop 9 pays 91..99 for tickets 1..9 and 0 for the rest; with base 1000,
        // ticket 31 at stop 31 pays 1341.
        for (int c = 1; c <= 150; ++c)
            r += le16(c <= e ? base + 10 * e + c : 0);
        f += r;
    }
    return f;
}

// Fares over 999: 1240 for ticket 1 and 999 for ticket 2.
QByteArray highFares()
{
    // Both stops have the same fares, so the expected texts do not depend on the stop shown.
    // Doubled at night they are 2480 and 1998.
    return le16(2) + record("H1", 1, {1240, 999, 0, 0, 0, 0}) +
           record("H2", 2, {1240, 999, 0, 0, 0, 0});
}

QStringList texts(const QStringList &list, int from, int count)
{
    // from counts from 0, unlike the cell and ticket numbers: entry 28 is ticket 29.
    return list.mid(from, count);
}

} // namespace

class TestBoardShape : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void englishSideAndNextArrow_data();
    void englishSideAndNextArrow();
    // QtTest runs this before the first test and cleanup after each one, wherever they stand among
    // the slots.
    void initTestCase();
    void cleanup();

    void defaultsAreTheUnit();
    void everyShapeHasItsStoredPicture_data();
    void everyShapeHasItsStoredPicture();
    void pagedSixCells();
    void pageTurnsByItself();
    void twoRows();
    void threeRowsOfFourDigits();
    void fourDigitFareAtNight();
    void overflowShowsDashes_data();
    void overflowShowsDashes();
    void remoteStateHasEveryFare();
    void optionsPageShapesTheBoard();
    void theModelsShapeReachesTheBoard();
    void boardChangeFromThePanelKeepsTheFares_data();
    void boardChangeFromThePanelKeepsTheFares();
    void wideBoardChoices_data();
    void wideBoardChoices();
    void optionsPageRoundTripsThroughTheModel();
    void boardGrownIsTheBoardStartedWide_data();
    void boardGrownIsTheBoardStartedWide();

private:
    // Takes the full text of the settings file; an empty text leaves every setting at its default.
    void start(const QByteArray &boardIni);
    void resetRoute(const QString &route);
    // Index 1 goes one stop on, index 0 one stop back. After resetRoute the board is at stop 1, so
    // step(1, 8) shows stop 9.
    void step(int index, int times = 1);
    // k counts from 1. A cell that was never made ends the test program, so a test for a missing
    // cell has to use findChild instead.
    M_Degit *cell(int k) const { return control<M_Degit>(*m_form, "Degit", std::size_t(k)); }
    // Both ends are included: shown(1, 6) gives six texts.
    QStringList shown(int from, int to) const;
    QStringList labels(int from, int to) const;
    // The cell's pixels on the board against a lone cell of the same look showing text.
    void verifyCellPixels(int k, const QString &text) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    // Belongs to the form and is valid only between start and cleanup.
    frmCtl *m_ctl = nullptr;
};

void TestBoardShape::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any form exists, so that the paths the forms work out from the program's place
    // lie in the temporary folder.
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    // Message boxes are answered with OK and sleeps return at once, so that no test waits for a
    // person or for the clock.
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    ApiLib::setSleepHook([](int) {});
    // The file's name is the route number that resetRoute types. Route 32 has the base 1000 to
    // fill four digits; route 7 has fares on both sides of the three-digit limit.
    for (const auto &[name, bytes] : {std::pair(QStringLiteral("12.hy3"), ticketPerStop(12)),
                                      std::pair(QStringLiteral("32.hy3"), ticketPerStop(32, 1000)),
                                      std::pair(QStringLiteral("7.hy3"), highFares())}) {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
}

void TestBoardShape::cleanup()
{
    // The panel goes with the form, so the pointer is cleared first.
    m_ctl = nullptr;
    m_form.reset();
    // Removed once the form is gone, so that a shape saved by one test is not what the next one
    // starts from.
    QFile::remove(Form1::boardSettingsPath());
}

void TestBoardShape::start(const QByteArray &boardIni)
{
    // The settings have to be complete on disk before Form1 is made; close() writes out what is
    // still buffered.
    QFile ini(BoardSettings::pathBeside(mdlIniIoEx::SettingsFilePath()));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(boardIni);
    ini.close();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    QVERIFY(m_ctl);
    // Names the folder in which initTestCase put the route files; it has to be set before
    // resetRoute enters a number.
    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(m_dir.path());
}

void TestBoardShape::resetRoute(const QString &route)
{
    // Button 10 is pressed before the digits and button 11 after them. In between, each digit
    // presses the button of its own index, so "12" presses 1 and then 2. The route must be made of
    // digits only, since digitValue gives -1 for other characters.
    QTest::mouseClick(m_ctl->CommandButton1[10], Qt::LeftButton);
    for (QChar c : route)
        QTest::mouseClick(m_ctl->CommandButton1[std::size_t(c.digitValue())], Qt::LeftButton);
    QTest::mouseClick(m_ctl->CommandButton1[11], Qt::LeftButton);
    QTest::mouseClick(m_ctl->CommandButton1[1], Qt::LeftButton);
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
}

void TestBoardShape::step(int index, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(m_ctl->Command2[std::size_t(index)], Qt::LeftButton);
}

QStringList TestBoardShape::shown(int from, int to) const
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << cell(k)->shownText();
    return out;
}

QStringList TestBoardShape::labels(int from, int to) const
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << control<QLabel>(*m_form, "lblSeiriNum", std::size_t(k))->text();
    return out;
}

void TestBoardShape::verifyCellPixels(int k, const QString &text) const
{
    const M_Degit *onBoard = cell(k);
    M_Degit lone;
    // The bag's names may be in lower case because reading ignores case. ZeroMode, FillZero and
    // Shift are not in the bag, so they read as 0 and the lone cell shows the text exactly as
    // given.
    PropertyBag look;
    look.set(QStringLiteral("keta"), onBoard->Keta());
    look.set(QStringLiteral("degitsize"), onBoard->DegitSize());
    look.set(QStringLiteral("degitstyle"), onBoard->DegitStyle());
    // Reading fills the fields but leaves the widget's size as it was made.
    lone.ReadProperties(look);
    lone.setNarrow(onBoard->Narrow());
    // The number of cells is already read; the setter is called for its resizing. setNarrow does
    // nothing when the flag is unchanged, so without this call a wide cell of another size class
    // would keep the size of a new control.
    lone.setKeta(onBoard->Keta());
    lone.setBackColor(onBoard->BackColor());
    lone.setBaseForeColor(onBoard->BaseForeColor());
    lone.setDegitForeColor(onBoard->DegitForeColor());
    // Comes last, after the colours, so the final drawing has the complete look; grab() then makes
    // the waiting drawing happen.
    lone.setValue(text);
    const QImage want = lone.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage board = m_form->boardImage();
    // The cell's geometry is used directly as board coordinates, which fits the callers here
    // because they compare at zoom 1. Both images are brought to one format, as the comparison is
    // of whole images.
    const QImage got = board.copy(onBoard->geometry()).convertToFormat(QImage::Format_RGB32);
    // Checked apart from the pixels, so that a wrong cell size is reported as a size and not just
    // as a different picture.
    QCOMPARE(got.size(), want.size());
    QVERIFY2(got == want, qPrintable(QStringLiteral("cell %1 is not %2").arg(k).arg(text)));
}

void TestBoardShape::defaultsAreTheUnit()
{
    // No settings at all: one row of six cells with three digits, and as many fare columns as
    // cells.
    start(QByteArray());
    QCOMPARE(m_form->size(), QSize(532, 189));
    QCOMPARE(m_form->boardImage().size(), QSize(532, 189));
    for (int k = 1; k <= 6; ++k) {
        QVERIFY(!cell(k)->isHidden());
        QCOMPARE(cell(k)->Keta(), qint16(3));
    }
    // The cells and labels of a wider board are made only when it grows.
    QVERIFY(!m_form->findChild<M_Degit *>(QStringLiteral("Degit(7)")));
    QVERIFY(!m_form->findChild<QLabel *>(QStringLiteral("lblSeiriNum(7)")));
    QCOMPARE(cell(3)->geometry(), QRect(258, 129, 57, 29));
    resetRoute(QStringLiteral("12"));
    step(1, 7); // stop 8: tickets up to 8, but six columns
    QCOMPARE(shown(1, 6), (QStringList{"81", "82", "83", "84", "85", "86"}));
    QCOMPARE(m_form->farePage(), 1);
    // The list follows the fare columns, so tickets 7 and 8, held at this stop, are not in it.
    QCOMPARE(m_form->fareTexts().size(), 6);
    // Six columns fill a single page, so there is nothing to turn.
    QVERIFY(!m_form->findChild<QTimer *>(QStringLiteral("PageTimer"))->isActive());
}

void TestBoardShape::everyShapeHasItsStoredPicture_data()
{
    // Each further row adds 59 pixels of height. Four digits widen the board only from two rows
    // on, where a row grows from six to ten cells: 4 x 63 = 252 pixels more.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 row, 3 digits") << 1 << 3 << QSize(532, 189);
    QTest::newRow("1 row, 4 digits") << 1 << 4 << QSize(532, 189);
    QTest::newRow("2 rows, 3 digits") << 2 << 3 << QSize(532, 248);
    QTest::newRow("2 rows, 4 digits") << 2 << 4 << QSize(784, 248);
    QTest::newRow("3 rows, 3 digits") << 3 << 3 << QSize(532, 307);
    QTest::newRow("3 rows, 4 digits") << 3 << 4 << QSize(784, 307);
}

void TestBoardShape::everyShapeHasItsStoredPicture()
{
    // Each shape starts from the picture the build drew for it; a stored picture of a stale
    // size would be drawn again at every start.
    QFETCH(int, rows);
    QFETCH(int, digits);
    QFETCH(QSize, size);
    const QResource stored(PanelPicture::resourcePath(rows, digits));
    QVERIFY(stored.isValid());
    // Four bytes a pixel, 402192 for the smallest board. QResource::size() counts the bytes as
    // they are stored, so a compressed picture would not pass.
    QCOMPARE(stored.size(), qint64(size.width()) * size.height() * 4);
    const QImage picture = PanelPicture::builtIn(rows, digits);
    QCOMPARE(picture.size(), size);
    // The stored picture has to equal a fresh drawing pixel for pixel; a change to the drawing
    // code without new stored pictures fails here.
    QCOMPARE(picture, PanelPicture::draw(rows, digits));
}

void TestBoardShape::pagedSixCells()
{
    // Twelve columns on six cells make two pages. Ten seconds a page keep the timer from turning
    // one while the checks run.
    start("[Board]\nFareColumns=12\nPageSeconds=10\n");
    QCOMPARE(m_form->size(), QSize(532, 189));
    auto *pageTimer = m_form->findChild<QTimer *>(QStringLiteral("PageTimer"));
    resetRoute(QStringLiteral("12"));
    // Stop 1: only ticket 1 is out, the second page is skipped.
    QCOMPARE(shown(1, 6), (QStringList{"11", "", "", "", "", ""}));
    QCOMPARE(labels(1, 6), (QStringList{"１", "２", "３", "４", "５", "６"}));
    QCOMPARE(m_form->farePage(), 1);
    // The timer runs only while a ticket past the first page is held.
    QVERIFY(!pageTimer->isActive());

    // Stop 7 issues ticket 7: its page comes first, numbered on from the first page.
    step(1, 6);
    // Ticket 7 is the first of page 2, since (7 - 1) / 6 is 1; it pays 70 + 7.
    QCOMPARE(m_form->farePage(), 2);
    QCOMPARE(shown(1, 6), (QStringList{"77", "", "", "", "", ""}));
    QCOMPARE(labels(1, 6), (QStringList{"７", "８", "９", "１０", "１１", "１２"}));
    verifyCellPixels(1, QStringLiteral("77"));
    QVERIFY(pageTimer->isActive());
    // The setting is in seconds, the timer in milliseconds.
    QCOMPARE(pageTimer->interval(), 10000);

    // Back at stop 6 the tickets fit one page again: no turning.
    step(0);
    QCOMPARE(m_form->farePage(), 1);
    QCOMPARE(shown(1, 6), (QStringList{"61", "62", "63", "64", "65", "66"}));
    QCOMPARE(labels(1, 6), (QStringList{"１", "２", "３", "４", "５", "６"}));
    QVERIFY(!pageTimer->isActive());

    // Night fares and the display clear follow the paged cells.
    m_ctl->Check2->setChecked(true);
    step(1, 6); // stop 12
    // Page 2 holds tickets 7..12, which pay 127..132 at stop 12; Check2 doubles them to 254..264.
    QCOMPARE(m_form->farePage(), 2);
    QCOMPARE(shown(1, 6), (QStringList{"254", "256", "258", "260", "262", "264"}));
    // The first click blanks the cells and stops the turning, the second brings both back on the
    // page that was shown before.
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QCOMPARE(shown(1, 6), QStringList(6, QString()));
    QVERIFY(!pageTimer->isActive());
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QCOMPARE(m_form->farePage(), 2);
    QVERIFY(pageTimer->isActive());
}

void TestBoardShape::pageTurnsByItself()
{
    // One second a page keeps the test short. The waits below allow ten seconds, so a slow machine
    // does not fail it, and return as soon as the page has turned.
    start("[Board]\nFareColumns=12\nPageSeconds=1\n");
    resetRoute(QStringLiteral("12"));
    step(1, 8); // stop 9
    QCOMPARE(m_form->farePage(), 2);
    QCOMPARE(shown(1, 6), (QStringList{"97", "98", "99", "", "", ""}));
    // Waits for the timer itself: nothing is clicked, so the change to page 1 and the later return
    // to page 2 can only come from the turning.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->farePage(), 1, 10000);
    QCOMPARE(shown(1, 6), (QStringList{"91", "92", "93", "94", "95", "96"}));
    QCOMPARE(labels(1, 6), (QStringList{"１", "２", "３", "４", "５", "６"}));
    // The pixels are compared as well, because the board's picture has to follow a page turned by
    // the timer and not only one turned by a click.
    verifyCellPixels(4, QStringLiteral("94"));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->farePage(), 2, 10000);
    QCOMPARE(shown(1, 3), (QStringList{"97", "98", "99"}));
}

void TestBoardShape::twoRows()
{
    start("[Board]\nFareColumns=12\nRows=2\n");
    QCOMPARE(m_form->size(), QSize(532, 248));
    // Taken at zoom 1, before the form is enlarged further down.
    const QImage board = m_form->boardImage();
    QCOMPARE(board.size(), QSize(532, 248));
    QCOMPARE(m_form->picture(), PanelPicture::draw(2, 3));
    // The rounded outline takes the corner pixels of the taller window.
    QVERIFY(!m_form->mask().contains(QPoint(0, 247)));
    QVERIFY(m_form->mask().contains(QPoint(1, 247)));
    for (int k = 1; k <= 12; ++k)
        QVERIFY(!cell(k)->isHidden());
    // Cells are made only as far as the board shows them: two rows of six end at 12.
    QVERIFY(!m_form->findChild<M_Degit *>(QStringLiteral("Degit(13)")));
    // Cell 7 stands under cell 1, one row height of 59 lower: 129 + 59 = 188.
    QCOMPARE(cell(7)->geometry(), QRect(133, 188, 57, 29));
    resetRoute(QStringLiteral("12"));
    step(1, 8); // stop 9: all nine tickets on the board at once
    QCOMPARE(shown(1, 12),
             (QStringList{"91", "92", "93", "94", "95", "96", "97", "98", "99", "", "", ""}));
    QCOMPARE(labels(7, 12), (QStringList{"７", "８", "９", "１０", "１１", "１２"}));
    // Twelve cells hold all twelve columns, so there is a single page and the timer stays off.
    QCOMPARE(m_form->farePage(), 1);
    verifyCellPixels(9, QStringLiteral("99"));
    QVERIFY(!m_form->findChild<QTimer *>(QStringLiteral("PageTimer"))->isActive());

    // Zoomed, the taller board grows whole.
    m_form->setZoom(2);
    QCOMPARE(m_form->size(), QSize(1064, 496));
    QCOMPARE(m_form->boardRect(), QRect(0, 0, 1064, 496));
}

void TestBoardShape::threeRowsOfFourDigits()
{
    // Three rows of four-digit cells: ten a row, the board four whole cells wider, the
    // strip at the middle of its top.
    start("[Board]\nFareColumns=32\nRows=3\nFareDigits=4\nPageSeconds=2\n");
    // Three rows of ten: two of the 32 columns are left for a second page.
    QCOMPARE(m_form->cells(), 30);
    QCOMPARE(m_form->size(), QSize(784, 307));
    QCOMPARE(m_form->boardImage().size(), QSize(784, 307));
    QCOMPARE(m_form->picture(), PanelPicture::draw(3, 4));
    QCOMPARE(m_form->picture().size(), QSize(784, 307));
    QVERIFY(!m_form->mask().contains(QPoint(783, 306)));
    QVERIFY(m_form->mask().contains(QPoint(782, 306)));
    // The board is 252 pixels wider than the unit's, so the strip of unchanged width moves right
    // by half of that: 70 + 126 = 196.
    QCOMPARE(control<QWidget>(*m_form, "ChimeiCtl")->geometry(), QRect(196, 19, 432, 56));
    for (int k = 1; k <= 30; ++k) {
        QVERIFY(!cell(k)->isHidden());
        QCOMPARE(cell(k)->Keta(), qint16(4));
    }
    // Four narrow figures end where three wide ones would; a row starts below the first.
    QCOMPARE(cell(10)->geometry(), QRect(701, 129, 56, 29));
    QCOMPARE(cell(11)->geometry(), QRect(134, 188, 56, 29));
    QCOMPARE(cell(30)->geometry(), QRect(701, 247, 56, 29));
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 10)->geometry().x(), 703);

    resetRoute(QStringLiteral("32"));
    step(1, 29); // stop 30: thirty tickets, every one on the board at once
    QCOMPARE(m_form->farePage(), 1);
    QCOMPARE(shown(9, 11), (QStringList{"1309", "1310", "1311"}));
    QCOMPARE(shown(29, 30), (QStringList{"1329", "1330"}));
    QCOMPARE(labels(29, 30), (QStringList{"２９", "３０"}));
    verifyCellPixels(10, QStringLiteral("1310"));
    verifyCellPixels(30, QStringLiteral("1330"));
    auto *pageTimer = m_form->findChild<QTimer *>(QStringLiteral("PageTimer"));
    // Two columns lie on page 2, but no ticket of theirs is held yet, so the page does not turn.
    QVERIFY(!pageTimer->isActive());

    // Stop 31 issues ticket 31: the second page of thirty first, and the turning starts.
    step(1);
    QCOMPARE(m_form->farePage(), 2);
    QCOMPARE(shown(1, 3), (QStringList{"1341", "", ""}));
    // Page 2 has just two columns left, so the third cell has no label. Ticket 32 has its label
    // already but no fare.
    QCOMPARE(labels(1, 3), (QStringList{"３１", "３２", ""}));
    verifyCellPixels(1, QStringLiteral("1341"));
    QVERIFY(pageTimer->isActive());
    // The fares are listed for all columns, whatever page the cells show.
    QCOMPARE(m_form->fareTexts().size(), 32);
    QCOMPARE(texts(m_form->fareTexts(), 28, 4), (QStringList{"1339", "1340", "1341", ""}));

    // Two rows of four digits hold twenty; zoomed, the wide board grows whole.
    m_form->settings().setBoardShape(32, 2, 4, 2);
    QCOMPARE(m_form->cells(), 20);
    QCOMPARE(m_form->size(), QSize(784, 248));
    QCOMPARE(m_form->picture(), PanelPicture::draw(2, 4));
    // Cells no longer needed are hidden, not deleted, so they can still be found by name.
    QVERIFY(cell(21)->isHidden());
    QCOMPARE(cell(20)->geometry(), QRect(701, 188, 56, 29));
    m_form->setZoom(2);
    QCOMPARE(m_form->size(), QSize(1568, 496));
    QCOMPARE(m_form->boardRect(), QRect(0, 0, 1568, 496));
    // The geometries below are those of the unzoomed board.
    m_form->setZoom(1);

    // Back to three digits: six a row again, the strip at the unit's place.
    m_form->settings().setBoardShape(32, 2, 3, 3);
    // With three digits a row is back to six cells, so three rows hold 18 although the height is
    // that of the 30-cell board.
    QCOMPARE(m_form->cells(), 18);
    QCOMPARE(m_form->size(), QSize(532, 307));
    QCOMPARE(control<QWidget>(*m_form, "ChimeiCtl")->geometry(), QRect(70, 19, 432, 56));
    QCOMPARE(cell(7)->geometry(), QRect(133, 188, 57, 29));
    QVERIFY(cell(19)->isHidden());
}

void TestBoardShape::fourDigitFareAtNight()
{
    start("[Board]\nFareDigits=4\n");
    // Set before the route is entered, so the first fares shown are already the doubled ones.
    m_ctl->Check2->setChecked(true);
    resetRoute(QStringLiteral("7"));
    QCOMPARE(shown(1, 2), (QStringList{"2480", "1998"}));
    verifyCellPixels(1, QStringLiteral("2480"));
    // One row of four digits keeps the unit's size but has its own picture, for narrower figures.
    QCOMPARE(m_form->picture(), PanelPicture::draw(1, 4));
}

void TestBoardShape::overflowShowsDashes_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("night");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The first two rows use the default three digits. 1240 does not fit while 999 does, and
    // doubled even 999 becomes 1998. With four digits the largest doubled fare still fits.
    QTest::newRow("1240 in three digits") << QByteArray() << false << "---"
                                          << "999";
    QTest::newRow("999 doubled in three digits") << QByteArray() << true << "---"
                                                 << "---";
    QTest::newRow("2480 fits four") << QByteArray("[Board]\nFareDigits=4\n") << true << "2480"
                                    << "1998";
}

void TestBoardShape::overflowShowsDashes()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, night);
    QFETCH(QString, first);
    QFETCH(QString, second);
    start(ini);
    m_ctl->Check2->setChecked(night);
    resetRoute(QStringLiteral("7"));
    QCOMPARE(shown(1, 2), (QStringList{first, second}));
    // The dashes are looked for in the pixels too: a cell cut to its last three digits would show
    // 240, a wrong fare.
    verifyCellPixels(1, first);
    // The board's fare list carries the same dashes, so whoever reads it is not given a fare that
    // the board does not show.
    QCOMPARE(m_form->fareTexts().mid(0, 2), (QStringList{first, second}));
}

void TestBoardShape::remoteStateHasEveryFare()
{
    start("[Board]\nFareColumns=12\nPageSeconds=10\n");
    resetRoute(QStringLiteral("12"));
    step(1, 7); // stop 8, second page first
    // Goes through the line as it is sent and parses it again, so the encoding is checked along
    // with the content.
    const QJsonObject state =
        QJsonDocument::fromJson(RemoteProtocol::stateLine(m_ctl->boardState())).object();
    QCOMPARE(state.value(u"page").toInt(), 2);
    // The fares cover all twelve columns while the tickets below are only the six labels in view,
    // those of page 2.
    QCOMPARE(state.value(u"fares").toVariant().toStringList(),
             (QStringList{"81", "82", "83", "84", "85", "86", "87", "88", "", "", "", ""}));
    QCOMPARE(state.value(u"tickets").toVariant().toStringList(),
             (QStringList{"７", "８", "９", "１０", "１１", "１２"}));
}

void TestBoardShape::optionsPageShapesTheBoard()
{
    start(QByteArray());
    resetRoute(QStringLiteral("12"));
    step(1, 8); // stop 9
    frmOption &o = *m_form->options();
    // Fills the page from the settings in force; the values read next are therefore the defaults.
    o.showSettings();
    auto *columns = control<QSpinBox>(o, "spnFareColumns");
    auto *seconds = control<QSpinBox>(o, "spnPageSeconds");
    auto *rows = control<QComboBox>(o, "cboRows");
    QCOMPARE(columns->value(), 6);
    QCOMPARE(seconds->value(), 3);
    QVERIFY(control<OptionButton>(o, "optFareDigits", 0)->isChecked());
    QCOMPARE(rows->currentIndex(), 0);
    QCOMPARE(columns->minimum(), 6);
    QCOMPARE(columns->maximum(), 140);

    // The page is chosen like the others, and OK reshapes the board at once.
    QTest::mouseClick(control<OptionPushButton>(o, "cmdBoardPage"), Qt::LeftButton);
    // Choosing the board page has to release the page that was chosen before it.
    QVERIFY(!control<OptionPushButton>(o, "Option1", 0)->isChecked());
    columns->setValue(12);
    seconds->setValue(5);
    // The list counts from 0, so index 1 means two rows.
    rows->setCurrentIndex(1);
    QCOMPARE(rows->itemText(2), QStringLiteral("3段（18枠）"));
    QTest::mouseClick(control<OptionButton>(o, "optFareDigits", 1), Qt::LeftButton);
    // Four digits make the wide boards ten cells a row.
    QCOMPARE(rows->itemText(0), QStringLiteral("1段（6枠）"));
    QCOMPARE(rows->itemText(1), QStringLiteral("2段（20枠）"));
    QCOMPARE(rows->itemText(2), QStringLiteral("3段（30枠）"));
    control<QPushButton>(o, "Command4")->click();
    // Command4 is the dialog's OK. Ten cells in each of two rows give the wide board, and the stop
    // on show has to be filled into it without another step.
    QCOMPARE(m_form->size(), QSize(784, 248));
    QCOMPARE(cell(1)->Keta(), qint16(4));
    QCOMPARE(shown(1, 12),
             (QStringList{"91", "92", "93", "94", "95", "96", "97", "98", "99", "", "", ""}));
    QCOMPARE(rows->itemText(1), QStringLiteral("2段（20枠）"));
    // Loaded afresh from the file, which proves the shape was written and not only applied.
    const BoardSettings saved = BoardSettings::load(Form1::boardSettingsPath());
    QCOMPARE(saved.fareColumns, 12);
    QCOMPARE(saved.pageSeconds, 5);
    QCOMPARE(saved.fareDigits, 4);
    QCOMPARE(saved.rows, 2);

    // Back to the unit's board: six cells of three digits, the first page.
    o.showSettings();
    // The page has to open with the shape that was just accepted, not with what it showed the
    // first time.
    QCOMPARE(rows->currentIndex(), 1);
    columns->setValue(6);
    rows->setCurrentIndex(0);
    QTest::mouseClick(control<OptionButton>(o, "optFareDigits", 0), Qt::LeftButton);
    QCOMPARE(rows->itemText(1), QStringLiteral("2段（12枠）"));
    control<QPushButton>(o, "Command4")->click();
    QCOMPARE(m_form->size(), QSize(532, 189));
    // Six columns leave tickets 7..9 off the board, and with one page left the fares start at
    // ticket 1 again.
    QCOMPARE(shown(1, 6), (QStringList{"91", "92", "93", "94", "95", "96"}));
    QCOMPARE(m_form->picture(), PanelPicture::builtIn());
}

void TestBoardShape::theModelsShapeReachesTheBoard()
{
    // Whoever changes the shape in the model, the board follows it and keeps it; a stop
    // shown fills the new cells.
    start(QByteArray());
    resetRoute(QStringLiteral("12"));
    step(1, 8); // stop 9
    Settings &settings = m_form->settings();
    // Twelve columns, five seconds, three digits, two rows, set without the dialog.
    settings.setBoardShape(12, 5, 3, 2);
    QCOMPARE(m_form->size(), QSize(532, 248));
    QCOMPARE(m_form->cells(), 12);
    QCOMPARE(cell(1)->Keta(), qint16(3));
    QCOMPARE(shown(1, 12),
             (QStringList{"91", "92", "93", "94", "95", "96", "97", "98", "99", "", "", ""}));
    // The form saves the shape itself, although the change did not come from its options page.
    QCOMPARE(BoardSettings::load(Form1::boardSettingsPath()).rows, 2);

    // The zoom is the board's own choice: it is in the model, the shape stays as laid out.
    m_form->setZoom(2);
    QCOMPARE(settings.board().zoom, 2);
    QCOMPARE(m_form->size(), QSize(1064, 496));
    QCOMPARE(BoardSettings::load(Form1::boardSettingsPath()).zoom, 2);
    m_form->setZoom(1);
}

void TestBoardShape::boardChangeFromThePanelKeepsTheFares_data()
{
    QTest::addColumn<int>("fareColumns");
    QTest::addColumn<int>("pageSeconds");
    QTest::addColumn<int>("digitsOption");
    QTest::addColumn<int>("rowsIndex");
    QTest::addColumn<int>("cells");
    // The last three values are the index of the digits option, the index in the rows list and the
    // cells expected: six a row, or ten with four digits on several rows.
    QTest::newRow("14 columns to 12") << 12 << 3 << 0 << 0 << 6;
    QTest::newRow("page seconds only") << 14 << 5 << 0 << 0 << 6;
    QTest::newRow("four digits") << 14 << 3 << 1 << 0 << 6;
    QTest::newRow("two rows") << 14 << 3 << 0 << 1 << 12;
    QTest::newRow("three rows of four digits") << 14 << 3 << 1 << 2 << 30;
}

void TestBoardShape::boardChangeFromThePanelKeepsTheFares()
{
    // The 表示盤 page is changed mid-route through the panel's 設定..., which disables the
    // panel while the dialog is open: the stop shown fills the new shape at OK, not only
    // at the next step.
    QFETCH(int, fareColumns);
    QFETCH(int, pageSeconds);
    QFETCH(int, digitsOption);
    QFETCH(int, rowsIndex);
    QFETCH(int, cells);
    start("[Board]\nFareColumns=14\n");
    resetRoute(QStringLiteral("12"));
    step(1, 8); // stop 9: tickets 1..9 pay 91..99
    bool edited = false;
    // The click on the panel's Command4 does not return until the dialog is closed, so the editing
    // is queued beforehand and runs in the dialog's own event loop. The captured locals are still
    // alive then for the same reason.
    QTimer::singleShot(0, this, [&] {
        auto *o = qobject_cast<frmOption *>(QApplication::activeModalWidget());
        // Without the dialog nothing is edited, and the check of edited after the click fails the
        // test.
        if (!o)
            return;
        QTest::mouseClick(control<OptionPushButton>(*o, "cmdBoardPage"), Qt::LeftButton);
        control<QSpinBox>(*o, "spnFareColumns")->setValue(fareColumns);
        control<QSpinBox>(*o, "spnPageSeconds")->setValue(pageSeconds);
        QTest::mouseClick(control<OptionButton>(*o, "optFareDigits", std::size_t(digitsOption)),
                          Qt::LeftButton);
        control<QComboBox>(*o, "cboRows")->setCurrentIndex(rowsIndex);
        // This Command4 is the OK button of the dialog, not the panel's button of the same name.
        // It closes the dialog and lets the click below return.
        control<QPushButton>(*o, "Command4")->click();
        edited = true;
    });
    QTest::mouseClick(m_ctl->Command4, Qt::LeftButton);
    QVERIFY(edited);
    QCOMPARE(m_form->cells(), cells);
    QCOMPARE(m_form->settings().FareColumns(), fareColumns);

    // The expected list is as long as the new number of columns: 91..99, then blanks.
    QStringList fares;
    for (int c = 1; c <= fareColumns; ++c)
        fares << (c <= 9 ? QString::number(90 + c) : QString());
    QCOMPARE(m_form->fareTexts(), fares);
    const QJsonObject state =
        QJsonDocument::fromJson(RemoteProtocol::stateLine(m_ctl->boardState())).object();
    QCOMPARE(state.value(u"fares").toVariant().toStringList(), fares);
    // The cells show the page of the newest ticket, 9.
    const int page = 8 / cells;
    QCOMPARE(m_form->farePage(), page + 1);
    QStringList onPage;
    for (int k = 1; k <= cells; ++k) {
        const int c = page * cells + k;
        onPage << (c <= 9 ? QString::number(90 + c) : QString());
    }
    QCOMPARE(shown(1, cells), onPage);
    // Ticket 9 is in cell 3 on the second page of six and in cell 9 on a single page.
    verifyCellPixels(9 - page * cells, QStringLiteral("99"));
}

void TestBoardShape::wideBoardChoices_data()
{
    QTest::addColumn<bool>("wideStrip");
    QTest::addColumn<bool>("hideUnused");
    QTest::addColumn<QRect>("strip");
    // The wide strip starts at the unit's 70 and gains the whole 252 pixels the board has grown:
    // 432 + 252 = 684.
    QTest::newRow("as the unit, strip in the middle") << false << false << QRect(196, 19, 432, 56);
    QTest::newRow("strip as wide as the board") << true << false << QRect(70, 19, 684, 56);
    QTest::newRow("cells past the last ticket left off")
        << false << true << QRect(196, 19, 432, 56);
    QTest::newRow("both") << true << true << QRect(70, 19, 684, 56);
}

void TestBoardShape::wideBoardChoices()
{
    // Fourteen tickets on a board of twenty four-digit cells.
    QFETCH(bool, wideStrip);
    QFETCH(bool, hideUnused);
    QFETCH(QRect, strip);
    const QByteArray flags = QByteArray("WideStrip=") + (wideStrip ? "true" : "false") +
                             "\nHideUnusedCells=" + (hideUnused ? "true" : "false") + "\n";
    start("[Board]\nFareColumns=14\nFareDigits=4\nRows=2\n" + flags);
    resetRoute(QStringLiteral("12"));
    step(1, 8); // stop 9
    const auto *chimei = m_form->findChild<ChimeiCtl_DX *>(QStringLiteral("ChimeiCtl"));
    QVERIFY(chimei);
    QCOMPARE(chimei->geometry(), strip);
    // The strip has to lay out its text for the new width too, not just have its widget stretched.
    QCOMPARE(chimei->viewportWidth(), strip.width());
    QCOMPARE(m_form->size(), QSize(784, 248));

    QCOMPARE(shown(1, 9), (QStringList{"91", "92", "93", "94", "95", "96", "97", "98", "99"}));
    const QImage board = m_form->boardImage();
    const QImage window = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int k = 1; k <= 20; ++k) {
        // The limit is the number of fare columns, 14, and not the tickets held at the stop: cells
        // 10..14 are blank here but stay.
        QCOMPARE(cell(k)->isVisible(), k <= 14 || !hideUnused);
        QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", std::size_t(k))->isVisible(),
                 k <= 14 || !hideUnused);
        if (k <= 14 || !hideUnused)
            continue;
        // Its place on the board is the board's black: no printed 8s, no column lines.
        const QRect box = cell(k)->geometry().adjusted(-2, -18, 2, 2);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                QVERIFY2(board.pixel(x, y) == qRgb(0, 0, 0) && window.pixel(x, y) == qRgb(0, 0, 0),
                         qPrintable(QStringLiteral("cell %1 at %2,%3").arg(k).arg(x).arg(y)));
    }
    // The strip's area on the picture is as wide as the strip, around it.
    const QImage picture = m_form->picture();
    // right() is the last column inside the strip, so + 1 is the first one outside, as - 1 is on
    // the left. Row 40 lies within the strip's height, 19..74.
    QCOMPARE(QColor(picture.pixel(strip.left() - 1, 40)), QColor(0x58, 0x58, 0x58));
    QCOMPARE(QColor(picture.pixel(strip.right() + 1, 40)), QColor(0x58, 0x58, 0x58));
}

void TestBoardShape::optionsPageRoundTripsThroughTheModel()
{
    // All four values differ from the defaults, so a field the page does not fill would show.
    start(QByteArray("[Board]\nFareColumns=30\nPageSeconds=7\nFareDigits=4\nRows=3\n"));
    frmOption &o = *m_form->options();
    auto *columns = control<QSpinBox>(o, "spnFareColumns");
    auto *seconds = control<QSpinBox>(o, "spnPageSeconds");
    auto *rows = control<QComboBox>(o, "cboRows");
    o.showSettings();
    QCOMPARE(columns->value(), 30);
    QCOMPARE(seconds->value(), 7);
    QVERIFY(control<OptionButton>(o, "optFareDigits", 1)->isChecked());
    QCOMPARE(rows->currentIndex(), 2);

    // The model changed while the dialog was closed: the next opening shows it.
    m_form->settings().setBoardShape(40, 2, 3, 1);
    o.showSettings();
    QCOMPARE(columns->value(), 40);
    QCOMPARE(seconds->value(), 2);
    QVERIFY(control<OptionButton>(o, "optFareDigits", 0)->isChecked());
    QCOMPARE(rows->currentIndex(), 0);

    // OK writes the page into the model; OK without an edit changes nothing.
    QSignalSpy changes(&m_form->settings(), &Settings::changed);
    control<QPushButton>(o, "Command4")->click();
    QCOMPARE(changes.size(), 0);
    o.showSettings();
    columns->setValue(41);
    control<QPushButton>(o, "Command4")->click();
    QCOMPARE(m_form->settings().FareColumns(), 41);
    // Changing one field must leave the others as they were in the model.
    QCOMPARE(m_form->settings().PageSeconds(), 2);
    QCOMPARE(BoardSettings::load(Form1::boardSettingsPath()).fareColumns, 41);
}

void TestBoardShape::boardGrownIsTheBoardStartedWide_data()
{
    QTest::addColumn<int>("fareColumns");
    QTest::addColumn<int>("fareDigits");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("wideStrip");
    // In each row the fare columns fit on one page, so the pages cannot make the two pictures
    // differ.
    QTest::newRow("two rows of six") << 12 << 3 << 2 << false;
    QTest::newRow("two rows of four digits, wide strip") << 14 << 4 << 2 << true;
    QTest::newRow("three rows of four digits, the widest") << 30 << 4 << 3 << true;
}

void TestBoardShape::boardGrownIsTheBoardStartedWide()
{
    // The cells past the unit's six are made only when the board grows to show them: they
    // must come out as if they had been there from the start, in the colours, the format
    // and the label colour set while they did not exist yet.
    QFETCH(int, fareColumns);
    QFETCH(int, fareDigits);
    QFETCH(int, rows);
    QFETCH(bool, wideStrip);
    // Only six entries exist, as on the unit; the cells past them have to get their format from
    // these. FillZero alternates between 0 and 1 so that neighbouring entries differ.
    std::array<mdlIniIoEx::DegitFormatEntry, 6> formats{};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        formats[i].ZeroMode = 1;
        formats[i].FillZero = qint16(i % 2);
        formats[i].Shift = 0;
    }
    // Sets the colours, the formats and the label colour; the steps along the route are taken in
    // board below.
    const auto lookAndStep = [&] {
        m_form->applyDigitColours(0x202020u, 0x003000u, 0x00FF40u);
        m_form->applyDigitFormats(formats);
        m_form->setTicketLabelColour(QColor(0xFF, 0x80, 0x00));
    };
    const auto board = [&] {
        resetRoute(QStringLiteral("12"));
        step(1, 8); // stop 9
        return m_form->boardImage().convertToFormat(QImage::Format_RGB32);
    };

    // First run: the look is given to the six cells of the unit, and only then does the board
    // grow.
    start(QByteArray());
    lookAndStep();
    // The setting for unused cells is passed on as it is, so that only the shape and the strip
    // differ from the default.
    m_form->settings().setBoardShape(fareColumns, 5, fareDigits, rows, wideStrip,
                                     m_form->settings().board().hideUnusedCells);
    QVERIFY(m_form->cells() > 6);
    const QImage grown = board();
    const QStringList grownLabels = labels(1, m_form->cells());
    // Called in the middle of the test to be rid of the first form and its saved shape. Without it
    // start would build the second form while the first still exists.
    cleanup();

    // Second run: the same shape comes from the settings file, and the same look is applied once
    // all cells exist.
    start("[Board]\nFareColumns=" + QByteArray::number(fareColumns) +
          "\nFareDigits=" + QByteArray::number(fareDigits) + "\nRows=" + QByteArray::number(rows) +
          "\nWideStrip=" + (wideStrip ? "true" : "false") + "\n");
    lookAndStep();
    const QImage wide = board();
    QCOMPARE(grown.size(), wide.size());
    QCOMPARE(grownLabels, labels(1, m_form->cells()));
    QVERIFY2(grown == wide, "the grown board differs from the board started wide");
    // And the look is there at all: a further cell is in the colours set before it existed.
    QCOMPARE(cell(m_form->cells())->DegitForeColor(), 0x00FF40u);
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 7)->palette().color(QPalette::WindowText),
             QColor(0xFF, 0x80, 0x00));
}

void TestBoardShape::englishSideAndNextArrow_data()
{
    QTest::addColumn<QByteArray>("boardIni");
    QTest::addColumn<bool>("alternates");
    // One second for the English side keeps the waits short; the second row has no strip settings
    // at all.
    QTest::newRow("chosen") << QByteArray("[Strip]\nEnglish=true\nEnglishSeconds=1\n") << true;
    QTest::newRow("off by default") << QByteArray() << false;
}

void TestBoardShape::englishSideAndNextArrow()
{
    QFETCH(QByteArray, boardIni);
    QFETCH(bool, alternates);
    // Route 12's rows are named S1, …, S9, S0, S1, S2.
    QFile names(m_dir.filePath(QStringLiteral("12-names.csv")));
    QVERIFY(names.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray lines = "row,name,english\n";
    // The row number is one more than the digit in the name: S3 is on row 4, while stop 3 of the
    // route is named S3. The test expects Street 3 for that stop.
    for (int k = 0; k < 10; ++k)
        lines += QByteArray::number(k + 1) + ",S" + QByteArray::number(k) + ",Street " +
                 QByteArray::number(k) + "\n";
    names.write(lines);
    names.close();
    start(boardIni);
    resetRoute(QStringLiteral("12"));
    // Two steps from stop 1 lead to stop 3.
    step(1, 2);
    auto *strip = m_form->findChild<ChimeiCtl_DX *>(QStringLiteral("ChimeiCtl"));
    QVERIFY(strip);
    const QString japanese = strip->shownName();
    QCOMPARE(japanese, QStringLiteral("S3"));
    // The area for one row of three digits, the shape in force here, as neither settings text has
    // a board section.
    const QRect arrow = PanelPicture::arrowArea(1, 3, false);
    const QImage japaneseArrow = m_form->boardImage().copy(arrow);
    const QImage next = PanelPicture::nextArrowBuiltIn();
    // Makes sure the two arrows differ at all; otherwise the picture checks below would prove
    // nothing.
    QVERIFY(japaneseArrow != next);
    if (!alternates) {
        // Moves the strip on by hand, far enough for a change of side to show, instead of waiting
        // for one that must not come.
        strip->advanceScroll(100000);
        QCOMPARE(strip->shownName(), japanese);
        QVERIFY(!m_form->nextArrowShown());
        // cleanup does not remove this file, so each way out does; other tests use route 12
        // without English names.
        QFile::remove(names.fileName());
        return;
    }
    // The English side in its turn, the arrow saying Next; then the Japanese side again.
    QTRY_COMPARE_WITH_TIMEOUT(strip->shownName(), QStringLiteral("Street 3"), 5000);
    // The name and the arrow have to change together, so the arrow is checked at once, without a
    // wait of its own.
    QVERIFY(m_form->nextArrowShown());
    QCOMPARE(m_form->boardImage().copy(arrow), next);
    QTRY_COMPARE_WITH_TIMEOUT(strip->shownName(), japanese, 5000);
    // The Japanese arrow must come back exactly, with nothing of the other picture left in its
    // area.
    QCOMPARE(m_form->boardImage().copy(arrow), japaneseArrow);
    // The next stop starts on its Japanese side.
    step(1);
    QCOMPARE(strip->shownName(), QStringLiteral("S4"));
    QFile::remove(names.fileName());
}

// Makes the QApplication the widgets need and runs the slots. As the class with Q_OBJECT is
// declared in a source file and not in a header, the .moc include has to follow it.
QTEST_MAIN(TestBoardShape)
#include "tst_boardshape.moc"
