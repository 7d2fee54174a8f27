// The install rules, run for real: `cmake --install` of this build into a staging folder,
// then the staged tree and its programs looked at as a packager would.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An unreadable file gives empty bytes, so the checks on its content fail in the calling test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// System adds sockets and broken links, which QDir would otherwise leave out. The fixed name order
// lets the callers compare whole lists, and a folder that does not exist gives an empty list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// The one text between <tag> and </tag>, first occurrence.
QString element(const QString &xml, const QString &tag)
{
    // The optional group lets the opening tag carry attributes. The text may not contain "<", so
    // an element with children does not match, and no match gives an empty string.
    const QRegularExpression re(QStringLiteral("<%1(?: [^>]*)?>([^<]*)</%1>").arg(tag));
    return re.match(xml).captured(1).trimmed();
}

} // namespace

// The tree is installed once in initTestCase() and the other slots only read it, so they can run
// in any order or singly. If that first step fails, QtTest does not run the rest.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void onlyTheProgramsAndTheirDataAreInstalled();
    void everyProgramHasItsManualPage();
    void everyDocumentCitedIsInstalled();
    void commandListsReadAsLists_data();
    void commandListsReadAsLists();
    void iconsAtEverySizeUnderOneId();
    void metadataAgreesWithTheChangelog();
    void programsAnswerWithoutADisplayOrAProgram_data();
    void programsAnswerWithoutADisplayOrAProgram();

private:
    QString staged(const QString &relative) const { return m_stage->filePath(relative); }
    // Read from the staged folder instead of a fixed list, so a newly installed program is held to
    // the checks on manual page, metadata and options without a change here.
    QStringList programs() const { return entries(staged(QStringLiteral("bin"))); }

    // Created in initTestCase() and kept until the test object goes, when the staged tree is
    // deleted with it.
    std::unique_ptr<QTemporaryDir> m_stage;
    // The id the desktop entry, the metadata and the icons share, read from the tree.
    QString m_id;
};

// Installs the build into an empty folder and derives the id that later tests use in their paths.
void TestInstall::initTestCase()
{
    m_stage = std::make_unique<QTemporaryDir>();
    QVERIFY(m_stage->isValid());
    QProcess install;
    // Merged so that a failed install prints its errors in place among its normal output.
    install.setProcessChannelMode(QProcess::MergedChannels);
    // --prefix overrides the configured prefix, so the install lands in the temporary folder and
    // not in the system.
    install.start(QStringLiteral(CMAKE_PROGRAM),
                  {QStringLiteral("--install"), QStringLiteral(MIRASEL_BUILD_DIR),
                   QStringLiteral("--prefix"), m_stage->path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());

    const QStringList metainfo = entries(staged(QStringLiteral("share/metainfo")));
    // Exactly one file is required before first() is used below; the id is its name without the
    // suffix.
    QCOMPARE(metainfo.size(), 1);
    m_id = metainfo.first().chopped(int(qstrlen(".metainfo.xml")));
    // Reverse DNS: at least three parts, the first a domain's last.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^[a-z]+(\\.[a-z0-9]+){2,}$")).match(m_id).hasMatch(),
        qPrintable(m_id));
}

