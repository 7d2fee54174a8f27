/*
 * Checks that the audio libraries are loaded only once a sound needs them, and that a missing one
 * costs no more than its own sounds and a single warning. The tests look from two sides: the
 * memory map of the process shows what was really loaded, and AudioLibraries tells what was asked
 * for. Sounds are small files written into a temporary folder and played through the program's own
 * calls. Two tests start this same executable again with --render-into, which renders one MIDI
 * file into a cache folder and exits, to play the part of an earlier run.
 */
#include "Controls.h"
#include "SoundFixtures.h"
#include "app/Form1.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "settings/frmOption.h"
#include "sound/AudioLibraries.h"
#include "sound/MidiRenderer.h"
#include "sound/SoundOutput.h"
#include "sound/mdlSndAPI.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace SoundFixtures;

namespace {

// The audio libraries this process has mapped, by file name.
QStringList mappedAudioLibraries()
{
    QStringList found;
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The text returned here makes the list non-empty, so checks for an empty list fail on a
    // system without this file instead of passing unseen.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    // Read whole, because files under /proc report a size of 0 and a loop that asks for the end
    // first could stop at once.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A mapping without a file has no slash; the whole line is then kept as the name, begins
        // with an address and matches none of the prefixes.
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        const QString name = path.section(QLatin1Char('/'), -1);
        // Prefixes, so that libSDL2 also finds libSDL2_mixer. One library is mapped in several
        // pieces, hence the test for names already found.
        for (const char *lib : {"libSDL2", "libfluidsynth", "libasound"})
            if (name.startsWith(QLatin1String(lib)) && !found.contains(name))
                found.append(name);
    }
    return found;
}

bool mapped(const char *lib)
{
    const QStringList libs = mappedAudioLibraries();
    return std::any_of(libs.begin(), libs.end(),
                       [lib](const QString &l) { return l.startsWith(QLatin1String(lib)); });
}

// Outside the class because a Qt message handler is a plain function and cannot carry an object.
QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        warnings.append(text);
}

} // namespace

// Each test runs in a process of its own (see tests.cmake): a library once loaded, or
// found missing, stays so for the life of the process.
class TestAudioLibs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startUpLoadsNoAudioLibrary();
    void missingMixerIsSilentWithOneLine();
    void missingSynthSilencesOnlyMidi();
    void keptRenderLoadsNoSynthesizer();
    void keyNamesTheLibraryThatRendered();

private:
    QString fixture(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
    // Lengths in milliseconds of the pauses asked for, in order.
    QList<int> m_sleeps;
};

QString TestAudioLibs::fixture(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    // A failed write ends the process, since QVERIFY cannot be used in a function that returns a
    // value.
    if (!writeFile(path, bytes))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

void TestAudioLibs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::InstallFontSubstitutes();
    // The base name of this path is the prefix of the channel names that the tests look up, such
    // as the one ending in S1.
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::setSleepHook([this](int ms) { m_sleeps.append(ms); });
}

void TestAudioLibs::startUpLoadsNoAudioLibrary()
{
    // The starting point: if the executable itself were linked to one of these libraries, the
    // checks after the start would prove nothing.
    QVERIFY2(mappedAudioLibraries().isEmpty(), qPrintable(mappedAudioLibraries().join(u' ')));
    // The whole start: every window, the options dialog, the settings file.
    Form1 display;
    display.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    QVERIFY2(mappedAudioLibraries().isEmpty(), qPrintable(mappedAudioLibraries().join(u' ')));
    // The map alone would miss an attempt that failed, since that leaves nothing mapped.
    QVERIFY(!AudioLibraries::mixerRequested());
    QVERIFY(!AudioLibraries::synthRequested());

    // The first sound brings the mixer in (and whatever its build needs: Debian's links
    // FluidSynth too); the synthesizer itself waits for a MIDI file.
    mdlSndAPI::SndPlay(fixture(QStringLiteral("key.wav"), wav(level(4000, 100))),
                       QStringLiteral("S1"), 0, 0);
    QVERIFY(SoundOutput::instance().isAvailable());
    QVERIFY(mapped("libSDL2_mixer"));
    QVERIFY(!AudioLibraries::synthRequested());

    // A MIDI file named in the settings, applied as the options dialog's OK applies them,
    // starts the synthesizer off this thread and is rendered before its first play.
    if (!QFileInfo(SoundOutput::defaultSoundFontPath()).isFile())
        QSKIP("no General MIDI soundfont installed");
    // One note of 480 ticks, half a second at the tempo the fixture writes.
    const QString tune = fixture(QStringLiteral("tune.mid"), smf({{0, 480, 72, 100}}));
    control<QLineEdit>(*display.options(), "txtSelectSound", 3)->setText(tune);
    // Text in the field starts no rendering by itself; applying the settings on the next line
    // does.
    QVERIFY(!SoundOutput::instance().isMidiRendered(tune));
    mdlPanel::SetProp(display);
    // Polls while events are processed, as the render finishes on another thread at a time not
    // known here.
    QTRY_VERIFY_WITH_TIMEOUT(SoundOutput::instance().isMidiRendered(tune), 10000);
    QVERIFY(AudioLibraries::synthRequested());
    QVERIFY(mapped("libfluidsynth"));
}

