/*
 * Tests the M_Degit digit control through its public properties and its painted pixels. The
 * helpers set up a three-cell control, grab it as an image, and compare that image with a
 * reference drawn directly by DegitFace or with a pattern of lit cells. Much of it is about
 * timing: some setters ask for a repaint, which the next paint carries out, while the format
 * setters only store their value until such a repaint. Other tests cover the corrections in
 * setters, loading and saving through PropertyBag, and the settings dialog, whose answers come
 * from a replaceable function shared by the whole process.
 */
#include "base/ApiLib.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/DegitFace.h"
#include "widgets/M_Degit.h"
#include "widgets/PropertyBag.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// The fare cell of the display window, in colours that tell lit, unlit and background
// apart pixel by pixel.
constexpr quint32 Back = 0x808080;
constexpr quint32 Unlit = 0x404040;
// In all three colours the red and blue bytes are equal, so they look the same in either byte
// order.
constexpr quint32 Lit = 0x00FF00;

// Every setter used here asks for a repaint, so the control comes back with a drawing still
// waiting and a size of 57 by 29 pixels. The format settings and the value keep their defaults.
void makeFareCell(M_Degit &d)
{
    d.setKeta(3);
    d.setDegitSize(2);
    d.setDegitStyle(1);
    d.setBackColor(Back);
    d.setBaseForeColor(Unlit);
    d.setDegitForeColor(Lit);
}

// grab() paints the widget even though it is never shown, so taking a picture is also what carries
// out a waiting drawing. RGB32 gives each pixel full alpha, which lets pixels be compared with
// QColor::rgb() and images with fareCellPicture().
QImage shot(M_Degit &d)
{
    return d.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Per cell: 'L' when some pixel has the lit colour, '.' when none has.
QString litCells(const QImage &image, int cells, quint32 lit = Lit)
{
    const QRgb litRgb = ApiLib::OleColor(lit).rgb();
    // Cells count from the left and the width must divide evenly: 57 pixels and 3 cells give 19
    // each, so cell 1 covers x from 19 to 37.
    const int w = image.width() / cells;
    QString pattern;
    for (int cell = 0; cell < cells; ++cell) {
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = cell * w; x < (cell + 1) * w && !found; ++x)
                found = image.pixel(x, y) == litRgb;
        pattern += found ? QLatin1Char('L') : QLatin1Char('.');
    }
    return pattern;
}

// What a fare cell must show for the lit characters s.
QImage fareCellPicture(const QString &s)
{
    // This look has to stay the one M_Degit uses for DegitSize 2 and DegitStyle 1, the settings of
    // makeFareCell(). The text s is taken as already formatted, with its blanks, so the reference
    // does not depend on the control's own formatting.
    const DegitFace::Look look{DegitFace::FaceB, 2, true, 0};
    // A new QImage has undefined pixels. The comparisons therefore rely on drawDegit() filling the
    // whole picture, background included.
    QImage picture(3 * DegitFace::advance(2), DegitFace::cellHeight(2), QImage::Format_RGB32);
    DegitFace::drawDegit(picture, look, s, 3, ApiLib::OleColor(Back), ApiLib::OleColor(Unlit),
                         ApiLib::OleColor(Lit));
    return picture;
}

// The comparison is exact, so a single differing pixel gives false. An image without pixels gives
// true.
bool allOneColour(const QImage &image, quint32 color)
{
    const QRgb rgb = ApiLib::OleColor(color).rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != rgb)
                return false;
    return true;
}

QVariant i16(qint16 v)
{
    return QVariant::fromValue(v);
}

} // namespace

// The slots build their own controls, so they can run alone or in any order. The dialog answerer
// is the one thing that outlives a slot, and cleanup() removes it.
class TestM_Degit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void newInstance();
    void setterGuards_data();
    void setterGuards();
    void everyAnnouncedPropertyIsSavedAndRead();
    void resizesToItsCells_data();
    void resizesToItsCells();
    void showsValue_data();
    void showsValue();
    void formatWaitsForARepaint_data();
    void formatWaitsForARepaint();
    void resetDegit();
    void drawsOnceWhateverRanBeforeThePaint();
    void ownerResizeBeforeThePaintKeepsThePicture();
    void sameDrawingAgain_data();
    void sameDrawingAgain();
    void storedValueIsNotTouchedByTheRules();
    void readProperties();
    void missingPropertiesAreDefaults();
    void writeProperties();
    void showSetDlg_data();
    void showSetDlg();
    void doubleClick();
};

