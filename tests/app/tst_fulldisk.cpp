// Every file the programs write, on a real disk that is full: the writer says so (a message
// box of the program, or a tool's exit status and the file's name), the old file is
// byte for byte as it was and no temporary is left. And a link planted at the place of each
// file is replaced by the file, never written through. A route import killed after its
// files were all written is finished when the program starts.
#include "FeedFixture.h"
#include "SmallDisk.h"
#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "base/ApiLib.h"
#include "base/ErrInfo.h"
#include "base/MsgBox.h"
#include "import/GtfsImport.h"
#include "panel/frmCtl.h"
#include "settings/Settings.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a writer did: whether it claimed success, and what it said (a message box's text or
// a tool's error output).
struct Outcome
{
    bool succeeded = false;
    QString said;
};

// One row of the table that drives both tests. On the full disk the writer has to fail and show
// what mustSay gives; in an ordinary folder full of links the same run has to succeed. A row with
// an empty files list takes part only in the first.
struct Writer
{
    const char *name;
    // The files it replaces, relative to the disk's folder.
    QStringList files;
    // Free space left on the disk before it writes: a page, so that the write is cut short
    // part way, where what it writes is larger than that.
    qint64 leaveFree;
    // Text its failure must show, given the disk's folder.
    std::function<QString(const QString &root)> mustSay;
    // Carries out the write with root as its target folder and reports what came of it. It must
    // not depend on which test calls it, since one expects failure and the other success.
    std::function<Outcome(const QString &root)> run;
};

// Filled by the message box hook that initTestCase installs, and by the board still row itself.
// program() empties it and then judges success by it.
QStringList messages;

