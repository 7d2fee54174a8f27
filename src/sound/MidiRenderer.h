#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// Turns Standard MIDI Files into 16-bit interleaved stereo PCM with FluidSynth, so that a
// MIDI sound is an ordinary chunk that plays, stops and overlaps on any mixer channel.
// The synthesizer and its soundfont are loaded at the first render; renders are kept by
// path, modification time and size, so replaying a file costs nothing.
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
    QString soundFontPath() const { return m_soundFontPath; }
    // True once a soundfont has been loaded (tries to load it when not yet tried).
    bool haveSoundFont();

    // The rendered sound of the file at path, from the cache when the file is unchanged.
    // Null when the file is unreadable, is not a MIDI file, renders to nothing, or when
    // there is no soundfont.
    std::shared_ptr<const QByteArray> render(const QString &path);

    // Renders MIDI file bytes without the cache; empty when they give no sound.
    QByteArray renderBytes(const QByteArray &smf);

    static bool looksLikeMidi(const QByteArray &bytes);

private:
    bool ensureSynth();
    void dropSynth();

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
