/*
 * Tests the text helpers LenB_ASCII and MidB_ASCII, which measure and cut a QString by its bytes
 * in CP932 rather than by characters, and GetOsInfo. Positions for the cut count from 1.
 */
#include "ticket/Zelk4Res.h"

#include <QtTest>

class TestZelk4ResText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lenB_data();
    void lenB();
    void midB_data();
    void midB();
    void osInfoIsNeverVista();
};

void TestZelk4ResText::lenB_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << QString() << 0;
    // Five characters of two bytes each.
    QTest::newRow("full-width") << QStringLiteral("系統選別中") << 10;
    // One byte for A, two for the kanji and one for the half-width kana.
    QTest::newRow("mixed") << QStringLiteral("A駅ｽ") << 4;
    QTest::newRow("not in CP932 counts as ?") << QStringLiteral("한") << 1;
}

void TestZelk4ResText::lenB()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(Zelk4Res::LenB_ASCII(text), bytes);
}

void TestZelk4ResText::midB_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("piece");
    // Eight bytes in all, so byte 7 starts the last character and byte 9 is just past the end.
    const QString name = QStringLiteral("市役所前");
    QTest::newRow("first character") << name << 1 << 2 << QStringLiteral("市");
    QTest::newRow("last character") << name << 7 << 2 << QStringLiteral("前");
    QTest::newRow("past the end") << name << 9 << 2 << QString();
    QTest::newRow("far past the end") << name << 1000 << 2 << QString();
    // Four bytes are left from byte 5, and the cut returns those.
    QTest::newRow("count beyond the end is cut") << name << 5 << 10 << QStringLiteral("所前");
    QTest::newRow("zero start") << name << 0 << 2 << QString();
    QTest::newRow("lone single byte at the end")
        << QStringLiteral("駅A") << 3 << 2 << QStringLiteral("A");
    // The bytes are 41 89 77. The first two are A and half of the kanji, which decodes to the
    // replacement character.
    QTest::newRow("single byte shifts the pairs")
        << QStringLiteral("A駅") << 1 << 2 << (QStringLiteral("A") + QChar(0xFFFD));
}

void TestZelk4ResText::midB()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, piece);
    QCOMPARE(Zelk4Res::MidB_ASCII(text, start, count), piece);
}

void TestZelk4ResText::osInfoIsNeverVista()
{
    const QString name = Zelk4Res::GetOsInfo();
    QVERIFY(!name.isEmpty());
    QVERIFY(name != QStringLiteral("Windows Vista"));
}

QTEST_GUILESS_MAIN(TestZelk4ResText)
#include "tst_zelk4res_text.moc"
