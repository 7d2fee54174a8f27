/*
 * Checks the way of a fare file from its bytes to the table in memory. The reader tests pass bytes
 * straight to readHy3. The loading tests write the bytes to a temporary folder, set nKukan on a
 * FareTable and call LoadFareFile, which checks that section against the number of records in the
 * file. What a refused load changes and what it leaves alone is checked as closely as a good load.
 * The remaining tests cover the rules for typed section and route texts, and the writing and
 * clearing of single table cells.
 */
#include "Hy3Fixture.h"
#include "fare/FareTable.h"
#include "fare/Hy3Reader.h"
#include "fare/RouteLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Hy3Fixture;
using DataIo::LoadStatus;

Q_DECLARE_METATYPE(DataIo::LoadStatus)

class TestFareFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test and each row of its table, and skips the test if it fails.
    void init();

    void readsRecordsAsStored();
    void emptyNameAndTrailingBytes();
    void readerRefusesDamagedBytes_data();
    void readerRefusesDamagedBytes();

    void loadsSections_data();
    void loadsSections();
    void loadsFullTable();
    void refusedLoadKeepsPreviousRoute_data();
    void refusedLoadKeepsPreviousRoute();
    void missingFileIsNotCreated();

    void sectionRule_data();
    void sectionRule();
    void baseName_data();
    void baseName();
    void setFareCell_data();
    void setFareCell();
    void clearFareTable();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // One folder serves the whole run, because QtTest uses a single object for all slots. Files
    // written by one test are therefore still there for the next; the folder goes away with the
    // object.
    QTemporaryDir m_dir;
};

void TestFareFile::init()
{
    QVERIFY(m_dir.isValid());
}

// Returns the full path, or an empty string if the file could not be opened. Truncate drops
// whatever an earlier test left under the same name. The QFile closes when it goes out of scope on
// return, so the bytes are on disk before the caller opens the path.
QString TestFareFile::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(bytes);
    return path;
}

// The first record is put together by hand, so the layout is checked without relying on the
// fixture's record function. The length 8 counts bytes, not characters: the four characters of the
// name take two bytes each.
void TestFareFile::readsRecordsAsStored()
{
    // 中央駅前 in Shift-JIS, ticket 3, columns 230, -1, 0, 32767, -32768 then column 150 = 7.
    QByteArray rec = le16(8) + QByteArray("\x92\x86\x89\x9b\x89\x77\x91\x4f") + le16(3);
    for (int v : {230, -1, 0, 32767, -32768})
        rec += le16(v);
    // Fills up to 150 columns after the five given ones; k counts from 0, so k = 149 is column
    // 150.
    for (int k = 5; k < 150; ++k)
        rec += le16(k == 149 ? 7 : 0);
    // The second record only reads correctly if the reader moved on by exactly 2 + 8 + 2 + 300 =
    // 312 bytes for the first.
    const QByteArray bytes = le16(2) + rec + record("B", -5, {1});

    const DataIo::Hy3Data d = DataIo::readHy3(bytes);
    QCOMPARE(d.status, DataIo::Hy3Status::Ok);
    QCOMPARE(d.count, qint16(2));
    QCOMPARE(d.rows.size(), std::size_t(2));
    QCOMPARE(d.rows[0].strChimei, QStringLiteral("中央駅前"));
    QCOMPARE(d.rows[0].nSeiriNum, qint16(3));
    QCOMPARE(d.rows[0].nCol(1), qint16(230));
    QCOMPARE(d.rows[0].nCol(2), qint16(-1));
    QCOMPARE(d.rows[0].nCol(4), qint16(32767));
    QCOMPARE(d.rows[0].nCol(5), qint16(-32768));
    QCOMPARE(d.rows[0].nCol(150), qint16(7));
    QCOMPARE(d.rows[1].strChimei, QStringLiteral("B"));
    QCOMPARE(d.rows[1].nSeiriNum, qint16(-5));
}

// A name length of 0 is valid and gives an empty name. The reader stops after the counted records,
// so the four bytes behind the last one do not make the file damaged.
void TestFareFile::emptyNameAndTrailingBytes()
{
    const QByteArray bytes = le16(1) + record("", 1, {10}) + QByteArray("junk");
    const DataIo::Hy3Data d = DataIo::readHy3(bytes);
    QCOMPARE(d.status, DataIo::Hy3Status::Ok);
    QCOMPARE(d.rows.size(), std::size_t(1));
    QCOMPARE(d.rows[0].strChimei, QString());
    QCOMPARE(d.rows[0].nCol(1), qint16(10));
}