// Compares whole folder listings, so an extra header, library or stray folder fails just as a
// missing one does.
void TestInstall::onlyTheProgramsAndTheirDataAreInstalled()
{
    QCOMPARE(entries(m_stage->path()),
             (QStringList{QStringLiteral("bin"), QStringLiteral("share")}));
    QCOMPARE(
        entries(staged(QStringLiteral("share"))),
        (QStringList{QStringLiteral("applications"), QStringLiteral("doc"), QStringLiteral("icons"),
                     QStringLiteral("man"), QStringLiteral("metainfo"), QStringLiteral("mime"),
                     QStringLiteral("mirasel")}));

    const QStringList bin = programs();
    // These six have to be present. Others may join them as long as they pass the name check
    // below.
    for (const char *name : {"mirasel", "mirasel-hy3", "mirasel-gtfs", "mirasel-sample-settings",
                             "mirasel-ticket", "mirasel-ctl"})
        QVERIFY2(bin.contains(QLatin1String(name)), name);
    // Build tools, tests and benchmarks stay in the build tree.
    for (const QString &name : bin) {
        QVERIFY2(name == u"mirasel" || name.startsWith(QLatin1String("mirasel-")),
                 qPrintable(name));
        QVERIFY2(QFileInfo(staged(QStringLiteral("bin/") + name)).isExecutable(), qPrintable(name));
    }
    // These two begin with mirasel- and would pass the name check, so they are excluded by name.
    QVERIFY(!bin.contains(QStringLiteral("mirasel-panel-picture")));
    QVERIFY(!bin.contains(QStringLiteral("mirasel-save-loop")));

    // Capitals sort before small letters in this listing, so the expected names have to be in that
    // order.
    QCOMPARE(entries(staged(QStringLiteral("share/doc/mirasel"))),
             (QStringList{QStringLiteral("HACKING.md"), QStringLiteral("LICENSE"),
                          QStringLiteral("README.md"), QStringLiteral("docs"),
                          QStringLiteral("samples")}));
    // One file of each kind the samples offer: fare data, tape, sound and ticket plugin.
    for (const char *sample : {"12.hy3", "tape/12tp.csv", "sounds/step.wav", "tickets/full.4SP"})
        QVERIFY2(QFileInfo(staged(QStringLiteral("share/mirasel/samples/") + QLatin1String(sample)))
                     .isFile(),
                 sample);
}

// The pages have to match the programs one to one, and each has to read like a page written for
// that program.
void TestInstall::everyProgramHasItsManualPage()
{
    const QString man1 = staged(QStringLiteral("share/man/man1"));
    QStringList expected;
    for (const QString &program : programs())
        expected << program + QStringLiteral(".1");
    // Needed because the suffix changes the order: "mirasel" sorts before "mirasel-ctl", but
    // "mirasel.1" sorts after "mirasel-ctl.1", since "-" comes before ".".
    expected.sort();
    QCOMPARE(entries(man1), expected);
    for (const QString &program : programs()) {
        const QString page =
            QString::fromUtf8(readAll(man1 + u'/' + program + QStringLiteral(".1")));
        QVERIFY2(
            page.contains(QStringLiteral(".TH ") + program.toUpper() + QStringLiteral(" \"1\"")),
            qPrintable(program));
        // A real one-line summary (from --help), never help2man's "manual page for".
        const QRegularExpression name(QStringLiteral("\\.SH NAME\\n") +
                                      QRegularExpression::escape(program) +
                                      QStringLiteral(" \\\\- (.+)\\n"));
        const QString summary = name.match(page).captured(1);
        // The summary is empty when the NAME section is missing or has another form, so the length
        // check covers that as well.
        QVERIFY2(summary.size() > 10, qPrintable(program));
        QVERIFY2(!summary.contains(QLatin1String("manual page")), qPrintable(summary));
        QVERIFY2(page.contains(QLatin1String(".SH OPTIONS")) ||
                     page.contains(QLatin1String("\\-\\-help")),
                 qPrintable(program));
        // Nothing of the build tree shows in the page.
        QVERIFY2(!page.contains(QStringLiteral(MIRASEL_BUILD_DIR)), qPrintable(program));
        // help2man could take up the path by which it called the program; a user's page should
        // show the bare name.
        QVERIFY2(!page.contains(QLatin1String("./") + program), qPrintable(program));
    }
}

