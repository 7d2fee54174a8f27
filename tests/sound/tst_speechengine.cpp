#include "SoundFixtures.h"
#include "SpeechFixtures.h"
#include "base/ApiLib.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechWave.h"
#include "sound/mdlSndAPI.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace SoundFixtures;
using namespace SpeechFixtures;

// Lets the enum be a column type in a test table and be read back by QFETCH. The macro specialises
// a template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(SpeechFixtures::Engine)

using namespace Qt::StringLiterals;

namespace {

// The base name of the speech channels; the engine adds "B" and "C" for the others. speaking() and
// cleanup() rely on the same three names.
const QString Alias = QStringLiteral("testVoice");

// The loudest sample that left the mixer since the last reset.
std::atomic<int> mixedPeak{0};

// What the speech log category said, for the "said once" rule.
QStringList speechWarnings;
// Null until initTestCase() stores the handler it replaced, hence the check before it is called.
QtMessageHandler previousHandler = nullptr;

// Keeps messages of the speech category for the tests to count and does not print them; the rest
// goes on to the handler that was there before.
void catchSpeechWarnings(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // The category pointer can be null, so it is tested first. The view makes this a comparison of
    // the characters, not of two pointers.
    if (context.category && QByteArrayView(context.category) == "mirasel.speech") {
        speechWarnings << msg;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, msg);
}

// The speech channel that spoke last.
SoundOutput::ChannelInfo sounding(const SpeechEngine &engine)
{
    // The engine moves between channels from one press to the next, so the alias is asked for anew
    // on every call instead of being kept.
    return SoundOutput::instance().channelInfo(engine.soundingAlias());
}

// Whether either speech channel is sounding.
bool speaking()
{
    // Looks at the three channels by name instead of asking the engine, so a voice left running on
    // a channel the engine has moved away from is noticed too.
    SoundOutput &out = SoundOutput::instance();
    return out.channelInfo(Alias).playing || out.channelInfo(Alias + QStringLiteral("B")).playing ||
           out.channelInfo(Alias + QStringLiteral("C")).playing;
}

} // namespace

// QtTest runs the private slots: initTestCase() once, then init() and cleanup() around every test
// function, or around every row when a slot of the same name with "_data" supplies a table. A test
// therefore starts with an empty directory and closed channels.
class TestSpeechEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readyTextSpeaksAtOnce();
    void pressBeforeReadySynthesisesThenSpeaks();
    void pendingPressGivesWay_data();
    void pendingPressGivesWay();
    void stopAndNewPressCutOff();
    void nextEntryIsLoadedAhead();
    void closingSoundChannelsLeavesSpeech();
    void textReachesEngineLiterally();
    void brokenEngineIsSilent_data();
    void brokenEngineIsSilent();
    void presynthesisOrder_data();
    void presynthesisOrder();
    void concurrencyIsBounded();
    void presynthesisGoesOnWhileThreadIsHeld();
    void newRouteCancelsOldWork();
    void newParamsInvalidateCache();
    void longTextInPieces();
    void joinPause_data();
    void joinPause();
    void pausesAreMeasured();
    void silenceTrimmed_data();
    void silenceTrimmed();
    void chunks_data();
    void chunks();
    void unusableSetup_data();
    void unusableSetup();

    void realOpenJTalkSpeaks();

private:
    std::unique_ptr<SpeechEngine> makeEngine(Engine kind);
    QByteArray m_answer; // the stand-in's WAV: 2 s of a steady level
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSpeechEngine::initTestCase()
{
    // A driver chosen from outside is respected; otherwise the dummy one lets the tests run on a
    // machine with no sound device. SDL reads the variable when it starts audio, so it is set
    // before SoundOutput is touched.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    m_answer = wav(level(9000, 2000), 22050);
    SoundOutput::instance().setPostMixObserver([](const qint16 *s, int frames, int channels) {
        int peak = 0;
        // The samples are interleaved, so a block holds frames times channels of them. Widening to
        // int first keeps the absolute value of -32768 in range.
        for (int i = 0; i < frames * channels; ++i)
            peak = std::max(peak, std::abs(int(s[i])));
        // Raises the shared peak without a lock. When the exchange fails, "old" is reloaded with
        // the current value, so the loop ends once this peak is stored or a value at least as high
        // is already there.
        int old = mixedPeak;
        while (peak > old && !mixedPeak.compare_exchange_weak(old, peak)) {
        }
    });
    previousHandler = qInstallMessageHandler(catchSpeechWarnings);
}

void TestSpeechEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    speechWarnings.clear();
    mixedPeak = 0;
}

