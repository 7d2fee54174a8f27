#include "sound/mdlM_Tape.h"

#include "base/ApiLib.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechEngine.h"
#include "sound/frmVoiceAdjust.h"
#include "sound/mdlSndAPI.h"
#include "ticket/Zelk4Res.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace mdlM_Tape {

namespace {

Q_LOGGING_CATEGORY(lcTape, "mirasel.tape")

const QString UnsupportedSystem = QStringLiteral("Windows Vista");
const QString CaptionUsable = QStringLiteral("音合使用可");
const QString CaptionUnusable = QStringLiteral("音合使用不可");
const QString AdjustTitle = QStringLiteral("音声の調節");
// Larger files are not announcement data; they read as an unreadable file.
constexpr qint64 MaxTapeFileBytes = qint64(16) * 1024 * 1024;
const QString ReadingsFileName = QStringLiteral("readings.csv");
const QString UnreadableFile =
    QStringLiteral("cannot be read (missing, not a file, unreadable or over 16 MiB)");
const QString UnreadableFileJa = QStringLiteral("読めません（ない、ファイルでない、16 MiB 超）");
const QString NoEngineJa =
    QStringLiteral("音合使用不可：Open JTalk（open_jtalk、辞書、声）が見つかりません");
const QString NoFolderJa = QStringLiteral(
    "音合使用不可：合成した声を置くフォルダが作れません（$XDG_RUNTIME_DIR/mirasel-voice、"
    "~/.cache/mirasel-voice）");
// The frame's caption says why it is dark; the frame is narrow, so the rest is in its
// tooltip.
const QString CaptionNoFolder = QStringLiteral("音合：保存先なし");
const QString CaptionBadFile = QStringLiteral("音合：台本不良");
const QString CaptionNoFile = QStringLiteral("音合：台本なし");
// How often a wait for a channel to fall quiet looks.
constexpr int QuietPollMs = 5;
// The speech channel, beside the four sound channels that closing them leaves alone.
const QString VoiceSuffix = QStringLiteral("Voice");

struct Module
{
    TapePanel *panel = nullptr;
    std::function<JTalkSetup()> setupSource;
    QString voicePath;
    std::function<QString()> settingsFile;
    TapeDeck deck;
    std::unique_ptr<SpeechEngine> objVoice;
    bool bVoiceUse = false;
    QString whyNoVoice;
    QString userReadings;
    // A press's voice held back for its step chime, and the count of presses and stops, so
    // that what waits on an older one lets it go.
    bool holding = false;
    std::optional<QString> held;
    quint64 press = 0;
    // What the log was told last of each file, so that a reset of the same route says it
    // once, while a new fault (or the same one after a good load) is told again.
    QHash<QString, QString> reported;
};

Module &module()
{
    static Module m;
    return m;
}

std::optional<QByteArray> readTapeFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > MaxTapeFileBytes)
        return std::nullopt;
    QByteArray bytes = file.read(MaxTapeFileBytes + 1);
    file.close();
    if (bytes.size() > MaxTapeFileBytes)
        return std::nullopt;
    return bytes;
}

void report(const QString &path, const QString &message)
{
    Module &m = module();
    if (m.reported.value(path) == message)
        return;
    m.reported.insert(path, message);
    qCWarning(lcTape).noquote() << message;
}

// Every fault of the file, one line each, the first MaxFaults of them and a count of the
// rest.
QString faultList(const QString &path, const TapeFileContent &read)
{
    QStringList lines;
    for (const TapeFault &fault : read.faults)
        lines << QStringLiteral("%1:%2: %3").arg(path).arg(fault.line).arg(tapeFaultReason(fault));
    if (read.faultCount > int(read.faults.size()))
        lines << QStringLiteral("%1: %2 more faults not listed")
                     .arg(path)
                     .arg(read.faultCount - int(read.faults.size()));
    return lines.join(QLatin1Char('\n'));
}