// Collects the paths that the documents, the manual pages and one help text mention, and looks for
// each in the staged tree.
void TestInstall::everyDocumentCitedIsInstalled()
{
    const QString doc = staged(QStringLiteral("share/doc/mirasel"));
    // What the documents name: tree paths in backticks (`docs/announcements.md`,
    // `samples/ROUTES.md`, `HACKING.md`) and the pictures and pages they link to.
    const QRegularExpression cited(
        QStringLiteral("`((?:docs|samples)/[A-Za-z0-9_./-]+\\.md|docs/[A-Za-z0-9_./-]+(?:\\.png|/)|"
                       "HACKING\\.md|README\\.md|LICENSE)`"));
    // Leaving out ":" and "#" skips web addresses and links to headings, so only plain relative
    // targets are checked.
    const QRegularExpression linked(QStringLiteral("\\]\\(([^)#:]+)\\)"));
    int documents = 0;
    QDirIterator it(doc, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        ++documents;
        const QString text = QString::fromUtf8(readAll(file));
        // Paths in backticks count from the root of the documentation, wherever the citing file
        // lies.
        for (auto m = cited.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            QVERIFY2(QFileInfo::exists(doc + u'/' + name), qPrintable(file + u' ' + name));
        }
        // Link targets count from the folder of the file that holds them, as a Markdown viewer
        // resolves them.
        for (auto m = linked.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            QVERIFY2(QFileInfo::exists(QFileInfo(file).absolutePath() + u'/' + target),
                     qPrintable(file + u' ' + target));
        }
    }
    // Without a lower limit, a wrong folder would give no documents and the loop above would pass
    // with nothing checked.
    QVERIFY(documents >= 5);
    for (const char *name : {"docs/announcements.md", "docs/remote-control.md",
                             "docs/tickets/full.png", "samples/ROUTES.md"})
        QVERIFY2(QFileInfo(doc + u'/' + QLatin1String(name)).isFile(), name);

    // The paths the manual pages and mirasel-ctl --help give, in the staged tree.
    const QString configured = QStringLiteral(MIRASEL_INSTALL_DOCDIR);
    QProcess ctl;
    ctl.start(staged(QStringLiteral("bin/mirasel-ctl")), {QStringLiteral("--help")});
    QVERIFY(ctl.waitForFinished(10000));
    const QString help = QString::fromUtf8(ctl.readAllStandardOutput());
    // The last character may not be a full stop or a hyphen, so "/docs/remote-control.md." at the
    // end of a sentence gives the path without the stop.
    const QRegularExpression named(QRegularExpression::escape(configured) +
                                   QStringLiteral("(/[A-Za-z0-9_./-]*[A-Za-z0-9_/])"));
    QStringList texts{help};
    // Manual pages write a hyphen as "\-" and may insert "\&". Both are undone first, or paths
    // with a hyphen would not match.
    for (const QString &program : programs())
        texts << QString::fromUtf8(readAll(staged(QStringLiteral("share/man/man1/") + program +
                                                  QStringLiteral(".1"))))
                     .remove(QStringLiteral("\\&"))
                     .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    int paths = 0;
    for (const QString &text : texts)
        for (auto m = named.globalMatch(text); m.hasNext(); ++paths) {
            const QString path = m.next().captured(1);
            QVERIFY2(QFileInfo::exists(doc + path), qPrintable(doc + path));
        }
    // More paths than programs are required, so a pattern that has stopped matching cannot pass
    // unnoticed.
    QVERIFY(paths > programs().size());
}

// Each item is the start of a command as the help text writes it, with its arguments.
void TestInstall::commandListsReadAsLists_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("mirasel-ctl") << "mirasel-ctl"
                                 << QStringList{"route R S", "tape next|back|stop",
                                                "backlight off|on1|on2", "watch"};
    QTest::newRow("mirasel-hy3") << "mirasel-hy3"
                                 << QStringList{"build STOPS.csv ROUTE.hy3",
                                                "dump ROUTE.hy3 [STOPS.csv]"};
    QTest::newRow("mirasel-gtfs") << "mirasel-gtfs" << QStringList{"list FEED", "import FEED"};
}

void TestInstall::commandListsReadAsLists()
{
    // Each command of --help is an item of the page's list (.TP, its name as the tag), not a
    // paragraph of its own with its description split off.
    QFETCH(QString, program);
    QFETCH(QStringList, items);
    QString page = QString::fromUtf8(
        readAll(staged(QStringLiteral("share/man/man1/") + program + QStringLiteral(".1"))));
    // Font changes such as \fB would stand between ".TP" and the command name, so they are removed
    // before the search, and escaped hyphens are made plain.
    page.remove(QRegularExpression(QStringLiteral("\\\\f[BIR]")));
    page.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    for (const QString &item : items)
        QVERIFY2(page.contains(QStringLiteral(".TP\n") + item), qPrintable(item));
}

