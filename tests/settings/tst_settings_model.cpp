#include "SettingsFixture.h"
#include "settings/Settings.h"
#include "settings/SettingsCodec.h"

#include <QDate>
#include <QSignalSpy>
#include <QtTest>

using namespace mdlIniIoEx;

class TestSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesNameTheirParts_data();
    void changesNameTheirParts();
    void theSameValueIsNoChange();
    void defaultsHoldTodayAsTheFixedDate();
    void takeStopsAtTheRefusalWithTheStepsBeforeIt();
};

void TestSettingsModel::changesNameTheirParts_data()
{
    using Edit = std::function<void(SettingsFile &)>;
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("parts");
    QTest::newRow("a folder") << Edit([](SettingsFile &f) { f.Folder.FareDataDir = "/運賃"; })
                              << int(Settings::Folders);
    QTest::newRow("a sound and a strip colour") << Edit([](SettingsFile &f) {
        f.Sound.StepSound = "s.wav";
        f.Chimei.TsugiwaColor = 1;
    }) << int(Settings::Sounds | Settings::ChimeiPart);
    QTest::newRow("the panel's slider")
        << Edit([](SettingsFile &f) { f.Ctrl.ScrollSpeed = 9; }) << int(Settings::Ctrl);
    QTest::newRow("a custom colour")
        << Edit([](SettingsFile &f) { f.CustColors[3] = 7; }) << int(Settings::CustColours);
}

void TestSettingsModel::changesNameTheirParts()
{
    using Edit = std::function<void(SettingsFile &)>;
    QFETCH(Edit, edit);
    QFETCH(int, parts);
    Settings s;
    QSignalSpy changes(&s, &Settings::changed);
    s.change(edit);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(int(changes[0][0].value<Settings::Parts>()), parts);
}

void TestSettingsModel::theSameValueIsNoChange()
{
    Settings s;
    QSignalSpy changes(&s, &Settings::changed);
    s.setValue<&PanelInfo::SeiriNumAuto>(qint16(1));
    s.setFile(s.file());
    QCOMPARE(changes.size(), 0);
    s.setValue<&SoundInfo::StepSoundColumn>(qint16(7));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(s.StepSoundColumn(), 7);
}

void TestSettingsModel::defaultsHoldTodayAsTheFixedDate()
{
    const Settings s;
    QCOMPARE(s.SeiriFixedDate(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(s.SeiriDateMode(), 0);
    QCOMPARE(s.StepSoundSync(), false);
    QCOMPARE(s.PreAnnounceSync(), true);
    QCOMPARE(s.TsugiwaMode(), -1);
}

void TestSettingsModel::takeStopsAtTheRefusalWithTheStepsBeforeIt()
{
    // A refused strip list: the folders and digits are taken, the sounds after it keep their
    // defaults, and the steps seen are those before the refusal, each with what was taken
    // up to it.
    SettingsFile loaded = decodeSettings(SettingsFixture::fullFile()).file;
    loaded.Chimei.TsugiwaMode = 3;
    Settings s;
    QList<SettingStep> steps;
    QStringList fareDirAtStep;
    const ErrInfo e = s.takeOptions(loaded, [&](SettingStep step) {
        steps.append(step);
        fareDirAtStep.append(s.FareDataDir());
    });
    QCOMPARE(e.Number, ErrNo::InvalidPropertyValue);
    QCOMPARE(steps,
             (QList<SettingStep>{SettingStep::BacklightPicture, SettingStep::PreviewColours}));
    QCOMPARE(fareDirAtStep, QStringList(2, loaded.Folder.FareDataDir));
    QCOMPARE(s.InfoColumnIndex(), int(loaded.DegitColor.InfoColumnIndex));
    QCOMPARE(s.ChimeiBackColor(), loaded.Chimei.ChimeiBackColor);
    QCOMPARE(s.TsugiwaMode(), -1);
    QCOMPARE(s.RouteSetSound(), QString());
    // What the file holds outside the dialog's rows is not the take's business.
    QCOMPARE(s.file().Ctrl, Settings::defaults().Ctrl);
}

QTEST_GUILESS_MAIN(TestSettingsModel)
#include "tst_settings_model.moc"
