#include "SoundFixtures.h"
#include "base/ApiLib.h"
#include "sound/SoundOutput.h"
#include "sound/mdlSndAPI.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <SDL2/SDL_mixer.h>

#include <atomic>

using namespace SoundFixtures;

namespace {

// How long a wait on the mixer's output may take before it counts as never. The dummy
// driver mixes in real time only while its thread gets a core: on a loaded two-core
// machine a 700 ms sound has taken over five seconds to come out.
constexpr int OutputBound = 30000;

// What left the mixer since the last reset.
struct OutputMeter
{
    std::atomic<qint64> frames{0};
    std::atomic<qint64> soundFrames{0}; // frames with any sample off zero
    std::atomic<int> peak{0};

    void reset()
    {
        frames = 0;
        soundFrames = 0;
        peak = 0;
    }

    void observe(const qint16 *samples, int count, int channels)
    {
        int blockPeak = 0;
        qint64 sounding = 0;
        for (int f = 0; f < count; ++f) {
            bool any = false;
            for (int c = 0; c < channels; ++c) {
                const int v = std::abs(int(samples[f * channels + c]));
                blockPeak = std::max(blockPeak, v);
                any = any || v != 0;
            }
            sounding += any ? 1 : 0;
        }
        soundFrames += sounding;
        int old = peak;
        while (blockPeak > old && !peak.compare_exchange_weak(old, blockPeak)) {
        }
        frames += count;
    }
};

OutputMeter meter;

const QString S1 = QStringLiteral("S1");
const QString S2 = QStringLiteral("S2");
const QString S3 = QStringLiteral("S3");

QString aliasOf(const QString &suffix)
{
    return ApiLib::ProgramBaseName() + suffix;
}

SoundOutput::ChannelInfo channel(const QString &suffix)
{
    return SoundOutput::instance().channelInfo(aliasOf(suffix));
}

bool haveSoundFont()
{
    return QFileInfo(SoundOutput::defaultSoundFontPath()).isFile();
}

// Threads of SDL's audio output in this process: each one wakes up at every mixed block.
int sdlAudioThreads()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("SDLAudio"))
            ++n;
    }
    return n;
}

// Notes one after another, one a quarter note (0.5 s), for a tune of the given length.
QByteArray tuneOfSeconds(int seconds, int firstKey = 60)
{
    QList<Note> notes;
    for (int i = 0; i < seconds * 2; ++i)
        notes.append({i * 480, 480, firstKey + i % 12, 100});
    return smf(notes);
}

} // namespace

class TestSndApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aliasIsProgramNameAndSuffix_data();
    void aliasIsProgramNameAndSuffix();
    void newSoundCutsOffTheOneOnItsChannel();
    void channelsOverlap();
    void synchronousPlayReturnsAfterTheEnd();
    void asynchronousPlayReturnsAtOnce();
    void synchronousPlayEndsWhenTheOutputStalls();
    void closeAllSilencesEveryChannel();

    void fileEndingChoosesTheDevice_data();
    void fileEndingChoosesTheDevice();
    void unknownEndingLeavesTheChannelClosed();
    void emptyOrMissingNameSendsNothing_data();
    void emptyOrMissingNameSendsNothing();

    void waveWithWrongRiffSizePlays();
    void damagedFilesAreSilent_data();
    void damagedFilesAreSilent();
    void japanesePathsPlay_data();
    void japanesePathsPlay();
    void midiWithoutSoundFontIsSilent();
    void changedMidiFileIsRenderedAgain();

    void sampleSoundsSound_data();
    void sampleSoundsSound();

    void noAudioDeviceIsSilent();

    void deviceSleepsAfterAQuietSpell();
    void deviceSleepsWhenTheSpellEnds_data();
    void deviceSleepsWhenTheSpellEnds();
    void nextSoundWakesTheDevice();
    void stayingAwakeKeepsTheDeviceMixing();

    void midiNamedInAdvanceIsRenderedInTheBackground_data();
    void midiNamedInAdvanceIsRenderedInTheBackground();
    void changedMidiFileIsNoLongerReady();
    void playDuringABackgroundRenderGetsTheSynthesizer();

