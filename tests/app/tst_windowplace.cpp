/*
 * Checks which top-left corner a window gets from its stored frame and the rectangles of the
 * screens present. Each row goes through WindowPlace::onScreen(): a frame that is visible enough
 * keeps its place, another is moved onto a screen, and with no screens the place is returned
 * unchanged.
 */
#include "app/WindowPlace.h"

#include <QtTest>

// Where a window goes at start from its stored place.
class TestWindowPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onScreen_data();
    void onScreen();
};

void TestWindowPlace::onScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("expected");
    const QList<QRect> one{QRect(0, 0, 1280, 1024)};
    const QList<QRect> two{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    const QSize panel(361, 213);

    QTest::newRow("on the screen") << QRect(QPoint(900, 800), panel) << one << QPoint(900, 800);
    // Of 360 columns 180 are visible, exactly half, which is still enough.
    QTest::newRow("half off: kept")
        << QRect(QPoint(1280 - 180, 0), QSize(360, 200)) << one << QPoint(1100, 0);
    // Only 80 of 361 columns show, so x moves back to 1280 - 361 = 919. y was fine and stays.
    QTest::newRow("mostly off to the right")
        << QRect(QPoint(1200, 500), panel) << one << QPoint(1280 - 361, 500);
    QTest::newRow("mostly off above") << QRect(QPoint(10, -150), panel) << one << QPoint(10, 0);
    // Both axes are corrected independently: x up to 0, y down to 1024 - 213 = 811.
    QTest::newRow("far below and left")
        << QRect(QPoint(-5000, 40000), panel) << one << QPoint(0, 1024 - 213);
    // A place on a second screen that is no longer attached.
    QTest::newRow("on a screen since removed")
        << QRect(QPoint(2000, 300), panel) << one << QPoint(1280 - 361, 300);
    QTest::newRow("on the second screen")
        << QRect(QPoint(2000, 300), panel) << two << QPoint(2000, 300);
    // 180 columns lie on the first screen and 181 on the second; straddling the border is no
    // reason to move.
    QTest::newRow("across two screens")
        << QRect(QPoint(1100, 300), panel) << two << QPoint(1100, 300);
    // Below the shorter screen: moved onto the one nearest its centre.
    QTest::newRow("below the shorter screen")
        << QRect(QPoint(1500, 1100), panel)
        << QList<QRect>{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1200)}
        << QPoint(1500, 1200 - 213);
    // It cannot fit, so the corner with the start of the title bar wins over the far edges.
    QTest::newRow("larger than the screen: top-left on it")
        << QRect(QPoint(-3000, -3000), QSize(2000, 1500)) << one << QPoint(0, 0);
    QTest::newRow("no screens known")
        << QRect(QPoint(-3000, -3000), panel) << QList<QRect>{} << QPoint(-3000, -3000);
}

void TestWindowPlace::onScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlace::onScreen(frame, screens), expected);
}

QTEST_GUILESS_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
