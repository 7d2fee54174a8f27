// Writing a file or a set of files: a full disk is an error and loses nothing, a link at the
// target is replaced rather than followed, and a set killed at any moment is old or new.
#include "SmallDisk.h"
#include "base/ErrInfo.h"
#include "base/SafeWrite.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt Test runs the private slots, and a slot ending in _data fills the table for the slot of the
// same name without that ending. The class has no fields and no init, so a test makes its own disk
// or folder and hands nothing on to the next.
class TestSafeWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void fullDiskKeepsTheOldSet();
    void linkAtTheTargetIsReplaced();
    void permissionsOfTheOldFileStay();
    void unwritableFolderNamesTheFile();
    void recoveryOfAKilledSet_data();
    void recoveryOfAKilledSet();
    void setKilledAtAnyMomentIsOldOrNew();
};

namespace {

// A file that cannot be opened reads as a fixed marker text, so it differs from an empty file and
// a test can expect a removed file by comparing with that marker.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed check here returns from this helper, not from the test that called it: the test is
// marked as failed but runs on with whatever is on the disk.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

void TestSafeWrite::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::addColumn<bool>("fits");
    // The disk is 16 KiB with a 4 KiB old file: what is left decides.
    QTest::newRow("fits beside the old file") << qint64(6000) << true;
    // The old file takes one page of 4096 bytes and leaves three, 12288 bytes. 6000 bytes need two
    // pages and fit; 13000 need four and do not.
    QTest::newRow("one page past the free space") << qint64(13000) << false;
    QTest::newRow("far past the free space") << qint64(200000) << false;
}

void TestSafeWrite::fullDiskKeepsTheOldFile()
{
    QFETCH(qint64, newSize);
    QFETCH(bool, fits);
    SmallDisk disk(16 * 1024);
    // Without the small disk there is nothing to fill, so the test is skipped with the reason
    // instead of failing.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString path = disk.filePath(QStringLiteral("7.hy3"));
    const QByteArray old(4000, 'o');
    put(path, old);
    const QByteArray bytes(newSize, 'n');
    SafeWrite::Error error;
    QCOMPARE(SafeWrite::writeFile(path, bytes, &error), fits);
    QCOMPARE(readAll(path), fits ? bytes : old);
    // Only the target may be in the folder afterwards, so a temporary left behind fails the test
    // whether the write succeeded or not.
    QCOMPARE(strayNames(disk.path(), {QStringLiteral("7.hy3")}), QStringList());
    if (!fits) {
        // The error names the file the caller asked for, not the temporary that ran out of space,
        // and keeps the raw errno beside the translated number.
        QCOMPARE(error.path, path);
        QCOMPARE(error.code, ENOSPC);
        QCOMPARE(error.errNo(), ErrNo::DiskFull);
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        QVERIFY2(error.message().contains(ErrorDescription(ErrNo::DiskFull)),
                 qPrintable(error.message()));
        QVERIFY2(error.describe().startsWith(path + QStringLiteral(": ")),
                 qPrintable(error.describe()));
    }
}