// QtTest calls this after every test function and every data row, also when a check failed and
// returned early. The answerer set in showSetDlg() refers to local variables of that slot and must
// not stay installed after it.
void TestM_Degit::cleanup()
{
    Zelk4Res::setDialogAnswerer({});
}

// These defaults matter beyond a new control: properties equal to them are left out on saving and
// restored when a bag does not hold them.
void TestM_Degit::newInstance()
{
    M_Degit d;
    QCOMPARE(d.BaseForeColor(), 0x969696u);
    QCOMPARE(d.DegitForeColor(), 0x72D2F8u);
    QCOMPARE(d.FillZero(), qint16(0));
    QCOMPARE(d.ZeroMode(), qint16(0));
    QCOMPARE(d.Shift(), qint16(0));
    QCOMPARE(d.Keta(), qint16(4));
    QCOMPARE(d.DegitSize(), qint16(0));
    QCOMPARE(d.DegitStyle(), qint16(0));
    // The type is checked apart from the number because a 32-bit 0 would also pass the toInt()
    // check.
    QCOMPARE(d.Value().typeId(), int(QMetaType::Short));
    QCOMPARE(d.Value().toInt(), 0);
    QVERIFY(d.UserSet());
    QCOMPARE(d.BackColor(), 0x808080u);
    QCOMPARE(d.hwnd(), static_cast<QWidget *>(&d));
    // Four cells of 13 pixels each make the width of 52.
    QCOMPARE(d.size(), QSize(52, 20));
    // Nothing is drawn until a repainting property is set.
    QVERIFY(allOneColour(shot(d), 0x808080));
    d.setValue(i16(5));
    QCOMPARE(litCells(shot(d), 4, 0x72D2F8), QStringLiteral("...L"));
}

// Each row sets Keta first, then one property, and names what must be held afterwards. FillZero is
// limited to Keta, Shift to the range 0 to Keta - 1, and ZeroMode above 3 becomes 0, while
// negative FillZero and ZeroMode values are kept.
void TestM_Degit::setterGuards_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("keta");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::newRow("FillZero above Keta") << "FillZero" << 3 << 9 << 3;
    QTest::newRow("FillZero at Keta") << "FillZero" << 3 << 3 << 3;
    QTest::newRow("FillZero has no lower bound") << "FillZero" << 3 << -2 << -2;
    QTest::newRow("ZeroMode 4") << "ZeroMode" << 3 << 4 << 0;
    QTest::newRow("ZeroMode 9") << "ZeroMode" << 3 << 9 << 0;
    QTest::newRow("ZeroMode 3") << "ZeroMode" << 3 << 3 << 3;
    QTest::newRow("ZeroMode -1 stays") << "ZeroMode" << 3 << -1 << -1;
    QTest::newRow("Shift 5 on three cells") << "Shift" << 3 << 5 << 2;
    QTest::newRow("Shift 2 on three cells") << "Shift" << 3 << 2 << 2;
    QTest::newRow("Shift -2") << "Shift" << 3 << -2 << 0;
    // With one cell the largest shift is 1 - 1 = 0.
    QTest::newRow("Shift 1 on one cell") << "Shift" << 1 << 1 << 0;
    // The control holds 3 cells before the call, so a stored 4 shows that a bad count selects the
    // default and does not keep the previous count.
    QTest::newRow("Keta 0") << "Keta" << 3 << 0 << 4;
    QTest::newRow("Keta 16") << "Keta" << 3 << 16 << 4;
    QTest::newRow("Keta -1") << "Keta" << 3 << -1 << 4;
    QTest::newRow("Keta 15") << "Keta" << 3 << 15 << 15;
    QTest::newRow("Keta 1") << "Keta" << 3 << 1 << 1;
    QTest::newRow("DegitSize 7") << "DegitSize" << 3 << 7 << 0;
    QTest::newRow("DegitSize -1") << "DegitSize" << 3 << -1 << 0;
    QTest::newRow("DegitSize 3") << "DegitSize" << 3 << 3 << 3;
    QTest::newRow("DegitStyle unchecked") << "DegitStyle" << 3 << 9 << 9;
}