void TestSpeechEngine::cleanup()
{
    // The speech channels are closed by name because SndCloseAll() leaves them open, as
    // closingSoundChannelsLeavesSpeech() checks. Without this a voice could still be playing when
    // the next test asks speaking().
    SoundOutput::instance().close(Alias);
    SoundOutput::instance().close(Alias + QStringLiteral("B"));
    SoundOutput::instance().close(Alias + QStringLiteral("C"));
    mdlSndAPI::SndCloseAll();
}

std::unique_ptr<SpeechEngine> TestSpeechEngine::makeEngine(Engine kind)
{
    auto engine = std::make_unique<SpeechEngine>(
        SpeechFixtures::makeEngine(QDir(m_dir->path()), kind, m_answer));
    engine->setAlias(Alias);
    engine->setTimeoutMs(5000);
    return engine;
}

void TestSpeechEngine::readyTextSpeaksAtOnce()
{
    auto engine = makeEngine(Engine::Answers);
    QVERIFY(engine->usable());
    engine->setPlan({QStringLiteral("一番目です。")});
    // The wait handles events until the planned text has its wave. From speak() to the channel
    // query no event is handled, so the checks that follow see what the call itself did.
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(QStringLiteral("一番目です。")), 10000);
    engine->speak(QStringLiteral("一番目です。"));
    // Within the call: the channel holds the text's sound and is playing.
    const SoundOutput::ChannelInfo info = sounding(*engine);
    // Asked after speak(), not before: the output is opened by speaking, so an earlier check could
    // skip the test for no reason.
    if (!SoundOutput::instance().isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    QVERIFY(info.open);
    QVERIFY(info.playing);
    QCOMPARE(info.fileName, engine->cachedFile(QStringLiteral("一番目です。")));
    QTRY_VERIFY_WITH_TIMEOUT(mixedPeak > 4000, 5000);
}

