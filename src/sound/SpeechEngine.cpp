#include "sound/SpeechEngine.h"

#include "sound/SoundOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "mirasel.speech")

// The format and samples of a RIFF WAVE image: what joining the pieces of a long text
// needs, and what tells a usable result from an empty or broken one.
struct WavParts
{
    QByteArray fmt;
    QByteArray data;
};

bool splitWav(const QByteArray &bytes, WavParts &parts)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype avail = std::min<qsizetype>(qsizetype(size), bytes.size() - body);
        if (id == "fmt ")
            parts.fmt = bytes.mid(body, avail);
        else if (id == "data")
            parts.data = bytes.mid(body, avail);
        pos = body + avail + (avail & 1);
    }
    return parts.fmt.size() >= 16 && !parts.data.isEmpty();
}

QByteArray joinWav(const QByteArray &fmt, const QByteArray &data)
{
    QByteArray out("RIFF");
    char b[4];
    qToLittleEndian(quint32(4 + 8 + fmt.size() + 8 + data.size()), b);
    out.append(b, 4);
    out.append("WAVEfmt ");
    qToLittleEndian(quint32(fmt.size()), b);
    out.append(b, 4);
    out.append(fmt);
    out.append("data");
    qToLittleEndian(quint32(data.size()), b);
    out.append(b, 4);
    out.append(data);
    return out;
}

QString numberArg(double v)
{
    return QString::number(v, 'f', 2);
}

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

} // namespace

struct SpeechEngine::Job
{
    QString key;
    QString text;
    VoiceParams params;
    QStringList chunks;
    int chunk = 0;
    QProcess *process = nullptr;
    QTimer *timer = nullptr;
    QString partPath;
    WavParts joined;
};