void TestM_Degit::setterGuards()
{
    QFETCH(QString, property);
    QFETCH(int, keta);
    QFETCH(int, given);
    QFETCH(int, stored);
    M_Degit d;
    d.setKeta(qint16(keta));
    // The spy starts after setKeta(), otherwise that call would be counted as well.
    QSignalSpy changed(&d, &M_Degit::propertyChanged);
    // Maps a property name to its setter and getter so that one test body serves all rows. The
    // lambdas hold d by reference and are used only while it lives.
    const QHash<QString, std::pair<std::function<void(qint16)>, std::function<qint16()>>> access = {
        {"FillZero", {[&](qint16 v) { d.setFillZero(v); }, [&] { return d.FillZero(); }}},
        {"ZeroMode", {[&](qint16 v) { d.setZeroMode(v); }, [&] { return d.ZeroMode(); }}},
        {"Shift", {[&](qint16 v) { d.setShift(v); }, [&] { return d.Shift(); }}},
        {"Keta", {[&](qint16 v) { d.setKeta(v); }, [&] { return d.Keta(); }}},
        {"DegitSize", {[&](qint16 v) { d.setDegitSize(v); }, [&] { return d.DegitSize(); }}},
        {"DegitStyle", {[&](qint16 v) { d.setDegitStyle(v); }, [&] { return d.DegitStyle(); }}}};
    access[property].first(qint16(given));
    QCOMPARE(int(access[property].second()), stored);
    // One signal is expected even when the stored value does not change: DegitSize 7 is corrected
    // to 0, which a new control already holds, and is still announced.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), property);
}

// The width is the number of cells times the cell width of the size class: 3 x 19 = 57, 2 x 13 =
// 26, 4 x 17 = 68 and 15 x 11 = 165. Corrected values count, so Keta 0 gives 4 x 19 = 76.
void TestM_Degit::resizesToItsCells_data()
{
    QTest::addColumn<int>("keta");
    QTest::addColumn<int>("degitSize");
    QTest::addColumn<QSize>("size");
    QTest::newRow("fare cell") << 3 << 2 << QSize(57, 29);
    QTest::newRow("clock cell") << 2 << 0 << QSize(26, 20);
    QTest::newRow("Keta 0 becomes four cells") << 0 << 2 << QSize(76, 29);
    QTest::newRow("Keta 16 becomes four cells") << 16 << 1 << QSize(68, 26);
    QTest::newRow("DegitSize 7 becomes class 0") << 2 << 7 << QSize(26, 20);
    QTest::newRow("smallest") << 15 << 3 << QSize(165, 15);
}

void TestM_Degit::resizesToItsCells()
{
    QFETCH(int, keta);
    QFETCH(int, degitSize);
    // Width depends on both properties, so either setter must resize using the current value of
    // the other. Running both orders catches one that does not.
    for (bool sizeFirst : {false, true}) {
        M_Degit d;
        if (sizeFirst) {
            d.setDegitSize(qint16(degitSize));
            d.setKeta(qint16(keta));
        } else {
            d.setKeta(qint16(keta));
            d.setDegitSize(qint16(degitSize));
        }
        QTEST(d.size(), "size");
        // The whole new area is drawn: the rightmost cell shows its unlit 8.
        d.setBaseForeColor(Unlit);
        // Under ZeroMode 0 an empty text lights no cell, which leaves the unlit 8s to look for.
        d.setValue(QString());
        const QImage image = shot(d);
        // grab() scales by the device pixel ratio, so this check and the pixel offsets below need
        // a ratio of 1.
        QCOMPARE(image.size(), d.size());
        bool unlitInLastCell = false;
        // The raw DegitSize may be out of range. For 7 the control uses class 0, and the cell
        // width must come from that same class.
        const int w = DegitFace::advance(DegitFace::sizeClassFor(qint16(degitSize)));
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - w; x < image.width(); ++x)
                unlitInLastCell |= image.pixel(x, y) == ApiLib::OleColor(Unlit).rgb();
        QVERIFY(unlitInLastCell);
    }
}