// failedRecord counts from 1. It is 0 when the file is refused because of its count, before a
// record is read.
void TestFareFile::readerRefusesDamagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DataIo::Hy3Status>("status");
    QTest::addColumn<int>("failedRecord");
    const QByteArray two = plainFile(2);
    QTest::newRow("one byte") << QByteArray("\x01") << DataIo::Hy3Status::NoCount << 0;
    QTest::newRow("name length past the end")
        << (le16(1) + le16(500) + QByteArray("abc")) << DataIo::Hy3Status::Truncated << 1;
    // Each record here takes 2 + 2 + 2 + 300 = 306 bytes, so the file has 614. Without the last
    // three, record 1 is whole and record 2 ends inside its columns.
    QTest::newRow("second record cut in its columns")
        << two.left(two.size() - 3) << DataIo::Hy3Status::Truncated << 2;
    // Both records are whole, but the stored count asks for a third.
    QTest::newRow("count says more than present")
        << plainFile(2, 3) << DataIo::Hy3Status::Truncated << 3;
    QTest::newRow("count 302") << plainFile(302) << DataIo::Hy3Status::TooManyRows << 0;
    // The limit of 301 rows is checked before any record is read: this file is also too short, yet
    // it is reported as having too many rows and not as truncated.
    QTest::newRow("count 32767 with nothing behind")
        << le16(32767) << DataIo::Hy3Status::TooManyRows << 0;
}

void TestFareFile::readerRefusesDamagedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DataIo::Hy3Status, status);
    QFETCH(int, failedRecord);
    const DataIo::Hy3Data d = DataIo::readHy3(bytes);
    QCOMPARE(d.status, status);
    QCOMPARE(d.failedRecord, failedRecord);
}

// Stops at 4 because the section must be lower than the number of records; section 5 of 5 is among
// the refused cases further down.
void TestFareFile::loadsSections_data()
{
    QTest::addColumn<int>("section");
    for (int s = 1; s <= 4; ++s)
        QTest::addRow("section %d of 5", s) << s;
}

void TestFareFile::loadsSections()
{
    QFETCH(int, section);
    DataIo::FareTable t;
    t.nKukan = 1;
    // Loads a longer route first, so that rows 6 to 8 hold something the second load has to clear.
    QVERIFY(DataIo::LoadFareFile(t, write("8.hy3", plainFile(8))).status == LoadStatus::Ok);

    t.nKukan = qint16(section);
    const DataIo::LoadResult r = DataIo::LoadFareFile(t, write("5.hy3", plainFile(5)));
    QCOMPARE(r.status, LoadStatus::Ok);
    QVERIFY(r.message.isEmpty());
    QCOMPARE(t.nDataCount, qint16(5));
    QCOMPARE(t.nRowsHeld, qint16(5));
    // The position counts from 0 and the section from 1, so section 3 starts at position 2.
    QCOMPARE(t.nDataPos, qint16(section - 1));
    QCOMPARE(t.row(5).strChimei, QStringLiteral("S5"));
    // The fixture stores 100 * row + column, here 100 * 5 + 6.
    QCOMPARE(t.row(5).nCol(6), qint16(506));
    // Rows beyond the new file are empty, not left over from the longer route before.
    QCOMPARE(t.row(6), DataIo::FareRow{});
    QCOMPARE(t.row(8), DataIo::FareRow{});
}

// 301 rows are the most a table takes, and 300 is then the highest section that is still below the
// count. The first fare of the last row is 100 * 301 + 1 = 30101, which fits in 16 bits.
void TestFareFile::loadsFullTable()
{
    DataIo::FareTable t;
    t.nKukan = 300;
    const DataIo::LoadResult r = DataIo::LoadFareFile(t, write("301.hy3", plainFile(301)));
    QCOMPARE(r.status, LoadStatus::Ok);
    QCOMPARE(t.nRowsHeld, qint16(301));
    QCOMPARE(t.nDataPos, qint16(299));
    QCOMPARE(t.row(301).strChimei, QStringLiteral("S301"));
    QCOMPARE(t.row(301).nCol(1), qint16(30101));
}

