/*
 * Turns texts into WAV files by running an external speech program and plays them through
 * SoundOutput, keeping finished files in a folder bounded by a byte budget. SpeechEngine works on
 * the user-interface thread and holds the plan, the cache and three playback channels; SynthWorker
 * lives on a thread of its own and runs the processes. Orders reach the worker as queued calls, so
 * they run in the order given, and each finished job comes back as a queued call to synthesised(),
 * which files it, plays it if a press waits for it and trims the cache. Both sides know a text by
 * the hash from keyOf(), and a generation number tells results for the present voice from older
 * ones.
 */
#include "sound/SpeechEngine.h"

#include "base/SafeWrite.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechWave.h"
#include "sound/VoiceCacheFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "mirasel.speech")

QString numberArg(double v)
{
    // QString::number ignores the locale, so the program gets a point and two decimals everywhere:
    // 1.5 becomes 1.50.
    return QString::number(v, 'f', 2);
}

// Level 0 asks for a sentence end, 1 for a phrase mark, anything else for a blank, narrow or
// ideographic. chunksOf() goes through the levels in that order; joinSilenceMs() uses only the
// first two.
bool isBreakAfter(QChar c, int level)
{
    static const QString sentence = QStringLiteral("。．！？!?.");
    static const QString phrase = QStringLiteral("、，,；;：:");
    if (level == 0)
        return sentence.contains(c);
    if (level == 1)
        return phrase.contains(c);
    return c == QLatin1Char(' ') || c == QChar(0x3000);
}

// The active level of a voice file the engine made.
std::optional<double> levelOfFile(const QString &path)
{
    QFile f(path);
    SpeechWave::Parts parts;
    int channels = 0, rate = 0;
    // The order matters: split() fills the parts that pcm16() then reads, and the check on
    // channels keeps the division below from dividing by zero.
    if (!f.open(QIODevice::ReadOnly) || !SpeechWave::split(f.readAll(), parts) ||
        !SpeechWave::pcm16(parts.fmt, channels, rate) || channels <= 0)
        return std::nullopt;
    // The length is passed in frames of 16-bit samples: 4800 bytes of stereo are 4800 / (2 * 2) =
    // 1200 frames.
    return SpeechWave::activeLevelDb(reinterpret_cast<const qint16 *>(parts.data.constData()),
                                     parts.data.size() / (2 * channels), channels, rate);
}

} // namespace

// Shared by the worker, which writes the counts on its thread, and the engine, which reads them on
// the user-interface thread; hence atomics, held through a shared pointer.
struct SynthCounters
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
};

// Runs the engine processes, in the thread of its own: keeps the plan, the position and
// what is done, starts the texts in reach order a few at a time, a pressed text first, and
// hands every result to the engine object on the user-interface thread.
class SynthWorker : public QObject
{
public:
    SynthWorker(const JTalkSetup &setup, const QString &dir,
                std::shared_ptr<SynthCounters> counters, SpeechEngine *engine)
        : m_setup(setup)
        , m_dir(dir)
        , m_counters(std::move(counters))
        , m_engine(engine)
    {}
    // Jobs still running when the engine goes; their processes go with this object.
    ~SynthWorker() override { qDeleteAll(m_jobs); }

    // A higher concurrency starts more jobs at once. A lower one stops nothing: running jobs end
    // by themselves, and schedule() starts no new one until their number is below the limit.
    void setLimits(int concurrency, int lookahead, int timeoutMs)
    {
        m_concurrency = concurrency;
        m_lookahead = lookahead;
        m_timeoutMs = timeoutMs;
        schedule();
    }

    // Texts and keys run in parallel, entry n at index n - 1. Jobs whose key is not in the new
    // plan are cancelled, pressed ones too; SpeechEngine::setPlan() drops its waiting key under
    // the same condition.
    void setPlan(const QStringList &texts, const QStringList &keys, int pos)
    {
        m_texts = texts;
        m_keys = keys;
        m_pos = pos;
        const QSet<QString> keep(keys.cbegin(), keys.cend());
        // A copy, because cancel() takes entries out of m_jobs during the loop.
        const QList<Job *> jobs = m_jobs.values();
        for (Job *job : jobs)
            if (!keep.contains(job->key))
                cancel(job);
        schedule();
    }

    void setPosition(int pos)
    {
        m_pos = pos;
        schedule();
    }