// The user's readings, with the route folder's over them: a folder's data knows its own
// places (本町 is ホンマチ in one town and ホンチョウ in the next). An empty folder is the
// working folder, where the tapes are then read from. Without replan the route's plan is
// left to the caller, which plans a new one right after.
void applyReadings(const std::optional<QString> &routeFolder, bool replan = true)
{
    Module &m = module();
    if (!m.objVoice)
        return;
    Readings readings = Readings::load(userReadingsPath());
    if (routeFolder)
        readings.merge(Readings::load(ApiLib::JoinPath(*routeFolder, ReadingsFileName)));
    m.objVoice->setReadings(readings, replan);
}

void planRoute()
{
    Module &m = module();
    if (!m.objVoice)
        return;
    QStringList texts;
    texts.reserve(m.deck.count());
    for (qint32 n = 1; n <= m.deck.count(); ++n)
        texts << m.deck.text(n);
    m.objVoice->setPlan(texts, m.deck.pos());
}

void playStep(const TapeStep &step)
{
    Module &m = module();
    if (m.objVoice)
        m.objVoice->setPlanPosition(step.pos);
    if (!step.speak)
        return;
    if (!step.soundFile.isEmpty()) {
        levelChimes(true);
        mdlSndAPI::SndPlay(step.soundFile, step.soundAlias, step.soundSync ? 1 : 0, 0);
        levelChimes(false);
    }
    TapeSpeak(step.pos);
}

PreAnnounceSettings currentSettings()
{
    Module &m = module();
    return m.panel ? m.panel->preAnnounceSettings() : PreAnnounceSettings{};
}

} // namespace

void setPanel(TapePanel *panel)
{
    module().panel = panel;
}

void setEngineSetupSource(std::function<JTalkSetup()> source)
{
    module().setupSource = std::move(source);
}

void setSettingsFileSource(std::function<QString()> source)
{
    module().settingsFile = std::move(source);
}

void setVoiceSettingsPath(const QString &path)
{
    module().voicePath = path;
}

QString voiceSettingsPath()
{
    const Module &m = module();
    if (!m.voicePath.isEmpty())
        return m.voicePath;
    if (!m.settingsFile)
        return {};
    const QFileInfo settings(m.settingsFile());
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral("-voice.ini"));
}

void setUserReadingsPath(const QString &path)
{
    module().userReadings = path;
}

QString userReadingsPath()
{
    const Module &m = module();
    if (!m.userReadings.isEmpty())
        return m.userReadings;
    return ApiLib::JoinPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                            ReadingsFileName);
}

void TapeInit()
{
    Module &m = module();
    m.objVoice.reset();
    bool created = false;
    if (Zelk4Res::GetOsInfo() != UnsupportedSystem) {
        const JTalkSetup setup = m.setupSource ? m.setupSource() : JTalkSetup::find();
        if (setup.usable()) {
            // The engine's thread and child processes end with the application object, not
            // among the static destructors after it, whatever way the program ends.
            static const bool releaseAtExit = [] {
                qAddPostRoutine(TapeRelease);
                return true;
            }();
            Q_UNUSED(releaseAtExit);
            m.objVoice = std::make_unique<SpeechEngine>(setup);
            m.objVoice->setAlias(ApiLib::ProgramBaseName() + VoiceSuffix);
            if (!m.objVoice->usable()) {
                // The engine is there, but no folder can hold what it makes.
                qCWarning(lcTape).noquote()
                    << "speech is off: no private folder for the synthesised voice";
                m.objVoice.reset();
                m.bVoiceUse = false;
                m.whyNoVoice = NoFolderJa;
                if (m.panel) {
                    m.panel->setTapeFrameToolTip(m.whyNoVoice);
                    m.panel->setTapeFrameCaption(CaptionNoFolder);
                    m.panel->setTapeFrameEnabled(false);
                }
                return;
            }
            m.objVoice->setParams(m.panel ? m.panel->storedVoice()
                                          : VoiceParams::load(voiceSettingsPath()));
            applyReadings(std::nullopt);
            created = true;
        }
    }
    m.bVoiceUse = created;
    m.whyNoVoice = created ? QString() : NoEngineJa;
    if (m.panel) {
        m.panel->setTapeFrameToolTip(m.whyNoVoice);
        m.panel->setTapeFrameCaption(created ? CaptionUsable : CaptionUnusable);
        m.panel->setTapeFrameEnabled(created);
    }
}