// countAfter is the count left in the table after the refusal. It stays at the 7 of the route
// before when no count could be read; otherwise it is the count stored in the refused file, even a
// negative one.
void TestFareFile::refusedLoadKeepsPreviousRoute_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty name of file below: no file at all
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("section");
    QTest::addColumn<DataIo::LoadStatus>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("countAfter");

    const QString sectionMessage = QStringLiteral(
        "指定した区間はデータの数よりも多いです...\n  解決法：正しい区間を入力して下さい.");
    const QString zeroMessage =
        QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
    const QString eof = QStringLiteral("ファイルにこれ以上データがありません。");

    QTest::newRow("missing file") << QByteArray() << "9.hy3" << 1 << LoadStatus::FileNotFound
                                  << QStringLiteral("指定した系統のデータがありません...") << 7;
    QTest::newRow("missing folder")
        << QByteArray() << "nofolder/9.hy3" << 1 << LoadStatus::PathNotFound
        << QStringLiteral("パスが見つかりません。") << 7;
    // A byte array made from "" is empty but not null, so the test does write a file, of 0 bytes.
    // It is treated like a count of 0, whereas a file of one byte counts as truncated.
    QTest::newRow("empty file") << QByteArray("") << "9.hy3" << 1 << LoadStatus::ZeroCount
                                << zeroMessage << 0;
    QTest::newRow("N = 0") << le16(0) << "9.hy3" << 1 << LoadStatus::ZeroCount << zeroMessage << 0;
    QTest::newRow("N = -1") << (le16(-1) + record("X", 1, {1})) << "9.hy3" << 1
                            << LoadStatus::SectionTooHigh << sectionMessage << -1;
    // The lowest 16-bit value gets a status of its own, unlike -1, which is refused as a section
    // too high.
    QTest::newRow("N = -32768") << le16(-32768) << "9.hy3" << 1 << LoadStatus::Overflow
                                << QStringLiteral("オーバーフローしました。") << -32768;
    QTest::newRow("section = N") << plainFile(5) << "9.hy3" << 5 << LoadStatus::SectionTooHigh
                                 << sectionMessage << 5;
    // One record and section 1 are refused by the same rule: even the lowest section needs a
    // second row.
    QTest::newRow("section above N")
        << plainFile(1) << "9.hy3" << 1 << LoadStatus::SectionTooHigh << sectionMessage << 1;
    // The second record claims a name of 9000 bytes with one byte behind it.
    QTest::newRow("name length past the end")
        << (le16(3) + record("A", 1, {1}) + le16(9000) + QByteArray("B")) << "9.hy3" << 1
        << LoadStatus::Truncated << eof << 3;
    QTest::newRow("truncated record")
        << plainFile(4).chopped(1) << "9.hy3" << 2 << LoadStatus::Truncated << eof << 4;
    QTest::newRow("one byte") << QByteArray("\x05") << "9.hy3" << 1 << LoadStatus::Truncated << eof
                              << 7;
    QTest::newRow("302 records") << plainFile(302) << "9.hy3" << 1 << LoadStatus::TooManyRows
                                 << QStringLiteral("インデックスが有効範囲にありません。") << 302;
    // The test makes a folder with this name, so the path exists but cannot be read as a file.
    QTest::newRow("a folder of that name")
        << QByteArray() << "dir.hy3" << 1 << LoadStatus::AccessError
        << QStringLiteral("パス/ファイル アクセス エラーです。") << 7;
}

void TestFareFile::refusedLoadKeepsPreviousRoute()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file);
    QFETCH(int, section);
    QFETCH(DataIo::LoadStatus, status);
    QFETCH(QString, message);
    QFETCH(int, countAfter);

    DataIo::FareTable t;
    t.nKukan = 2;
    QCOMPARE(DataIo::LoadFareFile(t, write("7.hy3", plainFile(7))).status, LoadStatus::Ok);
    // The load left the position at 1 (section 2). Moving it to 5 makes it visible if a refused
    // load sets it again.
    t.nDataPos = 5;

    // mkpath also succeeds when the folder is already there, so this can run for every row of the
    // table.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("dir.hy3")));
    QString path = m_dir.filePath(file);
    // Most cases share the name 9.hy3 and the folder outlives each of them, so a file left by an
    // earlier case has to go before one that needs it missing.
    QFile::remove(path);
    // Null bytes mean that no file is to be written; empty bytes that are not null still make one.
    if (!bytes.isNull())
        path = write(file, bytes);
    t.nKukan = qint16(section);
    const DataIo::LoadResult r = DataIo::LoadFareFile(t, path);
    QCOMPARE(r.status, status);
    QCOMPARE(r.message, message);
    // nDataCount may now differ from nRowsHeld: after the file with 302 records it is 302 while 7
    // rows are held. Code that walks the rows must go by nRowsHeld.
    QCOMPARE(t.nDataCount, qint16(countAfter));
    // The rows, their count and the position are those of the route before.
    QCOMPARE(t.nRowsHeld, qint16(7));
    QCOMPARE(t.nDataPos, qint16(5));
    QCOMPARE(t.row(1).strChimei, QStringLiteral("S1"));
    QCOMPARE(t.row(7).nCol(6), qint16(706));
    QCOMPARE(t.row(8), DataIo::FareRow{});
}