void TestSpeechEngine::pressBeforeReadySynthesisesThenSpeaks()
{
    auto engine = makeEngine(Engine::Slow);
    engine->speak(QStringLiteral("まだです。"));
    // Nothing is ready yet, so the press cannot sound at once. It stays pending, and the sound
    // starts by itself when the synthesis ends, with no second call to speak().
    QVERIFY(!speaking());
    QTRY_COMPARE_WITH_TIMEOUT(engine->runningJobs(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(sounding(*engine).open, 10000);
    QCOMPARE(sounding(*engine).fileName, engine->cachedFile(QStringLiteral("まだです。")));
    QVERIFY(sounding(*engine).playing);
}

void TestSpeechEngine::pendingPressGivesWay_data()
{
    QTest::addColumn<QString>("then");     // what happens while the press waits
    QTest::addColumn<QString>("last");     // the last text whose synthesis ends
    QTest::addColumn<QString>("sounding"); // text on the channel at the end, "" none
    // stop() drops the waiting press but not the synthesis: the text still finishes, and nothing
    // may sound when it does.
    QTest::newRow("stop") << "stop"
                          << "一番目"
                          << "";
    // The later press wins. Once its text is done it must be the one on the channel, even though
    // the first text was asked for earlier.
    QTest::newRow("another press") << "other"
                                   << "二番目"
                                   << "二番目";
    // A plan that lacks the pending text cancels its job together with the press. The new plan's
    // text is the one to wait for, and it stays silent because nobody pressed for it.
    QTest::newRow("a new route without the text") << "route"
                                                  << "別の路線"
                                                  << "";
    // The pending text is in the new plan too, so both its job and the press on it survive the
    // change.
    QTest::newRow("a new route with the text") << "sameRoute"
                                               << "一番目"
                                               << "一番目";
}

void TestSpeechEngine::pendingPressGivesWay()
{
    QFETCH(QString, then);
    QFETCH(QString, last);
    // This local hides the helper function of the same name, which is why the helper is called as
    // ::sounding further down.
    QFETCH(QString, sounding);
    auto engine = makeEngine(Engine::Slow);
    QStringList finished;
    connect(engine.get(), &SpeechEngine::synthesisFinished, this,
            [&finished](const QString &text) { finished << text; });
    engine->speak(QStringLiteral("一番目"));
    if (then == QLatin1String("stop"))
        engine->stop();
    else if (then == QLatin1String("other"))
        engine->speak(QStringLiteral("二番目"));
    else if (then == QLatin1String("route"))
        engine->setPlan({QStringLiteral("別の路線")});
    else
        engine->setPlan({QStringLiteral("一番目"), QStringLiteral("別の路線")});
    // Waiting for this text's synthesis to end brings the test to the moment at which a wrongly
    // kept press would have started to sound.
    QTRY_VERIFY_WITH_TIMEOUT(finished.contains(last), 10000);
    if (sounding.isEmpty()) {
        QVERIFY(!speaking());
    } else {
        QVERIFY(::sounding(*engine).playing);
        QCOMPARE(::sounding(*engine).fileName, engine->cachedFile(sounding));
    }
    // A cancelled text never ends: the press on it is gone with the old route.
    if (then == QLatin1String("route"))
        QVERIFY(!finished.contains(QStringLiteral("一番目")));
}

void TestSpeechEngine::stopAndNewPressCutOff()
{
    auto engine = makeEngine(Engine::Answers);
    engine->setPlan({QStringLiteral("甲"), QStringLiteral("乙")});
    // With both waves ready neither press has to wait, so the cut-over can be checked directly
    // after each call.
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 2, 10000);
    if (!SoundOutput::instance().isAvailable())
        engine->speak(QStringLiteral("甲")); // opens the output
    if (!SoundOutput::instance().isAvailable())
        QSKIP("no audio output, not even the dummy driver");

    engine->speak(QStringLiteral("甲"));
    QVERIFY(sounding(*engine).playing);
    const QString first = engine->soundingAlias();
    // Whichever channel the next one starts on, the first is quiet.
    engine->speak(QStringLiteral("乙"));
    QCOMPARE(sounding(*engine).fileName, engine->cachedFile(QStringLiteral("乙")));
    QVERIFY(sounding(*engine).playing);
    // If the second text took over the same channel, the file name above already proves the first
    // one is gone. A different channel has to be asked whether it fell silent.
    if (engine->soundingAlias() != first)
        QVERIFY(!SoundOutput::instance().channelInfo(first).playing);
    engine->stop();
    QVERIFY(!speaking());
}

void TestSpeechEngine::nextEntryIsLoadedAhead()
{
    auto engine = makeEngine(Engine::Answers);
    engine->setPlan({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3, 10000);
    // Positions count from 1 and the list from 0. At position 2 the text spoken is texts[1], the
    // next entry is texts[2] and the one before is texts[0].
    for (int pos = 1; pos <= 3; ++pos) {
        const QString text = QStringList{u"甲"_s, u"乙"_s, u"丙"_s}[pos - 1];
        engine->setPlanPosition(pos);
        engine->speak(text);
        if (!SoundOutput::instance().isAvailable())
            QSKIP("no audio output, not even the dummy driver");
        QCOMPARE(sounding(*engine).fileName, engine->cachedFile(text));
        QVERIFY(sounding(*engine).playing);
        // Once the press is handled, other channels hold the next entry and the one before,
        // silent.
        auto heldElsewhere = [&](const QString &wanted) {
            // The sounding channel is passed over, since it holds the current text. Among the
            // others the wanted file must be present and not playing; a file that is held nowhere
            // counts as a failure.
            for (const QString &alias : {Alias, Alias + u"B"_s, Alias + u"C"_s}) {
                const SoundOutput::ChannelInfo info = SoundOutput::instance().channelInfo(alias);
                if (alias != engine->soundingAlias() && info.fileName == engine->cachedFile(wanted))
                    return !info.playing;
            }
            return false;
        };
        const QStringList texts{u"甲"_s, u"乙"_s, u"丙"_s};
        // The last position has no next entry and the first has none before it. The wait is needed
        // because the neighbours are loaded after the press has returned.
        if (pos < 3)
            QTRY_VERIFY_WITH_TIMEOUT(heldElsewhere(texts[pos]), 2000);
        if (pos > 1)
            QTRY_VERIFY_WITH_TIMEOUT(heldElsewhere(texts[pos - 2]), 2000);
    }
}

void TestSpeechEngine::closingSoundChannelsLeavesSpeech()
{
    auto engine = makeEngine(Engine::Answers);
    engine->setPlan({QStringLiteral("甲")});
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(QStringLiteral("甲")), 10000);
    engine->speak(QStringLiteral("甲"));
    if (!SoundOutput::instance().isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    // A sound on the same program's channels, then all four closed.
    const QString chime = m_dir->filePath(QStringLiteral("chime.wav"));
    QFile f(chime);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(wav(level(3000, 1000)));
    f.close();
    mdlSndAPI::SndPlay(chime, QStringLiteral("S3"), 0, 0);
    mdlSndAPI::SndCloseAll();
    // Proves that the close did take effect on the program's own channel, so that the speech
    // channel still playing below means something.
    QVERIFY(!SoundOutput::instance()
                 .channelInfo(ApiLib::ProgramBaseName() + QStringLiteral("S3"))
                 .open);
    QVERIFY(sounding(*engine).open);
    QVERIFY(sounding(*engine).playing);
}

void TestSpeechEngine::textReachesEngineLiterally()
{
    auto engine = makeEngine(Engine::Answers);
    // If a shell ever ran the text, one of the touch commands in it would create this file. Its
    // absence at the end shows that the text was passed on as plain input.
    const QString marker = m_dir->filePath(QStringLiteral("touched"));
    // Line breaks become blanks (the engine reads one line); nothing else is changed.
    const QString text =
        QStringLiteral("次は\r\n$(touch %1); `touch %1` \"引用\" 'x' | & > < *").arg(marker);
    QSignalSpy finished(engine.get(), &SpeechEngine::synthesisFinished);
    engine->speak(text);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    const QList<Call> log = calls(QDir(m_dir->path()));
    // One call for the whole text: the line break did not split it in two. The "\r\n" arrives as a
    // single blank, and one newline ends the input.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].input, QStringLiteral("次は $(touch %1); `touch %1` \"引用\" 'x' | & > < *\n")
                               .arg(marker)
                               .toUtf8());
    QVERIFY(!QFileInfo::exists(marker));
    QVERIFY(log[0].arguments.startsWith(QStringLiteral("-x ")));
    // The default voice settings, written with two decimals. newParamsInvalidateCache() checks the
    // same switches with other values.
    QVERIFY(log[0].arguments.contains(QStringLiteral(" -r 1.00 -fm 0.00 -g 0.00 -ow ")));
}

void TestSpeechEngine::brokenEngineIsSilent_data()
{
    QTest::addColumn<Engine>("kind");
    QTest::addColumn<bool>("removed"); // the program is gone after the engine was found
    QTest::newRow("exits with an error") << Engine::Fails << false;
    QTest::newRow("writes no wave") << Engine::Garbage << false;
    QTest::newRow("hangs") << Engine::Hangs << false;
    QTest::newRow("cannot be started") << Engine::Answers << true;
}

void TestSpeechEngine::brokenEngineIsSilent()
{
    QFETCH(Engine, kind);
    QFETCH(bool, removed);
    auto engine = makeEngine(kind);
    // Removed after the engine was built, so the setup was still found usable and the failure
    // comes at the start of the process.
    if (removed)
        QVERIFY(QFile::remove(engine->setup().program));
    engine->setTimeoutMs(300);
    QSignalSpy finished(engine.get(), &SpeechEngine::synthesisFinished);
    QElapsedTimer clock;
    clock.start();
    // Two presses on the same text: a failure is not remembered as a result, so the second press
    // tries again and reports failure again. The warning, however, is counted once for both at the
    // end.
    for (int press = 0; press < 2; ++press) {
        engine->speak(QStringLiteral("壊れた"));
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == press + 1, 10000);
        QCOMPARE(finished.last().at(1).toBool(), false);
        QCOMPARE(engine->state(), -1);
        QVERIFY(!speaking());
    }
    QCOMPARE(engine->runningJobs(), 0);
    // A hanging engine is stopped after its time, not at the end of its sleep.
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(speechWarnings.count(QStringLiteral("could not synthesise \"壊れた\"")), 1);
    // The next good text clears the failure state.
    engine->speak(QString());
    // Checked with no wait in between, so the empty text resets the state from -1 to 0 within the
    // call.
    QCOMPARE(engine->state(), 0);
}