SpeechEngine::SpeechEngine(const JTalkSetup &setup, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_usable(setup.usable())
{}

SpeechEngine::~SpeechEngine()
{
    release();
}

void SpeechEngine::setConcurrency(int n)
{
    m_concurrency = std::max(1, n);
    schedule();
}

void SpeechEngine::setLookahead(int n)
{
    m_lookahead = std::max(1, n);
    schedule();
}

void SpeechEngine::setTimeoutMs(int ms)
{
    m_timeoutMs = std::max(1, ms);
}

void SpeechEngine::setCacheBudget(qint64 bytes)
{
    m_budget = std::max<qint64>(0, bytes);
    evict();
}

void SpeechEngine::setParams(const VoiceParams &params)
{
    const VoiceParams p = params.clamped();
    if (p == m_params)
        return;
    m_params = p;
    // Work for the old voice is of no use any more, except what a press is waiting for.
    const QList<Job *> jobs = m_jobs.values();
    for (Job *job : jobs)
        if (job->key != m_pendingKey)
            cancelJob(job);
    dropCache();
    m_failed.clear();
    schedule();
}

void SpeechEngine::setPlan(const QStringList &texts, int pos)
{
    m_plan = texts;
    m_planPos = pos;
    QSet<QString> keep;
    for (const QString &text : texts)
        keep.insert(keyOf(text, m_params));
    const QList<Job *> jobs = m_jobs.values();
    for (Job *job : jobs) {
        if (keep.contains(job->key))
            continue;
        if (job->key == m_pendingKey)
            m_pendingKey.clear();
        cancelJob(job);
    }
    schedule();
}

void SpeechEngine::setPlanPosition(int pos)
{
    m_planPos = pos;
    schedule();
}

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
            const bool pair = line[end].isHighSurrogate() && end + 1 < line.size();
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

bool SpeechEngine::ensureDir()
{
    if (m_dir && m_dir->isValid())
        return true;
    m_dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mirasel-voice-XXXXXX"));
    return m_dir->isValid();
}

bool SpeechEngine::isReady(const QString &text) const
{
    return isReady(text, m_params);
}

bool SpeechEngine::isReady(const QString &text, const VoiceParams &params) const
{
    return m_cache.contains(keyOf(text, params.clamped()));
}

QString SpeechEngine::cachedFile(const QString &text) const
{
    const auto it = m_cache.constFind(keyOf(text, m_params));
    return it == m_cache.constEnd() ? QString() : it->path;
}

void SpeechEngine::speak(const QString &text)
{
    speakKey(keyOf(text, m_params), text, m_params);
}

void SpeechEngine::speakWith(const QString &text, const VoiceParams &params)
{
    const VoiceParams p = params.clamped();
    speakKey(keyOf(text, p), text, p);
}

void SpeechEngine::speakKey(const QString &key, const QString &text, const VoiceParams &params)
{
    stop();
    m_state = 0;
    if (!m_usable || chunksOf(text).isEmpty())
        return;
    if (m_cache.contains(key)) {
        play(key);
        return;
    }
    m_pendingKey = key;
    if (!m_jobs.contains(key))
        startJob(key, text, params);
}

void SpeechEngine::stop()
{
    m_pendingKey.clear();
    SoundOutput::instance().stop(m_alias);
}

void SpeechEngine::play(const QString &key)
{
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return;
    it->lastUse = ++m_useClock;
    SoundOutput &out = SoundOutput::instance();
    // Without an audio output the announcement is silent, like every other sound.
    if (out.open(it->path, SoundDevice::WaveAudio, m_alias))
        out.play(m_alias, false);
    Q_EMIT speakingStarted(it->path);
}

QStringList SpeechEngine::wantedKeys() const
{
    // The order the buttons reach the entries from the position: forward first, the one
    // behind next (the back button), then further on.
    QStringList keys;
    const int n = int(m_plan.size());
    auto add = [&](int entry) {
        if (entry >= 1 && entry <= n)
            keys << keyOf(m_plan[entry - 1], m_params);
    };
    add(m_planPos + 1);
    add(m_planPos - 1);
    for (int i = 2; i <= m_lookahead; ++i)
        add(m_planPos + i);
    return keys;
}

void SpeechEngine::schedule()
{
    if (!m_usable || m_plan.isEmpty())
        return;
    int running = 0;
    for (const Job *job : std::as_const(m_jobs))
        if (job->key != m_pendingKey)
            ++running;
    if (running >= m_concurrency)
        return;
    const QStringList keys = wantedKeys();
    const int n = int(m_plan.size());
    for (const QString &key : keys) {
        if (running >= m_concurrency)
            break;
        if (m_cache.contains(key) || m_jobs.contains(key) || m_failed.contains(key))
            continue;
        // The text behind the key: looked up again, keys are few.
        for (int e = 1; e <= n; ++e) {
            if (keyOf(m_plan[e - 1], m_params) != key)
                continue;
            if (chunksOf(m_plan[e - 1]).isEmpty())
                break;
            startJob(key, m_plan[e - 1], m_params);
            ++running;
            break;
        }
    }
}

void SpeechEngine::startJob(const QString &key, const QString &text, const VoiceParams &params)
{
    auto *job = new Job;
    job->key = key;
    job->text = text;
    job->params = params;
    job->chunks = chunksOf(text);
    m_jobs.insert(key, job);
    if (ensureDir())
        startChunk(job);
    else
        finishJob(job, false);
}

void SpeechEngine::startChunk(Job *job)
{
    const QString voice =
        job->params.voicePath.isEmpty() || !m_setup.voices.contains(job->params.voicePath)
            ? m_setup.voices.value(0)
            : job->params.voicePath;
    job->partPath = m_dir->filePath(QStringLiteral("part-%1.wav").arg(++m_fileCounter));

    auto *process = new QProcess(this);
    job->process = process;
    process->setProgram(m_setup.program);
    process->setArguments({QStringLiteral("-x"), m_setup.dictionaryDir, QStringLiteral("-m"), voice,
                           QStringLiteral("-r"), numberArg(job->params.speed),
                           QStringLiteral("-fm"), numberArg(job->params.halfTones),
                           QStringLiteral("-g"), numberArg(job->params.volumeDb),
                           QStringLiteral("-ow"), job->partPath});
    process->setWorkingDirectory(m_dir->path());
    // What the engine prints is of no use to the operator.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    auto *timer = new QTimer(process);
    job->timer = timer;
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, job] {
        qCWarning(lcSpeech) << "speech engine gave no answer in" << m_timeoutMs << "ms; stopped";
        job->process->disconnect(this);
        job->process->kill();
        chunkFinished(job, false);
    });
    connect(process, &QProcess::errorOccurred, this, [this, job](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            job->process->disconnect(this);
            chunkFinished(job, false);
        }
    });
    connect(process, &QProcess::finished, this,
            [this, job](int exitCode, QProcess::ExitStatus status) {
                job->process->disconnect(this);
                chunkFinished(job, status == QProcess::NormalExit && exitCode == 0);
            });
    timer->start(m_timeoutMs);
    process->start(QIODevice::WriteOnly);
    // The engine reads one line of UTF-8; it would misread Shift-JIS.
    process->write(job->chunks.value(job->chunk).toUtf8() + '\n');
    process->closeWriteChannel();
}