    // New voice parameters: the plan's keys change, nothing done so far counts.
    void setParams(const VoiceParams &params, const QStringList &keys, quint64 generation)
    {
        m_params = params;
        m_generation = generation;
        m_keys = keys;
        const QList<Job *> jobs = m_jobs.values();
        // A pressed job carries its own parameters and someone is waiting to hear it, so it runs
        // on in the old voice; the prefetched ones would only make files nobody wants now.
        for (Job *job : jobs)
            if (!job->pressed)
                cancel(job);
        m_done.clear();
        m_failed.clear();
        schedule();
    }

    void request(const QString &key, const QString &text, const VoiceParams &params)
    {
        // If the text is already being prefetched, that job is promoted instead of started twice.
        // It no longer counts in prefetching(), so the next schedule() can fill its slot.
        if (Job *job = m_jobs.value(key)) {
            job->pressed = true;
            return;
        }
        // A press gives a failed text another try; schedule() by itself leaves it alone.
        m_failed.remove(key);
        // Started whatever the limit: with a concurrency of 2 and two texts being prefetched, a
        // press makes a third process.
        start(key, text, params, m_generation, true);
    }

    // The engine has deleted these files. Unless they leave m_done, schedule() would take them for
    // finished and never make them again when they come back within reach.
    void forget(const QStringList &keys)
    {
        for (const QString &key : keys)
            m_done.remove(key);
        schedule();
    }

    void shutdown()
    {
        const QList<Job *> jobs = m_jobs.values();
        for (Job *job : jobs) {
            // Taken out before cancel() deletes the job. The process itself is still there
            // afterwards, since letGo() only arranges for its later deletion.
            QProcess *process = job->process;
            cancel(job);
            if (process)
                process->waitForFinished(1000);
        }
        // With no keys left, a further schedule() returns at once and starts nothing.
        m_texts.clear();
        m_keys.clear();
    }

private:
    // One text on its way through synthesis, its pieces made one after another by one process
    // each. m_jobs owns it until finish(), cancel() or the worker's destructor deletes it.
    struct Job
    {
        QString key;
        QString text;
        VoiceParams params;
        quint64 generation = 0;
        bool pressed = false;
        QStringList chunks;
        // Index of the piece being made; chunkFinished() raises it only after that piece has been
        // joined.
        int chunk = 0;
        QProcess *process = nullptr;
        // Where the present process writes its piece; removed once read or when the job is
        // cancelled.
        QString partPath;
        SpeechWave::Parts joined;
        // The engine's own pauses inside the pieces so far.
        QList<int> pauses;
    };

    // Counts only jobs nobody has pressed for, so that a press never uses up a prefetching slot.
    int prefetching() const
    {
        int n = 0;
        for (const Job *job : std::as_const(m_jobs))
            n += job->pressed ? 0 : 1;
        return n;
    }

    // Fills the free slots with the nearest entries that are not done, running or failed. Called
    // whenever the plan, the position, the limits or the set of jobs changes in a way that may
    // allow a start.
    void schedule()
    {
        int running = prefetching();
        if (running >= m_concurrency || m_keys.isEmpty())
            return;
        const QList<int> order = SpeechEngine::reachOrder(m_pos, int(m_keys.size()), m_lookahead);
        for (const int entry : order) {
            if (running >= m_concurrency)
                break;
            // reachOrder() numbers entries from 1, the lists from 0.
            const QString &key = m_keys[entry - 1];
            if (m_done.contains(key) || m_jobs.contains(key) || m_failed.contains(key))
                continue;
            // A text with nothing to say has no piece to give a process; start() relies on at
            // least one, and speakKey() makes the same check for presses.
            if (SpeechEngine::chunksOf(m_texts[entry - 1]).isEmpty())
                continue;
            start(key, m_texts[entry - 1], m_params, m_generation, false);
            ++running;
        }
    }

    void start(const QString &key, const QString &text, const VoiceParams &params,
               quint64 generation, bool pressed)
    {
        auto *job = new Job;
        job->key = key;
        job->text = text;
        job->params = params;
        job->generation = generation;
        job->pressed = pressed;
        job->chunks = SpeechEngine::chunksOf(text);
        // Entered before the first process starts, because the handlers look the job up here. Both
        // callers have made sure the key has no job yet, so no pointer is overwritten.
        m_jobs.insert(key, job);
        startChunk(job);
    }