void TestSafeWrite::fullDiskKeepsTheOldSet()
{
    // 32 KiB is 32768 bytes, so the 40000 bytes of the third file fail whatever else is on the
    // disk, while the three short old files and two new ones of 3000 bytes fit. The failure
    // therefore comes after two files of the set could be written.
    SmallDisk disk(32 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    QDir(disk.path()).mkdir(QStringLiteral("tape"));
    // One member lies in a subfolder, so the set spans two folders and leftovers have to be looked
    // for in both.
    const QStringList names{QStringLiteral("7.hy3"), QStringLiteral("7.csv"),
                            QStringLiteral("tape/7tp.csv")};
    for (const QString &name : names)
        put(disk.filePath(name), "old " + name.toUtf8());
    // The last file of the set is the one that does not fit.
    const std::vector<SafeWrite::SetFile> set{{disk.filePath(names[0]), QByteArray(3000, 'a')},
                                              {disk.filePath(names[1]), QByteArray(3000, 'b')},
                                              {disk.filePath(names[2]), QByteArray(40000, 'c')}};
    SafeWrite::Error error;
    QVERIFY(!SafeWrite::replaceSet(disk.filePath(QStringLiteral("7.journal")), set, &error));
    QCOMPARE(error.path, disk.filePath(names[2]));
    QCOMPARE(error.code, ENOSPC);
    for (const QString &name : names)
        QCOMPARE(readAll(disk.filePath(name)), "old " + name.toUtf8());
    // 7.journal is not among the permitted names: a set that fails has to take away its journal as
    // well as its temporaries.
    QCOMPARE(strayNames(disk.path(),
                        {QStringLiteral("7.hy3"), QStringLiteral("7.csv"), QStringLiteral("tape")}),
             QStringList());
    QCOMPARE(strayNames(disk.filePath(QStringLiteral("tape")), {QStringLiteral("7tp.csv")}),
             QStringList());
}

void TestSafeWrite::linkAtTheTargetIsReplaced()
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("someone-elses"));
    put(elsewhere, "precious");
    const QString path = dir.filePath(QStringLiteral("K.hy3"));
    // The link is made at path and points to the other file. Reading path back would give the new
    // bytes even if the link had been followed, so the checks on the other file and on isSymLink
    // are the ones that decide.
    QVERIFY(QFile::link(elsewhere, path));
    QVERIFY(SafeWrite::writeFile(path, "fare data"));
    QCOMPARE(readAll(elsewhere), QByteArray("precious"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readAll(path), QByteArray("fare data"));

    // The same for a member of a set.
    const QString tape = dir.filePath(QStringLiteral("Ktp.csv"));
    // By now path is a plain file and tape is a link, so the set replaces one of either kind in a
    // single call.
    QVERIFY(QFile::link(elsewhere, tape));
    QVERIFY(SafeWrite::replaceSet(dir.filePath(QStringLiteral("K.journal")),
                                  {{path, "new fares"}, {tape, "new tape"}}));
    QCOMPARE(readAll(elsewhere), QByteArray("precious"));
    QVERIFY(!QFileInfo(tape).isSymLink());
    QCOMPARE(readAll(tape), QByteArray("new tape"));
}

void TestSafeWrite::permissionsOfTheOldFileStay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.in4"));
    put(path, "old");
    // 0640 differs from the 0600 usual for a temporary and the 0644 usual for a new file, so it
    // normally shows up only if the mode of the old file is carried over to the one that replaces
    // it.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(SafeWrite::writeFile(path, "new"));
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // st_mode also holds the file type; the mask keeps the permission bits with setuid, setgid and
    // sticky.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void TestSafeWrite::unwritableFolderNamesTheFile()
{
    QTemporaryDir dir;
    // None of these folders is made, so opening anything there gives ENOENT.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/7.hy3"));
    SafeWrite::Error error;
    QVERIFY(!SafeWrite::writeFile(path, "x", &error));
    QCOMPARE(error.path, path);
    QCOMPARE(error.code, ENOENT);
    // The first member could be written and the second cannot. The error has to name the second,
    // and the first must not appear, since a set is replaced whole or not at all.
    QVERIFY(!SafeWrite::replaceSet(dir.filePath(QStringLiteral("7.journal")),
                                   {{dir.filePath(QStringLiteral("7.hy3")), "x"}, {path, "y"}},
                                   &error));
    QCOMPARE(error.path, path);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("7.hy3"))));
    QCOMPARE(strayNames(dir.path(), {QStringLiteral("no")}), QStringList());
}

void TestSafeWrite::recoveryOfAKilledSet_data()
{
    // The state decides the direction of the recovery. With pending the temporaries may be
    // incomplete, so the old files stay; with complete the new bytes are all there, so the renames
    // are finished and the removal carried out.
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("secondRenamed");   // the kill came after the first rename
    QTest::addColumn<bool>("temporaryOfOurs"); // false: a planted journal naming another file
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("removal"); // a file the set removes, beside the set or not
    QTest::newRow("killed while writing the temporaries")
        << QByteArray("pending") << false << true << QByteArray("old old") << "7-ride.csv";
    QTest::newRow("killed before the renames")
        << QByteArray("complete") << false << true << QByteArray("new new") << "7-ride.csv";
    QTest::newRow("killed between the renames")
        << QByteArray("complete") << true << true << QByteArray("new new") << "7-ride.csv";
    QTest::newRow("a journal naming a file that is no temporary")
        << QByteArray("complete") << false << false << QByteArray("old old") << "";
    // The temporaries are in order here, but the file to remove lies in a subfolder where the set
    // has no member. That one line makes the whole journal refused, so the renames are not done
    // either.
    QTest::newRow("a journal removing a file of another folder")
        << QByteArray("complete") << false << true << QByteArray("old old") << "far/precious";
}