void TestSpeechEngine::presynthesisOrder_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("lookahead");
    QTest::addColumn<QStringList>("order");
    // Position 0 means no entry has been spoken yet: with a lookahead of 3 the entries 1, 2 and 3
    // are made, in that order.
    QTest::newRow("after loading") << 0 << 3 << QStringList{u"1"_s, u"2"_s, u"3"_s};
    QTest::newRow("in the middle: next, back, then on")
        << 3 << 3 << QStringList{u"4"_s, u"2"_s, u"5"_s, u"6"_s};
    // Nothing follows entry 6, so the one before it is the only work left. The current entry
    // itself is not made ahead, here or in the middle row.
    QTest::newRow("at the end: only back") << 6 << 3 << QStringList{u"5"_s};
}

void TestSpeechEngine::presynthesisOrder()
{
    QFETCH(int, pos);
    QFETCH(int, lookahead);
    QFETCH(QStringList, order);
    auto engine = makeEngine(Engine::Answers);
    // One job at a time makes the order of calls in the log the order in which the engine chose
    // the texts.
    engine->setConcurrency(1);
    engine->setLookahead(lookahead);
    engine->setPlan({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}, pos);
    // Waiting for idle as well as for the count matters: a text beyond the expected ones would
    // still be running or would raise the count, and the comparison of the log would catch it.
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == order.size() && engine->runningJobs() == 0,
                             10000);
    QCOMPARE(spokenTexts(QDir(m_dir->path())), order);
}