    void startChunk(Job *job)
    {
        // The same fallback as SpeechEngine::resolved(), so the voice used is the one the key was
        // made from.
        const QString voice =
            job->params.voicePath.isEmpty() || !m_setup.voices.contains(job->params.voicePath)
                ? m_setup.voices.value(0)
                : job->params.voicePath;
        // The counter never goes back, so a process that is still dying cannot write into the file
        // of a later piece.
        job->partPath = QDir(m_dir).filePath(QStringLiteral("part-%1.wav").arg(++m_fileCounter));

        auto *process = new QProcess(this);
        job->process = process;
        process->setProgram(m_setup.program);
        process->setArguments({QStringLiteral("-x"), m_setup.dictionaryDir, QStringLiteral("-m"),
                               voice, QStringLiteral("-r"), numberArg(job->params.speed),
                               QStringLiteral("-fm"), numberArg(job->params.halfTones),
                               QStringLiteral("-g"), numberArg(job->params.volumeDb),
                               QStringLiteral("-ow"), job->partPath});
        process->setWorkingDirectory(m_dir);
        // What the engine prints is of no use to the operator.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());

        // Every handler first finds its job again by key and process: a job that has been
        // cancelled or has moved on to its next piece ignores what its old process says.
        const QString key = job->key;
        auto current = [this, key, process]() -> Job * {
            Job *j = m_jobs.value(key);
            return j && j->process == process ? j : nullptr;
        };
        // A child of the process, so each piece has a timer of its own that goes with it. The
        // limit therefore holds per piece: three pieces at 20000 ms may take up to a minute.
        auto *timer = new QTimer(process);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, current, process] {
            Job *j = current();
            if (!j)
                return;
            qCWarning(lcSpeech) << "speech engine gave no answer in" << m_timeoutMs
                                << "ms; stopped";
            // Disconnected before the kill, so that the end it causes is not reported as a second
            // result for the piece.
            process->disconnect(this);
            process->kill();
            chunkFinished(j, false);
        });
        connect(process, &QProcess::errorOccurred, this,
                [this, current, process](QProcess::ProcessError e) {
                    Job *j = current();
                    // Only a failed start is handled here, as no finished signal follows it. A
                    // crash does emit finished and is dealt with there, through the exit status.
                    if (!j || e != QProcess::FailedToStart)
                        return;
                    process->disconnect(this);
                    chunkFinished(j, false);
                });
        connect(process, &QProcess::finished, this,
                [this, current, process](int exitCode, QProcess::ExitStatus status) {
                    Job *j = current();
                    if (!j)
                        return;
                    process->disconnect(this);
                    chunkFinished(j, status == QProcess::NormalExit && exitCode == 0);
                });
        const int now = ++m_counters->running;
        int most = m_counters->most;
        // Raises the peak without a lock: a failed exchange reloads most, and the loop ends once
        // the stored value is at least now.
        while (now > most && !m_counters->most.compare_exchange_weak(most, now)) {
        }
        // The engine reads one line of UTF-8; it would misread Shift-JIS. Taken before the
        // start, which may already report a failure (and end the job) by itself.
        const QByteArray input = job->chunks.value(job->chunk).toUtf8() + '\n';
        timer->start(m_timeoutMs);
        process->start(QIODevice::WriteOnly);
        // After a failed start the job may already be deleted, so only the process is touched from
        // here on; it still exists because letGo() defers its deletion.
        if (process->state() != QProcess::NotRunning) {
            process->write(input);
            // Ends the program's input once the line has been written, so that it does not wait
            // for more.
            process->closeWriteChannel();
        }
    }

    // A process that has been given up on goes once it has ended.
    void letGo(QProcess *process)
    {
        // The counterpart of the increment in startChunk(), once per process. The count falls when
        // the process is given up, even if it takes a moment longer to die.
        --m_counters->running;
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }

    // Takes over one piece, good or failed, then starts the next or finishes the job. A single
    // failed piece fails the whole text. The job may be gone on return, so callers must not use it
    // afterwards.
    void chunkFinished(Job *job, bool ok)
    {
        QProcess *process = job->process;
        // From here the handlers no longer recognise the old process as the job's current one.
        job->process = nullptr;
        if (process)
            letGo(process);
        QFile part(job->partPath);
        QByteArray bytes;
        if (ok && part.open(QIODevice::ReadOnly))
            bytes = part.readAll();
        part.close();
        QFile::remove(job->partPath);

        SpeechWave::Parts parts;
        ok = ok && SpeechWave::split(bytes, parts);
        // Samples are simply appended, which is only right when every piece has exactly the same
        // format as the first.
        if (ok && !job->joined.fmt.isEmpty() && job->joined.fmt != parts.fmt)
            ok = false;
        if (!ok) {
            finish(job, false);
            return;
        }
        // Measured before the trimming below, on the samples as the engine made them, and gathered
        // over all pieces so far, so that later joins have more pauses to go by.
        job->pauses << SpeechWave::pausesIn(parts.fmt, parts.data, SpeechEngine::PauseThresholdDb,
                                            SpeechEngine::MinPauseMs);
        SpeechEngine::trimSilence(parts.fmt, parts.data);
        if (!job->joined.data.isEmpty()) {
            // Where two pieces meet, the last soft breath of the first (a final devoiced
            // す, say) would lengthen the pause heard: it ends where it can still be heard.
            SpeechWave::trimSilence(parts.fmt, job->joined.data, -200.0,
                                    SpeechEngine::JoinTailThresholdDb, 0, SpeechEngine::TailOutMs);
            // job->chunk still points at the piece just read, so the one before it decides the
            // pause: its last character tells a sentence or phrase end from a cut elsewhere.
            job->joined.data += SpeechWave::silence(
                parts.fmt, SpeechEngine::joinSilenceMs(job->chunks.value(job->chunk - 1),
                                                       job->pauses, job->params.speed));
        }
        job->joined.fmt = parts.fmt;
        job->joined.data += parts.data;
        // With three pieces the index runs 0, 1, 2; on reaching 3 the text is complete.
        if (++job->chunk < job->chunks.size()) {
            startChunk(job);
            return;
        }
        finish(job, true);
    }

    void finish(Job *job, bool ok)
    {
        // Out of the table first, so that the closing schedule() sees the slot as free.
        m_jobs.remove(job->key);
        QString path;
        qint64 size = 0;
        if (ok) {
            path = QDir(m_dir).filePath(job->key + QStringLiteral(".wav"));
            const QByteArray wav = SpeechWave::join(job->joined.fmt, job->joined.data);
            // Whole or not at all: a cut file under its own name would be played as a voice.
            ok = SafeWrite::writeFile(path, wav);
            size = wav.size();
        }
        if (ok)
            m_done.insert(job->key);
        else
            m_failed.insert(job->key);
        SpeechEngine *engine = m_engine;
        // Everything is captured by value, since the job is deleted before the call runs on the
        // engine's thread.
        QMetaObject::invokeMethod(
            engine,
            [engine, key = job->key, text = job->text, path, size, ok, gen = job->generation] {
                engine->synthesised(key, text, path, size, ok, gen);
            },
            Qt::QueuedConnection);
        delete job;
        schedule();
    }

    // Ends a job without telling the engine, so no synthesised() follows. Callers must see to it
    // that no press is left waiting for its key.
    void cancel(Job *job)
    {
        m_jobs.remove(job->key);
        if (QProcess *process = job->process) {
            process->disconnect(this);
            process->kill();
            letGo(process);
        }
        if (!job->partPath.isEmpty())
            QFile::remove(job->partPath);
        delete job;
    }

    const JTalkSetup m_setup;
    const QString m_dir;
    std::shared_ptr<SynthCounters> m_counters;
    // Serves only as the target of queued calls; the worker does not touch the engine's state from
    // its own thread.
    SpeechEngine *m_engine;
    int m_concurrency = 2;
    int m_lookahead = 40;
    int m_timeoutMs = 20000;
    VoiceParams m_params;
    // Follows the engine's number and is copied into each job at its start, so a result shows
    // which voice setting it belongs to.
    quint64 m_generation = 0;
    QStringList m_texts;
    QStringList m_keys;
    int m_pos = 0;
    QHash<QString, Job *> m_jobs;
    QSet<QString> m_done;
    // Texts not to be tried again by schedule(), which would otherwise restart a hopeless one
    // endlessly. A press or a new voice clears the mark.
    QSet<QString> m_failed;
    quint64 m_fileCounter = 0;
};

