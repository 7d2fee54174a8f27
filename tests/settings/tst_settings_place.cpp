// Where the settings file is read and written: beside the program for a copy run from a
// build tree, in the user's configuration folder for an installed copy, whoever runs it.
#include "Controls.h"
#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/BoardSettings.h"
#include "settings/SampleSettings.h"
#include "settings/Settings.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlM_Tape.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace mdlIniIoEx;

namespace {

// Sorted names of files and folders, so two listings are equal when nothing was added or removed.
// A file rewritten in place does not show here; its content has to be compared separately.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSettingsPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void savedAndReadWhereTheCopyKeepsThem_data();
    void savedAndReadWhereTheCopyKeepsThem();
    void installedCopyIsKnownByItsFolder_data();
    void installedCopyIsKnownByItsFolder();
    void firstStartOfAnInstalledCopyRidesTheSamples_data();
    void firstStartOfAnInstalledCopyRidesTheSamples();

private:
    void start();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
    QList<ApiLib::MsgBoxCall> m_shown;
    QString m_readOnly;
    QString m_cwd;
};

void TestSettingsPlace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCoreApplication::setApplicationName(QStringLiteral("mirasel"));
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    // The configured prefix's bin folder of this run.
    setInstalledProgramDir(m_dir->filePath(QStringLiteral("usr/bin")));
    // No samples are installed for this run unless a test puts them there.
    setInstalledSamplesDir(m_dir->filePath(QStringLiteral("usr/share/mirasel/samples")));
    m_cwd = QDir::currentPath();
    m_shown.clear();
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_shown.append(call);
        return int(ApiLib::vbOK);
    });
}

void TestSettingsPlace::cleanup()
{
    m_form.reset();
    if (!m_readOnly.isEmpty())
        QFile::setPermissions(m_readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_readOnly.clear();
    ApiLib::setMsgBoxHook({});
    ApiLib::setProgramFilePath(QString());
    setInstalledProgramDir(QString());
    setInstalledSamplesDir(QString());
    QDir::setCurrent(m_cwd);
    m_dir.reset();
}

void TestSettingsPlace::start()
{
    // Destroys the old form before the new one is built. The assignment alone would construct the
    // second while the first was still alive.
    m_form.reset();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
}

void TestSettingsPlace::savedAndReadWhereTheCopyKeepsThem_data()
{
    QTest::addColumn<QString>("program");
    // Compared as exact text in the test; a state it does not know leaves an ordinary writable
    // folder.
    QTest::addColumn<QString>("folderState");
    QTest::addColumn<bool>("inUserFolder");
    // Tests run as any user, root too: a read-only folder stays writable for root, which is
    // exactly the case of root running an installed copy.
    QTest::newRow("build tree") << "build/mirasel"
                                << "writable" << false;
    // The parent of the program is a plain file here, so nothing can be created below it, not even
    // by root.
    QTest::newRow("build tree, folder unwritable") << "plain/mirasel"
                                                   << "below a plain file" << true;
    QTest::newRow("installed, as a user") << "usr/bin/mirasel"
                                          << "read-only" << true;
    QTest::newRow("installed, as root") << "usr/bin/mirasel"
                                        << "writable" << true;
    QTest::newRow("installed, an old file beside it") << "usr/bin/mirasel"
                                                      << "old file beside" << true;
    // The path of the program names bin, which is only a link to the installed folder, so it must
    // be recognised through the link.
    QTest::newRow("installed, reached through a link") << "bin/mirasel"
                                                       << "link to usr/bin" << true;
}

void TestSettingsPlace::savedAndReadWhereTheCopyKeepsThem()
{
    QFETCH(QString, program);
    QFETCH(QString, folderState);
    QFETCH(bool, inUserFolder);
    const QString programFile = m_dir->filePath(program);
    // Links are not resolved here, so for the linked row this stays the path through bin.
    const QString folder = QFileInfo(programFile).absolutePath();
    const QString beside = folder + QStringLiteral("/mirasel.in4");
    const QString user = m_dir->filePath(QStringLiteral("config/mirasel/mirasel.in4"));
    const QByteArray old("an old file, not a settings file");
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("usr/bin"))));
    if (folderState == u"below a plain file") {
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else if (folderState == u"link to usr/bin") {
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("usr/bin")),
                            m_dir->filePath(QStringLiteral("bin"))));
    } else {
        // Only the folder is made. The program file itself is never created, as its path is all
        // the test needs.
        QVERIFY(QDir().mkpath(folder));
    }
    if (folderState == u"old file beside") {
        QFile f(beside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), old.size());
    }
    if (folderState == u"read-only") {
        // Done after the folder is filled. The execute bit stays, since without it the folder
        // could not be entered.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        m_readOnly = folder;
    }
    // Listed before the first start, so that anything written by starting counts as well as
    // anything written by saving.
    const QStringList folderBefore = entries(folder);
    ApiLib::setProgramFilePath(programFile);

    // A first start (no file anywhere, or only the old one) changes a setting and quits.
    start();
    QVERIFY(m_shown.isEmpty());
    // Still the default, so the old file beside the program was not read as settings.
    QVERIFY(m_form->settings().FareDataDir().isEmpty());
    // Goes into the field of the dialog, as typing would, and not into the model, so the save has
    // to collect it from there.
    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(QStringLiteral("/データ/運賃"));
    // The board's file beside the settings file may be saved before the first exit, when
    // the user's folder does not exist yet.
    if (folderState != u"below a plain file") {
        const QString board = BoardSettings::pathBeside(SettingsFilePath());
        QVERIFY(BoardSettings().save(board));
        QCOMPARE(QFileInfo(board).absolutePath(),
                 QFileInfo(inUserFolder ? user : beside).absolutePath());
    }
    SaveSettings(*m_form);
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(SettingsFilePath(), inUserFolder ? user : beside);
    if (inUserFolder) {
        QVERIFY(QFileInfo(user).size() > 0);
        // Nothing was written beside the program.
        if (QFileInfo(folder).isDir())
            QCOMPARE(entries(folder), folderBefore);
        if (folderState == u"old file beside") {
            QFile f(beside);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
        }
    } else {
        QVERIFY(QFileInfo(beside).size() > 0);
        // A copy that keeps its settings beside itself must not even create the user's folder.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("config"))));
    }

    // The next start reads the same file back.
    start();
    QVERIFY(m_shown.isEmpty());
    // The form that held the text is gone by now, so it can only have come from the file.
    QCOMPARE(m_form->settings().FareDataDir(), QStringLiteral("/データ/運賃"));
}

