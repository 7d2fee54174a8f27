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
// The synthesizer and its soundfont are loaded at the first render; renders are kept by
// path, modification time and size, so replaying a file costs nothing.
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
    // True when the file's current content is rendered and cached.
    bool isRendered(const QString &path) const;

    // Renders MIDI file bytes without the cache; empty when they give no sound.
    QByteArray renderBytes(const QByteArray &smf);

    static bool looksLikeMidi(const QByteArray &bytes);

private:
    // Taking the renderer from the foreground: counts as wanting it while waiting.
    class ForegroundLock;
    bool ensureSynth();
    void dropSynth();
    QByteArray renderLocked(const QByteArray &smf, bool *yielded);
    std::shared_ptr<const QByteArray> renderPathLocked(const QString &path, bool background,
                                                       bool *yielded);
    static QString cacheKey(const QString &path);
    std::shared_ptr<const QByteArray> cached(const QString &key);

    mutable std::mutex m_mutex;      // the synthesizer and the soundfont
    mutable std::mutex m_cacheMutex; // the cache, never held while rendering
    std::atomic<int> m_foregroundWaiting{0};

    int m_sampleRate;
    QString m_soundFontPath;
    bool m_triedSynth = false;
    _fluid_hashtable_t *m_settings = nullptr;
    _fluid_synth_t *m_synth = nullptr;

    struct CacheEntry
    {
        QString key;
        std::shared_ptr<const QByteArray> pcm;
    };
    QList<CacheEntry> m_cache; // most recently used last
    qsizetype m_cacheBytes = 0;
};