SpeechEngine::SpeechEngine(const JTalkSetup &setup, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_usable(setup.usable())
    , m_counters(std::make_shared<SynthCounters>())
{
    // Done even when no engine is usable, so that keys can be computed in either case. It needs
    // m_setup, which is initialised before the body runs.
    m_params = resolved(VoiceParams{});
    if (!m_usable)
        return;
    m_dir = std::make_unique<VoiceCacheFolder>();
    if (!m_dir->isValid()) {
        m_usable = false;
        return;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("speech"));
    // Has no parent, because Qt does not move an object with a parent to another thread; the
    // destructor deletes it by hand.
    m_worker = new SynthWorker(m_setup, m_dir->path(), m_counters, this);
    m_worker->moveToThread(m_thread.get());
    m_thread->start(QThread::LowPriority);
}

SpeechEngine::~SpeechEngine()
{
    m_pendingKey.clear();
    for (const QString &alias : m_aliases)
        SoundOutput::instance().close(alias);
    if (m_worker) {
        SynthWorker *worker = m_worker;
        // The processes belong to the worker's thread and must be stopped there. The call blocks
        // until that is done, and only then is the thread ended and joined, after which the worker
        // can be deleted from here. The cache is dropped last, when nothing writes files any more.
        QMetaObject::invokeMethod(
            worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    dropCache();
}

// Runs fn on the worker's thread later, and does nothing when there is no worker. As fn outlives
// the caller's scope, it must capture by value.
template <typename Fn> void SpeechEngine::toWorker(Fn fn)
{
    if (!m_worker)
        return;
    SynthWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, fn = std::move(fn)] { fn(*worker); }, Qt::QueuedConnection);
}

int SpeechEngine::runningJobs() const
{
    return m_counters->running;
}

int SpeechEngine::mostRunningJobs() const
{
    return m_counters->most;
}

// Sends all three limits together, which is why setLookahead() and setTimeoutMs() pass through
// here after changing their own.
void SpeechEngine::setConcurrency(int n)
{
    m_concurrency = std::max(1, n);
    toWorker([c = m_concurrency, l = m_lookahead, t = m_timeoutMs](SynthWorker &w) {
        w.setLimits(c, l, t);
    });
}

void SpeechEngine::setLookahead(int n)
{
    m_lookahead = std::max(1, n);
    setConcurrency(m_concurrency);
}

void SpeechEngine::setTimeoutMs(int ms)
{
    m_timeoutMs = std::max(1, ms);
    setConcurrency(m_concurrency);
}

// Even a budget of 0 leaves the entries within reach in place, as evict() spares them.
void SpeechEngine::setCacheBudget(qint64 bytes)
{
    m_budget = std::max<qint64>(0, bytes);
    evict();
}

// Gives equal voices equal parameters, and so equal keys: an empty path and the path of the first
// voice share their cached files.
VoiceParams SpeechEngine::resolved(const VoiceParams &params) const
{
    VoiceParams p = params.clamped();
    // What the processes are given: a voice that is not installed speaks with the first.
    if (p.voicePath.isEmpty() || !m_setup.voices.contains(p.voicePath))
        p.voicePath = m_setup.voices.value(0);
    return p;
}

void SpeechEngine::setParams(const VoiceParams &params)
{
    const VoiceParams p = resolved(params);
    // What is not the voice (the step chime's order) changes nothing synthesised.
    const bool same = p.sameVoice(m_params);
    m_params = p;
    if (same)
        return;
    // Results already on their way still carry the old number, and synthesised() deletes those
    // files unless a press waits for them.
    ++m_generation;
    dropCache();
    QStringList keys;
    keys.reserve(m_plan.size());
    // The texts stay as they are; only the keys change, since they include the voice.
    for (const QString &text : std::as_const(m_plan))
        keys << keyOf(text, m_params);
    toWorker([p, keys, g = m_generation](SynthWorker &w) { w.setParams(p, keys, g); });
}

void SpeechEngine::setReadings(const Readings &readings, bool replan)
{
    if (readings == m_readings)
        return;
    m_readings = readings;
    // Planned again from the texts as written, not from m_plan, where the old readings are already
    // applied.
    if (replan)
        setPlan(m_written, m_planPos);
}

void SpeechEngine::setPlan(const QStringList &written, int pos)
{
    m_written = written;
    QStringList texts;
    texts.reserve(written.size());
    for (const QString &text : written)
        texts << spokenText(text);
    m_plan = texts;
    m_planPos = pos;
    QStringList keys;
    keys.reserve(texts.size());
    for (const QString &text : std::as_const(texts))
        keys << keyOf(text, m_params);
    // The worker cancels such a job without a reply, so a key left here would wait for a result
    // that never comes.
    if (!m_pendingKey.isEmpty() && !keys.contains(m_pendingKey))
        m_pendingKey.clear();
    toWorker([texts, keys, pos](SynthWorker &w) { w.setPlan(texts, keys, pos); });
}

void SpeechEngine::setPlanPosition(int pos)
{
    m_planPos = pos;
    toWorker([pos](SynthWorker &w) { w.setPosition(pos); });
    QTimer::singleShot(0, this, &SpeechEngine::arm);
}

// Entries count from 1, and the one at pos is left out. The next comes first, then the previous,
// then those further ahead: pos 5 of 8 with a lookahead of 4 gives 6, 4, 7, 8, while 9 is past the
// end.
QList<int> SpeechEngine::reachOrder(int pos, int count, int lookahead)
{
    QList<int> order;
    auto add = [&](int entry) {
        if (entry >= 1 && entry <= count && !order.contains(entry))
            order << entry;
    };
    add(pos + 1);
    add(pos - 1);
    for (int i = 2; i <= lookahead; ++i)
        add(pos + i);
    return order;
}

// Line breaks keep neighbouring fields apart, and the text comes last, so breaks inside it cannot
// be mistaken for a field's end. The 40 hex digits also serve as the file name in finish(). Pass
// resolved parameters, or the same voice may get two keys.
QString SpeechEngine::keyOf(const QString &text, const VoiceParams &params)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(params.voicePath.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::number(params.speed, 'f', 4));
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::number(params.halfTones, 'f', 4));
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::number(params.volumeDb, 'f', 4));
    hash.addData(QByteArrayView("\n"));
    hash.addData(text.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

void SpeechEngine::trimSilence(const QByteArray &fmt, QByteArray &data)
{
    SpeechWave::trimSilence(fmt, data, LeadThresholdDb, TrimThresholdDb, LeadInMs, TailOutMs);
}

int SpeechEngine::joinSilenceMs(const QString &before, const QList<int> &pauses, double speed)
{
    // A piece cut at a blank or in mid-phrase has no spoken pause at its end, so it gets just the
    // short join.
    if (before.isEmpty() || !(isBreakAfter(before.back(), 0) || isBreakAfter(before.back(), 1)))
        return JoinPauseMs;
    int heard = 0;
    if (!pauses.isEmpty()) {
        QList<int> sorted = pauses;
        std::sort(sorted.begin(), sorted.end());
        // The median, so that one unusually long pause does not set the length. For an even count
        // it is the upper middle: 200, 300, 350, 400 gives 350.
        heard = sorted[sorted.size() / 2];
    } else {
        // With no pause measured, the standard one is scaled by the speed: twice as fast, half as
        // long, within the permitted speeds.
        heard = int(std::lround(EnginePauseMs /
                                std::clamp(speed, VoiceParams::MinSpeed, VoiceParams::MaxSpeed)));
    }
    // The faded tail and lead-in are heard as part of the pause.
    return std::max(JoinPauseMs, heard - JoinEdgesMs);
}

// Splits a text into pieces of at most MaxChunkBytes of UTF-8, each on a single line as the engine
// reads it. A text of blanks or control characters gives an empty list, which callers take as
// nothing to say; whatever lies beyond MaxChunks pieces is dropped.
QStringList SpeechEngine::chunksOf(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text)
        line.append(c.category() == QChar::Other_Control ? QLatin1Char(' ') : c);
    line = line.simplified();

    QStringList chunks;
    qsizetype start = 0;
    while (start < line.size() && chunks.size() < MaxChunks) {
        // The longest run from start that fits, in whole characters.
        qsizetype end = start;
        int bytes = 0;
        while (end < line.size()) {
            // A surrogate pair is one character of four bytes in UTF-8 and must not be split
            // between two pieces.
            const bool pair = line[end].isHighSurrogate() && end + 1 < line.size();
            // The sizes are those of UTF-8, not of QString: "aé日" is three units long but takes 1
            // + 2 + 3 = 6 bytes.
            const int size = pair ? 4
                                  : (line[end].unicode() < 0x80    ? 1
                                     : line[end].unicode() < 0x800 ? 2
                                                                   : 3);
            if (bytes + size > MaxChunkBytes)
                break;
            bytes += size;
            end += pair ? 2 : 1;
        }
        qsizetype cut = end;
        // A rest that fits is taken whole. Otherwise each level is searched backwards from the
        // limit: were there room for 10 bytes, "One. Two three" would be cut after "One.",
        // although a blank lies nearer the limit. Without any break the cut stays at the limit.
        if (end < line.size()) {
            // Prefer the end of a sentence, then of a phrase, then a blank.
            for (int level = 0; level < 3 && cut == end; ++level)
                for (qsizetype i = end; i > start + 1; --i)
                    if (isBreakAfter(line[i - 1], level)) {
                        cut = i;
                        break;
                    }
        }
        const QString piece = line.mid(start, cut - start).trimmed();
        if (!piece.isEmpty())
            chunks << piece;
        start = cut;
    }
    return chunks;
}