private:
    QString fixture(const QString &name, const QByteArray &bytes);
    // Waits until a tenth of a second has been mixed since the reset.
    bool mixedAWhile();

    QTemporaryDir m_dir;
    QString m_program;
    QString m_loud;  // 3 s at level 12000
    QString m_quiet; // 3 s at level 2000
    QString m_level; // 3 s at level 8000
    QString m_other; // another 3 s at level 8000
    QList<int> m_sleeps;
};

QString TestSndApi::fixture(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFile(path, bytes))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

bool TestSndApi::mixedAWhile()
{
    const qint64 tenth = SoundOutput::instance().sampleRate() / 10;
    return QTest::qWaitFor([tenth] { return meter.frames >= tenth; }, 3000);
}

void TestSndApi::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("mirasel"));
    ApiLib::setProgramFilePath(m_program);
    SoundOutput::instance().setPostMixObserver(
        [](const qint16 *s, int frames, int channels) { meter.observe(s, frames, channels); });
    // The meter counts silence too, as a recording would: the tests that put the device
    // to sleep say so themselves.
    SoundOutput::instance().setStayAwake(true);
    m_loud = fixture(QStringLiteral("loud.wav"), wav(level(12000, 3000)));
    m_quiet = fixture(QStringLiteral("quiet.wav"), wav(level(2000, 3000)));
    m_level = fixture(QStringLiteral("level.wav"), wav(level(8000, 3000)));
    m_other = fixture(QStringLiteral("other.wav"), wav(level(8000, 3000)));
}

void TestSndApi::init()
{
    // Every test starts hearing nothing of the tests before it: the meter is cleared and
    // only then does the plain observer (or a test's own) look at the output.
    meter.reset();
    SoundOutput::instance().setPostMixObserver(
        [](const qint16 *s, int frames, int channels) { meter.observe(s, frames, channels); });
}

void TestSndApi::cleanup()
{
    mdlSndAPI::SndCloseAll();
    ApiLib::setProgramFilePath(m_program);
    mdlSndAPI::SndCloseAll();
    ApiLib::setSleepHook({});
    SoundOutput::instance().setSoundFontPath(SoundOutput::defaultSoundFontPath());
    SoundOutput::instance().setQuietSpellMs(SoundOutput::DefaultQuietSpellMs);
    SoundOutput::instance().setStayAwake(true);
}

void TestSndApi::aliasIsProgramNameAndSuffix_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("alias");
    QTest::newRow("mirasel S1") << "mirasel"
                                << "S1"
                                << "miraselS1";
    QTest::newRow("extension dropped") << "fare.exe"
                                       << "S2"
                                       << "fareS2";
    QTest::newRow("Japanese name") << "運賃表示器"
                                   << "S3"
                                   << "運賃表示器S3";
}

void TestSndApi::aliasIsProgramNameAndSuffix()
{
    QFETCH(QString, program);
    QFETCH(QString, suffix);
    QFETCH(QString, alias);
    ApiLib::setProgramFilePath(m_dir.filePath(program));
    mdlSndAPI::SndPlay(m_level, suffix, 0, 0);
    const auto info = SoundOutput::instance().channelInfo(alias);
    QVERIFY(info.open);
    QCOMPARE(info.fileName, m_level);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 7000, OutputBound);

    mdlSndAPI::SndCloseAll();
    QVERIFY(!SoundOutput::instance().channelInfo(alias).open);
}

void TestSndApi::newSoundCutsOffTheOneOnItsChannel()
{
    meter.reset();
    mdlSndAPI::SndPlay(m_loud, S1, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 11000, OutputBound);

    mdlSndAPI::SndPlay(m_quiet, S1, 0, 0);
    meter.reset();
    QVERIFY(mixedAWhile());
    // Only the new sound is heard: no trace of the loud one.
    QVERIFY2(meter.peak < 4000, qPrintable(QString::number(meter.peak)));
    QVERIFY(meter.peak >= 1500);
    QCOMPARE(channel(S1).fileName, m_quiet);
    QVERIFY(channel(S1).playing);
}

void TestSndApi::channelsOverlap()
{
    meter.reset();
    mdlSndAPI::SndPlay(m_level, S1, 0, 0);
    mdlSndAPI::SndPlay(m_other, S2, 0, 0);
    // The two levels add up in the output while both sound.
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 14000, OutputBound);
    QVERIFY(channel(S1).playing);
    QVERIFY(channel(S2).playing);

    // A third channel starting leaves both running.
    mdlSndAPI::SndPlay(m_quiet, S3, 0, 0);
    meter.reset();
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 16500, OutputBound);
    QVERIFY(channel(S1).playing && channel(S2).playing && channel(S3).playing);
}