// Builds by hand the folder that a killed writer would leave, runs the recovery once and compares
// the files, the removal and the remaining names with the table.
void TestSafeWrite::recoveryOfAKilledSet()
{
    QFETCH(QByteArray, state);
    QFETCH(bool, secondRenamed);
    QFETCH(bool, temporaryOfOurs);
    QFETCH(QByteArray, expected);
    QFETCH(QString, removal);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("far")));
    // With an empty removal the ride file is still written but the journal does not mention it, so
    // it has to survive.
    const QString removed =
        dir.filePath(removal.isEmpty() ? QStringLiteral("7-ride.csv") : removal);
    put(removed, "old ride");
    const QString a = dir.filePath(QStringLiteral("7.hy3"));
    const QString b = dir.filePath(QStringLiteral("7.csv"));
    put(a, "old");
    // After the rename b already holds the new bytes and its temporary is gone. Recovery has to
    // take a missing temporary as a rename already done, not as a broken set.
    put(b, secondRenamed ? "new" : "old");
    // A temporary is named after its target with a dot and six characters added. The planted
    // journal gives a file without that form as the source, and renaming it over 7.hy3 would
    // destroy both.
    const QString ta = temporaryOfOurs ? a + QStringLiteral(".Ab3dE9") : dir.filePath("precious");
    const QString tb = b + QStringLiteral(".x0Yz12");
    put(ta, "new");
    if (!secondRenamed)
        put(tb, "new");
    // The journal is a title line, a state line, one line per file with temporary, tab and target,
    // an optional remove line and a closing end. A change of this format in SafeWrite has to be
    // made here too.
    put(dir.filePath(QStringLiteral("7.journal")),
        "mirasel file set\nstate " + state + "\n" + ta.toUtf8() + "\t" + a.toUtf8() + "\n" +
            tb.toUtf8() + "\t" + b.toUtf8() + "\n" +
            (removal.isEmpty() ? QByteArray() : "remove\t" + removed.toUtf8() + "\n") + "end\n");
    // And the temporary of a journal killed while it was written.
    put(dir.filePath(QStringLiteral("8.journal.Qw12rt")), "mirasel file set\n");

    SafeWrite::recoverSets(dir.path());
    // Both files are joined into one string so that a half replaced set shows as "new old" or "old
    // new" and matches no row of the table.
    QCOMPARE(readAll(a) + ' ' + readAll(b), expected);
    // The removal goes with the new set, and only with it.
    QCOMPARE(readAll(removed),
             expected == "new new" ? QByteArray("<missing>") : QByteArray("old ride"));
    QStringList left{QStringLiteral("7.hy3"), QStringLiteral("7.csv"), QStringLiteral("far")};
    if (expected != "new new" && removal == u"7-ride.csv")
        left << QStringLiteral("7-ride.csv");
    if (removal.isEmpty())
        left << QStringLiteral("7-ride.csv");
    if (!temporaryOfOurs || removal == u"far/precious") // nothing of a planted journal is touched
        left << QStringLiteral("7.csv.x0Yz12") << QStringLiteral("7.journal")
             << (temporaryOfOurs ? QStringLiteral("7.hy3.Ab3dE9") : QStringLiteral("precious"));
    // The temporary of 8.journal is on no list, so it has to be cleared in each row, even beside a
    // journal that is refused.
    QCOMPARE(strayNames(dir.path(), left), QStringList());
}