bool SpeechEngine::isReady(const QString &text) const
{
    return isReady(text, m_params);
}

bool SpeechEngine::isReady(const QString &text, const VoiceParams &params) const
{
    return m_cache.contains(keyOf(spokenText(text), resolved(params)));
}

QString SpeechEngine::cachedFile(const QString &text) const
{
    const auto it = m_cache.constFind(keyOf(spokenText(text), m_params));
    return it == m_cache.constEnd() ? QString() : it->path;
}

void SpeechEngine::speak(const QString &text)
{
    const QString spoken = spokenText(text);
    speakKey(keyOf(spoken, m_params), spoken, m_params);
}

// Speaks once with other parameters and leaves m_params alone; the result is cached under its own
// key.
void SpeechEngine::speakWith(const QString &text, const VoiceParams &params)
{
    const VoiceParams p = resolved(params);
    const QString spoken = spokenText(text);
    speakKey(keyOf(spoken, p), spoken, p);
}

void SpeechEngine::speakKey(const QString &key, const QString &text, const VoiceParams &params)
{
    // Also forgets an earlier press still waiting, so only the latest is heard. An empty text
    // therefore just silences what is sounding.
    stop();
    m_state = 0;
    if (!m_usable || chunksOf(text).isEmpty())
        return;
    if (m_cache.contains(key)) {
        play(key);
        return;
    }
    // synthesised() compares each result with this key and plays the one that matches.
    m_pendingKey = key;
    toWorker([key, text, params](SynthWorker &w) { w.request(key, text, params); });
}

