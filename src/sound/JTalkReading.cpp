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
#include <optional>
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
    QByteArray trace;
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
                run.trace = trace.readAll();
                run.ok = run.trace.contains("[Text analysis result]");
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

// The fields of the words of an analysis: surface, four parts of speech, conjugation type
// and form, base form, reading, pronunciation, accent, chain rule, chain flag. A surface
// may itself be a comma ("，" comes through full-width, but be safe): the others are
// counted from the end.
struct Word
{
    QString surface;
    QString reading;
    QString pronunciation;
};

QList<Word> wordsOfTrace(const QByteArray &trace)
{
    QList<Word> words;
    const QByteArray head = "[Text analysis result]";
    const qsizetype at = trace.indexOf(head);
    if (at < 0)
        return words;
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
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 13)
            continue;
        words.push_back({fields.mid(0, fields.size() - 12).join(QLatin1Char(',')),
                         fields[fields.size() - 5], fields[fields.size() - 4]});
    }
    return words;
}

QString katakanaIn(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (isKatakana(c))
            out += c;
    return out;
}

// Every line run once (a line reads the same wherever it comes from), a few at a time;
// the trace of each, or nothing for a line the engine could not be run for.
std::vector<std::optional<QByteArray>> analyse(const QStringList &lines, const JTalkSetup &setup)
{
    std::vector<std::optional<QByteArray>> out(size_t(lines.size()));
    if (lines.isEmpty() || !setup.usable())
        return out;
    // The traces go where the voice cache goes: a run killed meanwhile leaves nothing for
    // good.
    const VoiceCacheFolder dir;
    if (!dir.isValid())
        return out;
    std::vector<Run> runs;
    QHash<QString, int> runOf;
    std::vector<int> runOfLine(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto found = runOf.constFind(lines[i]);
        if (found == runOf.constEnd()) {
            found = runOf.insert(lines[i], int(runs.size()));
            Run run;
            run.line = lines[i];
            runs.push_back(std::move(run));
        }
        runOfLine[size_t(i)] = found.value();
    }
    runAll(runs, setup, dir.path());
    for (size_t i = 0; i < out.size(); ++i)
        if (const Run &run = runs[size_t(runOfLine[i])]; run.ok)
            out[i] = run.trace;
    return out;
}

// Each text's pieces through the engine, and the field kept of every word.
enum class Field { Reading, Pronunciation, Heard };

QStringList analysedTexts(const QStringList &texts, const JTalkSetup &setup, Field field)
{
    QStringList out(texts.size());
    if (texts.isEmpty() || !setup.usable())
        return out;
    // The engine's own pieces of every text (a line it can read). An empty text has none
    // and reads as empty. The engine must never be given an empty line: it then reads
    // whatever its buffer held.
    QStringList lines;
    std::vector<QList<qsizetype>> linesOf(size_t(texts.size()));
    for (qsizetype t = 0; t < texts.size(); ++t)
        for (const QString &chunk : SpeechEngine::chunksOf(texts[t])) {
            linesOf[size_t(t)] << lines.size();
            lines << chunk;
        }
    const auto traces = analyse(lines, setup);
    for (qsizetype t = 0; t < texts.size(); ++t) {
        QString said;
        bool ok = true;
        for (const qsizetype l : linesOf[size_t(t)]) {
            ok = ok && traces[size_t(l)].has_value();
            if (!ok)
                break;
            for (const Word &w : wordsOfTrace(*traces[size_t(l)])) {
                const QString kana =
                    katakanaIn(field == Field::Reading ? w.reading : w.pronunciation);
                said += kana;
                // A pause of the engine's (punctuation, a blank) shown where it falls.
                if (field == Field::Heard && kana.isEmpty() &&
                    w.pronunciation == QStringLiteral("、") && !said.isEmpty() &&
                    !said.endsWith(QStringLiteral("、")))
                    said += QStringLiteral("、");
            }
            if (field == Field::Heard && said.endsWith(QStringLiteral("、")))
                said.chop(1);
        }
        if (ok)
            out[t] = said;
    }
    return out;
}

// The vowel a katakana ends in (for a long-vowel mark after it), or none.
QChar vowelOf(QChar c)
{
    static const QString a = QStringLiteral("アァカガサザタダナハバパマャヤラワヮヵ");
    static const QString i = QStringLiteral("イィキギシジチヂニヒビピミリヰ");
    static const QString u = QStringLiteral("ウゥクグスズツッヅヌフブプムュユルヴ");
    static const QString e = QStringLiteral("エェケゲセゼテデネヘベペメレヱヶ");
    static const QString o = QStringLiteral("オォコゴソゾトドノホボポモョヨロヲ");
    if (a.contains(c))
        return QChar(0x30A2);
    if (i.contains(c))
        return QChar(0x30A4);
    if (u.contains(c))
        return QChar(0x30A6);
    if (e.contains(c))
        return QChar(0x30A8);
    if (o.contains(c))
        return QChar(0x30AA);
    return {};
}

} // namespace