// Each row states its result twice: "shown" is the formatted text for the reference picture, and
// "cells" is the lit pattern from left to right. The pattern would still catch an error that
// DegitFace makes in both pictures.
void TestM_Degit::showsValue_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("fillZero");
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cells");
    QTest::newRow("1234 on three cells") << 0 << 0 << 0 << QVariant(1234) << "234"
                                         << "LLL";
    QTest::newRow("7 in the rightmost cell") << 0 << 0 << 0 << i16(7) << "7"
                                             << "..L";
    QTest::newRow("shift 1, 25") << 1 << 0 << 0 << i16(25) << "25 "
                                 << "LL.";
    QTest::newRow("shift 1, 123") << 1 << 0 << 0 << i16(123) << "23 "
                                  << "LL.";
    QTest::newRow("fill 3, 5") << 0 << 3 << 0 << i16(5) << "005"
                               << "LLL";
    QTest::newRow("mode 0, 0") << 0 << 0 << 0 << i16(0) << ""
                               << "...";
    QTest::newRow("mode 1, text 0") << 0 << 0 << 1 << QVariant("0") << "0"
                                    << "..L";
    QTest::newRow("mode 2, -1") << 0 << 0 << 2 << i16(-1) << "0"
                                << "..L";
    QTest::newRow("mode 0, -1") << 0 << 0 << 0 << i16(-1) << "-1"
                                << ".LL";
    QTest::newRow("mode 3, empty") << 0 << 0 << 3 << QVariant("") << "0"
                                   << "..L";
    // A blank is not an empty text, so ZeroMode 3 does not turn it into a 0.
    QTest::newRow("blank under mode 3") << 0 << 0 << 3 << QVariant(" ") << " "
                                        << "...";
    QTest::newRow("clock hour as floating") << 0 << 0 << 0 << QVariant(9.0) << "9"
                                            << "..L";
    QTest::newRow("a run of 8s") << 0 << 0 << 0 << QVariant("888") << "888"
                                 << "LLL";
}

void TestM_Degit::showsValue()
{
    QFETCH(int, shift);
    QFETCH(int, fillZero);
    QFETCH(int, zeroMode);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    M_Degit d;
    makeFareCell(d);
    // The format setters do not repaint, so they come before setValue(), whose repaint then uses
    // all three.
    d.setShift(qint16(shift));
    d.setFillZero(qint16(fillZero));
    d.setZeroMode(qint16(zeroMode));
    d.setValue(value);
    const QImage image = shot(d);
    QTEST(litCells(image, 3), "cells");
    // Comparing every pixel also covers the unlit segments and the exact place of the digits,
    // which litCells() cannot see.
    QCOMPARE(image, fareCellPicture(shown));
}

// One row for each setter that must trigger a repaint. A name added here also needs its branch in
// the test body, or no setter runs and the last comparison fails.
void TestM_Degit::formatWaitsForARepaint_data()
{
    QTest::addColumn<QString>("repaint");
    for (const char *name : {"Value", "BaseForeColor", "DegitForeColor", "Keta", "DegitSize",
                             "DegitStyle", "BackColor"})
        QTest::newRow(name) << name;
}

void TestM_Degit::formatWaitsForARepaint()
{
    QFETCH(QString, repaint);
    M_Degit d;
    makeFareCell(d);
    d.setValue(i16(5));
    const QImage before = shot(d);
    QCOMPARE(litCells(before, 3), QStringLiteral("..L"));

    // These four setters store their values without asking for a repaint. The picture taken after
    // them still has to match the old one, although taking it paints the widget.
    d.setShift(1);
    d.setFillZero(3);
    d.setZeroMode(1);
    d.setUserSet(false);
    QCOMPARE(shot(d), before);

    // Any repainting setter, even with the value it already holds, shows the new format.
    if (repaint == "Value")
        d.setValue(i16(5));
    else if (repaint == "BaseForeColor")
        d.setBaseForeColor(Unlit);
    else if (repaint == "DegitForeColor")
        d.setDegitForeColor(Lit);
    else if (repaint == "Keta")
        d.setKeta(3);
    else if (repaint == "DegitSize")
        d.setDegitSize(2);
    else if (repaint == "DegitStyle")
        d.setDegitStyle(1);
    else if (repaint == "BackColor")
        d.setBackColor(Back);
    // The held 5 is padded to "005", gets one blank for the shift, and is cut to "05 " on three
    // cells.
    QCOMPARE(shot(d), fareCellPicture(QStringLiteral("05 ")));
}