void SpeechEngine::setAlias(const QString &alias)
{
    for (const QString &old : m_aliases)
        SoundOutput::instance().close(old);
    // For the alias "X" the channels are "X", "XB" and "XC": one to speak, two for the
    // neighbouring entries.
    m_aliases = {alias, alias + QStringLiteral("B"), alias + QStringLiteral("C")};
    m_loaded = {};
}

void SpeechEngine::stop()
{
    // Without this, a synthesis that ends after the stop would still start to speak.
    m_pendingKey.clear();
    for (const QString &alias : m_aliases)
        SoundOutput::instance().stop(alias);
}

void SpeechEngine::play(const QString &key)
{
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return;
    // A counter instead of a time: evict() needs only the order of use.
    it->lastUse = ++m_useClock;
    SoundOutput &out = SoundOutput::instance();
    // The channel that already holds the text starts at once; otherwise the text is loaded
    // onto the one that spoke last, leaving the others' loads for later.
    int channel = m_current;
    // m_loaded alone proves nothing, because SoundOutput may have closed the channel since, as its
    // shutdown() does with every one.
    for (int c = 0; c < int(m_aliases.size()); ++c)
        if (m_loaded[size_t(c)] == key && out.channelInfo(m_aliases[size_t(c)]).open)
            channel = c;
    const QString &alias = m_aliases[size_t(channel)];
    bool ready = m_loaded[size_t(channel)] == key && out.channelInfo(alias).open;
    if (!ready) {
        // Without an audio output the announcement is silent, like every other sound.
        ready = out.open(it->path, SoundDevice::WaveAudio, alias);
        m_loaded[size_t(channel)] = ready ? key : QString();
    }
    m_current = channel;
    if (ready)
        out.play(alias, false);
    Q_EMIT speakingStarted(it->path);
    // The next entry is loaded once this press has been handled.
    QTimer::singleShot(0, this, &SpeechEngine::arm);
}

