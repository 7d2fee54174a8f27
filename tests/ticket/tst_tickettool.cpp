/*
 * Runs the ticket tool as a separate process and judges it by what a user gets: exit code,
 * standard output and standard error. The tests write small ticket files into one temporary
 * directory, or take the samples, and go through run(), which starts the tool and collects the
 * three results. Exit code 0 stands for success, 1 for a ticket or picture that failed and 2 for a
 * wrong command line; run() keeps negative codes for a tool that did not end normally.
 */
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The plugin author's tool, run as a user runs it.
namespace {

QByteArray repeated(const QByteArray &piece, int n)
{
    QByteArrayList out;
    for (int i = 0; i < n; ++i)
        out << piece;
    return out.join(",\n");
}

} // namespace

class TestTicketTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkListsEveryFault();
    void checkAcceptsTheSamples_data();
    void checkAcceptsTheSamples();
    void warningsAreToldAndStrictRefuses_data();
    void warningsAreToldAndStrictRefuses();
    void renderDrawsTheTicket();
    void wrongCommands_data();
    void wrongCommands();

private:
    struct Run
    {
        // -1 stays when the tool could not be started or did not finish in time, and -2 marks a
        // crash, so neither can pass for the 0, 1 or 2 the tests expect.
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &args, const QProcessEnvironment &env = {});
    QTemporaryDir m_dir;
};

// Waits up to a minute for the tool. Standard output is passed on whole; standard error loses its
// empty lines and Qt's own, and a line that is kept gets its line break back, so err ends in one
// unless it is empty.
TestTicketTool::Run TestTicketTool::run(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(QStringLiteral(TICKET_TOOL), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    // Qt's own start-up chatter is not the tool's output.
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1String("QStandardPaths:")))
            r.err += line + QLatin1Char('\n');
    return r;
}

void TestTicketTool::checkListsEveryFault()
{
    const QString path = m_dir.filePath(QStringLiteral("bad.4SP"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\n"
            "  \"format\": \"mirasel-ticket 1\",\n"
            "  \"width\": 100000, \"height\": 50,\n"
            "  \"items\": [{\"text\": \"{fare}\", \"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1, "
            "\"size\": 8},\n"
            "    {\"text\": \"{a\\nb}\", \"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1, \"size\": 8}]\n"
            "}\n");
    f.close();
    const Run r = run({QStringLiteral("check"), path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err,
             QStringLiteral("%1:3:12: \"width\" is out of range: it must be from 16 to 2000\n"
                            "%1:4:23: \"text\": unknown placeholder {fare}\n"
                            // A line break from the file is written \n: one fault, one line.
                            "%1:5:15: \"text\": unknown placeholder {a\\nb}\n")
                 .arg(path));

    const Run missing = run({QStringLiteral("check"), m_dir.filePath(QStringLiteral("none.4SP"))});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains(QLatin1String("none.4SP:1:1: the file does not exist")));
}

void TestTicketTool::checkAcceptsTheSamples_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("plain.4SP");
    QTest::newRow("full") << QStringLiteral("full.4SP");
    QTest::newRow("qr") << QStringLiteral("qr.4SP");
    QTest::newRow("tategaki") << QStringLiteral("tategaki.4SP");
    QTest::newRow("qr-wareki") << QStringLiteral("qr-wareki.4SP");
}

// --strict turns a warning into a failure, so an empty err with exit code 0 shows that the sample
// raised not even a warning.
void TestTicketTool::checkAcceptsTheSamples()
{
    QFETCH(QString, name);
    // The format 1 samples cut a long stop name: they are checked with a short one.
    const Run r =
        run({QStringLiteral("check"), QStringLiteral(SAMPLES_DIR "/tickets/") + name,
             QStringLiteral("--strict"), QStringLiteral("--stop"), QStringLiteral("市役所前")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QLatin1String("a ticket plugin of 224 x")));
}

