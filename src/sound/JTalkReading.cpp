#include "sound/JTalkReading.h"

#include "sound/SpeechEngine.h"
#include "sound/VoiceCacheFolder.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcReading, "mirasel.speech.reading")

// Runs at a time, and how long one may take (it voices its line, quickly and coarsely).
constexpr int MaxRunning = 4;
constexpr int RunTimeoutMs = 30000;

bool isKatakana(QChar c)
{
    // The katakana block, with the long-vowel mark; not the middle dot.
    return c.unicode() >= 0x30A1 && c.unicode() <= 0x30FC && c.unicode() != 0x30FB;
}

// One engine run over one piece of a text, just as the piece is voiced: the analysis
// reads a word by its neighbours, so pieces joined on one line would read differently
// from what is heard (a few names in a hundred).
struct Run
{
    int text = 0; // index into the texts
    QString line;
    QString tracePath;
    std::unique_ptr<QProcess> process;
    QString reading;
    bool ok = false;
};

void startRun(Run &run, const JTalkSetup &setup, const QString &dir, int number)
{
    run.tracePath = QDir(dir).filePath(QStringLiteral("trace-%1.txt").arg(number));
    run.process = std::make_unique<QProcess>();
    QProcess &p = *run.process;
    p.setProgram(setup.program);
    // A low sampling rate, a long frame and a high speed: the voice is thrown away, only
    // the analysis is wanted, and these make the run several times quicker.
    p.setArguments({QStringLiteral("-x"), setup.dictionaryDir, QStringLiteral("-m"),
                    setup.voices.value(0), QStringLiteral("-r"), QStringLiteral("10"),
                    QStringLiteral("-s"), QStringLiteral("8000"), QStringLiteral("-p"),
                    QStringLiteral("40"), QStringLiteral("-ot"), run.tracePath,
                    QStringLiteral("-ow"), QProcess::nullDevice()});
    p.setWorkingDirectory(dir);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (p.waitForStarted()) {
        p.write(run.line.toUtf8() + '\n');
        p.closeWriteChannel();
    }
}

void endRun(Run &run)
{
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
    QFile::remove(run.tracePath);
    run.process.reset();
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

    // The engine's own pieces of every text (a line it can read); an empty text has none
    // and reads as empty. The engine must never be given an empty line: it then reads
    // whatever its buffer held.
    std::vector<Run> runs;
    for (qsizetype t = 0; t < texts.size(); ++t)
        for (const QString &chunk : SpeechEngine::chunksOf(texts[t])) {
            Run run;
            run.text = int(t);
            run.line = chunk;
            runs.push_back(std::move(run));
        }
    for (size_t start = 0; start < runs.size(); start += MaxRunning) {
        const size_t end = std::min(runs.size(), start + MaxRunning);
        for (size_t i = start; i < end; ++i)
            startRun(runs[i], setup, dir.path(), int(i));
        for (size_t i = start; i < end; ++i)
            endRun(runs[i]);
    }

    QList<bool> failed(texts.size(), false);
    for (const Run &run : runs) {
        failed[run.text] = failed[run.text] || !run.ok;
        out[run.text] += run.reading;
    }
    for (qsizetype t = 0; t < texts.size(); ++t)
        if (failed[t])
            out[t].clear();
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
