/*
 * Tests Call_dlg100, the dialog that edits ZeroMode, Shift and FillZero for a given number of
 * digits. Most tests arm whenShown first and then make the blocking call; the callback finds the
 * controls by object name, changes them, and presses OK or Cancel, after which the three in-out
 * values are checked. The last test replaces the window with an answerer and checks the values
 * passed each way. Checks inside a callback leave only the callback, so the tests also compare
 * results after the call has returned.
 */
#include "base/ApiLib.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/M_Degit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs act on the digit settings dialog as soon as it is shown; the poll gives up after a
// bound, and the test then fails on its own checks.
void whenShown(std::function<void(QDialog *)> act)
{
    // Lives on the heap because it fires from the dialog's own event loop, after this function has
    // returned.
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Counts only the polls that find no dialog. At 10 ms each, the 501st miss gives up after
        // about five seconds.
        if (dialog || ++*tries > 500) {
            // Stopping first means act runs once at most, even if it processes events itself.
            poll->stop();
            poll->deleteLater();
            if (dialog) {
                act(dialog);
                // A failed check inside act must not leave the call blocked.
                if (dialog->isVisible())
                    dialog->reject();
            }
        }
    });
    poll->start(10);
}

void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    // A failure here leaves only this function. The dialog is still visible then, so whenShown
    // rejects it and the blocked call returns.
    QVERIFY(buttons);
    buttons->button(which)->click();
}

// Tells whether the leftmost digit shows anything, by looking for the exact digit colour in the
// first of Keta() equal columns of the picture. Unlit segments must be in another colour for the
// answer to mean anything.
bool litInFirstCell(M_Degit *preview)
{
    // The format makes each pixel opaque, as the lit colour from QColor is, so the two can be
    // compared directly.
    const QImage image = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb lit = ApiLib::OleColor(preview->DegitForeColor()).rgb();
    const int w = image.width() / preview->Keta();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < w; ++x)
            if (image.pixel(x, y) == lit)
                return true;
    return false;
}

} // namespace

class TestZelk4ResDlg100 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void acceptedWritesTheChoice();
    void cancelLeavesWhatCameIn_data();
    void cancelLeavesWhatCameIn();
    void rangesFollowTheDigitCount_data();
    void rangesFollowTheDigitCount();
    void previewFollowsTheChoice();
    void answererInsteadOfTheWindow_data();
    void answererInsteadOfTheWindow();
};

void TestZelk4ResDlg100::cleanup()
{
    // The answerer of the last test refers to that test's locals, so it must not outlive a row.
    Zelk4Res::setDialogAnswerer({});
}