// drawCount() tells real drawings from paints that reuse the finished surface, a difference the
// pictures alone cannot show.
void TestM_Degit::drawsOnceWhateverRanBeforeThePaint()
{
    M_Degit d;
    makeFareCell(d);
    d.setValue(i16(120));
    d.setDegitForeColor(0x0000FF);
    d.setDegitForeColor(Lit);
    d.ResetDegit(true);
    d.setValue(i16(7));
    // Setters only note what to draw. Nothing has been painted so far, so even this many requests
    // leave the count at 0.
    QCOMPARE(d.drawCount(), 0);
    // The last request wins: neither the 120 nor the 8s of ResetDegit() reach the surface.
    QCOMPARE(shot(d), fareCellPicture(QStringLiteral("7")));
    QCOMPARE(d.drawCount(), 1);

    // A paint with nothing new shows the surface as it is; a setter that does not repaint
    // draws nothing either.
    d.setShift(1);
    QCOMPARE(shot(d), fareCellPicture(QStringLiteral("7")));
    QCOMPARE(d.drawCount(), 1);

    // Each repainting setter is drawn as it was asked for, by the next paint.
    d.setValue(i16(25));
    // Setting ZeroMode after the value neither cancels the waiting drawing nor adds one. The Shift
    // of 1 stored earlier now takes effect, so 25 appears as "25 ".
    d.setZeroMode(3);
    QCOMPARE(shot(d), fareCellPicture(QStringLiteral("25 ")));
    QCOMPARE(d.drawCount(), 2);

    // A clear after a repaint leaves only the background, with nothing drawn.
    d.setValue(i16(9));
    // An empty bag restores the defaults and drops the waiting drawing of the 9. That is why the
    // count stays at 2 and only the default background, 8421504 or 0x808080, is seen.
    d.ReadProperties(PropertyBag());
    QVERIFY(allOneColour(shot(d), 8421504));
    QCOMPARE(d.drawCount(), 2);
}

void TestM_Degit::ownerResizeBeforeThePaintKeepsThePicture()
{
    // The owner widens the cell after a repaint and before the paint: the picture was
    // made at the old width (the 7 at the old right edge), the new strip is background.
    M_Degit d;
    makeFareCell(d);
    d.setValue(i16(7));
    const QSize old = d.size();
    // The width goes from 57 to 77 while Keta stays 3. Resizing from outside does not ask for a
    // new drawing, so the waiting one must keep the width it was requested with.
    d.resize(old.width() + 20, old.height());
    const QImage picture = shot(d);
    QCOMPARE(picture.copy(QRect(QPoint(0, 0), old)), fareCellPicture(QStringLiteral("7")));
    QVERIFY(allOneColour(picture.copy(old.width(), 0, 20, old.height()), Back));
}

// ResetDegit() replaces the value and draws it without the format rules, yet keeps the rules for
// later repaints. The settings here would change both results, so applying them by mistake would
// show.
void TestM_Degit::resetDegit()
{
    M_Degit d;
    makeFareCell(d);
    d.setShift(1);
    d.setFillZero(2);
    d.setZeroMode(3);
    d.setValue(i16(25));

    d.ResetDegit(true);
    // With Shift 1 applied the cells would read "88 " and not "888".
    QCOMPARE(shot(d), fareCellPicture(QStringLiteral("888")));
    QCOMPARE(d.Value(), QVariant(QStringLiteral("888")));
    QCOMPARE(d.Shift(), qint16(1));
    QCOMPARE(d.FillZero(), qint16(2));
    QCOMPARE(d.ZeroMode(), qint16(3));

    // The next repaint shows the 8s in the kept format.
    d.setDegitForeColor(Lit);
    // Setting the colour it already has is enough to repaint. The stored "888" now goes through
    // the shift, which leaves the right cell dark.
    QCOMPARE(litCells(shot(d), 3), QStringLiteral("LL."));

    d.ResetDegit(false);
    // Under ZeroMode 3 an empty text normally shows a 0; here every cell must stay dark.
    QCOMPARE(shot(d), fareCellPicture(QString()));
    QCOMPARE(d.Value(), QVariant(QString()));
    QCOMPARE(d.Shift(), qint16(1));
}

// "draws" is the total at the end, including the first drawing of the 7, so 1 means the second
// request was answered from the surface.
void TestM_Degit::sameDrawingAgain_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("draws");
    QTest::newRow("nothing") << QString() << 1;
    QTest::newRow("a cleared surface") << QStringLiteral("clear") << 2;
    QTest::newRow("a wider surface") << QStringLiteral("wider") << 2;
    // The other value is replaced before it is painted, so it adds no drawing of its own. It still
    // makes the 7 count as new, which gives 2 and not 1 or 3.
    QTest::newRow("another value waiting") << QStringLiteral("waiting") << 2;
}

