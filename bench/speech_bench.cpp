// Prints what the announcements cost with the real Open JTalk: a cold synthesis of one
// typical entry, pre-synthesis of a 30-entry route (with how many entries are ready when
// the first press could come, after the 3-second lamp test that holds the thread), the cache's
// size, the time from a press on a ready entry to the voice heard, also after a synchronous
// chime and with the output asleep, and the pauses where the pieces of a long text are
// joined. Heard is the first 10 ms window above -40 dBFS in what SDL's disk driver writes
// (real-time paced, into a FIFO read by a thread of the bench): the output, where the
// listener is. The same window in the mix (SDL_mixer's post-mix hook), which is earlier by
// what the driver holds, is printed beside it.
#include "BenchOnset.h"
#include "BenchOutputTap.h"
#include "sound/Readings.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechWave.h"
#include "sound/mdlSndAPI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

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
        texts << QStringLiteral("次は、%1です。おおりのかたは、お知らせください。")
                     .arg(QString::fromUtf8(stop));
    return texts;
}

// The mono 16-bit samples of a WAV file from the engine, and its rate.
QList<qint16> wavSamples(const QString &path, int &rate)
{
    QList<qint16> out;
    QFile f(path);
    SpeechWave::Parts parts;
    int channels = 0;
    if (!f.open(QIODevice::ReadOnly) || !SpeechWave::split(f.readAll(), parts) ||
        !SpeechWave::pcm16(parts.fmt, channels, rate))
        return out;
    for (qsizetype i = 0; i + 1 < parts.data.size(); i += 2)
        out << qFromLittleEndian<qint16>(parts.data.constData() + i);
    return out;
}

// Whether each 10 ms window of the samples is heard (above -40 dBFS RMS).
QList<bool> heardWindows(const QList<qint16> &samples, int rate)
{
    const int n = std::max(1, rate / 100);
    QList<bool> out;
    for (qsizetype start = 0; start + n <= samples.size(); start += n) {
        double sum = 0;
        for (qsizetype i = start; i < start + n; ++i)
            sum += double(samples[i]) * double(samples[i]);
        out << (sum / n > 327.67 * 327.67);
    }
    return out;
}

