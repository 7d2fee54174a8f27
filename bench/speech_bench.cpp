// Prints what the announcements cost with the real Open JTalk: a cold synthesis of one
// typical entry, pre-synthesis of a 30-entry route (with how many entries are ready when
// the first press could come, after the 3-second lamp test that holds the thread), the cache's
// size, and the time from a press on a ready entry to its first voice sample out of the mixer
// (SDL's disk driver, real-time paced).
#include "BenchOnset.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace BenchOnset;

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void printStats(const char *what, QList<double> values, const char *unit = "ms")
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) {
        std::printf("%-48s no result\n", what);
        return;
    }
    std::printf("%-48s min %8.1f %s  median %8.1f %s  max %8.1f %s  (n=%lld)\n", what,
                values.first(), unit, values[values.size() / 2], unit, values.last(), unit,
                static_cast<long long>(values.size()));
}

QStringList route30()
{
    static const char *const stops[] = {
        "銀座通り", "大手町",     "県庁前",     "文化センター", "日赤前",   "若葉台入口",
        "西公園",   "市民病院前", "本町一丁目", "市役所前",     "城北公園", "北高校前",
        "緑ヶ丘",   "中央病院前", "八幡神社",   "北町三丁目",   "城北団地", "ホテル街",
        "臨海公園", "空港南",     "東町",       "南町二丁目",   "桜橋",     "川端通り",
        "旭町",     "松原",       "青葉台",     "港町",         "新町",     "城北ニュータウン"};
    QStringList texts;
    for (const char *stop : stops)
        texts << QStringLiteral("次は、%1です。お降りの方は、お知らせください。")
                     .arg(QString::fromUtf8(stop));
    return texts;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(dir.filePath(QStringLiteral("out.raw"))));
    QCoreApplication app(argc, argv);

    const JTalkSetup setup = JTalkSetup::find();
    std::printf("speech_bench (Open JTalk %s, voice %s)\n", qPrintable(setup.program),
                qPrintable(setup.voices.value(0)));
    if (!setup.usable()) {
        std::printf("Open JTalk, its dictionary or its voice is missing: nothing to measure\n");
        return 0;
    }
    const QStringList texts = route30();

    // Cold synthesis of one typical entry, one process at a time.
    {
        SpeechEngine engine(setup);
        engine.setAlias(QStringLiteral("benchVoice"));
        QList<double> cold;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            engine.setPlan({texts[i]});
            if (spinUntil([&] { return engine.isReady(texts[i]); }, 30000))
                cold << double(t.nsecsElapsed()) / 1e6;
        }
        printStats("cold synthesis of one entry:", cold);
    }

    // A 30-entry route right after its reset.
    for (const int concurrency : {1, 2, 4}) {
        const qint64 rssBefore = residentKiB();
        SpeechEngine engine(setup);
        engine.setAlias(QStringLiteral("benchVoice"));
        engine.setConcurrency(concurrency);
        QElapsedTimer t;
        t.start();
        engine.setPlan(texts);
        // The lamp test holds the user-interface thread for three seconds; what finished
        // meanwhile is taken in at the first pass of the event loop after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        QCoreApplication::processEvents();
        const int atLampEnd = engine.readyCount();
        const double firstTwo = engine.isReady(texts[0]) && engine.isReady(texts[1]) ? 1.0 : 0.0;
        spinUntil([&] { return engine.readyCount() == int(texts.size()); }, 120000);
        std::printf("30-entry route, %d at a time: all ready after %7.0f ms; %2d ready after "
                    "the 3 s lamp test (entries 1 and 2 %s)\n",
                    concurrency, double(t.nsecsElapsed()) / 1e6, atLampEnd,
                    firstTwo > 0 ? "ready" : "not ready");
        std::printf("    cache: %.2f MiB of WAV files for %d entries; resident memory %+lld KiB\n",
                    double(engine.cacheBytes()) / (1024.0 * 1024.0), engine.readyCount(),
                    static_cast<long long>(residentKiB() - rssBefore));
    }

    // From a press on a ready entry to the first voice sample out of the mixer: forward
    // presses (the entry was loaded ahead onto the idle channel) and back presses (loaded at
    // the press).
    {
        SpeechEngine engine(setup);
        engine.setAlias(QStringLiteral("benchVoice"));
        engine.setPlan(texts);
        spinUntil([&] { return engine.readyCount() == int(texts.size()); }, 120000);
        SoundOutput &output = SoundOutput::instance();
        output.setPostMixObserver(observe);
        engine.speak(texts[0]); // opens the mixer
        spinUntil([] { return firstSoundNs.load() != 0; }, 3000);
        if (!output.isAvailable()) {
            std::printf("no audio output could be opened\n");
            return 1;
        }
        QList<double> forward, forwardCall, back, backCall;
        for (int i = 0; i < 60; ++i) {
            const bool isBack = i % 3 == 2;
            const int entry = isBack ? (i / 3) % 28 + 1 : (i - i / 3) % 29 + 1;
            engine.stop();
            engine.setPlanPosition(isBack ? entry + 1 : entry - 1);
            spinUntil([] { return lastBlockSilent.load(); }, 2000);
            // Presses land anywhere within a mixed block.
            std::this_thread::sleep_for(std::chrono::microseconds((i * 397) % 11000));
            firstSoundNs = 0;
            const qint64 start = nowNs();
            engine.setPlanPosition(entry);
            engine.speak(texts[entry - 1]);
            (isBack ? backCall : forwardCall) << double(nowNs() - start) / 1e6;
            if (spinUntil([] { return firstSoundNs.load() != 0; }, 2000))
                (isBack ? back : forward) << double(firstSoundNs - start) / 1e6;
        }
        // The operator's usual case: the bus has been quiet for a while and the output has
        // gone to sleep; the press wakes it.
        QList<double> slept;
        for (int i = 0; i < 5; ++i) {
            engine.stop();
            engine.setPlanPosition(i + 4);
            spinUntil([&] { return !output.isDeviceOpen(); }, output.quietSpellMs() + 3000);
            firstSoundNs = 0;
            const qint64 start = nowNs();
            engine.setPlanPosition(i + 5);
            engine.speak(texts[i + 4]);
            if (spinUntil([] { return firstSoundNs.load() != 0; }, 3000))
                slept << double(firstSoundNs - start) / 1e6;
        }
        printStats("forward press, inside the call:", forwardCall);
        printStats("forward press to first voice sample:", forward);
        printStats("back press, inside the call:", backCall);
        printStats("back press to first voice sample:", back);
        printStats("forward press after the output slept:", slept);
        engine.stop();
        output.setPostMixObserver({});
        output.shutdown();
    }
    return 0;
}