void TestSpeechEngine::concurrencyIsBounded()
{
    auto engine = makeEngine(Engine::Slow);
    engine->setConcurrency(2);
    QStringList texts;
    for (int i = 1; i <= 30; ++i)
        texts << QStringLiteral("停留所%1").arg(i);
    engine->setPlan(texts);
    // Thirty texts are planned, yet two jobs run: the limit holds for work done ahead.
    QTRY_COMPARE_WITH_TIMEOUT(engine->runningJobs(), 2, 5000);
    // A press on a text that is not ready goes ahead of the others at once.
    engine->speak(QStringLiteral("停留所20"));
    QTRY_COMPARE_WITH_TIMEOUT(engine->runningJobs(), 3, 5000);
    // Six ready texts are more than can run at once, so finished jobs have been replaced by new
    // ones by now. The highest count must still be 3, two ahead and one for the press.
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() >= 6, 20000);
    QCOMPARE(engine->mostRunningJobs(), 3);
    QVERIFY(engine->isReady(QStringLiteral("停留所20")));
}

void TestSpeechEngine::presynthesisGoesOnWhileThreadIsHeld()
{
    auto engine = makeEngine(Engine::Answers);
    engine->setConcurrency(1);
    engine->setPlan({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s});
    // Held the way the lamp test holds it: no events are handled meanwhile.
    QDeadlineTimer held(15000);
    while (calls(QDir(m_dir->path())).size() < 6 && !held.hasExpired())
        QThread::msleep(20);
    QCOMPARE(calls(QDir(m_dir->path())).size(), 6);
    // The results are taken in once events are handled again, which the waiting macro does.
    QTRY_COMPARE_WITH_TIMEOUT(engine->readyCount(), 6, 5000);
}

void TestSpeechEngine::newRouteCancelsOldWork()
{
    auto engine = makeEngine(Engine::Slow);
    engine->setPlan({QStringLiteral("旧1"), QStringLiteral("旧2")});
    QTRY_COMPARE_WITH_TIMEOUT(engine->runningJobs(), 2, 5000);
    engine->setPlan({QStringLiteral("新1")});
    // The count falls from 2 to 1 because both old jobs are cancelled and the one new text starts.
    QTRY_COMPARE_WITH_TIMEOUT(engine->runningJobs(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(QStringLiteral("新1")) && engine->runningJobs() == 0,
                             10000);
    QVERIFY(!engine->isReady(QStringLiteral("旧1")));
    QVERIFY(!engine->isReady(QStringLiteral("旧2")));
}

void TestSpeechEngine::newParamsInvalidateCache()
{
    auto engine = makeEngine(Engine::Answers);
    engine->setPlan({QStringLiteral("甲")});
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(QStringLiteral("甲")), 10000);
    // Noted before the change, because setParams() deletes the file and the text then gets a new
    // wave.
    const QString oldFile = engine->cachedFile(QStringLiteral("甲"));

    VoiceParams p;
    p.speed = 1.5;
    p.halfTones = -3;
    p.volumeDb = 4;
    engine->setParams(p);
    // No event is handled since setParams(), so the old wave is dropped within the call. The plan
    // is not set again: the engine goes back to its text by itself.
    QVERIFY(!engine->isReady(QStringLiteral("甲")));
    QVERIFY(!QFileInfo::exists(oldFile));
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(QStringLiteral("甲")), 10000);
    const QList<Call> log = calls(QDir(m_dir->path()));
    // One call for each set of parameters; log[1] is the one made with the new values.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[1].arguments.contains(QStringLiteral(" -r 1.50 -fm -3.00 -g 4.00 ")),
             qPrintable(log[1].arguments));
}

void TestSpeechEngine::longTextInPieces()
{
    auto engine = makeEngine(Engine::Answers);
    QString text;
    // Forty sentences of 50 characters at 3 bytes each in UTF-8 make 6000 bytes, too long for one
    // piece.
    for (int i = 0; i < 40; ++i)
        text += QString(49, QChar(0x3042)) + QStringLiteral("。");
    const QStringList pieces = SpeechEngine::chunksOf(text);
    QVERIFY(pieces.size() > 1);
    engine->speak(text);
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(text), 20000);
    QFile f(engine->cachedFile(text));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One wave: the pieces' samples one after the other, the engine's own pause between two
    // (the pieces were cut at "。"; these have no pause inside to measure).
    const qsizetype pause = 22050 * SpeechEngine::joinSilenceMs(pieces[0], {}, 1.0) / 1000;
    QCOMPARE(SpeechEngine::joinSilenceMs(pieces[0], {}, 1.0),
             SpeechEngine::EnginePauseMs - SpeechEngine::JoinEdgesMs);
    const QList<qint16> joined = wavSamples(f.readAll());
    const qsizetype piece = wavSamples(m_answer).size();
    QCOMPARE(joined.size(), piece * pieces.size() + pause * (pieces.size() - 1));
    for (qsizetype i = 0; i < pause; ++i)
        QCOMPARE(joined[piece + i], qint16(0));
    // Every piece is a call of its own to the synthesiser.
    QCOMPARE(calls(QDir(m_dir->path())).size(), pieces.size());
}