void TestSndApi::synchronousPlayReturnsAfterTheEnd()
{
    const QString shortSound = fixture(QStringLiteral("short.wav"), wav(level(6000, 250)));
    ApiLib::setSleepHook([this](int ms) { m_sleeps.append(ms); });
    m_sleeps.clear();
    meter.reset();
    mdlSndAPI::SndPlay(shortSound, S2, 1, 150);

    // By the time the call returns the whole sound has left the mixer, and only then the
    // pause follows.
    const qint64 soundFrames = qint64(SoundOutput::instance().sampleRate()) * 250 / 1000;
    QVERIFY2(meter.soundFrames >= soundFrames * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(meter.soundFrames).arg(soundFrames)));
    QVERIFY(channel(S2).open);
    QVERIFY(!channel(S2).playing);
    QCOMPARE(m_sleeps, QList<int>{150});
}

void TestSndApi::asynchronousPlayReturnsAtOnce()
{
    ApiLib::setSleepHook([this](int ms) { m_sleeps.append(ms); });
    m_sleeps.clear();
    meter.reset();
    mdlSndAPI::SndPlay(m_level, S2, 0, 150);
    const qint64 soundFramesOnReturn = meter.soundFrames;

    QVERIFY(channel(S2).playing);
    QVERIFY(soundFramesOnReturn < qint64(SoundOutput::instance().sampleRate()));
    // The pause after a play belongs to synchronous plays; here the processor is only yielded.
    QCOMPARE(m_sleeps, QList<int>{0});
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 7000, OutputBound);
}

void TestSndApi::synchronousPlayEndsWhenTheOutputStalls()
{
    // As soon as this sound is heard its channel freezes, as a stuck device would leave
    // it. The freeze waits for a block that carries the sound itself: a peak left in the
    // meter by an earlier test, or a sound still fading out, must not freeze the output
    // before this sound has started (the play would then run normally to its end).
    const QString sound = fixture(QStringLiteral("stall.wav"), wav(level(6000, 300)));
    std::atomic<bool> frozen{false};
    SoundOutput::instance().setPostMixObserver(
        [&frozen](const qint16 *s, int frames, int channels) {
            meter.observe(s, frames, channels);
            if (frozen)
                return;
            for (int i = 0; i < frames * channels; ++i) {
                if (std::abs(int(s[i])) >= 5000) {
                    frozen = true;
                    Mix_Pause(-1);
                    return;
                }
            }
        });
    mdlSndAPI::SndPlay(sound, S2, 1, 0);

    // The call came back although the sound never reached its end.
    const bool stillPlaying = channel(S2).playing;
    Mix_Resume(-1);
    SoundOutput::instance().setPostMixObserver(
        [](const qint16 *s, int frames, int channels) { meter.observe(s, frames, channels); });
    QVERIFY(frozen);
    QVERIFY(stillPlaying);
}

void TestSndApi::closeAllSilencesEveryChannel()
{
    meter.reset();
    mdlSndAPI::SndPlay(m_level, S1, 0, 0);
    mdlSndAPI::SndPlay(m_other, S2, 0, 0);
    mdlSndAPI::SndPlay(m_quiet, S3, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 16500, OutputBound);

    mdlSndAPI::SndCloseAll();
    meter.reset();
    QVERIFY(mixedAWhile());
    QCOMPARE(meter.peak.load(), 0);
    for (const QString &suffix : {S1, S2, S3})
        QVERIFY(!channel(suffix).open);
}

void TestSndApi::fileEndingChoosesTheDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("midi");
    QTest::addColumn<bool>("plays");
    QTest::newRow(".wav") << "a.wav" << false << true;
    QTest::newRow(".Wav") << "b.Wav" << false << true;
    QTest::newRow(".WAV") << "c.WAV" << false << true;
    QTest::newRow(".wave reads AVE") << "d.wave" << false << false;
    QTest::newRow("bare name wav") << "wav" << false << true;
    QTest::newRow("blank after .wav") << "e.wav " << false << false;
    QTest::newRow(".mid") << "f.mid" << true << true;
    QTest::newRow(".MID") << "g.MID" << true << true;
    QTest::newRow(".midi reads IDI") << "h.midi" << true << false;
    QTest::newRow(".wav.txt") << "i.wav.txt" << false << false;
}