// A 300 ms tone that ends at once: the chime of the chime-then-voice measurement, whose end
// is the moment the synchronous play returns.
QString writeTone(const QString &path)
{
    const int rate = 22050;
    QByteArray data;
    for (int i = 0; i < rate * 3 / 10; ++i) {
        char b[2];
        qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 880.0 * i / rate)), b);
        data.append(b, 2);
    }
    // Mono 16-bit PCM at that rate.
    QByteArray fmt;
    char b[4];
    const quint32 fields[] = {0x00010001, quint32(rate), quint32(rate * 2), 0x00100002};
    for (quint32 v : fields) {
        qToLittleEndian(v, b);
        fmt.append(b, 4);
    }
    const QByteArray wav = SpeechWave::join(fmt, data);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(wav);
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    qputenv("SDL_AUDIODRIVER", "disk");
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("out.fifo")));
    qputenv("SDL_DISKAUDIOFILE", fifo);
    QCoreApplication app(argc, argv);
    BenchOutputTap tap;
    if (!tap.start(fifo)) {
        std::printf("no FIFO for the output could be made in %s\n", fifo.constData());
        return 1;
    }

    // A readings file as a route import writes one: thousands of names, applied to every
    // entry of a 30-entry route at its reset.
    {
        QByteArray file;
        for (int i = 0; i < 3000; ++i)
            file += QStringLiteral("停留所%1号,テイリュウジョ%2ゴウ\n")
                        .arg(i)
                        .arg(QString(QChar(0x30A2 + i % 80)))
                        .toUtf8();
        for (const char *name :
             {"城北,ジョウホク\n", "八幡神社,ハチマンジンジャ\n", "一丁目,イッチョウメ\n"})
            file += name;
        QElapsedTimer parse;
        parse.start();
        const Readings readings = Readings::parse(file, QStringLiteral("readings.csv"), nullptr);
        const double parseMs = double(parse.nsecsElapsed()) / 1e6;
        QList<double> perEntry;
        const QStringList route = route30();
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer t;
            t.start();
            qsizetype sum = 0;
            for (const QString &text : route)
                sum += readings.apply(text).size();
            perEntry << double(t.nsecsElapsed()) / 1e3 / double(route.size());
            if (sum == 0)
                std::printf("?\n");
        }
        std::printf("readings file of %lld entries read in %.1f ms\n",
                    static_cast<long long>(readings.size()), parseMs);
        printStats("readings applied, per entry of a 30-entry route:", perEntry, "us");
    }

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

    // The pauses where the pieces of a long text meet: each piece alone gives where the
    // next begins in the joined file; the silent run around that point is the pause heard.
    {
        QString longText;
        for (int i = 0; longText.toUtf8().size() < 2 * SpeechEngine::MaxChunkBytes + 200; ++i)
            longText += texts[i % texts.size()];
        const QStringList pieces = SpeechEngine::chunksOf(longText);
        SpeechEngine engine(setup);
        engine.setAlias(QStringLiteral("benchVoice"));
        QStringList plan = pieces;
        plan.prepend(longText);
        engine.setPlan(plan);
        spinUntil([&] { return engine.readyCount() == int(plan.size()); }, 120000);
        int rate = 48000;
        const QList<bool> joined =
            heardWindows(wavSamples(engine.cachedFile(longText), rate), rate);
        QList<double> gaps;
        // Where each piece ends in the joined file: its samples as the engine keeps them
        // when another piece follows, then the pause. The silent run around the middle of
        // the pause is what is heard between the two.
        const qsizetype windowFrames = std::max(1, rate / 100);
        qsizetype at = 0;
        QList<int> ownPauses;
        QList<double> own;
        for (qsizetype p = 0; p + 1 < pieces.size(); ++p) {
            QFile f(engine.cachedFile(pieces[p]));
            SpeechWave::Parts parts;
            if (!f.open(QIODevice::ReadOnly) || !SpeechWave::split(f.readAll(), parts))
                break;
            // The pieces are cached trimmed; their own pauses inside are as the engine made
            // them.
            const QList<int> inside = SpeechWave::pausesIn(
                parts.fmt, parts.data, SpeechEngine::PauseThresholdDb, SpeechEngine::MinPauseMs);
            ownPauses << inside;
            for (const int ms : inside)
                own << double(ms);
            SpeechWave::trimSilence(parts.fmt, parts.data, -200.0,
                                    SpeechEngine::JoinTailThresholdDb, 0, SpeechEngine::TailOutMs);
            at += parts.data.size() / 2;
            const qsizetype pause =
                qsizetype(rate) * SpeechEngine::joinSilenceMs(pieces[p], ownPauses, 1.0) / 1000;
            const qsizetype probe =
                std::clamp<qsizetype>((at + pause / 2) / windowFrames, 0, joined.size() - 1);
            qsizetype from = probe, to = probe;
            while (from > 0 && !joined[from - 1])
                --from;
            while (to < joined.size() && !joined[to])
                ++to;
            gaps << double(joined[probe] ? 0 : to - from) * 10.0;
            at += pause;
        }
        std::printf("long text of %lld pieces (%lld bytes):\n",
                    static_cast<long long>(pieces.size()),
                    static_cast<long long>(longText.toUtf8().size()));
        printStats("    the engine's own pauses inside a piece:", own);
        printStats("    pause heard where two pieces meet:", gaps);
    }

    // From a press on a ready entry to the voice heard: forward presses (the entry was
    // loaded ahead onto the idle channel) and back presses (loaded at the press).
    {
        SpeechEngine engine(setup);
        engine.setAlias(QStringLiteral("benchVoice"));
        engine.setPlan(texts);
        spinUntil([&] { return engine.readyCount() == int(texts.size()); }, 120000);
        SoundOutput &output = SoundOutput::instance();
        output.setPostMixObserver([&tap](const qint16 *samples, int frames, int channels) {
            tap.setFormat(heardRate.load(), channels);
            observeHeard(samples, frames, channels);
        });
        engine.speak(texts[0]); // opens the mixer
        spinUntil([] { return firstSoundNs.load() != 0; }, 3000);
        if (!output.isAvailable()) {
            std::printf("no audio output could be opened\n");
            return 1;
        }
        heardRate = output.sampleRate();
        QList<double> forward, forwardSample, forwardCall, back, backSample, backCall;
        QList<double> forwardOut, backOut, sleptOut, afterChimeOut, chimeGapOut;
        // Both moments of one press: in the mix and at the output.
        auto heard = [&tap](qint64 start, QList<double> &mix, QList<double> &out) {
            if (spinUntil([&tap] { return firstHeardNs.load() != 0 && tap.firstHeardNs() != 0; },
                          3000)) {
                mix << double(firstHeardNs - start) / 1e6;
                out << double(tap.firstHeardNs() - start) / 1e6;
                return true;
            }
            return false;
        };
        for (int i = 0; i < 60; ++i) {
            const bool isBack = i % 3 == 2;
            const int entry = isBack ? (i / 3) % 28 + 1 : (i - i / 3) % 29 + 1;
            engine.stop();
            engine.setPlanPosition(isBack ? entry + 1 : entry - 1);
            // Quiet in the mix and at the output: what the driver still held has come out.
            spinUntil([&tap] { return lastBlockSilent.load() && tap.quietFor(40); }, 2000);
            // Presses land anywhere within a mixed block.
            std::this_thread::sleep_for(std::chrono::microseconds((i * 397) % 11000));
            firstSoundNs = 0;
            resetHeard();
            tap.reset();
            const qint64 start = nowNs();
            engine.setPlanPosition(entry);
            engine.speak(texts[entry - 1]);
            (isBack ? backCall : forwardCall) << double(nowNs() - start) / 1e6;
            if (heard(start, isBack ? back : forward, isBack ? backOut : forwardOut))
                (isBack ? backSample : forwardSample) << double(firstSoundNs - start) / 1e6;
        }
        // The operator's usual case: the bus has been quiet for a while and the output has
        // gone to sleep; the press wakes it.
        QList<double> slept, sleptBack;
        QList<double> sleptBackOut;
        for (int i = 0; i < 10; ++i) {
            // Forward presses, and back presses (the entry behind is not loaded ahead).
            const bool isBack = i % 2 == 1;
            const int entry = i / 2 + 5;
            engine.stop();
            engine.setPlanPosition(isBack ? entry + 1 : entry - 1);
            spinUntil([&] { return !output.isDeviceOpen(); }, output.quietSpellMs() + 3000);
            resetHeard();
            tap.reset();
            const qint64 start = nowNs();
            engine.setPlanPosition(entry);
            engine.speak(texts[entry - 1]);
            heard(start, isBack ? sleptBack : slept, isBack ? sleptBackOut : sleptOut);
        }
        // A synchronous chime before the voice, as the tape buttons play it: from the end of
        // the chime (the play returns) to the voice heard.
        const QString tone = writeTone(dir.filePath(QStringLiteral("chime.wav")));
        QList<double> afterChime;
        for (int i = 0; i < 10; ++i) {
            engine.stop();
            engine.setPlanPosition(i + 9);
            spinUntil([] { return lastBlockSilent.load(); }, 2000);
            spinUntil([&tap] { return lastBlockSilent.load() && tap.quietFor(40); }, 2000);
            mdlSndAPI::SndPlay(tone, QStringLiteral("S3"), 1, 0);
            resetHeard();
            // The chime's end is still on its way out: the voice is the sound after a gap.
            tap.reset(true);
            const qint64 start = nowNs();
            engine.setPlanPosition(i + 10);
            engine.speak(texts[i + 9]);
            if (heard(start, afterChime, afterChimeOut) && tap.gapNs() >= 0)
                chimeGapOut << double(tap.gapNs()) / 1e6;
        }
        printStats("forward press, inside the call:", forwardCall);
        printStats("forward press to first non-zero sample:", forwardSample);
        printStats("forward press to voice in the mix (old):", forward);
        printStats("forward press to voice heard at the output:", forwardOut);
        printStats("back press, inside the call:", backCall);
        printStats("back press to first non-zero sample:", backSample);
        printStats("back press to voice in the mix (old):", back);
        printStats("back press to voice heard at the output:", backOut);
        printStats("forward after the output slept, mix (old):", slept);
        printStats("forward after the output slept, at the output:", sleptOut);
        printStats("back after the output slept, mix (old):", sleptBack);
        printStats("back after the output slept, at the output:", sleptBackOut);
        printStats("sync chime's end to voice in the mix (old):", afterChime);
        printStats("chime's end to voice, heard at the output:", chimeGapOut);
        std::printf("(goal at the output: median <= 40 ms, worst <= 60 ms; %lld bytes read "
                    "from the output)\n",
                    static_cast<long long>(tap.bytesRead()));
        engine.stop();
        output.setPostMixObserver({});
        output.shutdown();
    }
    return 0;
}
