// Prints how long a sound takes from SndPlay to its first non-silent sample out of the
// mixer (SDL's disk driver, real-time paced), and how long a 5-second MIDI file takes to
// render to PCM.
#include "BenchOnset.h"
#include "SoundFixtures.h"
#include "base/ApiLib.h"
#include "sound/MidiRenderer.h"
#include "sound/SoundOutput.h"
#include "sound/mdlSndAPI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace BenchOnset;

// Tests the condition before the clock, so one that already holds succeeds without sleeping.
// Polling every 200 microseconds bounds how late a change is noticed; the measured times come from
// stamps, not from the moment this returns.
template <typename Pred> bool waitFor(Pred pred, int timeoutMs = 2000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Nanoseconds to milliseconds: stamps 2,500,000 apart give 2.5.
double msSince(qint64 startNs, qint64 endNs)
{
    return double(endNs - startNs) / 1e6;
}

// Sorts its own copy and checks for emptiness before indexing, as every run may have timed out.
// For an even count the median is the upper middle value: element 5 of 10.
void printStats(const char *what, QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) {
        std::printf("%-44s no result\n", what);
        return;
    }
    std::printf("%-44s min %7.2f ms  median %7.2f ms  max %7.2f ms  (n=%lld)\n", what,
                values.first(), values[values.size() / 2], values.last(),
                static_cast<long long>(values.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    // Both variables must be set before SDL opens its audio. The output file lies in the temporary
    // folder and is deleted with it.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(dir.filePath(QStringLiteral("out.raw"))));
    QCoreApplication app(argc, argv);
    ApiLib::setProgramFilePath(dir.filePath(QStringLiteral("bench")));

    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    SoundFixtures::writeFile(wav, SoundFixtures::wav(SoundFixtures::tone(880, 12000, 400)));
    SoundOutput &output = SoundOutput::instance();
    // Installed before the first play, so the opening of the mixer is inside the first
    // measurement.
    output.setPostMixObserver(observe);

    std::printf("sound_bench (SDL driver: disk, mixer buffer 512 frames)\n");
    qint64 start = nowNs();
    mdlSndAPI::SndPlay(wav, QStringLiteral("S1"), 0, 0);
    if (!waitFor([] { return firstSoundNs.load() != 0; })) {
        std::printf("no audio output could be opened\n");
        return 1;
    }
    std::printf("%-44s %7.2f ms  (rate %d Hz)\n",
                "first play, opening the mixer:", msSince(start, firstSoundNs),
                output.sampleRate());

    // Right after a mixed block is the worst moment to start a sound (it waits for the whole
    // next buffer); starting at spread offsets into the block shows the usual case.
    QList<double> worst;
    QList<double> spread;
    // Even runs start as soon as a silent block is seen and go to worst; odd runs first sleep a
    // varying time and go to spread, 30 runs each.
    for (int i = 0; i < 60; ++i) {
        mdlSndAPI::SndCloseAll();
        // Without this wait, the rest of the previous sound could be taken for the first sample of
        // the new one.
        waitFor([] { return lastBlockSilent.load(); });
        // Run 1 sleeps 397 microseconds, run 27 sleeps 10719, and run 29 wraps round to 513.
        if (i % 2)
            std::this_thread::sleep_for(std::chrono::microseconds((i * 397) % 11000));
        // Cleared only after the silence and before the start stamp, so a non-zero value belongs
        // to this play.
        firstSoundNs = 0;
        start = nowNs();
        mdlSndAPI::SndPlay(wav, QStringLiteral("S1"), 0, 0);
        // A run that times out is left out rather than counted as a very long one.
        if (waitFor([] { return firstSoundNs.load() != 0; }))
            (i % 2 ? spread : worst).append(msSince(start, firstSoundNs));
    }
    printStats("SndPlay (WAV) to first sample, worst case:", worst);
    printStats("SndPlay (WAV) to first sample, spread:", spread);
    mdlSndAPI::SndCloseAll();

    // Five seconds of a four-voice tune, as a MIDI sound might be.
    QList<SoundFixtures::Note> notes;
    const int melody[] = {72, 76, 79, 84, 79, 76, 72, 67, 72, 76};
    // Each step spans 480 units. Two voices last the whole step, an octave apart; the third fills
    // its first half and the fourth its second, so in step 1 the fourth begins at 720.
    for (int i = 0; i < 10; ++i) {
        notes.append({i * 480, 480, melody[i], 100});
        notes.append({i * 480, 480, melody[i] - 12, 80});
        notes.append({i * 480, 240, melody[i] - 5, 70});
        notes.append({i * 480 + 240, 240, melody[i] - 8, 70});
    }
    const QByteArray smf = SoundFixtures::smf(notes, 0);
    const QString mid = dir.filePath(QStringLiteral("tune.mid"));
    SoundFixtures::writeFile(mid, smf);

    // Rendering at the mixer's own rate makes the PCM length below convertible to seconds with
    // that same rate.
    MidiRenderer renderer(output.sampleRate());
    renderer.setSoundFontPath(SoundOutput::defaultSoundFontPath());
    QElapsedTimer timer;
    timer.start();
    // Called inside the timed stretch, so its cost is what the loading line reports. Without a
    // soundfont the MIDI measurements are skipped, which isn't treated as a failure.
    if (!renderer.haveSoundFont()) {
        std::printf("no soundfont at %s: MIDI is silent\n",
                    qPrintable(SoundOutput::defaultSoundFontPath()));
        return 0;
    }
    std::printf("%-44s %7.2f ms\n", "loading the soundfont:", double(timer.nsecsElapsed()) / 1e6);
    QList<double> renders;
    double seconds = 0;
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        const QByteArray pcm = renderer.renderBytes(smf);
        renders.append(double(timer.nsecsElapsed()) / 1e6);
        // Four bytes make one frame, 16-bit stereo: at 44100 Hz, 882000 bytes are 5.0 seconds.
        seconds = double(pcm.size()) / (4.0 * output.sampleRate());
    }
    std::printf("rendered length %.2f s (5 s of notes and their release)\n", seconds);
    printStats("rendering the 5-second MIDI file:", renders);

    firstSoundNs = 0;
    start = nowNs();
    // The renders above went through a separate renderer, so this is the first time SndPlay gets
    // this file.
    mdlSndAPI::SndPlay(mid, QStringLiteral("S3"), 0, 0);
    // Stamped as soon as the call returns, to separate the time the caller is held from the time
    // until sound comes out.
    const qint64 returned = nowNs();
    waitFor([] { return firstSoundNs.load() != 0; });
    std::printf("%-44s %7.2f ms (first sample out after %.2f ms)\n",
                "SndPlay (MID, first time, renders):", msSince(start, returned),
                msSince(start, firstSoundNs));
    QList<double> cached;
    // Same file and alias as the play above, now repeated, with the silence wait and reset of the
    // WAV runs.
    for (int i = 0; i < 10; ++i) {
        mdlSndAPI::SndCloseAll();
        waitFor([] { return lastBlockSilent.load(); });
        firstSoundNs = 0;
        start = nowNs();
        mdlSndAPI::SndPlay(mid, QStringLiteral("S3"), 0, 0);
        if (waitFor([] { return firstSoundNs.load() != 0; }))
            cached.append(msSince(start, firstSoundNs));
    }
    printStats("SndPlay (MID, cached) to first sample out:", cached);
    mdlSndAPI::SndCloseAll();
    // The observer is taken off before the output is shut down.
    output.setPostMixObserver({});
    output.shutdown();
    return 0;
}