namespace JTalkReading {

bool available(const JTalkSetup &setup)
{
    return setup.usable();
}

QStringList readingsOf(const QStringList &texts, const JTalkSetup &setup)
{
    return analysedTexts(texts, setup, Field::Reading);
}

QStringList pronunciationsOf(const QStringList &texts, const JTalkSetup &setup)
{
    return analysedTexts(texts, setup, Field::Pronunciation);
}

QStringList heardOf(const QStringList &texts, const JTalkSetup &setup)
{
    return analysedTexts(texts, setup, Field::Heard);
}

QStringList namesAsVoiced(const QStringList &names, const JTalkSetup &setup)
{
    QStringList out;
    for (const VoicedWords &words : nameWordsAsVoiced(names, setup))
        out << pronunciationOf(words);
    return out;
}

QList<VoicedWords> nameWordsAsVoiced(const QStringList &names, const JTalkSetup &setup)
{
    QList<VoicedWords> out(names.size());
    QStringList lines;
    QList<qsizetype> lineOf;
    for (const QString &name : names) {
        // A name is short: its sentence is one piece, as it is voiced.
        const QStringList chunks = SpeechEngine::chunksOf(NameSentence.arg(name));
        lineOf << (chunks.size() == 1 ? lines.size() : -1);
        if (chunks.size() == 1)
            lines << chunks.first();
    }
    const auto traces = analyse(lines, setup);
    for (qsizetype i = 0; i < names.size(); ++i)
        if (lineOf[i] >= 0 && traces[size_t(lineOf[i])])
            out[i] = nameOfSentenceTrace(*traces[size_t(lineOf[i])]);
    return out;
}

QString pronunciationOf(const VoicedWords &words)
{
    QString said;
    for (const VoicedWord &w : words)
        said += w.pronunciation;
    return said;
}

VoicedWords nameOfSentenceTrace(const QByteArray &trace)
{
    const QList<Word> words = wordsOfTrace(trace);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < words.size() && first < 0; ++i)
        if (words[i].surface == QStringLiteral("、"))
            first = i + 1;
    for (qsizetype i = words.size() - 1; i >= 0 && last < 0; --i)
        if (words[i].surface == QStringLiteral("です"))
            last = i;
    VoicedWords said;
    if (first < 0 || last < first)
        return said;
    for (qsizetype i = first; i < last; ++i)
        said.push_back({words[i].surface, katakanaIn(words[i].pronunciation)});
    return said;
}

QString soundKey(const QString &katakana)
{
    QString out;
    out.reserve(katakana.size());
    for (QChar c : katakana) {
        char16_t u = c.unicode();
        if (u >= 0x3041 && u <= 0x3096)
            u = char16_t(u + 0x60);
        c = QChar(u);
        if (u == 0x30FC) {
            // A long-vowel mark lengthens the vowel before it; alone it is nothing.
            const QChar v = out.isEmpty() ? QChar() : vowelOf(out.back());
            if (!v.isNull())
                out += v;
            continue;
        }
        if (!isKatakana(c))
            continue;
        if (u == 0x30C5) // ヅ
            c = QChar(0x30BA);
        else if (u == 0x30C2) // ヂ
            c = QChar(0x30B8);
        else if (u == 0x30F2) // ヲ
            c = QChar(0x30AA);
        else if (!out.isEmpty() && u == 0x30A6 && vowelOf(out.back()) == QChar(0x30AA))
            c = QChar(0x30AA); // オウ as オオ
        else if (!out.isEmpty() && u == 0x30A4 && vowelOf(out.back()) == QChar(0x30A8))
            c = QChar(0x30A8); // エイ as エエ
        out += c;
    }
    return out;
}

bool sameSound(const QString &pronunciation, const QString &reading)
{
    const QString a = soundKey(pronunciation);
    return !a.isEmpty() && a == soundKey(reading);
}

QStringList readingsOfTrace(const QByteArray &trace, const QString &separator)
{
    QStringList readings;
    if (!trace.contains("[Text analysis result]"))
        return readings;
    readings << QString();
    for (const Word &w : wordsOfTrace(trace)) {
        // A separator stands alone in its line; its first field is the surface.
        if (!separator.isEmpty() && w.surface.section(QLatin1Char(','), 0, 0) == separator) {
            readings << QString();
            continue;
        }
        for (const QChar c : w.reading)
            if (isKatakana(c))
                readings.last() += c;
    }
    return readings;
}

} // namespace JTalkReading
