#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// Turns Standard MIDI Files into 16-bit interleaved stereo PCM with FluidSynth, so that a
// MIDI sound is an ordinary chunk that plays, stops and overlaps on any mixer channel.
// The synthesizer and its soundfont are loaded at the first render; renders are kept in
// memory by path, modification time and size, so replaying a file costs nothing. With a
// disk cache folder, renders are also kept there across runs, under a key of everything
// that makes the sound (the file's bytes, the soundfont, the rate, the synthesizer and its
// settings): a render found there is played without loading the synthesizer at all.
// One renderer may be shared by the user-interface thread and a background thread: a
// background render gives the synthesizer up, between two blocks, to a call that needs it
// (a render that is not cached, a soundfont change), and starts that file again later.
class MidiRenderer
{
public:
    explicit MidiRenderer(int sampleRate);
    ~MidiRenderer();
    MidiRenderer(const MidiRenderer &) = delete;
    MidiRenderer &operator=(const MidiRenderer &) = delete;

    // Longest sound rendered from one file; a damaged file with huge delta times ends here.
    static constexpr int MaxSeconds = 120;

    int sampleRate() const { return m_sampleRate; }

    // A different soundfont drops the loaded one and every cached render.
    void setSoundFontPath(const QString &path);
    QString soundFontPath() const;
    // True once a soundfont has been loaded (tries to load it when not yet tried).
    bool haveSoundFont();

    // The rendered sound of the file at path, from the cache when the file is unchanged.
    // Null when the file is unreadable, is not a MIDI file, renders to nothing, or when
    // there is no soundfont.
    std::shared_ptr<const QByteArray> render(const QString &path);
    // The same for a background thread: renders into the cache, unless another call wants
    // the synthesizer meanwhile, in which case it stops and returns false (try again later).
    // True when the file's render is cached now, or when the file gives no sound.
    bool renderInBackground(const QString &path);
    // From now on background renders stop where they are and return false, so that the
    // thread running them can be joined at once at the end of the run.
    void abandonBackgroundRenders();
    // True when the file's current content is rendered and cached.
    bool isRendered(const QString &path) const;

    // The folder where renders are kept across runs; empty (the default) keeps them in
    // memory only. The folder is made at the first render kept; once its renders take more
    // than maxBytes the least recently played go. Writing is best effort: a folder that
    // cannot be written costs one line on the log, and sounds play all the same.
    static constexpr qint64 DefaultDiskCacheBytes = 64 * 1024 * 1024;
    void setDiskCacheFolder(const QString &folder, qint64 maxBytes = DefaultDiskCacheBytes);
    QString diskCacheFolder() const;
    // The key of the render of these MIDI file bytes with this renderer's soundfont, rate and
    // synthesizer (a SHA-256); empty when there is no soundfont file.
    QByteArray diskCacheKey(const QByteArray &smf) const;
    // The file that holds the render under the key; empty without a folder or a key.
    QString diskCacheFile(const QByteArray &key) const;
    // Bytes of a kept render before its samples.
    static constexpr int DiskHeaderBytes = 60;

    // True while the synthesizer and the soundfont's samples are loaded.
    bool hasSynth() const;
    // Drops the synthesizer and with it the soundfont's samples; the next render that is
    // not kept anywhere loads them again.
    void releaseSynth();

    // Renders MIDI file bytes without the cache; empty when they give no sound.
    QByteArray renderBytes(const QByteArray &smf);

    static bool looksLikeMidi(const QByteArray &bytes);

private:
    // Taking the renderer from the foreground: counts as wanting it while waiting.
    class ForegroundLock;
    bool ensureSynth();
    void dropSynth();
    QByteArray renderLocked(const QByteArray &smf, bool *yielded);
    static QString cacheKey(const QString &path);
    static QByteArray readMidiFile(const QString &path);
    std::shared_ptr<const QByteArray> cached(const QString &key);
    std::shared_ptr<const QByteArray> keep(const QString &key, QByteArray pcm);
    // The kept render under the disk key, touched as just used; null when there is none or
    // it does not check out.
    std::shared_ptr<const QByteArray> fromDisk(const QString &key, const QByteArray &diskKey);
    void toDisk(const QByteArray &diskKey, const QByteArray &pcm);
    void warnOnce(const QString &why);

    mutable std::mutex m_mutex;      // the synthesizer and the soundfont
    mutable std::mutex m_cacheMutex; // the cache, never held while rendering
    std::atomic<int> m_foregroundWaiting{0};
    std::atomic<bool> m_abandoned{false};

    int m_sampleRate;
    QString m_soundFontPath; // set under both locks, read under either
    QString m_diskFolder;    // under the cache lock
    qint64 m_diskMaxBytes = DefaultDiskCacheBytes;
    std::atomic<bool> m_diskWarned{false};
    bool m_triedSynth = false;
    _fluid_hashtable_t *m_settings = nullptr;
    _fluid_synth_t *m_synth = nullptr;
    std::atomic<bool> m_synthLoaded{false};

    struct CacheEntry
    {
        QString key;
        std::shared_ptr<const QByteArray> pcm;
    };
    QList<CacheEntry> m_cache; // most recently used last
    qsizetype m_cacheBytes = 0;
};
