/*
 * Checks DegitText(), which turns a stored value into the characters a row of digit cells shows.
 * The data slots supply rows of value, format settings and expected text, and the test slots pass
 * them through the function one row at a time. The rows fix the order of the steps: the zero rule
 * first, then zero padding, then blanks on the right, and last the cut to the number of cells,
 * which drops characters on the left. No state is shared between rows.
 */
#include "widgets/DegitText.h"

#include <QtTest>

namespace {
// fromValue() keeps the exact metatype, here Short. Passing a qint16 to the QVariant constructor
// would promote it to int, and the rows for 16-bit values would no longer test them.
QVariant i16(qint16 v)
{
    return QVariant::fromValue(v);
}
QVariant i32(qint32 v)
{
    return QVariant::fromValue(v);
}
QVariant dbl(double v)
{
    return QVariant::fromValue(v);
}
QVariant txt(const char *v)
{
    return QVariant(QString::fromUtf8(v));
}
} // namespace

// QtTest runs each test slot once per row of the slot with the same name plus _data, so a new case
// needs only a new row.
class TestDegitText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownText_data();
    void shownText();
    void ketaFallback_data();
    void ketaFallback();
};

// The numbers in a row are plain int literals because a streamed value must have exactly the type
// of its column; shownText() narrows them to qint16. Blanks in the expected text count: "25 " and
// "25" are different results.
void TestDegitText::shownText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("fillZero");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("keta");
    QTest::addColumn<QString>("shown");

    // ZeroMode 0: 0 and the empty text leave every cell dark.
    QTest::newRow("mode 0, number 0") << i16(0) << 0 << 0 << 0 << 3 << "";
    QTest::newRow("mode 0, text 0") << txt("0") << 0 << 0 << 0 << 3 << "";
    QTest::newRow("mode 0, text 00") << txt("00") << 0 << 0 << 0 << 3 << "";
    QTest::newRow("mode 0, empty") << txt("") << 0 << 0 << 0 << 3 << "";
    // A lone blank is neither empty nor 0, so it passes through every mode unchanged. The row with
    // blanks around a 0 shows the other side: that text does read as a number.
    QTest::newRow("mode 0, blank") << txt(" ") << 0 << 0 << 0 << 3 << " ";
    QTest::newRow("mode 0, -1") << i16(-1) << 0 << 0 << 0 << 3 << "-1";
    QTest::newRow("mode 0, fare") << i16(230) << 0 << 0 << 0 << 3 << "230";
    QTest::newRow("mode 0, no value") << QVariant() << 0 << 0 << 0 << 3 << "";
    QTest::newRow("mode 0, text with blanks reads as 0") << txt(" 0 ") << 0 << 0 << 0 << 3 << "";
    // ZeroMode 1: the same values show 0.
    QTest::newRow("mode 1, number 0") << i16(0) << 1 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 1, text 0") << txt("0") << 1 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 1, text 00") << txt("00") << 1 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 1, empty") << txt("") << 1 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 1, blank") << txt(" ") << 1 << 0 << 0 << 3 << " ";
    QTest::newRow("mode 1, -1") << i16(-1) << 1 << 0 << 0 << 3 << "-1";
    // ZeroMode 2: -1 shows 0, 0 stays dark, the empty text is no number.
    QTest::newRow("mode 2, -1") << i16(-1) << 2 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 2, text -1") << txt("-1") << 2 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 2, floating -1") << dbl(-1) << 2 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 2, 0") << i16(0) << 2 << 0 << 0 << 3 << "";
    QTest::newRow("mode 2, text 00") << txt("00") << 2 << 0 << 0 << 3 << "";
    QTest::newRow("mode 2, empty") << txt("") << 2 << 0 << 0 << 3 << "";
    QTest::newRow("mode 2, blank") << txt(" ") << 2 << 0 << 0 << 3 << " ";
    QTest::newRow("mode 2, fare") << i16(120) << 2 << 0 << 0 << 3 << "120";
    // ZeroMode 3: -1, 0 and the empty text all show 0.
    QTest::newRow("mode 3, -1") << i16(-1) << 3 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 3, 0") << i32(0) << 3 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 3, empty") << txt("") << 3 << 0 << 0 << 3 << "0";
    QTest::newRow("mode 3, blank") << txt(" ") << 3 << 0 << 0 << 3 << " ";
    // A mode outside 0..3 applies no rule.
    QTest::newRow("mode -1, 0") << i16(0) << -1 << 0 << 0 << 3 << "0";
    QTest::newRow("mode -1, text 00") << txt("00") << -1 << 0 << 0 << 3 << "00";
    QTest::newRow("mode -1, empty") << txt("") << -1 << 0 << 0 << 3 << "";
    QTest::newRow("mode 7, -1") << i16(-1) << 7 << 0 << 0 << 3 << "-1";

    // Padding: rounded numbers, sign in front, texts that are no number untouched.
    QTest::newRow("fill 3, 5") << i16(5) << 0 << 3 << 0 << 3 << "005";
    QTest::newRow("fill 3, 1234 keeps its digits") << i32(1234) << 0 << 3 << 0 << 4 << "1234";
    QTest::newRow("fill 3, -5") << i16(-5) << 0 << 3 << 0 << 4 << "-005";
    // The sign is added before the cut: -5 becomes "-005", and three cells keep only "005".
    QTest::newRow("fill 3, -5 on three cells") << i16(-5) << 0 << 3 << 0 << 3 << "005";
    QTest::newRow("fill 3, digit text") << txt("7") << 0 << 3 << 0 << 3 << "007";
    QTest::newRow("fill 3, text 007 stays as written without fill")
        << txt("007") << 0 << 0 << 0 << 3 << "007";
    // Padding works on the rounded whole number, so 2.5 gives 3 and then "003". Without a fill the
    // fraction stays, as the "2.5" row further down shows.
    QTest::newRow("fill 3, 2.5 rounds away from zero") << dbl(2.5) << 0 << 3 << 0 << 4 << "003";
    QTest::newRow("fill 3, -2.5") << dbl(-2.5) << 0 << 3 << 0 << 4 << "-003";
    QTest::newRow("fill 3, not a number") << txt("ab") << 0 << 3 << 0 << 3 << "ab";
    QTest::newRow("fill 3, blank") << txt(" ") << 0 << 3 << 0 << 3 << " ";
    QTest::newRow("fill 3, nan is a text") << txt("nan") << 0 << 3 << 0 << 4 << "nan";
    QTest::newRow("fill 3, mode 0 empties 0 first") << i16(0) << 0 << 3 << 0 << 3 << "";
    QTest::newRow("fill 3, mode 1 pads the 0") << i16(0) << 1 << 3 << 0 << 3 << "000";
    QTest::newRow("fill 2, mode 2 pads the 0 of -1") << i16(-1) << 2 << 2 << 0 << 3 << "00";
    QTest::newRow("negative fill is no fill") << i16(5) << 0 << -2 << 0 << 3 << "5";

    // Shift keeps blank cells at the right; cutting is always on the left.
    QTest::newRow("shift 1, 25") << i16(25) << 0 << 0 << 1 << 3 << "25 ";
    QTest::newRow("shift 1, 123") << i16(123) << 0 << 0 << 1 << 3 << "23 ";
    QTest::newRow("shift 2, 7") << i16(7) << 0 << 0 << 2 << 3 << "7  ";
    // All steps together: 5 is padded to "005", shifted to "005 " and cut on the left to "05 ".
    QTest::newRow("shift 1, fill 3") << i16(5) << 0 << 3 << 1 << 3 << "05 ";
    // The hidden 0 is already an empty text when the shift adds its blank, so one blank is left,
    // not an empty result.
    QTest::newRow("shift 1, mode 0 hides 0") << i16(0) << 0 << 0 << 1 << 3 << " ";
    QTest::newRow("negative shift is none") << i16(7) << 0 << 0 << -1 << 3 << "7";
    QTest::newRow("cut 1234 to three") << i32(1234) << 0 << 0 << 0 << 3 << "234";
    QTest::newRow("cut a run of 8s") << txt("88888") << 0 << 0 << 0 << 3 << "888";
    QTest::newRow("seven in one cell") << i16(7) << 0 << 0 << 0 << 3 << "7";

    // Numbers print as plain decimals.
    QTest::newRow("floating 9") << dbl(9) << 0 << 0 << 0 << 2 << "9";
    QTest::newRow("floating -1") << dbl(-1) << 0 << 0 << 0 << 3 << "-1";
    QTest::newRow("floating 0 under mode 0") << dbl(0) << 0 << 0 << 0 << 2 << "";
    // Mode -1 keeps the zero visible, so the row can tell "0" from "-0".
    QTest::newRow("floating -0 is 0") << dbl(-0.0) << -1 << 0 << 0 << 2 << "0";
    // The default number format of QString would give "1e+07" here.
    QTest::newRow("large floating, no exponent") << dbl(1e7) << 0 << 0 << 0 << 15 << "10000000";
    QTest::newRow("fraction keeps its digits") << dbl(2.5) << 0 << 0 << 0 << 4 << "2.5";
    QTest::newRow("32-bit fare") << i32(32767 * 2) << 0 << 0 << 0 << 5 << "65534";
}