// Loads the neighbours of the plan position in advance, if their files exist. Say entry 5 spoke on
// channel 0 and 6 waits on 1: after a forward press 1 speaks, 0 still holds 5 for a step back, and
// 7 is loaded onto 2.
void SpeechEngine::arm()
{
    SoundOutput &out = SoundOutput::instance();
    // Only while the output is open: loading never opens the device by itself.
    if (!out.isAvailable())
        return;
    // The entries a forward and a back press will want, each on a channel of its own that
    // is not the one speaking.
    QStringList wanted;
    for (const int entry : {m_planPos + 1, m_planPos - 1})
        if (entry >= 1 && entry <= m_plan.size()) {
            const QString key = keyOf(m_plan[entry - 1], m_params);
            // Entries with the same text share a key and need only one channel.
            if (m_cache.contains(key) && !wanted.contains(key))
                wanted << key;
        }
    std::array<bool, 3> taken{};
    // Opening a file on the speaking channel would replace the sound being heard.
    taken[size_t(m_current)] = true;
    QStringList missing;
    for (const QString &key : std::as_const(wanted)) {
        bool held = false;
        // All channels already holding a wanted text are marked before any is handed out below; in
        // a single pass, a missing text could overwrite one that is needed.
        for (size_t c = 0; c < m_aliases.size() && !held; ++c)
            if (int(c) != m_current && m_loaded[c] == key && out.channelInfo(m_aliases[c]).open) {
                taken[c] = true;
                held = true;
            }
        if (!held)
            missing << key;
    }
    for (const QString &key : std::as_const(missing))
        for (size_t c = 0; c < m_aliases.size(); ++c)
            if (!taken[c]) {
                taken[c] = true;
                // After a failed load the channel counts as empty, so a later call tries again.
                m_loaded[c] =
                    out.open(m_cache.value(key).path, SoundDevice::WaveAudio, m_aliases[c])
                        ? key
                        : QString();
                break;
            }
}