// The ticket around the items is 200 × 100 pixels. Placeholders take sample values where no option
// sets them: 1 for route, index and ticket number, and 市役所前北口バスターミナル for the stop.
void TestTicketTool::warningsAreToldAndStrictRefuses_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("warning"); // LINE:COLUMN: warning: and a piece of its reason
    QTest::addColumn<bool>("withoutFonts");
    const QStringList none;
    // Code 128 spends 11 modules on a character: 29 characters with start, check and stop come to
    // 11 + 319 + 11 + 13 = 354 modules, far more than the 198 pixels of the box.
    QTest::newRow("modules narrower than a pixel")
        << QByteArray(
               R"({"barcode": "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", "symbology": "code128", "x": 10, "y": 10, "w": 198, "h": 30})")
        << none << "3:1: warning: the box is too small for \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012\""
        << false;
    QTest::newRow("NW-7 of one-pixel modules")
        << QByteArray(
               R"({"barcode": "A{route}A", "symbology": "nw7", "x": 10, "y": 10, "w": 60, "h": 30})")
        << QStringList{QStringLiteral("--route"), QStringLiteral("121")}
        << "3:1: warning: the box is too small for \"A121A\": 52 modules across in 60 pixels; a "
           "reader decodes NW-7 at 1:1 from 2 pixels a module (give it at least 104 pixels)"
        << false;
    // The smallest QR code is 21 modules a side, so none fits a box of 20 pixels even at one pixel
    // a module.
    QTest::newRow("a QR code in too small a box")
        << QByteArray(
               R"({"barcode": "R{route} S{index} T{ticket} {date} {time}", "symbology": "qr", "x": 0, "y": 0, "w": 20, "h": 20})")
        << none << "3:1: warning: the box is too small for \"R1 S1 T1 12-20-2026 08:05:09\""
        << false;
    // The sample ticket number is 1, yet the warning names 150: the check has to try the largest
    // number as well.
    QTest::newRow("the largest ticket number cut where the sample's is not")
        << QByteArray(
               R"({"text":"{ticket}","x":10,"y":10,"w":100,"h":43,"size":48,"bold":true,"align":"center"})")
        << none << "3:1: warning: the text \"150\" does not fit its box of 100 × 43 pixels"
        << false;
    // In the raw string \n is a JSON escape, so the text holds a real line break, which the
    // warning has to write as \n again.
    QTest::newRow("a line break quoted on the warning's line")
        << QByteArray(R"({"text": "12\n34", "x": 0, "y": 0, "w": 30, "h": 12, "size": 10})") << none
        << "3:1: warning: the text \"12\\n34\" does not fit its box of 30 × 12 pixels" << false;
    {
        // Long lines, each box a pixel narrower: more than the check measures.
        QByteArrayList lines;
        for (int i = 0; i < 100; ++i)
            lines << R"({"text": "{ticket} {date} )" + QStringLiteral("停").repeated(200).toUtf8() +
                         R"(", "x": 0, "y": 0, "w": )" + QByteArray::number(2000 - i) +
                         R"(, "h": 7, "size": 6})";
        QTest::newRow("more text than the check measures")
            << lines.join(",\n") << none << "13:1: warning: 40 texts from here on were not measured"
            << false;
    }
    QTest::newRow("more than a ticket may cost")
        << repeated(
               R"({"barcode": "{stop}{stop}{stop}{stop}", "symbology": "qr", "ecc": "H", "x": 0, "y": 0, "w": 100, "h": 100})",
               500)
        << none
        << "15:1: warning: 488 of the 500 items from here on are left out when the ticket is drawn"
        << false;
    // Company -1 leaves {company} empty; without the option the name comes from the ticket's
    // companies list, as in the last row.
    QTest::newRow("a code left empty")
        << QByteArray(
               R"({"barcode": "{company}", "symbology": "code128", "x": 0, "y": 0, "w": 90, "h": 20})")
        << QStringList{QStringLiteral("--company"), QStringLiteral("-1")}
        << "3:1: warning: the data is empty with the sample values" << false;
    QTest::newRow("data the symbology cannot hold")
        << QByteArray(
               R"({"barcode": "A{stop}A", "symbology": "nw7", "x": 0, "y": 0, "w": 90, "h": 20})")
        << none << "3:1: warning: NW-7 cannot hold \"A市役所前北口バスターミナルA\"" << false;
    QTest::newRow("wholly off the ticket")
        << QByteArray(R"({"rect": [300, 0, 10, 10]})") << none
        << "3:1: warning: the item lies wholly off the ticket" << false;
    QTest::newRow("partly off the ticket")
        << QByteArray(R"({"line": [0, 99, 50, 99], "width": 4})") << none
        << "3:1: warning: the item lies partly off the ticket" << false;
    QTest::newRow("a face not installed")
        << QByteArray(
               R"({"text": "券", "x": 0, "y": 0, "w": 50, "h": 50, "size": 20, "font": "mincho"})")
        << none << "3:1: warning: the face IPAMincho is not installed" << true;
    // These items close their list and open a second one after a new width, which the test then
    // moves to the front. 240 is over 233 while 100 stays under 118, so one side too large is
    // enough for the warning.
    QTest::newRow("larger than the preview area")
        << QByteArray(
               R"({"text": "券", "x": 0, "y": 0, "w": 50, "h": 50, "size": 20}], "width": 240, "items": [)")
        << none
        << "1:11: warning: the ticket of 240 × 100 pixels is larger than the control "
           "panel's preview area of 233 × 118 pixels"
        << false;
    QTest::newRow("a long stop name does not fit")
        << QByteArray(R"({"text": "{stop}", "x": 0, "y": 0, "w": 100, "h": 20, "size": 16})")
        << none << "3:1: warning: the text \"市役所前北口バスターミナル\" does not fit" << false;
    QTest::newRow("nor a long company name, shrunk to its least size")
        << QByteArray(
               R"({"text": "{company}", "x": 0, "y": 0, "w": 60, "h": 20, "size": 16, "fit": "shrink", "minSize": 12})")
        << none << "3:1: warning: the text \"ミラセル観光バス株式会社\" does not fit" << false;
}