void TestSpeechEngine::joinPause_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("silenceMs");
    const int edges = SpeechEngine::JoinEdgesMs;
    // Sorted, the pauses are 450, 500 and 600, so the median is 500. The mean would be about 517,
    // which lets this row tell the two apart.
    QTest::newRow("after 。, the pieces' own median")
        << u"次は、駅前です。"_s << QList<int>{600, 450, 500} << 1.0 << 500 - edges;
    QTest::newRow("after 、 the same") << u"次は、"_s << QList<int>{480} << 1.0 << 480 - edges;
    // With no measured pause the engine's usual one is scaled by the speed: a voice twice as fast
    // pauses half as long, and one at 0.5 twice as long.
    QTest::newRow("none measured: the engine's, at the speed")
        << u"終点です。"_s << QList<int>{} << 2.0 << SpeechEngine::EnginePauseMs / 2 - edges;
    QTest::newRow("slow voice, longer pause")
        << u"終点です。"_s << QList<int>{} << 0.5 << SpeechEngine::EnginePauseMs * 2 - edges;
    // The text before the cut ends without a punctuation mark, so the measured 500 is ignored and
    // the short join is used.
    QTest::newRow("cut at a blank asks for less")
        << u"あいうえお"_s << QList<int>{500} << 1.0 << SpeechEngine::JoinPauseMs;
    // 120 less the edges would fall under the short join, so the result is raised to it.
    QTest::newRow("never below the short join")
        << u"あ。"_s << QList<int>{120} << 1.0 << SpeechEngine::JoinPauseMs;
}

void TestSpeechEngine::joinPause()
{
    QFETCH(QString, before);
    QFETCH(QList<int>, pauses);
    QFETCH(double, speed);
    QFETCH(int, silenceMs);
    // A pure calculation on its three arguments; neither a synthesiser nor a sound output is
    // needed.
    QCOMPARE(SpeechEngine::joinSilenceMs(before, pauses, speed), silenceMs);
}

void TestSpeechEngine::pausesAreMeasured()
{
    // Voice 200 ms, pause 300, voice 100, a stop consonant's 50 ms, voice 100, faint hiss
    // 400 (after the last sound: no pause), as the engine makes a sentence.
    const int rate = 48000;
    QList<qint16> samples = level(6000, 200, rate);
    // Two quiet stretches must be left out of the result: the 50 ms one is too short to count as a
    // pause, and the 400 ms one has no sound after it. That leaves the 300.
    samples << level(0, 300, rate) << tone(440, 6000, 100, rate) << level(20, 50, rate)
            << level(6000, 100, rate) << level(30, 400, rate);
    const QByteArray bytes = wav(samples, rate);
    SpeechWave::Parts parts;
    // Separates the format from the samples, because pausesIn() needs the rate and sample layout
    // as well as the data.
    QVERIFY(SpeechWave::split(bytes, parts));
    QCOMPARE(SpeechWave::pausesIn(parts.fmt, parts.data, SpeechEngine::PauseThresholdDb,
                                  SpeechEngine::MinPauseMs),
             QList<int>{300});
}

void TestSpeechEngine::silenceTrimmed_data()
{
    // Milliseconds of near-silence (a faint hiss, as the engine leaves), of voice, of
    // near-silence again; the channels; what should be kept around the voice.
    QTest::addColumn<int>("leadMs");
    QTest::addColumn<int>("voiceMs");
    QTest::addColumn<int>("tailMs");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("keptMs");
    // The silence kept when there is enough on both sides. In the first row 380 + 600 + 540 = 1520
    // ms shrink to the 600 of voice plus this.
    const int around = SpeechEngine::LeadInMs + SpeechEngine::TailOutMs;
    QTest::newRow("engine's silences") << 380 << 600 << 540 << 1 << 600 + around;
    QTest::newRow("stereo") << 200 << 300 << 200 << 2 << 300 + around;
    // Trimming never adds silence: with nothing before the voice, only the tail's share is kept.
    // The next row is the mirror image.
    QTest::newRow("voice from the first sample")
        << 0 << 400 << 300 << 1 << 400 + SpeechEngine::TailOutMs;
    QTest::newRow("voice to the last sample")
        << 300 << 400 << 0 << 1 << 400 + SpeechEngine::LeadInMs;
    // With no voice there is nothing to trim around, so the 500 ms come back at full length.
    QTest::newRow("silence only: left alone") << 500 << 0 << 0 << 1 << 500;
    // A 5 ms crackle just above the threshold in the opening silence is not where the voice
    // starts.
    QTest::newRow("crackle before the voice") << -380 << 600 << 540 << 1 << 600 + around;
}