void SpeechEngine::synthesised(const QString &key, const QString &text, const QString &path,
                               qint64 bytes, bool ok, quint64 generation)
{
    const bool wanted = key == m_pendingKey;
    // A result in an older voice is still kept when a press is waiting for it.
    if (ok && (generation == m_generation || wanted)) {
        auto it = m_cache.find(key);
        // A file made again under the same key replaces its entry, so the old size is taken off
        // first and m_cacheBytes stays the sum of all entries.
        if (it != m_cache.end())
            m_cacheBytes -= it->bytes;
        m_cache.insert(key, CacheEntry{path, bytes, ++m_useClock});
        m_cacheBytes += bytes;
        // Taken from the first file that yields a level after dropCache() has cleared it; later
        // files leave it alone.
        if (!m_voiceLevelDb)
            m_voiceLevelDb = levelOfFile(path);
    } else if (ok) {
        // Made for a voice that has been changed since.
        QFile::remove(path);
    }
    if (!ok && !m_reported.contains(key)) {
        // Said once per text, not at every press.
        m_reported.insert(key);
        qCWarning(lcSpeech) << "could not synthesise" << text.left(40);
    }
    // The waiting key is cleared before playing. On failure m_state stays at -1 until the next
    // speakKey() sets it back to 0.
    if (wanted) {
        m_pendingKey.clear();
        if (ok)
            play(key);
        else
            m_state = -1;
    }
    evict();
    // The new file may be a neighbour worth loading. After a wanted one play() has already
    // arranged for this.
    if (ok && !wanted)
        arm();
    Q_EMIT synthesisFinished(text, ok);
}

void SpeechEngine::evict()
{
    if (m_cacheBytes <= m_budget)
        return;
    // Spared whatever their age: the text a press waits for and everything within reach, which the
    // worker would otherwise make again straight away.
    QSet<QString> keep;
    if (!m_pendingKey.isEmpty())
        keep.insert(m_pendingKey);
    for (const int entry : reachOrder(m_planPos, int(m_plan.size()), m_lookahead))
        keep.insert(keyOf(m_plan[entry - 1], m_params));
    QStringList gone;
    // A sounding text is safe to drop: the channel holds its samples, not the file.
    while (m_cacheBytes > m_budget) {
        auto victim = m_cache.end();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (keep.contains(it.key()))
                continue;
            if (victim == m_cache.end() || it->lastUse < victim->lastUse)
                victim = it;
        }
        // Only spared entries are left, so the cache stays above its budget rather than lose them.
        if (victim == m_cache.end())
            break;
        QFile::remove(victim->path);
        m_cacheBytes -= victim->bytes;
        // The key is noted before the erase, which makes the iterator invalid.
        gone << victim.key();
        m_cache.erase(victim);
    }
    if (!gone.isEmpty())
        toWorker([gone](SynthWorker &w) { w.forget(gone); });
}

// The worker is not told from here: setParams() has it clear its done set in the call that
// follows, and in the destructor it is already gone.
void SpeechEngine::dropCache()
{
    m_voiceLevelDb.reset();
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        QFile::remove(it->path);
    m_cache.clear();
    m_cacheBytes = 0;
}