void TestM_Degit::sameDrawingAgain()
{
    // Asking again for the picture the surface holds draws nothing; whatever changed the
    // surface since makes the same value drawn again, as a new control draws it.
    QFETCH(QString, between);
    // One cell width more, 19 pixels, or 0 in the other rows. The reference control below can use
    // it without asking which row is running.
    const int wider = between == QLatin1String("wider") ? DegitFace::advance(2) : 0;
    M_Degit d;
    makeFareCell(d);
    d.setValue(i16(7));
    shot(d);
    if (between == QLatin1String("clear")) {
        // Saving and reading back the control's own properties leaves them unchanged but clears
        // the surface. Matching properties alone therefore do not prove that the picture is still
        // there.
        PropertyBag bag;
        d.WriteProperties(bag);
        d.ReadProperties(bag);
        QVERIFY(allOneColour(shot(d), Back));
    } else if (wider) {
        d.resize(d.width() + wider, d.height());
        shot(d);
    } else if (between == QLatin1String("waiting")) {
        d.setValue(i16(25));
    }
    d.setValue(i16(7));
    const QImage picture = shot(d);
    QTEST(d.drawCount(), "draws");

    M_Degit fresh;
    makeFareCell(fresh);
    // The resize has to come before setValue(), because a drawing already requested would keep the
    // old width.
    fresh.resize(fresh.width() + wider, fresh.height());
    fresh.setValue(i16(7));
    QCOMPARE(picture, shot(fresh));
    QCOMPARE(d.shownText(), QStringLiteral("7"));
}

// Formatting works on the way to the screen only. With these settings 1234 would appear as "34 ",
// but Value() must return the full number in its original type.
void TestM_Degit::storedValueIsNotTouchedByTheRules()
{
    M_Degit d;
    makeFareCell(d);
    d.setFillZero(3);
    d.setShift(1);
    d.setValue(QVariant::fromValue(qint32(1234)));
    QCOMPARE(d.Value(), QVariant::fromValue(qint32(1234)));
    d.setValue(QStringLiteral(" "));
    QCOMPARE(d.Value(), QVariant(QStringLiteral(" ")));
}

// Loading differs from calling the setters: names match in any letter case, values are taken
// without correction, no signal is sent, the size is left alone and the digits are not drawn.
void TestM_Degit::readProperties()
{
    PropertyBag bag;
    // The display window's layout names them in lower case.
    bag.set(QStringLiteral("keta"), 3);
    bag.set(QStringLiteral("degitsize"), 2);
    bag.set(QStringLiteral("degitstyle"), 1);
    bag.set(QStringLiteral("value"), 230);
    bag.set(QStringLiteral("userset"), false);
    bag.set(QStringLiteral("zeromode"), 9);
    bag.set(QStringLiteral("SHIFT"), 7);
    bag.set(QStringLiteral("FillZero"), -3);
    bag.set(QStringLiteral("BackColor"), 0x102030);
    bag.set(QStringLiteral("BaseForeColor"), int(Unlit));
    bag.set(QStringLiteral("degitforecolor"), int(Lit));

    M_Degit d;
    // Three cells of size class 2 need 57 by 29, but a new control is 52 by 20. The size is set by
    // hand because ReadProperties() does not resize.
    d.resize(57, 29);
    QSignalSpy changed(&d, &M_Degit::propertyChanged);
    d.ReadProperties(bag);
    QCOMPARE(d.Keta(), qint16(3));
    QCOMPARE(d.DegitSize(), qint16(2));
    QCOMPARE(d.DegitStyle(), qint16(1));
    QCOMPARE(d.Value().toInt(), 230);
    QVERIFY(!d.UserSet());
    // No guard: what the layout says is what is held.
    QCOMPARE(d.ZeroMode(), qint16(9));
    QCOMPARE(d.Shift(), qint16(7));
    QCOMPARE(d.FillZero(), qint16(-3));
    QCOMPARE(d.BackColor(), 0x102030u);
    QCOMPARE(d.BaseForeColor(), Unlit);
    QCOMPARE(d.DegitForeColor(), Lit);
    QCOMPARE(changed.count(), 0);
    // The layout's size stays, and the control shows only its new background.
    QCOMPARE(d.size(), QSize(57, 29));
    QVERIFY(allOneColour(shot(d), 0x102030));

    // Out-of-range values from a layout draw as their nearest sound meaning: Shift 7 on
    // three cells leaves every cell dark, the negative fill pads nothing.
    d.setValue(i16(5));
    // 5 followed by seven blanks is cut to the last three characters, which are all blank.
    QCOMPARE(litCells(shot(d), 3), QStringLiteral("..."));
    // setShift() does not repaint, so the value is set again to show the new shift. The FillZero
    // of -3 is still held and must add no zeros.
    d.setShift(0);
    d.setValue(i16(5));
    QCOMPARE(litCells(shot(d), 3), QStringLiteral("..L"));
}