void TestSndApi::fileEndingChoosesTheDevice()
{
    QFETCH(QString, name);
    QFETCH(bool, midi);
    QFETCH(bool, plays);
    if (midi && !haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    const QByteArray bytes = midi ? smf({{0, 960, 72, 110}}) : wav(level(7000, 1000));
    const QString path = fixture(QStringLiteral("ending/") + name, bytes);

    meter.reset();
    mdlSndAPI::SndPlay(path, S2, 0, 0);
    QCOMPARE(channel(S2).open, plays);
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 1000, OutputBound);
    } else {
        QVERIFY(mixedAWhile());
        QCOMPARE(meter.peak.load(), 0);
    }
}

void TestSndApi::unknownEndingLeavesTheChannelClosed()
{
    const QString text = fixture(QStringLiteral("notes.txt"), QByteArray("not a sound\n"));
    meter.reset();
    mdlSndAPI::SndPlay(m_loud, S1, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 11000, OutputBound);

    // The channel is closed before the ending is looked at, so the old sound stops too.
    mdlSndAPI::SndPlay(text, S1, 0, 0);
    meter.reset();
    QVERIFY(mixedAWhile());
    QCOMPARE(meter.peak.load(), 0);
    QVERIFY(!channel(S1).open);
}

void TestSndApi::emptyOrMissingNameSendsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing file") << QStringLiteral("no-such-sound.wav");
    QTest::newRow("a folder") << QStringLiteral(".");
}

void TestSndApi::emptyOrMissingNameSendsNothing()
{
    QFETCH(QString, name);
    const QString path = name.isEmpty() ? name : m_dir.filePath(name);
    meter.reset();
    mdlSndAPI::SndPlay(m_loud, S1, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 11000, OutputBound);

    // Nothing is sent at all: the sound already on the channel plays on.
    mdlSndAPI::SndPlay(path, S1, 1, 0);
    meter.reset();
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 11000, OutputBound);
    QCOMPARE(channel(S1).fileName, m_loud);
}

void TestSndApi::waveWithWrongRiffSizePlays()
{
    // Writers that stream leave the outer size unset; only a data chunk shorter than it claims
    // counts as damage.
    QByteArray bytes = wav(level(7000, 500));
    bytes.replace(4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    const QString path = fixture(QStringLiteral("riffsize.wav"), bytes);
    meter.reset();
    mdlSndAPI::SndPlay(path, S2, 0, 0);
    QVERIFY(channel(S2).open);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 6000, OutputBound);
}