// The desktop entry, the file types and the icons refer to each other by the one id, so a rename
// that misses one of them fails here.
void TestInstall::iconsAtEverySizeUnderOneId()
{
    const QString desktop = QString::fromUtf8(
        readAll(staged(QStringLiteral("share/applications/") + m_id + QStringLiteral(".desktop"))));
    QVERIFY(!desktop.isEmpty());
    // The line breaks around the text make sure that the whole key and value match, not part of a
    // longer line.
    QVERIFY(desktop.contains(QStringLiteral("\nIcon=") + m_id + u'\n'));
    QVERIFY(desktop.contains(QLatin1String("\nExec=mirasel %f\n")));
    // Fare data opens in the program (its route editor); ticket plugins are only known.
    QVERIFY(desktop.contains(QLatin1String("\nMimeType=application/x-mirasel-fare-data;\n")));
    // The windows' class, so that a dock groups the running windows under the entry.
    QVERIFY(desktop.contains(QLatin1String("\nStartupWMClass=mirasel\n")));
    // The program's own file types, each with its name, glob and icon.
    const QString mime = QString::fromUtf8(
        readAll(staged(QStringLiteral("share/mime/packages/") + m_id + QStringLiteral(".xml"))));
    // The closing quote and bracket are part of the text searched for, so a longer type name does
    // not match.
    for (const char *type :
         {"application/x-mirasel-fare-data\">", "application/x-mirasel-ticket-plugin\">"})
        QVERIFY2(mime.contains(QLatin1String(type)), type);
    QVERIFY(mime.contains(QLatin1String("<glob pattern=\"*.hy3\"/>")));
    QVERIFY(mime.contains(QLatin1String("<glob pattern=\"*.4sp\"/>")));
    // Two, one for each file type; both use the program's own icon.
    QCOMPARE(mime.count(QStringLiteral("<icon name=\"") + m_id + QStringLiteral("\"/>")), 2);
    QVERIFY(QFileInfo(staged(QStringLiteral("share/icons/hicolor/scalable/apps/") + m_id +
                             QStringLiteral(".svg")))
                .isFile());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size);
        QCOMPARE(entries(staged(folder)), QStringList{m_id + QStringLiteral(".png")});
        const QImage icon(staged(folder + m_id + QStringLiteral(".png")));
        // An icon that cannot be read gives a null image of size 0 × 0, so this check catches it
        // too.
        QCOMPARE(icon.size(), QSize(size, size));
        // Drawn, not blank: the board's dark face and its lit digits both show.
        QSet<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                colours.insert(icon.pixel(x, y));
        // Smooth edges bring in shades between the main colours, so a real drawing has more than
        // four even at 16 pixels, while a blank or flat one does not.
        QVERIFY2(colours.size() > 4, qPrintable(folder));
    }
    // Seven pixel sizes and the scalable folder make eight; a further size has to be added to the
    // list above as well.
    QCOMPARE(entries(staged(QStringLiteral("share/icons/hicolor"))).size(), 8);
}