void TestAudioLibs::missingMixerIsSilentWithOneLine()
{
    // Has to come before the first sound, because the outcome of the first search is kept for the
    // whole process.
    AudioLibraries::setMixerNames({QStringLiteral("libno-such-mixer-2.0.so.0")});
    warnings.clear();
    m_sleeps.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString sound = fixture(QStringLiteral("level.wav"), wav(level(6000, 300)));
    const QString tune = fixture(QStringLiteral("chime.mid"), smf({{0, 480, 72, 100}}));
    mdlSndAPI::SndPlay(sound, QStringLiteral("S1"), 1, 30);
    mdlSndAPI::SndPlay(tune, QStringLiteral("S3"), 0, 0);
    mdlSndAPI::SndPlay(sound, QStringLiteral("S2"), 0, 0);
    // Restored before the checks, so that only warnings from the three plays are counted.
    qInstallMessageHandler(previous);

    SoundOutput &output = SoundOutput::instance();
    QVERIFY(!output.isAvailable());
    // Channels are stored under the base name of the program followed by the suffix given to
    // SndPlay.
    for (const char *suffix : {"S1", "S2", "S3"})
        QVERIFY(!output.channelInfo(ApiLib::ProgramBaseName() + QLatin1String(suffix)).open);
    // The callers went on as if the sounds had played, pauses and all.
    QCOMPARE(m_sleeps, (QList<int>{30, 0, 0}));
    // Three plays, one of them MIDI, and one warning: the later ones do not report the missing
    // library again.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("libno-such-mixer")), qPrintable(warnings[0]));
    // This prefix covers SDL itself and its mixer, so neither may have been loaded on the way.
    QVERIFY(!mapped("libSDL2"));
}

void TestAudioLibs::missingSynthSilencesOnlyMidi()
{
    if (!QFileInfo(SoundOutput::defaultSoundFontPath()).isFile())
        QSKIP("no General MIDI soundfont installed");
    // Only the synthesizer is made unavailable; the mixer keeps its usual names and can still play
    // the WAV file below.
    AudioLibraries::setSynthNames({QStringLiteral("libno-such-synth.so.3")});
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString tune = fixture(QStringLiteral("chime.mid"), smf({{0, 480, 72, 100}}));
    // A second file, so that a failure remembered for the first one cannot hide another attempt to
    // load the library.
    const QString other = fixture(QStringLiteral("other.mid"), smf({{0, 480, 76, 100}}));
    mdlSndAPI::SndPlay(tune, QStringLiteral("S3"), 1, 0);
    mdlSndAPI::SndPlay(other, QStringLiteral("S3"), 0, 0);
    // Preparing is the third way to the synthesizer after the two plays, and it must not add a
    // warning either.
    mdlSndAPI::SndPrepare({tune, other});
    const QString sound = fixture(QStringLiteral("level.wav"), wav(level(6000, 300)));
    mdlSndAPI::SndPlay(sound, QStringLiteral("S1"), 0, 0);
    qInstallMessageHandler(previous);

    SoundOutput &output = SoundOutput::instance();
    QVERIFY(!output.channelInfo(ApiLib::ProgramBaseName() + QStringLiteral("S3")).open);
    // The sound lasts 300 ms, so it is still running when this is asked right after the play.
    QVERIFY(output.channelInfo(ApiLib::ProgramBaseName() + QStringLiteral("S1")).playing);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("libno-such-synth")), qPrintable(warnings[0]));
}

// A run before this one: renders the MIDI file into the folder and writes the render.
int renderIntoFolder(const QString &folder, const QString &midi, const QString &out)
{
    // The rate and soundfont are those that the renderers in the tests use, so that their cached
    // renders can match. The cache folder must be set before rendering, or nothing would be kept
    // there.
    MidiRenderer renderer(44100);
    renderer.setSoundFontPath(SoundOutput::defaultSoundFontPath());
    renderer.setDiskCacheFolder(folder);
    const auto pcm = renderer.render(midi);
    // Becomes the exit code of the process: 1 if nothing was rendered or the copy could not be
    // written.
    return pcm && writeFile(out, *pcm) ? 0 : 1;
}