void SpeechEngine::chunkFinished(Job *job, bool ok)
{
    QProcess *process = job->process;
    job->process = nullptr;
    job->timer = nullptr;
    if (process) {
        // A killed or finished process is reaped by Qt; it goes once it has ended.
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    QFile part(job->partPath);
    QByteArray bytes;
    if (ok && part.open(QIODevice::ReadOnly))
        bytes = part.readAll();
    part.close();
    QFile::remove(job->partPath);

    WavParts parts;
    ok = ok && splitWav(bytes, parts);
    if (ok && !job->joined.fmt.isEmpty() && job->joined.fmt != parts.fmt)
        ok = false;
    if (!ok) {
        finishJob(job, false);
        return;
    }
    job->joined.fmt = parts.fmt;
    job->joined.data += parts.data;
    if (++job->chunk < job->chunks.size()) {
        startChunk(job);
        return;
    }
    finishJob(job, true);
}

void SpeechEngine::finishJob(Job *job, bool ok)
{
    m_jobs.remove(job->key);
    QString path;
    if (ok) {
        path = m_dir->filePath(job->key + QStringLiteral(".wav"));
        QFile out(path);
        const QByteArray wav = joinWav(job->joined.fmt, job->joined.data);
        ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(wav) == wav.size();
        out.close();
        if (ok) {
            m_cache.insert(job->key, CacheEntry{path, wav.size(), ++m_useClock});
            m_cacheBytes += wav.size();
        } else {
            QFile::remove(path);
        }
    }
    if (!ok) {
        m_failed.insert(job->key);
        // Said once per text, not at every press.
        if (!m_reported.contains(job->key)) {
            m_reported.insert(job->key);
            qCWarning(lcSpeech) << "could not synthesise" << job->text.left(40);
        }
    }
    const QString key = job->key;
    const QString text = job->text;
    delete job;

    if (key == m_pendingKey) {
        m_pendingKey.clear();
        if (ok)
            play(key);
        else
            m_state = -1;
    }
    if (ok)
        evict();
    Q_EMIT synthesisFinished(text, ok);
    schedule();
}

void SpeechEngine::cancelJob(Job *job)
{
    m_jobs.remove(job->key);
    if (QProcess *process = job->process) {
        process->disconnect(this);
        process->kill();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    if (!job->partPath.isEmpty())
        QFile::remove(job->partPath);
    delete job;
}

void SpeechEngine::evict()
{
    if (m_cacheBytes <= m_budget)
        return;
    QSet<QString> keep(m_pendingKey.isEmpty() ? QSet<QString>() : QSet<QString>{m_pendingKey});
    const QStringList near = wantedKeys();
    for (const QString &k : near)
        keep.insert(k);
    // A sounding text is safe to drop: the channel holds its samples, not the file.
    while (m_cacheBytes > m_budget) {
        auto victim = m_cache.end();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (keep.contains(it.key()))
                continue;
            if (victim == m_cache.end() || it->lastUse < victim->lastUse)
                victim = it;
        }
        if (victim == m_cache.end())
            return;
        QFile::remove(victim->path);
        m_cacheBytes -= victim->bytes;
        m_cache.erase(victim);
    }
}

void SpeechEngine::dropCache()
{
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        QFile::remove(it->path);
    m_cache.clear();
    m_cacheBytes = 0;
}

void SpeechEngine::release()
{
    m_pendingKey.clear();
    SoundOutput::instance().close(m_alias);
    const QList<Job *> jobs = m_jobs.values();
    for (Job *job : jobs) {
        QProcess *process = job->process;
        cancelJob(job);
        if (process)
            process->waitForFinished(1000);
    }
    dropCache();
    m_dir.reset();
    m_failed.clear();
}