// Holds the version, date, licence and program names of the metadata against the build, the source
// tree and the Debian changelog.
void TestInstall::metadataAgreesWithTheChangelog()
{
    const QString xml = QString::fromUtf8(readAll(
        staged(QStringLiteral("share/metainfo/") + m_id + QStringLiteral(".metainfo.xml"))));
    QCOMPARE(element(xml, QStringLiteral("id")), m_id);
    QCOMPARE(element(xml, QStringLiteral("launchable")), m_id + QStringLiteral(".desktop"));
    QCOMPARE(element(xml, QStringLiteral("project_license")), QStringLiteral("MIT"));
    // The licence named in the metadata has to be the one whose text the source tree carries.
    QVERIFY(readAll(QStringLiteral(MIRASEL_SOURCE_DIR "/LICENSE")).startsWith("MIT License\n"));
    for (const char *tag : {"url", "developer_name"})
        QVERIFY2(!element(xml, QLatin1String(tag)).isEmpty(), tag);
    QVERIFY(xml.contains(QLatin1String("<content_rating type=\"oars-1.1\"")));
    for (const QString &program : programs())
        QVERIFY2(xml.contains(QStringLiteral("<binary>") + program + QStringLiteral("</binary>")),
                 qPrintable(program));

    // The newest release is this version, on the day of the newest changelog entry.
    const QRegularExpression release(
        QStringLiteral("<release version=\"([^\"]+)\" date=\"(\\d{4}-\\d{2}-\\d{2})\""));
    // match() stops at the first release element, so the newest release has to stand first.
    const QRegularExpressionMatch newest = release.match(xml);
    QVERIFY(newest.hasMatch());
    QCOMPARE(newest.captured(1), QStringLiteral(MIRASEL_VERSION));

    const QString changelog =
        QString::fromUtf8(readAll(QStringLiteral(MIRASEL_SOURCE_DIR "/debian/changelog")));
    // Without the multiline option "^" matches only at the start of the text, so this is the top
    // entry. The version ends at the hyphen: "mirasel (1.2-3)" gives 1.2 and the package revision
    // 3.
    const QRegularExpressionMatch head =
        QRegularExpression(QStringLiteral("^mirasel \\(([^)-]+)-([^)]+)\\)")).match(changelog);
    QVERIFY(head.hasMatch());
    QCOMPARE(head.captured(1), QStringLiteral(MIRASEL_VERSION));
    // The signature line has two spaces before the weekday. The first one found belongs to the top
    // entry, and only its day, month and year are kept.
    const QRegularExpressionMatch signedOff =
        QRegularExpression(QStringLiteral("\\n -- [^\\n]+>  \\w+, (\\d+ \\w+ \\d{4}) "))
            .match(changelog);
    QVERIFY(signedOff.hasMatch());
    // Changelog months are in English, so the C locale is used and not that of the machine.
    const QDate day = QLocale::c().toDate(signedOff.captured(1), QStringLiteral("d MMM yyyy"));
    QVERIFY(day.isValid());
    QCOMPARE(newest.captured(2), day.toString(Qt::ISODate));

    // Every release of the metadata has its changelog entry.
    for (auto it = release.globalMatch(xml); it.hasNext();) {
        const QString version = it.next().captured(1);
        // The hyphen after the version keeps 1.2 from matching an entry for 1.2.1. The check goes
        // one way: the changelog may have entries that the metadata leaves out.
        QVERIFY2(changelog.contains(QStringLiteral("mirasel (") + version + u'-'),
                 qPrintable(version));
    }
}

// The rows come from the staged programs, two for each, so this depends on initTestCase() having
// run.
void TestInstall::programsAnswerWithoutADisplayOrAProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    for (const QString &program : programs()) {
        QTest::newRow(qPrintable(program + QStringLiteral(" --help")))
            << program << QStringLiteral("--help");
        QTest::newRow(qPrintable(program + QStringLiteral(" --version")))
            << program << QStringLiteral("--version");
    }
}

// Runs the program in an empty home without a display and checks its answer, that it contacted
// nobody and that it left no file behind.
void TestInstall::programsAnswerWithoutADisplayOrAProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A program listening where mirasel-ctl looks: --help and --version must not reach it.
    QLocalServer listener;
    QVERIFY(listener.listen(home.filePath(QStringLiteral("mirasel.sock"))));
    // Taken after the listener has made its socket, so the socket is part of the expected listing.
    const QStringList before = entries(home.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these a program that opens a window system connection before it reads its options
    // would fail. QT_QPA_PLATFORM goes too, so that a setting such as offscreen in the test
    // environment cannot hide that.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    // Points to the folder with the listening socket, so a program that did try to connect would
    // reach the listener and be noticed.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess p;
    p.setProcessEnvironment(env);
    // Files written to the current folder would also show up in the final listing.
    p.setWorkingDirectory(home.path());
    p.start(staged(QStringLiteral("bin/") + program), {option});
    QVERIFY(p.waitForFinished(20000));
    const QByteArray out = p.readAllStandardOutput();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             (out + p.readAllStandardError()).constData());
    if (option == u"--help") {
        QVERIFY2(out.startsWith("Usage: ") &&
                     out.left(out.indexOf('\n')).contains(program.toUtf8()),
                 out.constData());
    } else {
        // The version output is compared whole: the program's own name, a space, the version and
        // one line break.
        QCOMPARE(QString::fromUtf8(out), program + u' ' + QStringLiteral(MIRASEL_VERSION) + u'\n');
    }
    // The program has already ended, so a connection it made would be waiting by now and no
    // waiting time is needed.
    QVERIFY(!listener.waitForNewConnection(0));
    // No configuration, cache or other file may appear for a mere question about options.
    QCOMPARE(entries(home.path()), before);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