void TestSndApi::damagedFilesAreSilent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = wav(level(7000, 1000));
    QByteArray badFormat = good;
    badFormat[20] = 0x55; // an audio format nobody decodes
    const QByteArray tune = smf({{0, 480, 60, 100}});
    QByteArray noTrack = tune;
    noTrack.replace(14, 4, "XTrk");
    QByteArray garbageTrack = tune.left(22);
    garbageTrack.append(QByteArray(tune.size() - 22, char(0xF7)));
    // A 44-byte file whose data chunk claims 4 GB: the mixer would allocate that much.
    QByteArray claims4G = good.left(44);
    claims4G.replace(40, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
    // Twice the longest sound held, honestly stored: 8 kHz mono 8-bit, 600 s.
    QByteArray tooLong = good.left(44);
    tooLong.replace(22, 2, QByteArray("\x01\x00", 2));
    tooLong.replace(24, 4, QByteArray("\x40\x1F\x00\x00", 4));
    tooLong.replace(28, 4, QByteArray("\x40\x1F\x00\x00", 4));
    tooLong.replace(32, 2, QByteArray("\x01\x00", 2));
    tooLong.replace(34, 2, QByteArray("\x08\x00", 2));
    tooLong.replace(40, 4, QByteArray("\x00\x3E\x49\x00", 4)); // 4 800 000 bytes
    tooLong.append(QByteArray(4800000, char(0xC0)));
    // Chunks out of order: data before its format.
    QByteArray dataFirst = good.left(12) + good.mid(36) + good.mid(12, 24);
    // A whole, honest file of 44 s, but larger than any sound file the program reads
    // (8 channels of 32-bit float at 48 kHz).
    QByteArray over64M = good.left(44);
    over64M.replace(20, 2, QByteArray("\x03\x00", 2));
    over64M.replace(22, 2, QByteArray("\x08\x00", 2));
    over64M.replace(24, 4, QByteArray("\x80\xBB\x00\x00", 4));
    over64M.replace(28, 4, QByteArray("\x00\xDC\x05\x00", 4));
    over64M.replace(32, 2, QByteArray("\x20\x00", 2));
    over64M.replace(34, 2, QByteArray("\x20\x00", 2));
    const qsizetype over64MData = (qsizetype(65) << 20) - 44;
    over64M.replace(40, 4,
                    QByteArray::fromRawData(reinterpret_cast<const char *>(&over64MData), 4));
    over64M.append(QByteArray(over64MData, '\0'));
    QTest::newRow("data chunk claims 4 GB") << "huge.wav" << claims4G;
    QTest::newRow("larger than 64 MB") << "big.wav" << over64M;
    QTest::newRow("600 s of 8 kHz") << "long.wav" << tooLong;
    QTest::newRow("data before format") << "order.wav" << dataFirst;
    QTest::newRow("truncated wav") << "cut.wav" << good.left(44 + 100);
    QTest::newRow("header only wav") << "header.wav" << good.left(44);
    QTest::newRow("unknown wave format") << "format.wav" << badFormat;
    QTest::newRow("text named .wav") << "text.wav" << QByteArray("hello, not a sound\n");
    QTest::newRow("empty .wav") << "empty.wav" << QByteArray();
    QTest::newRow("MIDI named .wav") << "tune.wav" << smf({{0, 480, 60, 100}});
    QTest::newRow("empty .mid") << "empty.mid" << QByteArray();
    QTest::newRow("text named .mid") << "text.mid" << QByteArray("MThd? no, just text here\n");
    QTest::newRow("wave named .mid") << "wave.mid" << good;
    QTest::newRow("header only .mid") << "header.mid" << smf({}).left(14);
    QTest::newRow("no track chunk") << "notrack.mid" << noTrack;
    QTest::newRow("garbage track") << "garbage.mid" << garbageTrack;
    // Found by fuzzing: a chunk claiming 4 GB after the header made the synthesizer's
    // reader spin for ever inside the first block.
    QTest::newRow("chunk past the end")
        << "spin.mid"
        << QByteArray::fromBase64("TVRoZAAAAAYAAAABAf8qAP//////////////////////////////////////////"
                                  "////////////////////////////////////////////////////wADgTVRyAAAA"
                                  "NABRAAD/LwA=");
    // A track whose event runs past its chunk, and one with a tempo of 0.
    // The track chunk ends two bytes early, inside its closing meta event.
    QByteArray cutEvent = tune.left(18);
    appendBe32(cutEvent, quint32(tune.size() - 22 - 2));
    cutEvent.append(tune.mid(22));
    QByteArray zeroTempo("MThd");
    appendBe32(zeroTempo, 6);
    appendBe16(zeroTempo, 0);
    appendBe16(zeroTempo, 1);
    appendBe16(zeroTempo, 96);
    const QByteArray zeroTempoTrack =
        QByteArray::fromHex("00ff510300000000903c40608000803c0000ff2f00");
    zeroTempo.append("MTrk");
    appendBe32(zeroTempo, quint32(zeroTempoTrack.size()));
    zeroTempo.append(zeroTempoTrack);
    QTest::newRow("event past its chunk") << "cut.mid" << cutEvent;
    QTest::newRow("tempo of 0") << "tempo0.mid" << zeroTempo;
    QTest::newRow("damaged, Japanese name") << "壊れた音声/チャイム.wav" << good.left(60);
}

void TestSndApi::damagedFilesAreSilent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = fixture(QStringLiteral("damaged/") + name, bytes);
    ApiLib::setSleepHook([this](int ms) { m_sleeps.append(ms); });
    m_sleeps.clear();

    // Synchronous, so a play that could not end would hang here.
    mdlSndAPI::SndPlay(path, S2, 1, 25);
    meter.reset();
    QVERIFY(mixedAWhile());
    QCOMPARE(meter.peak.load(), 0);
    QVERIFY(!channel(S2).open);
    // The caller's step goes on as if the sound had played, pause included.
    QCOMPARE(m_sleeps, QList<int>{25});
}