// Checks the same ticket twice. Without --strict the warning is told and the run succeeds; with it
// the exit code is 1 and the messages are the same but for the word error.
void TestTicketTool::warningsAreToldAndStrictRefuses()
{
    QFETCH(QByteArray, items);
    QFETCH(QStringList, options);
    QFETCH(QString, warning);
    QFETCH(bool, withoutFonts);
    const QString path = m_dir.filePath(QStringLiteral("warned.4SP"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bytes = "{\"format\": \"mirasel-ticket 2\", \"width\": 200, \"height\": 100,\n"
                       "\"companies\": [\"ミラセル観光バス株式会社\"], \"items\": [\n" +
                       items + "\n]}\n";
    // The size row widens the ticket by a later key.
    if (bytes.contains("\"width\": 240")) {
        bytes.replace("\"width\": 200, ", "");
        bytes.replace("{\"format", "{\"width\": 240, \"format");
        bytes.replace("], \"width\": 240, \"items\": [", "");
    }
    f.write(bytes);
    f.close();
    QProcessEnvironment env;
    if (withoutFonts) {
        // Only DejaVu: the IPA faces are not there.
        const QString conf = m_dir.filePath(QStringLiteral("fonts.conf"));
        QFile c(conf);
        QVERIFY(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
        c.write("<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                "<cachedir>" +
                m_dir.filePath(QStringLiteral("fc")).toUtf8() + "</cachedir></fontconfig>");
        c.close();
        // Starts from the system's environment, because the one given to a process replaces all it
        // would inherit.
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    }
    // The date and time are the clock's unless given: both runs must print the same texts,
    // even when a second (or a day) turns between them.
    options << QStringLiteral("--date") << QStringLiteral("12-20-2026") << QStringLiteral("--time")
            << QStringLiteral("08:05:09");
    const Run r = run(QStringList{QStringLiteral("check"), path} + options, env);
    QVERIFY2(r.err.contains(path + QLatin1Char(':') + warning), qPrintable(r.err));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QLatin1String("warnings")));
    const Run strict =
        run(QStringList{QStringLiteral("check"), path, QStringLiteral("--strict")} + options, env);
    QCOMPARE(strict.exitCode, 1);
    // Strict: the warnings are errors, and there is no summary of a plugin that passed.
    QCOMPARE(strict.err,
             QString(r.err).replace(QLatin1String(": warning: "), QLatin1String(": error: ")));
    QCOMPARE(strict.out, QString());
}

void TestTicketTool::renderDrawsTheTicket()
{
    const QString png = m_dir.filePath(QStringLiteral("ticket.png"));
    const QString plugin = QStringLiteral(SAMPLES_DIR "/tickets/qr.4SP");
    const Run r =
        run({QStringLiteral("render"), plugin, QStringLiteral("-o"), png, QStringLiteral("--stop"),
             QStringLiteral("市役所前"), QStringLiteral("--route"), QStringLiteral("12"),
             QStringLiteral("--ticket"), QStringLiteral("5"), QStringLiteral("--index"),
             QStringLiteral("3"), QStringLiteral("--date"), QStringLiteral("12-20-2026"),
             QStringLiteral("--time"), QStringLiteral("08:05:09")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    const QImage img(png);
    QCOMPARE(img.size(), QSize(224, 100));

    QProcess zbar;
    // Reads the code back with zbarimg, an outside program that has to be installed. The text must
    // carry the values given above: route 12, index 3, ticket 5.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
             QStringLiteral("R12 S3 T5 12-20-2026 08:05:09"));
}

void TestTicketTool::wrongCommands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    const QString sample = QStringLiteral(SAMPLES_DIR "/tickets/full.4SP");
    QTest::newRow("no command") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("print"), sample} << 2;
    QTest::newRow("render without output") << QStringList{QStringLiteral("render"), sample} << 2;
    // 40000 is above 32767, the largest signed 16-bit number.
    QTest::newRow("ticket number past 16 bits")
        << QStringList{QStringLiteral("render"),   sample,
                       QStringLiteral("-o"),       QStringLiteral("x.png"),
                       QStringLiteral("--ticket"), QStringLiteral("40000")}
        << 2;
    // The command line is right here and the work itself fails, hence 1 and not 2.
    QTest::newRow("unwritable picture")
        << QStringList{QStringLiteral("render"), sample, QStringLiteral("-o"),
                       QStringLiteral("/nonexistent-folder/x.png")}
        << 1;
}

void TestTicketTool::wrongCommands()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const Run r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    // run() has already dropped Qt's start-up lines, so what remains was said by the tool.
    QVERIFY(!r.err.isEmpty());
}

// No window is opened on this side, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTicketTool)
#include "tst_tickettool.moc"
