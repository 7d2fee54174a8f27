#pragma once

#include "sound/Readings.h"
#include "sound/VoiceParams.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class VoiceCacheFolder;
class QThread;

// Japanese speech with Open JTalk. Every text is synthesised by a child process (an
// argument list, never a shell; the text as UTF-8 on its standard input) into a WAV file
// of a cache keyed by the text and the voice parameters, and played on a mixer channel of
// its own through the sound output, so a stop or the next text cuts it off at once while
// the sound channels go on.
//
// Pre-synthesis works ahead of the driver: the route's texts are synthesised in the order
// the buttons will reach them from the current position (the next one, the one before,
// then onwards), a few processes at a time, a bounded number of entries ahead, so that a
// press usually finds its text ready. A press on a text that is not ready synthesises it
// at once, ahead of everything else, and speaks it when done, unless a stop or another
// press came first. The processes are run from a thread of their own, so pre-synthesis goes
// on while the user-interface thread is held (the lamp test, a synchronous chime); nothing
// here blocks that thread.
class SynthWorker;

class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    explicit SpeechEngine(const JTalkSetup &setup, QObject *parent = nullptr);
    ~SpeechEngine() override;

    const JTalkSetup &setup() const { return m_setup; }
    bool usable() const { return m_usable; }

    // The parameters in use, the voice always named (never the empty "first installed").
    VoiceParams params() const { return m_params; }
    // params as they are compared and keyed: in range, the empty voice (and one not
    // installed) being the first installed voice, so choosing that voice by name changes
    // nothing.
    VoiceParams resolved(const VoiceParams &params) const;
    // New parameters make every cached text stale: the cache is emptied and pre-synthesis
    // starts again from the current position.
    void setParams(const VoiceParams &params);

    // The readings every text goes through before it is synthesised (the texts given here
    // stay as they are: plan, speak, isReady and cachedFile all take the written text).
    // New readings re-plan the route, unless replan is false because a new plan follows at
    // once (the worker would only start on texts about to be dropped).
    void setReadings(const Readings &readings, bool replan = true);
    const Readings &readings() const { return m_readings; }
    QString spokenText(const QString &text) const { return m_readings.apply(text); }

    // The speech channels' alias in the sound output: alias itself, alias + "B" and
    // alias + "C". One speaks while the others hold the entries the next forward and back
    // presses will want, decoded ahead, so that a press only has to start it.
    void setAlias(const QString &alias);
    QString alias() const { return m_aliases[0]; }
    // The channel of the text sounding (or sounded) last.
    QString soundingAlias() const { return m_aliases[m_current]; }
    // Processes synthesising ahead at a time (a press may add more).
    void setConcurrency(int n);
    // Entries synthesised ahead of the position.
    void setLookahead(int n);
    // A process still running after this long is killed and its text counts as failed.
    void setTimeoutMs(int ms);
    // Bytes of WAV kept; beyond it the least recently used texts away from the position go.
    void setCacheBudget(qint64 bytes);

    // The route's texts, entry 1 first, and the position on them; work for texts not among
    // them is cancelled.
    void setPlan(const QStringList &texts, int pos = 0);
    // The entry spoken last (0: before the first); pre-synthesis follows it.
    void setPlanPosition(int pos);

    // Stops what is speaking, then speaks text (at once when it is ready). An empty text
    // only stops.
    void speak(const QString &text);
    // The same with other parameters, for trying them out; the cache keeps both.
    void speakWith(const QString &text, const VoiceParams &params);
    void stop();
    // -1 when the last text asked for could not be synthesised, else 0.
    int state() const { return m_state; }

    // The voice's active level (SpeechWave::activeLevelDb) with the parameters in use, taken
    // from the first text synthesised with them; nothing before one is.
    std::optional<double> voiceLevelDb() const { return m_voiceLevelDb; }

    bool isReady(const QString &text) const;
    bool isReady(const QString &text, const VoiceParams &params) const;
    // The WAV file of a ready text, empty when not ready.
    QString cachedFile(const QString &text) const;
    int readyCount() const { return int(m_cache.size()); }
    qint64 cacheBytes() const { return m_cacheBytes; }
    // Engine processes running now, and the most that ran at once so far.
    int runningJobs() const;
    int mostRunningJobs() const;

    // The pieces the engine is given one at a time: the text on one line, cut at sentence
    // or phrase ends into pieces of at most MaxChunkBytes UTF-8 bytes (the engine reads
    // lines of little more than 1000 bytes), at most MaxChunks of them (the rest is not
    // spoken).
    static constexpr int MaxChunkBytes = 800;
    static constexpr int MaxChunks = 16;
    static QStringList chunksOf(const QString &text);
    // The engine opens and closes every piece with the better part of a second of
    // near-silence. What lies before the first 5 ms window above LeadThresholdDb and after
    // the last one above TrimThresholdDb (RMS, of full scale) is cut, keeping LeadInMs before
    // and TailOutMs after, faded in and out. Only 16-bit PCM is touched. The voice starts
    // where it is heard: a press is answered by sound, not by the engine's breath before it
    // (a few ms of fade keep the start from clicking).
    static constexpr double TrimThresholdDb = -45.0;
    static constexpr double LeadThresholdDb = -40.0;
    static constexpr int LeadInMs = 3;
    static constexpr int TailOutMs = 30;
    // Pieces cut at a sentence or phrase end are joined with the pause the engine itself
    // makes there: the median of the pauses inside the pieces (runs of 10 ms windows at or
    // below PauseThresholdDb, at least MinPauseMs, between sounds), or EnginePauseMs at the
    // voice's speed when the pieces have none; what the trimmed ends keep counts towards
    // it (JoinEdgesMs: the kept tail and lead-in and the quiet ends of their fades). Open
    // JTalk's pause at "、" and "。" measures 450 to 630 ms heard this way at speed 1.0,
    // median 500. A piece cut elsewhere (at a blank, or inside a run of text that has no better
    // place) asks for less: JoinPauseMs.
    static constexpr double PauseThresholdDb = -40.0;
    static constexpr int MinPauseMs = 150;
    static constexpr int EnginePauseMs = 500;
    static constexpr int JoinEdgesMs = 70;
    static constexpr int JoinPauseMs = 60;
    // The silence put between a piece ending in before and the next, given the pauses
    // measured in the pieces so far and the voice's speed.
    static int joinSilenceMs(const QString &before, const QList<int> &pauses, double speed);
    // Where pieces meet, the first piece's end is taken at this level instead.
    static constexpr double JoinTailThresholdDb = -40.0;
    static void trimSilence(const QByteArray &fmt, QByteArray &data);
    // The entries worth having ready at pos, in the order the buttons reach them: the next
    // one, the one behind (the back button), then onwards up to lookahead entries ahead.
    static QList<int> reachOrder(int pos, int count, int lookahead);