void TestDegitText::shownText()
{
    QFETCH(QVariant, value);
    QFETCH(int, zeroMode);
    QFETCH(int, fillZero);
    QFETCH(int, shift);
    QFETCH(int, keta);
    QFETCH(QString, shown);
    // Copied before the call so that the last comparison can prove the caller's value, including
    // its type, was left alone.
    const QVariant before = value;
    QCOMPARE(DegitText(value, qint16(zeroMode), qint16(fillZero), qint16(shift), qint16(keta)),
             shown);
    QCOMPARE(value, before);
}

// A cell count outside 1..15 falls back to four cells. The six digits of 123456 make the count in
// use visible: four cells leave "3456", fifteen leave all of it, one leaves "6".
void TestDegitText::ketaFallback_data()
{
    QTest::addColumn<int>("keta");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0 cells") << 0 << "3456";
    QTest::newRow("16 cells") << 16 << "3456";
    QTest::newRow("negative") << -3 << "3456";
    QTest::newRow("15 cells") << 15 << "123456";
    QTest::newRow("1 cell") << 1 << "6";
}

// Mode 0, no fill and no shift leave the cut as the only step that changes the text.
void TestDegitText::ketaFallback()
{
    QFETCH(int, keta);
    QFETCH(QString, shown);
    QCOMPARE(DegitText(QVariant::fromValue(qint32(123456)), 0, 0, 0, qint16(keta)), shown);
}

// Only strings are built here, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestDegitText)
#include "tst_degittext.moc"