void TestSpeechEngine::silenceTrimmed()
{
    QFETCH(int, leadMs);
    QFETCH(int, voiceMs);
    QFETCH(int, tailMs);
    QFETCH(int, channels);
    QFETCH(int, keptMs);
    const int rate = 48000;
    // The body of a WAVE format chunk, built by hand: PCM, channels, rate, bytes per second, bytes
    // per frame, bits per sample. Stereo gives 48000 * 2 * 2 = 192000 bytes per second and 4 bytes
    // per frame.
    QByteArray fmt;
    appendLe16(fmt, 1);
    appendLe16(fmt, quint16(channels));
    appendLe32(fmt, quint32(rate));
    appendLe32(fmt, quint32(rate * 2 * channels));
    appendLe16(fmt, quint16(2 * channels));
    appendLe16(fmt, 16);
    QByteArray data;
    const int hiss = 20; // about -64 dBFS
    // Appends the given time at the given amplitude, with the same value on every channel: 5 ms
    // are 240 frames. An amplitude above the hiss gives a sine of about 993 Hz, others the
    // alternating hiss.
    auto frames = [&](int ms, int amplitude) {
        for (int i = 0; i < rate * ms / 1000; ++i)
            for (int c = 0; c < channels; ++c) {
                // A tone for the voice (it swings through zero like speech); alternating
                // hiss for the silence.
                const double v =
                    amplitude > hiss ? amplitude * std::sin(i * 0.13) : (i % 2 ? hiss : -hiss);
                appendLe16(data, quint16(qint16(v)));
            }
    };
    // A negative lead marks the crackle row. For -380 it becomes 100 ms of hiss, 5 ms of crackle
    // and 380 - 105 = 275 ms of hiss, 380 ms in all. The sign is turned round so that the fade
    // check below applies to this row as well.
    if (leadMs < 0) {
        leadMs = -leadMs;
        frames(100, hiss);
        frames(5, 330); // about -43 dBFS RMS
        frames(leadMs - 105, hiss);
    } else {
        frames(leadMs, hiss);
    }
    frames(voiceMs, 12000);
    frames(tailMs, hiss);
    SpeechEngine::trimSilence(fmt, data);
    const qsizetype frameBytes = 2 * channels;
    const double keptFrames = double(data.size() / frameBytes);
    // Within a window of 5 ms of what is expected.
    QVERIFY2(std::abs(keptFrames - rate * keptMs / 1000.0) <= rate / 200.0,
             qPrintable(QString::number(keptFrames * 1000 / rate)));
    // Sound without a voice is left as it was, so there are no faded ends to check.
    if (voiceMs == 0)
        return;
    // Faded in and out: the kept ends start and finish near zero, so the cut cannot click.
    auto at = [&](qsizetype frame) {
        return int(qFromLittleEndian<qint16>(data.constData() + frame * frameBytes));
    };
    const qsizetype last = data.size() / frameBytes - 1;
    // Applies only where there was silence to cut. A voice that begins at the first sample has no
    // lead-in to fade over; the same holds for the tail.
    if (leadMs > 0)
        QVERIFY(std::abs(at(0)) <= hiss);
    if (tailMs > 0)
        QVERIFY(std::abs(at(last)) <= 200);
}

void TestSpeechEngine::chunks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QString>("firstEndsWith");
    QTest::newRow("short") << QStringLiteral("次は、市役所前です。") << 1
                           << QStringLiteral("です。");
    // White space alone gives no piece at all, not one empty piece.
    QTest::newRow("blank") << QStringLiteral(" \r\n\t ") << 0 << QString();
    // 200 characters and the full stop are 603 bytes and the whole is 1203, too long for one
    // piece. The mark stays with the piece it ends.
    QTest::newRow("cut at a sentence end")
        << (QString(200, QChar(0x3042)) + QStringLiteral("。") + QString(200, QChar(0x3044))) << 2
        << QStringLiteral("。");
    QTest::newRow("cut at a comma when no sentence ends")
        << (QString(200, QChar(0x3042)) + QStringLiteral("、") + QString(200, QChar(0x3044))) << 2
        << QStringLiteral("、");
    // 2000 characters of 3 bytes are 6000 bytes. Eight pieces hold them with no mark to cut at, so
    // the byte limit is at least 750.
    QTest::newRow("no break at all") << QString(2000, QChar(0x3042)) << 8 << QStringLiteral("あ");
    // 60000 bytes would need more pieces than are allowed; the rest of the text is dropped.
    QTest::newRow("far too long: the first pieces only")
        << QString(20000, QChar(0x3042)) << SpeechEngine::MaxChunks << QStringLiteral("あ");
    // This character takes 4 bytes in UTF-8 and two units in a QString, so 300 of them are 1200
    // bytes. A cut in the middle of one would spoil the end of the first piece.
    QTest::newRow("characters outside the BMP stay whole")
        << QString(QStringLiteral("\U0001F68C")).repeated(300) << 2 << QStringLiteral("\U0001F68C");
}