// Reading an empty bag is a full reset and not a merge: values set before the call do not survive
// it.
void TestM_Degit::missingPropertiesAreDefaults()
{
    M_Degit d;
    makeFareCell(d);
    d.setValue(QStringLiteral("12"));
    d.ReadProperties(PropertyBag());
    QCOMPARE(d.Keta(), qint16(4));
    QCOMPARE(d.DegitSize(), qint16(0));
    QCOMPARE(d.BackColor(), 0x808080u);
    QCOMPARE(d.Value(), i16(0));
    QVERIFY(d.UserSet());
}

// Saving leaves out defaults, and reading fills them in again, so both sides must agree on the
// same default for a property to survive the round trip.
void TestM_Degit::writeProperties()
{
    PropertyBag fresh;
    M_Degit untouched;
    untouched.WriteProperties(fresh);
    QVERIFY2(fresh.names().isEmpty(), qPrintable(fresh.names().join(u',')));

    // A 32-bit 0 is the default value too.
    M_Degit zero;
    // The default is a 16-bit 0. The comparison goes by number and not by type, so this value is
    // not written either.
    zero.setValue(QVariant::fromValue(qint32(0)));
    PropertyBag zeroBag;
    zero.WriteProperties(zeroBag);
    QVERIFY(zeroBag.names().isEmpty());

    M_Degit d;
    makeFareCell(d);
    d.setFillZero(2);
    d.setZeroMode(3);
    d.setShift(1);
    d.setValue(QStringLiteral("12"));
    d.setUserSet(false);
    // makeFareCell() sets the background to 0x808080, which is also the default and would be left
    // out. A different colour is needed for BackColor to appear in the list below.
    d.setBackColor(0x202020);
    PropertyBag bag;
    d.WriteProperties(bag);
    QStringList names = bag.names();
    // Sorted because the order in which the bag returns its names is not part of the check.
    names.sort();
    QCOMPARE(names,
             QStringList({"BackColor", "BaseForeColor", "DegitForeColor", "DegitSize", "DegitStyle",
                          "FillZero", "Keta", "Shift", "UserSet", "Value", "ZeroMode"}));
    // Only what differs from a new control is written.
    M_Degit grey;
    grey.setKeta(3);
    PropertyBag greyBag;
    grey.WriteProperties(greyBag);
    QCOMPARE(greyBag.names(), QStringList{"Keta"});

    // The copy starts with defaults, and all the saved values differ from them, so each getter
    // below proves that its property was read.
    M_Degit copy;
    copy.ReadProperties(bag);
    QCOMPARE(copy.BaseForeColor(), Unlit);
    QCOMPARE(copy.DegitForeColor(), Lit);
    QCOMPARE(copy.BackColor(), 0x202020u);
    QCOMPARE(copy.FillZero(), qint16(2));
    QCOMPARE(copy.ZeroMode(), qint16(3));
    QCOMPARE(copy.Shift(), qint16(1));
    QCOMPARE(copy.Keta(), qint16(3));
    QCOMPARE(copy.DegitSize(), qint16(2));
    QCOMPARE(copy.DegitStyle(), qint16(1));
    QCOMPARE(copy.Value(), QVariant(QStringLiteral("12")));
    QVERIFY(!copy.UserSet());
}

// A row holds the dialog's answer, the expected result, the format held afterwards and the lit
// cells for the value 8. In the unchecked row Shift 9 adds nine blanks, so the cut to three cells
// leaves them all dark.
void TestM_Degit::showSetDlg_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("fillZero");
    QTest::addColumn<QString>("cells");
    // Fill 3 without a shift turns 8 into "008", so all three cells light up.
    QTest::newRow("accepted") << QVariantMap{{"result", 1},
                                             {"ZeroMode", 1},
                                             {"Shift", 0},
                                             {"FillZero", 3}}
                              << 1 << 1 << 0 << 3 << "LLL";
    // The settings made before the call stay: 8 with Shift 1 is "8 ", which lights the middle
    // cell.
    QTest::newRow("cancelled") << QVariantMap{{"result", 0}} << 0 << 2 << 1 << 0 << ".L.";
    // Whatever the dialog leaves is taken as it is, without the setters' corrections.
    QTest::newRow("taken unchecked")
        << QVariantMap{{"result", 1}, {"ZeroMode", 6}, {"Shift", 9}, {"FillZero", 0}} << 1 << 6 << 9
        << 0 << "...";
}