// Runs a command line tool as a child process and turns its exit into an Outcome. The child
// inherits the environment of this test, including the XDG_CONFIG_HOME set in initTestCase.
Outcome tool(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A hang is returned as succeeded because the full disk test demands failure: the row then
    // fails there and prints this text, instead of taking the hang for a refusal to write.
    if (!p.waitForFinished(60000))
        return {true, QStringLiteral("did not finish")};
    // Both conditions are needed, as the exit code means nothing after a crash.
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The program on settings in root: started, then made to save through its own paths.
Outcome program(const QString &root, const std::function<void(Form1 &)> &act)
{
    // Set before the form starts, because the settings are found from this path: with root as the
    // folder they are root/mirasel.in4 and its neighbours.
    ApiLib::setProgramFilePath(QDir(root).filePath(QStringLiteral("mirasel")));
    messages.clear();
    Form1 form;
    form.startUp();
    // Drops whatever start-up showed, so that only boxes caused by act count as a failure.
    messages.clear();
    act(form);
    // Silence is success here: one recorded message is enough to make the outcome a failure. The
    // result is built before form is destroyed, so nothing said during its destruction is counted.
    return {messages.isEmpty(), messages.join(QLatin1Char('\n'))};
}

// Gives the folder of the GTFS feed that both route import rows read, or an empty string if it
// could not be written. It is built on the first call and kept until the test program ends, apart
// from the small disk, so it uses none of the space being measured.
QString feedFolder()
{
    static QTemporaryDir dir;
    static const bool written =
        FeedFixture::writeFolder(dir.filePath(QStringLiteral("feed")), FeedFixture::baseFeed());
    return written ? dir.filePath(QStringLiteral("feed")) : QString();
}

QString path(const QString &root, const char *name)
{
    return QDir(root).filePath(QLatin1String(name));
}

// The names follow from the keito 12 that both import rows pass.
const QStringList RouteFiles{QStringLiteral("12.csv"), QStringLiteral("12.hy3"),
                             QStringLiteral("12tp.csv"), QStringLiteral("12-review.csv")};

// The tests pass a row's index through QTest's data table and look the row up here again. The
// table is static, so the references they hold stay valid.
const std::vector<Writer> &writers()
{
    static const std::vector<Writer> table{
        {"settings file (quit)",
         {QStringLiteral("mirasel.in4")},
         0,
         [](const QString &) {
             return QStringLiteral("エラー Code:61\r\n内容:") + ErrorDescription(ErrNo::DiskFull);
         },
         [](const QString &root) {
             return program(root, [](Form1 &form) { mdlIniIoEx::SaveSettings(form); });
         }},
        {"board file (zoom)",
         {QStringLiteral("mirasel.board.ini")},
         0,
         [](const QString &root) {
             // The bar separates texts that are looked for one by one, so the message may put
             // other words between the file's path and the reason.
             return path(root, "mirasel.board.ini") + QStringLiteral("|") +
                    ErrorDescription(ErrNo::DiskFull);
         },
         [](const QString &root) { return program(root, [](Form1 &form) { form.setZoom(3); }); }},
        {"voice file (voice adjusted)",
         {QStringLiteral("mirasel-voice.ini")},
         0,
         [](const QString &root) {
             return path(root, "mirasel-voice.ini") + QStringLiteral("|") +
                    ErrorDescription(ErrNo::DiskFull);
         },
         [](const QString &root) {
             return program(root, [](Form1 &form) {
                 VoiceParams v;
                 v.speed = 1.5;
                 form.controlPanel()->keepVoice(v);
             });
         }},
        {"board still",
         {},
         0,
         [](const QString &root) {
             // The still's file name is not known beforehand, so only its folder is expected in
             // the message.
             return path(root, "stills") + QStringLiteral("|") + ErrorDescription(ErrNo::DiskFull);
         },
         [](const QString &root) {
             return program(root, [&root](Form1 &form) {
                 form.setRecordingFolder(path(root, "stills"));
                 QString why;
                 // saveStill hands its reason back to the caller, so it is added to the messages
                 // by hand; otherwise program() would see silence and report success.
                 if (form.saveStill(&why).isEmpty())
                     messages << why;
             });
         }},
        {"mirasel-hy3 build",
         {QStringLiteral("45.hy3")},
         4096,
         [](const QString &root) { return path(root, "45.hy3"); },
         [](const QString &root) {
             return tool(QStringLiteral(HY3_TOOL),
                         {QStringLiteral("build"), QStringLiteral(SAMPLES_DIR "/45.csv"),
                          path(root, "45.hy3")});
         }},
        {"mirasel-gtfs import", RouteFiles, 4096, [](const QString &root) { return root; },
         [](const QString &root) {
             return tool(QStringLiteral(GTFS_TOOL),
                         {QStringLiteral("import"), feedFolder(), QStringLiteral("--route"),
                          QStringLiteral("R1"), QStringLiteral("--keito"), QStringLiteral("12"),
                          QStringLiteral("--out"), root});
         }},
        {"route import of the dialog", RouteFiles, 4096,
         [](const QString &root) {
             // Any of the four files may be the one that fails, so only the start common to their
             // paths is expected, such as root/12 for root/12tp.csv.
             return root + QStringLiteral("/12") + QStringLiteral("|") +
                    ErrorDescription(ErrNo::DiskFull);
         },
         [](const QString &root) {
             GtfsFeed::Feed feed;
             QString error;
             // A feed that cannot be read says nothing about the disk. Returning success makes the
             // full disk test fail and show the error.
             if (!GtfsFeed::load(feedFolder(), GtfsFeed::Part::All, feed, error))
                 return Outcome{true, error};
             GtfsImport::Options o;
             o.route = QStringLiteral("R1");
             o.keito = QStringLiteral("12");
             const GtfsImport::Result result = GtfsImport::build(feed, o);
             SafeWrite::Error failure;
             const bool ok = GtfsImport::write(result, root, root, error, &failure);
             return Outcome{ok, failure ? failure.message() : error};
         }},
        {"mirasel-panel-picture",
         {QStringLiteral("panel.rgb")},
         4096,
         [](const QString &root) { return path(root, "panel.rgb"); },
         [](const QString &root) {
             return tool(QStringLiteral(PANEL_PICTURE_TOOL), {path(root, "panel.rgb")});
         }},
        {"mirasel-sample-settings",
         {QStringLiteral("sample.in4")},
         0,
         [](const QString &root) { return path(root, "sample.in4"); },
         [](const QString &root) {
             return tool(QStringLiteral(SAMPLE_SETTINGS_TOOL), {path(root, "sample.in4")});
         }},
        {"mirasel-ticket render",
         {QStringLiteral("ticket.png")},
         0,
         [](const QString &root) { return path(root, "ticket.png"); },
         [](const QString &root) {
             return tool(QStringLiteral(TICKET_TOOL),
                         {QStringLiteral("render"),
                          QStringLiteral(SAMPLES_DIR "/tickets/plain.4SP"), QStringLiteral("-o"),
                          path(root, "ticket.png")});
         }},
    };
    return table;
}

// The marker text keeps a file that is gone distinct from one that is empty when the contents are
// compared.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every entry below root other than the given ones (the filler and the old files).
QStringList strays(const QString &root, const QStringList &expected)
{
    QStringList found;
    // Hidden entries are included so that a temporary whose name begins with a dot is found too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(root).relativeFilePath(it.next());
        // Names are compared relative to root, so an expected 12.csv does not excuse one in a
        // subfolder. Folders themselves are passed over, which lets the stills folder stay.
        if (!expected.contains(rel) && !QFileInfo(it.filePath()).isDir())
            found << rel;
    }
    return found;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fullDiskLosesNothing_data();
    void fullDiskLosesNothing();
    void linkAtTheTargetIsReplaced_data();
    void linkAtTheTargetIsReplaced();
    void killedImportIsFinishedAtStart();
};

void TestFullDisk::initTestCase()
{
    // The user's configuration folder of this run, not the real one.
    static QTemporaryDir config;
    // Has to come before any form or tool is started, since child processes take their copy of the
    // environment from here.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setSleepHook([](int) {});
    // Answers every box with OK at once, so no test waits for a user.
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &call) {
        messages << call.prompt;
        return int(ApiLib::vbOK);
    });
    // Checked here because a failure in initTestCase stops the whole run, rather than confusing
    // the import rows later.
    QVERIFY(!feedFolder().isEmpty());
}