void TapeLoad(const QString &strDir, const QString &strRoute)
{
    Module &m = module();
    if (Zelk4Res::GetOsInfo() == UnsupportedSystem)
        return;
    const QString path = TapeFilePath(strDir, strRoute);
    const std::optional<QByteArray> bytes = readTapeFile(path);
    const bool loaded = m.deck.load(bytes);
    applyReadings(strDir, false);
    // Whatever the load left is what the buttons step through; its texts are the plan.
    planRoute();
    if (!loaded) {
        const TapeFileContent &read = m.deck.lastRead();
        report(path,
               bytes ? faultList(path, read) : QStringLiteral("%1: %2").arg(path, UnreadableFile));
        if (m.panel) {
            const QString name = QFileInfo(path).fileName();
            QStringList tip;
            if (!bytes)
                tip << QStringLiteral("%1：%2").arg(name, UnreadableFileJa);
            for (const TapeFault &fault : read.faults)
                tip << QStringLiteral("%1 の %2 行目：%3")
                           .arg(name)
                           .arg(fault.line)
                           .arg(tapeFaultReasonJa(fault));
            if (read.faultCount > int(read.faults.size()))
                tip << QStringLiteral("ほか %1 件").arg(read.faultCount - int(read.faults.size()));
            m.panel->setTapeFrameToolTip(CaptionUnusable + QStringLiteral("：") +
                                         tip.join(QLatin1Char('\n')));
            if (m.bVoiceUse)
                m.panel->setTapeFrameCaption(bytes ? CaptionBadFile : CaptionNoFile);
            m.panel->setTapeFrameEnabled(false);
        }
        return;
    }
    m.reported.remove(path);
    if (m.panel)
        m.panel->setTapeFrameToolTip(m.bVoiceUse ? QString() : m.whyNoVoice);
    if (m.bVoiceUse && m.panel) {
        m.panel->setTapeFrameCaption(CaptionUsable);
        m.panel->setTapeFrameEnabled(true);
        m.panel->enableTapeButtons();
    }
}

void TapeSpeak(qint32 nPos)
{
    Module &m = module();
    if (!m.objVoice)
        return;
    // Every request is preceded by a stop. The speech object's old "stop once more" check
    // has no counterpart: a request here never leaves anything sounding that a second stop
    // would end (a failed synthesis stays silent by itself).
    m.objVoice->stop();
    ++m.press;
    if (m.holding) {
        m.held = m.deck.text(nPos);
        return;
    }
    m.objVoice->speak(m.deck.text(nPos));
}

VoiceParams::StepChime stepChimeOrder()
{
    const Module &m = module();
    return m.objVoice ? m.objVoice->params().stepChime : VoiceParams::StepChime::WithVoice;
}

void levelChimes(bool on)
{
    const Module &m = module();
    std::optional<double> level;
    if (on && m.objVoice)
        if (const std::optional<double> voice = m.objVoice->voiceLevelDb())
            level = *voice + m.objVoice->params().chimeLevelDb;
    for (const char *suffix : {"S2", "S3"})
        SoundOutput::instance().setLevel(ApiLib::ProgramBaseName() + QLatin1String(suffix), level);
}

void holdSpeech()
{
    Module &m = module();
    m.holding = true;
    m.held.reset();
}