void TestM_Degit::showSetDlg()
{
    QFETCH(QVariantMap, answer);
    M_Degit d;
    makeFareCell(d);
    // Starting values that differ from the accepted answer, so a taken answer and a cancelled
    // dialog cannot look alike.
    d.setZeroMode(2);
    d.setShift(1);
    d.setFillZero(0);
    d.setValue(i16(8));
    const QImage before = shot(d);

    QList<Zelk4Res::DialogCall> calls;
    // Stands in for the dialog: it records the call with the values shown to the user and returns
    // the row's answer at once. Both captured variables outlive the ShowSetDlg() call.
    Zelk4Res::setDialogAnswerer([&](const Zelk4Res::DialogCall &call) {
        calls << call;
        return answer;
    });
    QSignalSpy changed(&d, &M_Degit::propertyChanged);
    QTEST(int(d.ShowSetDlg()), "result");

    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].function, QStringLiteral("Call_dlg100"));
    // The dialog must open with the control's present settings. Keta comes along with them, though
    // none of the answers changes it.
    QCOMPARE(calls[0].shown.value("Keta").toInt(), 3);
    QCOMPARE(calls[0].shown.value("ZeroMode").toInt(), 2);
    QCOMPARE(calls[0].shown.value("Shift").toInt(), 1);
    QCOMPARE(calls[0].shown.value("FillZero").toInt(), 0);

    QTEST(int(d.ZeroMode()), "zeroMode");
    QTEST(int(d.Shift()), "shift");
    QTEST(int(d.FillZero()), "fillZero");
    // Settings taken from the dialog are not announced, not even after an accepted answer, unlike
    // those made through the setters.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(d.Value(), i16(8));
    // No setter was called since the dialog closed, so a changed picture shows that ShowSetDlg()
    // asks for the repaint itself.
    const QImage after = shot(d);
    QTEST(litCells(after, 3), "cells");
    QCOMPARE(litCells(before, 3), QStringLiteral(".L."));
}

void TestM_Degit::doubleClick()
{
    M_Degit d;
    // The signal must be sent with UserSet off too, once per double click.
    d.setUserSet(false);
    QSignalSpy clicked(&d, &M_Degit::DblClick);
    QTest::mouseDClick(&d, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseDClick(&d, Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
}

void TestM_Degit::everyAnnouncedPropertyIsSavedAndRead()
{
    // Every property a setter announces is saved under the announced name, and read back.
    M_Degit d;
    // The signals are the source of the property names here, so the test does not repeat a list
    // that could fall out of step with the setters.
    QSignalSpy changed(&d, &M_Degit::propertyChanged);
    // Every value from here on differs from its default, otherwise saving would leave it out. Each
    // setter is called once, so no name is announced twice.
    d.setBaseForeColor(0x010203);
    d.setDegitForeColor(0x040506);
    d.setKeta(6);
    d.setFillZero(2);
    d.setZeroMode(1);
    d.setShift(1);
    d.setDegitSize(1);
    d.setDegitStyle(2);
    d.setValue(QStringLiteral("12"));
    d.setUserSet(false);
    d.setBackColor(0x070809);
    QStringList announced;
    for (const auto &args : changed)
        announced << args.at(0).toString();
    announced.sort();

    PropertyBag saved;
    d.WriteProperties(saved);
    QStringList names = saved.names();
    names.sort();
    // Equal lists mean that nothing announced is missing from the bag, that nothing extra was
    // saved, and that the spelling is the same in both places.
    QCOMPARE(names, announced);
    M_Degit reloaded;
    reloaded.ReadProperties(saved);
    PropertyBag again;
    reloaded.WriteProperties(again);
    // A property that is saved but not read back would hold its default in the reloaded control,
    // be left out of the second bag, and fail here.
    for (const QString &name : announced)
        QCOMPARE(again.ReadProperty(name), saved.ReadProperty(name));
}

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestM_Degit)
#include "tst_m_degit.moc"