// No other test writes 12.hy3, so the file could only come from the load itself.
void TestFareFile::missingFileIsNotCreated()
{
    DataIo::FareTable t;
    t.nKukan = 1;
    const QString path = m_dir.filePath(QStringLiteral("12.hy3"));
    QCOMPARE(DataIo::LoadFareFile(t, path).status, LoadStatus::FileNotFound);
    QVERIFY(!QFile::exists(path));
}

// The result is kept within 1 to 300. Empty text and zeros give 1, and 301 already gives 300, the
// highest section a full table of 301 rows accepts.
void TestFareFile::sectionRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("section");
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("000") << "000" << 1;
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("01") << "01" << 1;
    QTest::newRow("003") << "003" << 3;
    QTest::newRow("300") << "300" << 300;
    QTest::newRow("301") << "301" << 300;
    QTest::newRow("999") << "999" << 300;
}

void TestFareFile::sectionRule()
{
    QFETCH(QString, text);
    QFETCH(int, section);
    QCOMPARE(DataIo::sectionFromText(text), qint16(section));
}

// Leading zeros are dropped, but at least one digit remains, also for an empty route.
void TestFareFile::baseName_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("base");
    QTest::newRow("00012") << "00012"
                           << "12";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("00000") << "00000"
                           << "0";
    QTest::newRow("99999") << "99999"
                           << "99999";
    QTest::newRow("7") << "7"
                       << "7";
}

void TestFareFile::baseName()
{
    QFETCH(QString, route);
    QFETCH(QString, base);
    QCOMPARE(DataIo::routeBaseName(route), base);
}

// Column 1 of the cell address is the name, 2 the ticket number, and 3 to 152 are the fare columns
// 1 to 150. Rows run from 1 to 301. A number beyond 16 bits is refused, not capped, and text is
// accepted for a number if it can be read as one.
void TestFareFile::setFareCell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stored");
    QTest::newRow("name") << 1 << 1 << QVariant(QStringLiteral("駅前")) << true;
    QTest::newRow("ticket") << 2 << 2 << QVariant(12) << true;
    QTest::newRow("column 1") << 301 << 3 << QVariant(-1) << true;
    QTest::newRow("column 150") << 5 << 152 << QVariant(32767) << true;
    QTest::newRow("numeric text") << 5 << 4 << QVariant(QStringLiteral("230")) << true;
    QTest::newRow("row 0") << 0 << 3 << QVariant(1) << false;
    QTest::newRow("row 302") << 302 << 3 << QVariant(1) << false;
    QTest::newRow("column 0") << 1 << 0 << QVariant(1) << false;
    QTest::newRow("column 153") << 1 << 153 << QVariant(1) << false;
    QTest::newRow("beyond 16 bits") << 1 << 3 << QVariant(32768) << false;
    QTest::newRow("not a number") << 1 << 3 << QVariant(QStringLiteral("abc")) << false;
}

void TestFareFile::setFareCell()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QVariant, value);
    QFETCH(bool, stored);
    DataIo::FareTable t;
    QCOMPARE(t.SetFareCell(row, col, value), stored);
    // Stops here because a refused row such as 0 or 302 is no row that could be read back.
    if (!stored)
        return;
    const DataIo::FareRow &r = t.row(row);
    if (col == 1)
        QCOMPARE(r.strChimei, value.toString());
    else if (col == 2)
        QCOMPARE(int(r.nSeiriNum), value.toInt());
    else
        QCOMPARE(int(r.nCol(col - 2)), value.toInt());
}

// Sets a name, a fare and a ticket number in the last, first and middle row, so a clear that
// misses an end of the table or one kind of field is noticed.
void TestFareFile::clearFareTable()
{
    DataIo::FareTable t;
    QVERIFY(t.SetFareCell(301, 1, QStringLiteral("X")));
    QVERIFY(t.SetFareCell(1, 152, 9));
    QVERIFY(t.SetFareCell(150, 2, 4));
    t.ClearFareTable();
    for (int n : {1, 150, 301})
        QCOMPARE(t.row(n), DataIo::FareRow{});
}

QTEST_GUILESS_MAIN(TestFareFile)
#include "tst_farefile.moc"