void TestAudioLibs::keptRenderLoadsNoSynthesizer()
{
    if (!QFileInfo(SoundOutput::defaultSoundFontPath()).isFile())
        QSKIP("no General MIDI soundfont installed");
    const QString folder = m_dir.filePath(QStringLiteral("kept"));
    // Two files, one for each path: this one goes through a renderer directly, the other through
    // SndPrepare.
    const QString tune = fixture(QStringLiteral("kept.mid"), smf({{0, 480, 69, 100}}));
    const QString ahead = fixture(QStringLiteral("ahead.mid"), smf({{0, 960, 64, 100}}));
    for (const QString &file : {tune, ahead}) {
        // A separate process does the rendering, because doing it here would load the very library
        // that must stay out.
        QProcess earlier;
        earlier.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--render-into"), folder, file, file + QStringLiteral(".raw")});
        QVERIFY(earlier.waitForFinished(60000));
        QCOMPARE(earlier.exitCode(), 0);
    }
    QFile made(tune + QStringLiteral(".raw"));
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray expected = made.readAll();
    QVERIFY(!expected.isEmpty());

    // This run plays the same bytes without the synthesizer's library, on either path.
    MidiRenderer renderer(44100);
    renderer.setSoundFontPath(SoundOutput::defaultSoundFontPath());
    renderer.setDiskCacheFolder(folder);
    const auto pcm = renderer.render(tune);
    QVERIFY(pcm);
    // Sizes are compared first for a readable message; the samples follow as a plain yes or no,
    // which avoids printing them.
    QCOMPARE(pcm->size(), expected.size());
    QVERIFY(*pcm == expected);
    // Must be set before SndPrepare, which otherwise would not look in this folder.
    SoundOutput::instance().setMidiCacheFolder(folder);
    mdlSndAPI::SndPrepare({ahead});
    QTRY_VERIFY_WITH_TIMEOUT(SoundOutput::instance().isMidiRendered(ahead), 30000);
    QVERIFY(!AudioLibraries::synthRequested());
    // No sound is played in this test, since a mixer built against FluidSynth would map the
    // library by itself.
    QVERIFY2(!mapped("libfluidsynth"), qPrintable(mappedAudioLibraries().join(u' ')));
}

void TestAudioLibs::keyNamesTheLibraryThatRendered()
{
    if (!QFileInfo(SoundOutput::defaultSoundFontPath()).isFile())
        QSKIP("no General MIDI soundfont installed");
    // Names the library without loading it, as the check two lines below confirms.
    const QByteArray system = AudioLibraries::synthLibraryIdentity();
    QVERIFY2(!system.isEmpty(), "no FluidSynth found where the loader looks");
    QVERIFY(!AudioLibraries::synthRequested());

    // An earlier run whose loader found another copy of the library, first on its
    // LD_LIBRARY_PATH: it finds the same copy for the key as the loader opened, and keeps
    // its render under that key.
    const QString libs = m_dir.filePath(QStringLiteral("otherlib"));
    QVERIFY(QDir().mkpath(libs));
    // The first line of the identity is the path of the library file.
    const QString library = QFile::decodeName(system.split('\n').value(0));
    // The copy has the name the loader searches for, and the same content, so only its place on
    // disk tells the two apart.
    QVERIFY(QFile::copy(library, libs + QStringLiteral("/libfluidsynth.so.3")));
    const QString folder = m_dir.filePath(QStringLiteral("otherkept"));
    const QString tune = fixture(QStringLiteral("other.mid"), smf({{0, 480, 71, 100}}));
    QProcess earlier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The loader reads this variable when a process starts, so it works for the child and would
    // come too late for this one.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), libs);
    earlier.setProcessEnvironment(env);
    earlier.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--render-into"), folder, tune, tune + QStringLiteral(".raw")});
    QVERIFY(earlier.waitForFinished(60000));
    QCOMPARE(earlier.exitCode(), 0);
    const QStringList kept = QDir(folder).entryList({QStringLiteral("*.pcm")}, QDir::Files);
    QCOMPARE(kept.size(), 1);

    // That render was made by another library than this run would load: not this run's.
    MidiRenderer renderer(44100);
    renderer.setSoundFontPath(SoundOutput::defaultSoundFontPath());
    renderer.setDiskCacheFolder(folder);
    QFile midi(tune);
    QVERIFY(midi.open(QIODevice::ReadOnly));
    // Where this run would keep its own render of the same MIDI bytes, worked out before anything
    // is rendered.
    const QString mine = renderer.diskCacheFile(renderer.diskCacheKey(midi.readAll()));
    QVERIFY(!mine.isEmpty());
    // Music, rate and soundfont are the same in both runs, so the differing name can only come
    // from the library.
    QVERIFY(!kept.contains(QFileInfo(mine).fileName()));
    // Finds no render under its own key, so it loads the synthesizer and leaves the file that the
    // next line looks for.
    QVERIFY(renderer.render(tune));
    QVERIFY(QFileInfo(mine).isFile());
    // The library that was really opened is the one predicted before loading; otherwise the key
    // would have named the wrong one.
    QCOMPARE(AudioLibraries::loadedSynthIdentity(), system);
}

int main(int argc, char *argv[])
{
    // Five arguments: the program, the switch, the cache folder, the MIDI file and the output.
    // This is tested first because Qt Test would reject the switch as unknown.
    if (argc == 5 && qstrcmp(argv[1], "--render-into") == 0) {
        // Rendering needs no window, so the child does without a display.
        QCoreApplication app(argc, argv);
        return renderIntoFolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAudioLibs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audiolibs.moc"
