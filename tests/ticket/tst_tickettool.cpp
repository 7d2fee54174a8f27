#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The plugin author's tool, run as a user runs it.
class TestTicketTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkListsEveryFault();
    void checkAcceptsTheSamples_data();
    void checkAcceptsTheSamples();
    void renderDrawsTheTicket();
    void wrongCommands_data();
    void wrongCommands();

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &args);
    QTemporaryDir m_dir;
};

TestTicketTool::Run TestTicketTool::run(const QStringList &args)
{
    QProcess p;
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
            "\"size\": 8}]\n"
            "}\n");
    f.close();
    const Run r = run({QStringLiteral("check"), path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err,
             QStringLiteral("%1:3:12: \"width\" is out of range: it must be from 16 to 2000\n"
                            "%1:4:23: \"text\": unknown placeholder {fare}\n")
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
}

void TestTicketTool::checkAcceptsTheSamples()
{
    QFETCH(QString, name);
    const Run r = run({QStringLiteral("check"), QStringLiteral(SAMPLES_DIR "/tickets/") + name});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QLatin1String("a ticket plugin of 224 x")));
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
    QTest::newRow("ticket number past 16 bits")
        << QStringList{QStringLiteral("render"),   sample,
                       QStringLiteral("-o"),       QStringLiteral("x.png"),
                       QStringLiteral("--ticket"), QStringLiteral("40000")}
        << 2;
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
    QVERIFY(!r.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestTicketTool)
#include "tst_tickettool.moc"