void TestZelk4ResDlg100::acceptedWritesTheChoice()
{
    M_Degit owner;
    owner.setKeta(3);
    qint16 zeroMode = 0, shift = 0, fillZero = 0;
    // Set in the callback and checked after the call, to prove that the dialog really appeared.
    bool seen = false;
    whenShown([&](QDialog *dialog) {
        seen = true;
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(&owner));
        dialog->findChild<QRadioButton *>("ZeroMode3")->click();
        dialog->findChild<QSpinBox *>("Shift")->setValue(2);
        dialog->findChild<QSpinBox *>("FillZero")->setValue(1);
        press(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(Zelk4Res::Call_dlg100(&owner, 3, zeroMode, shift, fillZero), 1);
    QVERIFY(seen);
    QCOMPARE(zeroMode, qint16(3));
    QCOMPARE(shift, qint16(2));
    QCOMPARE(fillZero, qint16(1));
}

void TestZelk4ResDlg100::cancelLeavesWhatCameIn_data()
{
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("fillZero");
    QTest::newRow("in range") << 2 << 1 << 3;
    // Values from a damaged layout come back untouched as well.
    QTest::newRow("out of range") << -1 << 9 << -4;
}

void TestZelk4ResDlg100::cancelLeavesWhatCameIn()
{
    QFETCH(int, zeroMode);
    QFETCH(int, shift);
    QFETCH(int, fillZero);
    qint16 z = qint16(zeroMode), s = qint16(shift), f = qint16(fillZero);
    // All three controls are moved away from the incoming 2, 1 and 3 before cancelling, so a value
    // written back on Cancel would be noticed.
    whenShown([](QDialog *dialog) {
        dialog->findChild<QRadioButton *>("ZeroMode0")->click();
        dialog->findChild<QSpinBox *>("Shift")->setValue(0);
        dialog->findChild<QSpinBox *>("FillZero")->setValue(2);
        press(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(Zelk4Res::Call_dlg100(nullptr, 3, z, s, f), 0);
    QCOMPARE(int(z), zeroMode);
    QCOMPARE(int(s), shift);
    QCOMPARE(int(f), fillZero);
}

// A shift can be at most one less than the number of digits, while zero filling can cover all of
// them: 3 digits give 2 and 3, and a single digit leaves no room to shift.
void TestZelk4ResDlg100::rangesFollowTheDigitCount_data()
{
    QTest::addColumn<int>("keta");
    QTest::addColumn<int>("shiftMax");
    QTest::addColumn<int>("fillMax");
    QTest::newRow("fare cell") << 3 << 2 << 3;
    QTest::newRow("one cell") << 1 << 0 << 1;
    QTest::newRow("fifteen cells") << 15 << 14 << 15;
}

void TestZelk4ResDlg100::rangesFollowTheDigitCount()
{
    QFETCH(int, keta);
    qint16 z = 1, s = 0, f = 0;
    // -1 is no expected maximum, so the row fails if the callback never ran.
    int shiftMax = -1, fillMax = -1;
    whenShown([&](QDialog *dialog) {
        shiftMax = dialog->findChild<QSpinBox *>("Shift")->maximum();
        fillMax = dialog->findChild<QSpinBox *>("FillZero")->maximum();
        QVERIFY(dialog->findChild<QRadioButton *>("ZeroMode1")->isChecked());
        press(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(Zelk4Res::Call_dlg100(nullptr, qint16(keta), z, s, f), 1);
    QTEST(shiftMax, "shiftMax");
    QTEST(fillMax, "fillMax");
}

void TestZelk4ResDlg100::previewFollowsTheChoice()
{
    M_Degit owner;
    owner.setKeta(3);
    owner.setDegitSize(2);
    // Lit and unlit segments need different colours, as litInFirstCell goes by colour alone.
    owner.setDegitForeColor(0x00FF00);
    owner.setBaseForeColor(0x404040);
    qint16 z = 0, s = 0, f = 0;
    // Each flag starts at the opposite of what is expected below, so a callback that stops early
    // or never runs fails the test.
    bool unpadded = true, padded = false, zeroShown = true, zeroHidden = false;
    whenShown([&](QDialog *dialog) {
        auto *fare = dialog->findChild<M_Degit *>("Preview0");
        auto *zero = dialog->findChild<M_Degit *>("Preview1");
        QVERIFY(fare && zero);
        QCOMPARE(fare->Keta(), qint16(3));
        QCOMPARE(fare->DegitForeColor(), 0x00FF00u);
        unpadded = litInFirstCell(fare);
        zeroHidden = !litInFirstCell(zero);
        // Filling three of three digits must reach the first cell. grab() paints the widget on the
        // spot, so the change can be examined without returning to the event loop.
        dialog->findChild<QSpinBox *>("FillZero")->setValue(3);
        padded = litInFirstCell(fare);
        zeroShown = litInFirstCell(zero);
        press(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(Zelk4Res::Call_dlg100(&owner, 3, z, s, f), 0);
    QVERIFY(!unpadded);
    QVERIFY(padded);
    // The 0 stays dark under ZeroMode 0, padded or not.
    QVERIFY(zeroHidden);
    QVERIFY(!zeroShown);
}

void TestZelk4ResDlg100::answererInsteadOfTheWindow_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("zeroMode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("fillZero");
    QTest::newRow("accepted") << QVariantMap{{"result", 1},
                                             {"ZeroMode", 3},
                                             {"Shift", 0},
                                             {"FillZero", 2}}
                              << 1 << 3 << 0 << 2;
    QTest::newRow("cancelled") << QVariantMap{{"result", 0}} << 0 << 2 << 1 << 3;
    // Values missing from the answer keep what came in: Shift becomes 2, while ZeroMode stays 2
    // and FillZero stays 3.
    QTest::newRow("only one value answered")
        << QVariantMap{{"result", 1}, {"Shift", 2}} << 1 << 2 << 2 << 3;
}

void TestZelk4ResDlg100::answererInsteadOfTheWindow()
{
    QFETCH(QVariantMap, answer);
    QList<Zelk4Res::DialogCall> calls;
    Zelk4Res::setDialogAnswerer([&](const Zelk4Res::DialogCall &call) {
        calls << call;
        return answer;
    });
    qint16 z = 2, s = 1, f = 3;
    // Cast to int because QTEST compares with a column of exactly that type.
    QTEST(int(Zelk4Res::Call_dlg100(nullptr, 3, z, s, f)), "result");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].function, QStringLiteral("Call_dlg100"));
    const QVariantMap shown{{"Keta", 3}, {"ZeroMode", 2}, {"Shift", 1}, {"FillZero", 3}};
    // The keys of a QVariantMap come out sorted, so this checks that the same names were passed,
    // with none extra, whatever order they were put in.
    QCOMPARE(calls[0].shown.keys(), shown.keys());
    for (const QString &key : shown.keys())
        QCOMPARE(calls[0].shown.value(key).toInt(), shown.value(key).toInt());
    QTEST(int(z), "zeroMode");
    QTEST(int(s), "shift");
    QTEST(int(f), "fillZero");
}

QTEST_MAIN(TestZelk4ResDlg100)
#include "tst_zelk4res_dlg100.moc"