void TestSettingsPlace::installedCopyIsKnownByItsFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("installed");
    // Whatever prefix the build was configured for, below /usr is the system's.
    QTest::newRow("/usr/bin") << "/usr/bin/mirasel" << true;
    QTest::newRow("/usr/games") << "/usr/games/mirasel" << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin/mirasel" << true;
    // Begins with the same letters as /usr but is another folder, so comparing plain text prefixes
    // would fail this row.
    QTest::newRow("a folder named like /usr") << "/usrlocal/bin/mirasel" << false;
    QTest::newRow("/opt, not configured there") << "/opt/mirasel/bin/mirasel" << false;
    // The @ stands for the temporary folder, which does not exist yet when the rows are built:
    // init runs after this function.
    QTest::newRow("the configured bin folder") << "@usr/bin/mirasel" << true;
    QTest::newRow("beside the configured bin folder") << "@usr/bin2/mirasel" << false;
}

void TestSettingsPlace::installedCopyIsKnownByItsFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, installed);
    if (program.startsWith(u'@'))
        program = m_dir->filePath(program.mid(1));
    ApiLib::setProgramFilePath(program);
    QCOMPARE(IsInstalledCopy(), installed);
    // Checked for installed copies only, since the place of other copies depends on whether their
    // folder can be written.
    if (installed)
        QCOMPARE(SettingsFilePath(), m_dir->filePath(QStringLiteral("config/mirasel/mirasel.in4")));
}

void TestSettingsPlace::firstStartOfAnInstalledCopyRidesTheSamples_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("samples");
    // Started from the desktop entry (its folder) or from a shell anywhere: the working
    // folder holds no route either way here.
    QTest::newRow("installed") << "usr/bin/mirasel" << true;
    QTest::newRow("build tree: the defaults, scripts/run.sh writes its own")
        << "build/mirasel" << false;
}

void TestSettingsPlace::firstStartOfAnInstalledCopyRidesTheSamples()
{
    QFETCH(QString, program);
    QFETCH(bool, samples);
    const QString installed = QStringLiteral(SAMPLES_DIR);
    setInstalledSamplesDir(installed);
    const QString programFile = m_dir->filePath(program);
    QVERIFY(QDir().mkpath(QFileInfo(programFile).absolutePath()));
    ApiLib::setProgramFilePath(programFile);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir::setCurrent(home));

    start();
    QVERIFY(m_shown.isEmpty());
    const Settings &settings = m_form->settings();
    if (!samples) {
        QVERIFY(settings.FareDataDir().isEmpty());
        QVERIFY(settings.TapeDataDir().isEmpty());
        return;
    }
    QCOMPARE(settings.FareDataDir(), installed);
    QCOMPARE(settings.TapeDataDir(), installed + QStringLiteral("/tape"));
    QCOMPARE(settings.SeiriPluginFile(), installed + QStringLiteral("/tickets/full.4SP"));
    QCOMPARE(settings.StepSound(), installed + QStringLiteral("/sounds/step.wav"));

    // Route 12 loads with its announcements: no "no data for this route" box.
    frmCtl *ctl = m_form->controlPanel();
    QVERIFY(ctl->enterRoute(QStringLiteral("12"), QStringLiteral("1")));
    QVERIFY(m_shown.isEmpty());
    QVERIFY(mdlM_Tape::GetTapeCount() > 0);
    QVERIFY(ctl->pressControl(frmCtl::Control::DataNext));
    QVERIFY(!ctl->boardState().stop.isEmpty());
    // Nothing is written until the first save, and then only to the user's folder.
    QVERIFY(entries(home).isEmpty());
}

// The form and its fields are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestSettingsPlace)
#include "tst_settings_place.moc"