void TestSndApi::japanesePathsPlay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("midi");
    QTest::newRow("wav") << QStringLiteral("音声　データ/発車チャイム.wav") << false;
    QTest::newRow("mid") << QStringLiteral("音声　データ/案内チャイム.mid") << true;
}

void TestSndApi::japanesePathsPlay()
{
    QFETCH(QString, name);
    QFETCH(bool, midi);
    if (midi && !haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    const QString path = fixture(name, midi ? smf({{0, 480, 76, 110}}) : wav(tone(660, 9000, 800)));
    meter.reset();
    mdlSndAPI::SndPlay(path, S3, 0, 0);
    QVERIFY(channel(S3).open);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 1000, OutputBound);
}

void TestSndApi::midiWithoutSoundFontIsSilent()
{
    const QString path = fixture(QStringLiteral("nofont.mid"), smf({{0, 960, 67, 110}}));
    SoundOutput::instance().setSoundFontPath(m_dir.filePath(QStringLiteral("none.sf2")));
    mdlSndAPI::SndPlay(path, S3, 1, 0);
    meter.reset();
    QVERIFY(mixedAWhile());
    QCOMPARE(meter.peak.load(), 0);
    QVERIFY(!channel(S3).open);

    // A WAV still plays meanwhile.
    mdlSndAPI::SndPlay(m_level, S2, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 7000, OutputBound);
}

void TestSndApi::changedMidiFileIsRenderedAgain()
{
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    const QString path = fixture(QStringLiteral("changing.mid"), smf({{0, 240, 72, 110}}));
    mdlSndAPI::SndPlay(path, S3, 0, 0);
    const int shortMs = channel(S3).lengthMs;
    QVERIFY(shortMs > 0);

    // Same name, new content: the next play is the new tune, not the remembered one.
    fixture(QStringLiteral("changing.mid"), smf({{0, 480, 72, 110},
                                                 {480, 480, 74, 110},
                                                 {960, 480, 76, 110},
                                                 {1440, 480, 77, 110},
                                                 {1920, 480, 79, 110}}));
    mdlSndAPI::SndPlay(path, S3, 0, 0);
    QVERIFY2(channel(S3).lengthMs >= shortMs + 1500,
             qPrintable(QStringLiteral("%1 then %2 ms").arg(shortMs).arg(channel(S3).lengthMs)));
}

void TestSndApi::sampleSoundsSound_data()
{
    QTest::addColumn<QString>("file");
    for (const char *name : {"routeset.wav", "keyclick.wav", "step.wav", "step1.wav", "step2.wav",
                             "step3.wav", "chime.mid"})
        QTest::newRow(name) << QStringLiteral(MIRASEL_SAMPLES_DIR "/sounds/") + QLatin1String(name);
}

void TestSndApi::sampleSoundsSound()
{
    QFETCH(QString, file);
    if (file.endsWith(QLatin1String(".mid")) && !haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    // The step sound goes out on the stepping channel, as a data step plays it.
    meter.reset();
    mdlSndAPI::SndPlay(file, S2, 0, 0);
    const auto info = channel(S2);
    QVERIFY(info.open);
    QVERIFY(info.lengthMs > 0 && info.lengthMs <= 4000);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 2000, OutputBound);
}

void TestSndApi::noAudioDeviceIsSilent()
{
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    SoundOutput::instance().shutdown();
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    ApiLib::setSleepHook([this](int ms) { m_sleeps.append(ms); });
    m_sleeps.clear();

    mdlSndAPI::SndPlay(m_level, S1, 1, 40);
    mdlSndAPI::SndPlay(m_level, S2, 0, 0);
    QVERIFY(!SoundOutput::instance().isAvailable());
    QVERIFY(!channel(S1).open);
    QVERIFY(!channel(S2).open);
    QCOMPARE(m_sleeps, (QList<int>{40, 0}));
    mdlSndAPI::SndCloseAll();

    qputenv("SDL_AUDIODRIVER", driver);
    SoundOutput::instance().shutdown();
    mdlSndAPI::SndPlay(m_level, S1, 0, 0);
    QVERIFY(SoundOutput::instance().isAvailable());
}

