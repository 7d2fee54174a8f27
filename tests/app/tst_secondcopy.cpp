// A second copy of the program on the settings of a running one: it asks, and started
// read-only it writes none of the settings files, at quit or before.
#include "app/Form1.h"
#include "app/SecondCopy.h"
#include "app/SettingsLoad.h"
#include "base/ApiLib.h"
#include "base/InstanceLock.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/BoardSettings.h"
#include "settings/Settings.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlM_Tape.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(SecondCopy::Start)

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Closing with Yes asks the main loop to end; a test runs none, so let the request run out.
void letTheQuitRequestRunOut()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace

class TestSecondCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void secondCopyAsks_data();
    void secondCopyAsks();
    void oneLockPerSettingsFile();

private:
    // One run of the program on the folder's settings: every settings file changed by the
    // user's own actions (a zoom, a voice, the panel), then closed with はい.
    void runAndChangeEverything(bool readOnly);
    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<ApiLib::MsgBoxCall> m_shown;
    int m_answer = ApiLib::vbYes;
};

void TestSecondCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("run")));
    QVERIFY(
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    ApiLib::setProgramFilePath(path("mirasel"));
    mdlM_Tape::setVoiceSettingsPath(path("mirasel-voice.ini"));
    m_shown.clear();
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_shown.append(call);
        return call.prompt == QStringLiteral("ミラセルを終了しますか？") ? int(ApiLib::vbYes)
                                                                         : m_answer;
    });
}

void TestSecondCopy::cleanup()
{
    ApiLib::setMsgBoxHook({});
    ApiLib::setProgramFilePath(QString());
    m_dir.reset();
}

void TestSecondCopy::runAndChangeEverything(bool readOnly)
{
    Form1 display;
    display.settings().setReadOnly(readOnly);
    display.startUp();
    display.settings().changeBoard([](BoardSettings &b) { b.zoom = b.zoom == 2 ? 3 : 2; });
    VoiceParams voice = display.settings().voice();
    voice.speed = voice.speed == 1.5 ? 1.25 : 1.5;
    display.controlPanel()->keepVoice(voice);
    display.SetFormInfo(ApiLib::pxToTwips(display.x() == 40 ? 60 : 40), ApiLib::pxToTwips(50));
    display.controlPanel()->close();
    letTheQuitRequestRunOut();
}

void TestSecondCopy::secondCopyAsks_data()
{
    QTest::addColumn<bool>("firstRunning");
    QTest::addColumn<bool>("firstEnded");
    QTest::addColumn<int>("answer");
    QTest::addColumn<SecondCopy::Start>("start");
    QTest::newRow("alone") << false << false << int(ApiLib::vbYes) << SecondCopy::Start::Normally;
    QTest::newRow("the first has ended")
        << true << true << int(ApiLib::vbYes) << SecondCopy::Start::Normally;
    QTest::newRow("another copy runs: read-only")
        << true << false << int(ApiLib::vbYes) << SecondCopy::Start::ReadOnly;
    QTest::newRow("another copy runs: quit")
        << true << false << int(ApiLib::vbNo) << SecondCopy::Start::Quit;
}

void TestSecondCopy::secondCopyAsks()
{
    QFETCH(bool, firstRunning);
    QFETCH(bool, firstEnded);
    QFETCH(int, answer);
    QFETCH(SecondCopy::Start, start);
    m_answer = answer;
    const QString settingsPath = mdlIniIoEx::SettingsFilePath();
    QCOMPARE(settingsPath, path("mirasel.in4"));

    // The first copy has saved all three files and goes on running (or has ended).
    std::optional<InstanceLock> first;
    if (firstRunning) {
        first.emplace(settingsPath);
        QCOMPARE(first->state(), InstanceLock::State::Held);
    }
    runAndChangeEverything(false);
    if (firstEnded) {
        first.reset();
        QVERIFY(!QFile::exists(InstanceLock::lockPathFor(settingsPath)));
    }
    const QStringList files{path("mirasel.in4"), BoardSettings::pathBeside(settingsPath),
                            path("mirasel-voice.ini")};
    QList<QByteArray> before;
    for (const QString &f : files) {
        before << readAll(f);
        QVERIFY2(!before.last().isEmpty(), qPrintable(f));
    }
    m_shown.clear();

    const InstanceLock second(settingsPath);
    QCOMPARE(SecondCopy::decide(second, settingsPath), start);
    const bool asked = start != SecondCopy::Start::Normally;
    QCOMPARE(m_shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(second.state(), InstanceLock::State::HeldByAnother);
        QCOMPARE(m_shown.first().prompt, SecondCopy::question(settingsPath));
        QVERIFY(m_shown.first().prompt.startsWith(u"別のミラセルがこの設定で動いています。"));
        QVERIFY(m_shown.first().prompt.contains(settingsPath));
        QCOMPARE(m_shown.first().style, ApiLib::vbYesNo + ApiLib::vbExclamation);
    } else {
        QCOMPARE(second.state(), InstanceLock::State::Held);
    }
    if (start == SecondCopy::Start::Quit)
        return;

    // The second copy's own changes, saved (or not) the way the user makes them.
    runAndChangeEverything(start == SecondCopy::Start::ReadOnly);
    for (int i = 0; i < files.size(); ++i) {
        if (start == SecondCopy::Start::ReadOnly)
            QCOMPARE(readAll(files[i]), before[i]);
        else
            QVERIFY2(readAll(files[i]) != before[i], qPrintable(files[i]));
    }
    // No temporary of a save that did not happen is left beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), files.size());
}

void TestSecondCopy::oneLockPerSettingsFile()
{
    // Other settings (another base name, another folder) are another copy's business; the
    // same file by another name of its folder is the same.
    const InstanceLock first(path("mirasel.in4"));
    QCOMPARE(first.state(), InstanceLock::State::Held);
    QCOMPARE(InstanceLock(path("other.in4")).state(), InstanceLock::State::Held);
    QVERIFY(QDir().mkpath(path("elsewhere")));
    QCOMPARE(InstanceLock(path("elsewhere/mirasel.in4")).state(), InstanceLock::State::Held);
    QVERIFY(QFile::link(m_dir->path(), path("run/alias")));
    QCOMPARE(InstanceLock(path("run/alias/mirasel.in4")).state(),
             InstanceLock::State::HeldByAnother);
    QCOMPARE(InstanceLock(m_dir->path() + QStringLiteral("/./mirasel.in4")).state(),
             InstanceLock::State::HeldByAnother);
}

QTEST_MAIN(TestSecondCopy)
#include "tst_secondcopy.moc"