void TestFullDisk::fullDiskLosesNothing_data()
{
    QTest::addColumn<int>("writer");
    for (std::size_t i = 0; i < writers().size(); ++i)
        QTest::newRow(writers()[i].name) << int(i);
}

void TestFullDisk::fullDiskLosesNothing()
{
    QFETCH(int, writer);
    const Writer &w = writers()[std::size_t(writer)];
    SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString root = disk.path();
    // The old files and the stills folder must exist before the disk is filled, as there may be no
    // room for them afterwards. Each content includes the file's own name, so files swapped with
    // each other would be noticed.
    for (const QString &name : w.files)
        QVERIFY(put(disk.filePath(name), "the user's old " + name.toUtf8()));
    QVERIFY(QDir(root).mkdir(QStringLiteral("stills")));
    QVERIFY(disk.leaveFree(w.leaveFree));

    const Outcome outcome = w.run(root);
    QVERIFY2(!outcome.succeeded, qPrintable(outcome.said));
    for (const QString &part : w.mustSay(root).split(QLatin1Char('|')))
        QVERIFY2(outcome.said.contains(part),
                 qPrintable(QStringLiteral("said \"%1\", not \"%2\"").arg(outcome.said, part)));
    for (const QString &name : w.files)
        QCOMPARE(readAll(disk.filePath(name)), "the user's old " + name.toUtf8());
    // The still row lists no files, so for it even a cut-off picture in the stills folder is a
    // stray.
    QCOMPARE(strays(root, QStringList(w.files) << QStringLiteral("filler")), QStringList());
}

void TestFullDisk::linkAtTheTargetIsReplaced_data()
{
    QTest::addColumn<int>("writer");
    for (std::size_t i = 0; i < writers().size(); ++i) {
        if (!writers()[i].files.isEmpty()) // a still gets a new name every time
            QTest::newRow(writers()[i].name) << int(i);
    }
}

void TestFullDisk::linkAtTheTargetIsReplaced()
{
    QFETCH(int, writer);
    const Writer &w = writers()[std::size_t(writer)];
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(root));
    // Lies beside the output folder, not in it, and every link points to it, so writing through
    // any one of them changes it.
    const QString precious = dir.filePath(QStringLiteral("precious"));
    QVERIFY(put(precious, "someone else's file"));
    for (const QString &name : w.files)
        QVERIFY(QFile::link(precious, QDir(root).filePath(name)));

    const Outcome outcome = w.run(root);
    QVERIFY2(outcome.succeeded, qPrintable(outcome.said));
    QCOMPARE(readAll(precious), QByteArray("someone else's file"));
    for (const QString &name : w.files) {
        const QFileInfo info(QDir(root).filePath(name));
        // isFile follows links and is true for a link to a file, so isSymLink has to be asked as
        // well.
        QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(name));
    }
}

void TestFullDisk::killedImportIsFinishedAtStart()
{
    QTemporaryDir dir;
    const QString fare = dir.filePath(QStringLiteral("fare"));
    QVERIFY(QDir().mkpath(fare));
    // The first run only stores the fare folder in the settings file, which is how the second run
    // knows where to look.
    program(dir.path(), [&fare](Form1 &form) {
        form.options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(fare);
        mdlIniIoEx::SaveSettings(form);
    });
    // Killed between its renames: the fare data is new, the tape file still waits.
    const QString hy3 = QDir(fare).filePath(QStringLiteral("43.hy3"));
    const QString tape = QDir(fare).filePath(QStringLiteral("43tp.csv"));
    QVERIFY(put(hy3, "new fares"));
    QVERIFY(put(tape, "old tape"));
    QVERIFY(put(tape + QStringLiteral(".Qz81Kp"), "new tape"));
    // Each line pairs a temporary with its target, separated by a tab. The temporary 43.hy3.Ab12Cd
    // is listed but not created, as its rename is already done; 43tp.csv.Qz81Kp is still there to
    // be renamed.
    QVERIFY(put(QDir(fare).filePath(QStringLiteral("43.journal")),
                "mirasel file set\nstate complete\n" + hy3.toUtf8() + ".Ab12Cd\t" + hy3.toUtf8() +
                    "\n" + tape.toUtf8() + ".Qz81Kp\t" + tape.toUtf8() + "\nend\n"));

    // Does nothing beyond starting, so the start itself must finish the renames.
    program(dir.path(), [](Form1 &) {});
    QCOMPARE(readAll(tape), QByteArray("new tape"));
    QCOMPARE(readAll(hy3), QByteArray("new fares"));
    // The journal must be gone as well as the temporary.
    QCOMPARE(strays(fare, {QStringLiteral("43.hy3"), QStringLiteral("43tp.csv")}), QStringList());
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