namespace {

// Calls fn once the channel has stopped playing, looking every few ms (the mixer's own
// pace, which a loaded machine may slow, decides; a timer of the sound's length would not),
// for at most its length and some; unless a stop or another press came first.
void whenQuiet(const QString &alias, quint64 press, std::function<void()> fn)
{
    Module &m = module();
    if (!m.objVoice)
        return;
    const SoundOutput::ChannelInfo info = SoundOutput::instance().channelInfo(alias);
    if (!info.playing) {
        fn();
        return;
    }
    auto *timer = new QTimer(m.objVoice.get());
    QElapsedTimer *since = new QElapsedTimer;
    since->start();
    const qint64 bound = qint64(info.lengthMs) + 3000;
    timer->setInterval(QuietPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, since, alias, press, fn, bound] {
        const bool stillPlaying = SoundOutput::instance().channelInfo(alias).playing;
        if (module().press != press || !stillPlaying || since->elapsed() > bound) {
            const bool go = module().press == press;
            timer->stop();
            timer->deleteLater();
            delete since;
            if (go)
                fn();
        }
    });
    timer->start();
}

} // namespace

void releaseSpeech(const QString &waitFor)
{
    Module &m = module();
    m.holding = false;
    if (!m.held || !m.objVoice)
        return;
    const QString text = *m.held;
    m.held.reset();
    if (waitFor.isEmpty()) {
        m.objVoice->speak(text);
        return;
    }
    whenQuiet(waitFor, m.press, [text] {
        if (SpeechEngine *engine = module().objVoice.get())
            engine->speak(text);
    });
}

void afterVoice(std::function<void()> fn)
{
    Module &m = module();
    if (!m.objVoice) {
        fn();
        return;
    }
    SpeechEngine *engine = m.objVoice.get();
    // Waits for the voice of this press to start, then for it to end; a failed synthesis
    // ends the wait at once.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    auto failed = std::make_shared<QMetaObject::Connection>();
    auto done = [waiting, failed] {
        QObject::disconnect(*waiting);
        QObject::disconnect(*failed);
    };
    const quint64 press = m.press;
    *waiting = QObject::connect(engine, &SpeechEngine::speakingStarted, engine,
                                [engine, fn, press, done](const QString &) {
                                    done();
                                    whenQuiet(engine->soundingAlias(), press, fn);
                                });
    *failed = QObject::connect(engine, &SpeechEngine::synthesisFinished, engine,
                               [fn, press, done](const QString &, bool ok) {
                                   if (ok)
                                       return;
                                   done();
                                   if (module().press == press)
                                       fn();
                               });
}

void TapeNext()
{
    playStep(module().deck.next(currentSettings()));
}

void TapeBack()
{
    playStep(module().deck.back(currentSettings()));
}

void TapeStop()
{
    Module &m = module();
    ++m.press;
    m.holding = false;
    m.held.reset();
    if (m.objVoice)
        m.objVoice->stop();
}

void TapeAdjust()
{
    Module &m = module();
    if (!m.objVoice)
        return;
    QWidget *owner = m.panel ? m.panel->tapeDialogOwner() : nullptr;
    frmVoiceAdjust dialog(*m.objVoice, owner);
    dialog.setWindowTitle(AdjustTitle);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const VoiceParams chosen = dialog.chosenParams();
    // OK without a change: nothing to make again, nothing to write.
    if (m.objVoice->resolved(chosen) == m.objVoice->params())
        return;
    m.objVoice->setParams(chosen);
    if (m.panel)
        m.panel->keepVoice(chosen);
    else
        chosen.save(voiceSettingsPath());
}

void TapeRelease()
{
    module().objVoice.reset();
}

qint32 GetTapePos()
{
    return module().deck.pos();
}

qint32 GetTapeCount()
{
    return module().deck.count();
}

qint16 GetTapeStep(qint32 n)
{
    return module().deck.step(n);
}

qint16 GetTapeSnd(qint32 n)
{
    return module().deck.snd(n);
}

bool bVoiceUse()
{
    return module().bVoiceUse;
}

SpeechEngine *engine()
{
    return module().objVoice.get();
}

} // namespace mdlM_Tape
