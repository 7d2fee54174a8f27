#include "sound/JTalkReading.h"

#include "sound/SpeechEngine.h"
#include "sound/VoiceCacheFolder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcReading, "mirasel.speech.reading")

// Runs at a time (at least two, however few the cores: a run spends part of its time
// loading), and how long one may take (it voices its line, quickly and coarsely).
constexpr int MaxRunning = 8;
constexpr int RunTimeoutMs = 30000;

int runningAtOnce()
{
    return std::clamp(QThread::idealThreadCount(), 2, MaxRunning);
}

bool isKatakana(QChar c)
{
    // The katakana block, with the long-vowel mark; not the middle dot.
    return c.unicode() >= 0x30A1 && c.unicode() <= 0x30FC && c.unicode() != 0x30FB;
}

// One engine run over one piece of a text, just as the piece is voiced: the analysis
// reads a word by its neighbours and by the start and end of its line, so pieces joined
// on one line, whatever stands between them, read differently from what is heard
// (東町 after "。" reads ヒガシマチ, alone アズママチ).
struct Run
{
    QString line;
    QString inputPath;
    QString tracePath;
    std::unique_ptr<QProcess> process;
    QString reading;
    bool ok = false;
};

void startRun(Run &run, const JTalkSetup &setup, const QString &dir, int number)
{
    // The line goes in a file, not down a pipe: a pipe is only fed while this thread waits
    // on that very process, which would keep the runs from overlapping.
    run.inputPath = QDir(dir).filePath(QStringLiteral("line-%1.txt").arg(number));
    run.tracePath = QDir(dir).filePath(QStringLiteral("trace-%1.txt").arg(number));
    QFile input(run.inputPath);
    if (!input.open(QIODevice::WriteOnly) || input.write(run.line.toUtf8() + '\n') < 0)
        return;
    input.close();
    run.process = std::make_unique<QProcess>();
    QProcess &p = *run.process;
    p.setProgram(setup.program);
    // A low sampling rate, a long frame and a high speed: the voice is thrown away, only
    // the analysis is wanted, and these make the run several times quicker.
    p.setArguments({QStringLiteral("-x"), setup.dictionaryDir, QStringLiteral("-m"),
                    setup.voices.value(0), QStringLiteral("-r"), QStringLiteral("10"),
                    QStringLiteral("-s"), QStringLiteral("8000"), QStringLiteral("-p"),
                    QStringLiteral("40"), QStringLiteral("-ot"), run.tracePath,
                    QStringLiteral("-ow"), QProcess::nullDevice(), run.inputPath});
    p.setWorkingDirectory(dir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
}

void endRun(Run &run)
{
    if (run.process) {
        QProcess &p = *run.process;
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(RunTimeoutMs)) {
            qCWarning(lcReading) << "speech engine gave no analysis in" << RunTimeoutMs << "ms";
            p.kill();
            p.waitForFinished(1000);
        } else if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            QFile trace(run.tracePath);
            if (trace.open(QIODevice::ReadOnly)) {
                // Alone on its line, a piece's separators are only symbols.
                const QStringList readings = JTalkReading::readingsOfTrace(trace.readAll(), {});
                run.ok = !readings.isEmpty();
                run.reading = readings.join(QString());
            }
        }
    }
    QFile::remove(run.inputPath);
    QFile::remove(run.tracePath);
    run.process.reset();
}

// Every run, a few at a time: a new one starts as soon as the oldest has ended (runs of
// pieces of names take about as long as each other), so the engine is kept busy without
// an event loop turning under the caller.
void runAll(std::vector<Run> &runs, const JTalkSetup &setup, const QString &dir)
{
    const size_t slots = size_t(runningAtOnce());
    size_t started = 0;
    for (size_t ended = 0; ended < runs.size(); ++ended) {
        while (started < runs.size() && started < ended + slots) {
            startRun(runs[started], setup, dir, int(started));
            ++started;
        }
        endRun(runs[ended]);
    }
}

} // namespace

namespace JTalkReading {

bool available()
{
    return available(JTalkSetup::find());
}

bool available(const JTalkSetup &setup)
{
    return setup.usable();
}

QStringList readingsOf(const QStringList &texts)
{
    return readingsOf(texts, JTalkSetup::find());
}

QStringList readingsOf(const QStringList &texts, const JTalkSetup &setup)
{
    QStringList out(texts.size());
    if (texts.isEmpty() || !setup.usable())
        return out;
    // The traces go where the voice cache goes: a run killed meanwhile leaves nothing for
    // good.
    const VoiceCacheFolder dir;
    if (!dir.isValid())
        return out;

    // The engine's own pieces of every text (a line it can read), each distinct piece run
    // once: a piece reads the same wherever it comes from. An empty text has none and
    // reads as empty. The engine must never be given an empty line: it then reads whatever
    // its buffer held.
    std::vector<Run> runs;
    QHash<QString, int> runOf;
    std::vector<QList<int>> piecesOf(size_t(texts.size()));
    for (qsizetype t = 0; t < texts.size(); ++t)
        for (const QString &chunk : SpeechEngine::chunksOf(texts[t])) {
            auto found = runOf.constFind(chunk);
            if (found == runOf.constEnd()) {
                found = runOf.insert(chunk, int(runs.size()));
                Run run;
                run.line = chunk;
                runs.push_back(std::move(run));
            }
            piecesOf[size_t(t)] << found.value();
        }
    runAll(runs, setup, dir.path());

    for (qsizetype t = 0; t < texts.size(); ++t) {
        QString reading;
        bool ok = true;
        for (const int r : piecesOf[size_t(t)]) {
            ok = ok && runs[size_t(r)].ok;
            reading += runs[size_t(r)].reading;
        }
        if (ok)
            out[t] = reading;
    }
    return out;
}

QStringList readingsOfTrace(const QByteArray &trace, const QString &separator)
{
    QStringList readings;
    const QByteArray head = "[Text analysis result]";
    const qsizetype at = trace.indexOf(head);
    if (at < 0)
        return readings;
    readings << QString();
    const QList<QByteArray> lines = trace.mid(at + head.size()).split('\n');
    bool started = false;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) {
            if (started)
                break;
            continue;
        }
        started = true;
        // surface, four parts of speech, conjugation type and form, base form, reading,
        // pronunciation, accent, chain rule, chain flag. A surface may itself be a comma
        // ("，" comes through full-width, but be safe): the reading is counted from the end.
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 13)
            continue;
        if (!separator.isEmpty() && fields.first() == separator) {
            readings << QString();
            continue;
        }
        const QString &reading = fields[fields.size() - 5];
        for (const QChar c : reading)
            if (isKatakana(c))
                readings.last() += c;
    }
    return readings;
}

} // namespace JTalkReading