void TestSndApi::deviceSleepsAfterAQuietSpell()
{
    SoundOutput &output = SoundOutput::instance();
    output.setQuietSpellMs(200);
    output.setStayAwake(false);
    const QString sound = fixture(QStringLiteral("sleep.wav"), wav(level(5000, 700)));
    meter.reset();
    mdlSndAPI::SndPlay(sound, S1, 0, 0);
    QVERIFY(output.isDeviceOpen());
    // SDL's output thread takes its name itself once it runs, which on a busy machine can
    // be a while after the device opened.
    QTRY_VERIFY_WITH_TIMEOUT(sdlAudioThreads() > 0, 2000);
    QVERIFY(output.isDeviceOpen());

    QTRY_VERIFY_WITH_TIMEOUT(!output.isDeviceOpen(), OutputBound);
    // The spell counts from the end of the sound: all of it was heard first.
    const qint64 soundFrames = qint64(output.sampleRate()) * 700 / 1000;
    QVERIFY2(meter.soundFrames >= soundFrames * 95 / 100,
             qPrintable(QStringLiteral("%1 of %2").arg(meter.soundFrames).arg(soundFrames)));
    // Nothing of SDL's output is left to wake up; the channel still holds its sound.
    QTRY_COMPARE_WITH_TIMEOUT(sdlAudioThreads(), 0, OutputBound);
    QVERIFY(output.isAvailable());
    QVERIFY(channel(S1).open);
    QVERIFY(!channel(S1).playing);
}

void TestSndApi::deviceSleepsWhenTheSpellEnds_data()
{
    QTest::addColumn<int>("spellMs");
    // Spells of these lengths make an imprecise timer fire a little early about every
    // other time; each early look must not start the spell again.
    QTest::newRow("0.8 s") << 800;
    QTest::newRow("1 s") << 1000;
    QTest::newRow("1.3 s") << 1300;
}

void TestSndApi::deviceSleepsWhenTheSpellEnds()
{
    QFETCH(int, spellMs);
    SoundOutput &output = SoundOutput::instance();
    output.setQuietSpellMs(spellMs);
    output.setStayAwake(false);
    const QString blip = fixture(QStringLiteral("blip60.wav"), wav(level(5000, 60)));
    QElapsedTimer sinceStart;
    sinceStart.start();
    mdlSndAPI::SndPlay(blip, S1, 0, 0);
    QVERIFY(output.isDeviceOpen());
    // Closed one spell after the sound's end, give or take a busy machine's delays, but
    // well before a second spell could have passed.
    QTRY_VERIFY_WITH_TIMEOUT(!output.isDeviceOpen(), spellMs + 60 + 700);
    QVERIFY(sinceStart.elapsed() >= spellMs);
}

void TestSndApi::nextSoundWakesTheDevice()
{
    SoundOutput &output = SoundOutput::instance();
    output.setQuietSpellMs(100);
    output.setStayAwake(false);
    mdlSndAPI::SndPlay(m_level, S1, 0, 0);
    mdlSndAPI::SndCloseAll();
    QTRY_VERIFY_WITH_TIMEOUT(!output.isDeviceOpen(), OutputBound);

    // A new sound through the channel commands.
    meter.reset();
    mdlSndAPI::SndPlay(m_loud, S2, 0, 0);
    QVERIFY(output.isDeviceOpen());
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 11000, OutputBound);
    output.stop(aliasOf(S2));
    QTRY_VERIFY_WITH_TIMEOUT(!output.isDeviceOpen(), OutputBound);

    // A sound loaded before the device slept plays again from its start.
    meter.reset();
    output.play(aliasOf(S2), false);
    QVERIFY(output.isDeviceOpen());
    QVERIFY(channel(S2).playing);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 11000, OutputBound);
}

void TestSndApi::stayingAwakeKeepsTheDeviceMixing()
{
    SoundOutput &output = SoundOutput::instance();
    output.setQuietSpellMs(100);
    output.setStayAwake(true);
    const QString blip = fixture(QStringLiteral("blip.wav"), wav(level(5000, 50)));
    mdlSndAPI::SndPlay(blip, S1, 0, 0);
    // Five quiet spells of silence keep coming out of the mixer.
    meter.reset();
    const qint64 half = output.sampleRate() / 2;
    QVERIFY(QTest::qWaitFor([half] { return meter.frames >= half; }, 5000));
    QVERIFY(output.isDeviceOpen());

    // Let go, it sleeps as usual.
    output.setStayAwake(false);
    QTRY_VERIFY_WITH_TIMEOUT(!output.isDeviceOpen(), OutputBound);
}