// A writer process replaces one set again and again, with all its files from one version
// or the other, and is killed after a random 2 to 20 ms into a set; each time, after the recovery
// that the next start runs, every file is of one version and nothing else is in the folders.
void TestSafeWrite::setKilledAtAnyMomentIsOldOrNew()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tape")));
    const QStringList names{QStringLiteral("7.csv"), QStringLiteral("7.hy3"),
                            QStringLiteral("tape/7tp.csv"), QStringLiteral("7-review.csv")};
    const QString journal = dir.filePath(QStringLiteral("7.journal"));
    // The files are 20000, 40000, 60000 and 80000 bytes of one letter, so a file cut short, a
    // mixed one and one from the other set all differ from what is expected.
    const auto version = [&](char v) {
        std::vector<SafeWrite::SetFile> set;
        for (int i = 0; i < names.size(); ++i)
            set.push_back({dir.filePath(names[i]), QByteArray(20000 * (i + 1), v)});
        return set;
    };
    // Set A has a ride file too; set B has none, and removes it.
    const QString ride = dir.filePath(QStringLiteral("7-ride.csv"));
    const QByteArray rideBytes(30000, 'A');
    std::vector<SafeWrite::SetFile> withRide = version('A');
    withRide.push_back({ride, rideBytes});
    // Even numbers write set A with the ride file, odd ones write set B and remove it. The removal
    // is thereby tested as part of the same all or nothing step.
    const std::vector<SafeWrite::SetFile> sets[2] = {withRide, version('B')};
    const QStringList removals[2] = {{}, {ride}};
    QVERIFY(SafeWrite::replaceSet(journal, sets[0], removals[0]));

    int kills = 0;
    int newest = 0;
    QMap<char, int> seen;
    for (int round = 0; round < 200; ++round) {
        int done[2];
        QCOMPARE(::pipe(done), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must not leave this block. If it returned, it would run the rest of the test a
        // second time and the destructor of dir would delete the folder under the parent.
        if (child == 0) {
            // Each set written whole is said on the pipe.
            ::close(done[0]);
            // Starting at the round number varies the set in which the kill falls. Round 1 writes
            // set 1 whole and is killed in set 2 at the earliest, an A; round 3 waits for none and
            // is killed in set 3 or later, a B.
            for (int i = round;; ++i) {
                SafeWrite::replaceSet(journal, sets[i % 2], removals[i % 2]);
                static_cast<void>(::write(done[1], "x", 1));
            }
        }
        ::close(done[1]);
        // The kill comes after none, one or two whole sets (however slow the machine), then
        // 2 to 20 ms into the next one.
        for (int whole = round % 3; whole > 0;) {
            pollfd p{done[0], POLLIN, 0};
            char byte = 0;
            // The wait ends after 30 seconds without a byte, or when read returns 0 because the
            // child is gone. The latter works because the parent has closed its own writing end;
            // otherwise the pipe would stay open.
            if (::poll(&p, 1, 30000) != 1 || ::read(done[0], &byte, 1) != 1)
                break;
            --whole;
        }
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(2000, 20000)));
        ::kill(child, SIGKILL);
        // SIGKILL gives the child no chance to clean up. Waiting for its end matters before the
        // recovery, which would otherwise work on files that a living writer is still changing.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(done[0]);
        ++kills;
        // The recovered folder is also the start of the next round, so an error left by one kill
        // is carried into the following checks.
        SafeWrite::recoverSets(dir.path());
        const QByteArray firstBytes = readAll(dir.filePath(names[0]));
        // The first letter of the first file says which set the others must belong to. An empty
        // file gives 0 and fails in the loop, which starts at this same file and checks its length
        // too.
        const char first = firstBytes.isEmpty() ? char(0) : firstBytes.front();
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray bytes = readAll(dir.filePath(names[i]));
            QVERIFY2(bytes == QByteArray(20000 * (i + 1), first),
                     qPrintable(QStringLiteral("round %1: %2 is not of set %3")
                                    .arg(round)
                                    .arg(names[i])
                                    .arg(QLatin1Char(first))));
        }
        QVERIFY2(readAll(ride) == (first == 'A' ? rideBytes : QByteArray("<missing>")),
                 qPrintable(QStringLiteral("round %1: the ride file is not of set %2")
                                .arg(round)
                                .arg(QLatin1Char(first))));
        ++seen[first];
        // The ride file is permitted for both sets here; whether it should exist has been settled
        // by the check above.
        QCOMPARE(strayNames(dir.path(), {QStringLiteral("7.csv"), QStringLiteral("7.hy3"),
                                         QStringLiteral("7-review.csv"), QStringLiteral("tape"),
                                         QStringLiteral("7-ride.csv")}),
                 QStringList());
        QCOMPARE(strayNames(dir.filePath(QStringLiteral("tape")), {QStringLiteral("7tp.csv")}),
                 QStringList());
        // Kept for the message at the end, which names the one set seen if the kills did not catch
        // both.
        newest = first;
    }
    QCOMPARE(kills, 200);
    // Both versions were seen, so the kills fell in the middle of the work.
    QVERIFY2(seen.size() == 2, qPrintable(QStringLiteral("only set %1").arg(QChar(newest))));
}

// No window is needed, so a plain core application runs the tests. The moc output is included
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSafeWrite)
#include "tst_safewrite.moc"