void TestSpeechEngine::chunks()
{
    QFETCH(QString, text);
    QFETCH(int, pieces);
    QFETCH(QString, firstEndsWith);
    const QStringList got = SpeechEngine::chunksOf(text);
    QCOMPARE(got.size(), pieces);
    for (const QString &piece : got) {
        // The limit is on UTF-8 bytes, not on characters.
        QVERIFY(piece.toUtf8().size() <= SpeechEngine::MaxChunkBytes);
        // The replacement character would appear if a piece were decoded from bytes that had been
        // cut inside a character.
        QVERIFY(!piece.contains(QChar(0xFFFD)));
        QVERIFY(!piece.contains(QLatin1Char('\n')));
    }
    if (pieces > 0)
        QVERIFY(got[0].endsWith(firstEndsWith));
    // Joined again, the pieces must give the text with its white space simplified, so nothing is
    // lost or doubled at a cut. The row that reaches the maximum is left out because its end is
    // dropped.
    if (pieces > 0 && pieces < SpeechEngine::MaxChunks)
        QCOMPARE(got.join(QString()), text.simplified());
}

void TestSpeechEngine::unusableSetup_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("no program") << "program";
    QTest::newRow("no dictionary") << "dictionary";
    QTest::newRow("no voice") << "voice";
}

void TestSpeechEngine::unusableSetup()
{
    QFETCH(QString, missing);
    JTalkSetup setup = SpeechFixtures::makeEngine(QDir(m_dir->path()), Engine::Answers, m_answer);
    // Complete at first, so the failure below is due to the one part taken away.
    QVERIFY(setup.usable());
    if (missing == QLatin1String("program"))
        setup.program = m_dir->filePath(QStringLiteral("no_such_jtalk"));
    else if (missing == QLatin1String("dictionary"))
        setup.dictionaryDir = m_dir->filePath(QStringLiteral("nowhere"));
    else
        setup.voices.clear();
    QVERIFY(!setup.usable());
    // An engine can be built on such a setup. Planning and speaking are then accepted but start no
    // job and make no sound.
    SpeechEngine engine(setup);
    engine.setAlias(Alias);
    QVERIFY(!engine.usable());
    engine.setPlan({QStringLiteral("甲")});
    engine.speak(QStringLiteral("甲"));
    QCOMPARE(engine.runningJobs(), 0);
    QVERIFY(!speaking());
}

void TestSpeechEngine::realOpenJTalkSpeaks()
{
    const JTalkSetup setup = JTalkSetup::find();
    if (!setup.usable()) {
        // The project's setup installs the engine; a CI run without it is a fault.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        QSKIP("Open JTalk is not installed here");
    }
    SpeechEngine engine(setup);
    engine.setAlias(Alias);
    const QString text = QStringLiteral("次は、市役所前です。");
    engine.setPlan({text});
    QTRY_VERIFY_WITH_TIMEOUT(engine.isReady(text), 30000);
    QFile f(engine.cachedFile(text));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The wave is examined from the file before anything is played, so these checks count even
    // where the rest is skipped for want of an output.
    const QList<qint16> samples = wavSamples(f.readAll());
    int peak = 0;
    for (qint16 s : samples)
        peak = std::max(peak, std::abs(int(s)));
    // Open JTalk speaks at 48 kHz: the sentence lasts about two seconds.
    QVERIFY2(samples.size() > 48000, qPrintable(QString::number(samples.size())));
    // A file of the right length could still be silent; the peak shows there is a voice in it.
    QVERIFY2(peak > 2000, qPrintable(QString::number(peak)));

    engine.speak(text);
    if (!SoundOutput::instance().isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    // init() reset the peak and nothing else has played since, so the level comes from this
    // sentence.
    QTRY_VERIFY_WITH_TIMEOUT(mixedPeak > 1000, 5000);
}

// Supplies main() with a QCoreApplication, whose event loop the waits need, but no window system.
// The .moc include has to follow because the class with Q_OBJECT is defined in a source file, not
// a header.
QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "tst_speechengine.moc"