void TestSndApi::midiNamedInAdvanceIsRenderedInTheBackground_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rendered");
    QTest::newRow(".mid") << "ahead/a.mid" << true;
    QTest::newRow(".MID") << "ahead/b.MID" << true;
    QTest::newRow("Japanese name") << "ahead/案内チャイム.mid" << true;
    QTest::newRow(".midi reads IDI") << "ahead/c.midi" << false;
    QTest::newRow("MIDI named .wav") << "ahead/d.wav" << false;
}

void TestSndApi::midiNamedInAdvanceIsRenderedInTheBackground()
{
    QFETCH(QString, name);
    QFETCH(bool, rendered);
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    const QString path = fixture(name, smf({{0, 480, 64, 110}, {480, 480, 67, 110}}));
    const QString other = fixture(name + QStringLiteral(".mid"), smf({{0, 960, 71, 110}}));
    SoundOutput &output = SoundOutput::instance();
    QVERIFY(!output.isMidiRendered(path));

    // An empty name in the list is an unset sound and is passed over.
    mdlSndAPI::SndPrepare({QString(), path, other});
    QTRY_VERIFY_WITH_TIMEOUT(output.isMidiRendered(other), 10000);
    QCOMPARE(output.isMidiRendered(path), rendered);

    // A play takes the render made ahead: the whole second-long note and its release.
    meter.reset();
    mdlSndAPI::SndPlay(other, S3, 0, 0);
    QVERIFY(channel(S3).lengthMs >= 1000 && channel(S3).lengthMs < 3000);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 1000, OutputBound);
}

void TestSndApi::changedMidiFileIsNoLongerReady()
{
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    const QString path = fixture(QStringLiteral("ready/tune.mid"), smf({{0, 240, 72, 110}}));
    SoundOutput &output = SoundOutput::instance();
    mdlSndAPI::SndPrepare({path});
    QTRY_VERIFY_WITH_TIMEOUT(output.isMidiRendered(path), 10000);

    fixture(QStringLiteral("ready/tune.mid"), tuneOfSeconds(3));
    QVERIFY(!output.isMidiRendered(path));
    // Named again (the settings applied once more), the new content is rendered ahead.
    mdlSndAPI::SndPrepare({path});
    QTRY_VERIFY_WITH_TIMEOUT(output.isMidiRendered(path), 10000);
    mdlSndAPI::SndPlay(path, S3, 0, 0);
    QVERIFY(channel(S3).lengthMs >= 2900);
}

void TestSndApi::playDuringABackgroundRenderGetsTheSynthesizer()
{
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
    SoundOutput &output = SoundOutput::instance();
    const QString longTune = fixture(QStringLiteral("busy/long.mid"), tuneOfSeconds(90));
    const QString shortTune = fixture(QStringLiteral("busy/short.mid"), smf({{0, 480, 76, 110}}));
    mdlSndAPI::SndPrepare({longTune});
    // A busy machine may let the render run to its end before this thread looks.
    QTRY_VERIFY_WITH_TIMEOUT(output.isPrerendering() || output.isMidiRendered(longTune),
                             OutputBound);

    // A play of a file not rendered yet does not wait for the long render to finish; the
    // long one is rendered whole all the same, afterwards.
    meter.reset();
    mdlSndAPI::SndPlay(shortTune, S3, 0, 0);
    QVERIFY(channel(S3).open);
    QVERIFY(channel(S3).lengthMs >= 400 && channel(S3).lengthMs < 2000);
    QTRY_VERIFY_WITH_TIMEOUT(meter.peak >= 1000, OutputBound);
    QTRY_VERIFY_WITH_TIMEOUT(output.isMidiRendered(longTune), 30000);
    mdlSndAPI::SndPlay(longTune, S3, 0, 0);
    QVERIFY2(channel(S3).lengthMs >= 89000, qPrintable(QString::number(channel(S3).lengthMs)));
}

QTEST_GUILESS_MAIN(TestSndApi)
#include "tst_sndapi.moc"