Q_SIGNALS:
    // A text's synthesis ended, well or not.
    void synthesisFinished(const QString &text, bool ok);
    // A text started to sound, from the WAV file named.
    void speakingStarted(const QString &wavFile);

private:
    friend class SynthWorker;
    struct CacheEntry
    {
        QString path;
        qint64 bytes = 0;
        quint64 lastUse = 0;
    };

    static QString keyOf(const QString &text, const VoiceParams &params);
    void speakKey(const QString &key, const QString &text, const VoiceParams &params);
    void play(const QString &key);
    // Loads the entry after the position onto the channel that is not speaking.
    void arm();
    void synthesised(const QString &key, const QString &text, const QString &path, qint64 bytes,
                     bool ok, quint64 generation);
    template <typename Fn> void toWorker(Fn fn);
    void evict();
    void dropCache();

    JTalkSetup m_setup;
    bool m_usable = false;
    VoiceParams m_params;
    quint64 m_generation = 0;
    std::array<QString, 3> m_aliases{QStringLiteral("Voice"), QStringLiteral("VoiceB"),
                                     QStringLiteral("VoiceC")};
    std::array<QString, 3> m_loaded; // the key each channel holds
    int m_current = 0;
    int m_concurrency = 2;
    int m_lookahead = 40;
    int m_timeoutMs = 20000;
    qint64 m_budget = qint64(256) * 1024 * 1024;

    Readings m_readings;
    QStringList m_written; // the plan as given
    QStringList m_plan;    // as spoken
    int m_planPos = 0;

    std::unique_ptr<VoiceCacheFolder> m_dir;
    QHash<QString, CacheEntry> m_cache;
    qint64 m_cacheBytes = 0;
    quint64 m_useClock = 0;
    QSet<QString> m_reported;

    std::optional<double> m_voiceLevelDb;
    QString m_pendingKey; // pressed, waiting for its synthesis
    int m_state = 0;

    std::unique_ptr<QThread> m_thread;
    SynthWorker *m_worker = nullptr;
    std::shared_ptr<struct SynthCounters> m_counters;
};
