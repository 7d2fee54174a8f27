#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class MidiRenderer;
class QTimer;
struct Mix_Chunk;

// The kinds of file a channel can open: sampled sound, or MIDI played through a synth.
enum class SoundDevice { WaveAudio, Sequencer };

// The audio output behind the sound channels: SDL2_mixer with one mixer channel per alias.
// The libraries are loaded and the device is opened at the first sound that reaches it,
// not at start-up; when no device can be opened (or the libraries are missing) every sound
// is silent and nothing else changes. After a quiet spell with no channel playing the
// device is closed, so that an idle program wakes nobody up; the next sound opens it
// again. All calls come from the user-interface thread; only the finish signal and the
// observer run on the audio thread, and MIDI files named in advance render on a thread of
// their own.
class SoundOutput
{
public:
    static SoundOutput &instance();

    // The channel commands. Aliases compare without regard to case; an alias that is not
    // open makes play and stop do nothing, and closing it is harmless.
    void close(const QString &alias);
    // Loads the file as the alias's sound; false (and the alias stays closed) when there is
    // no audio output or the file cannot be played by that device.
    bool open(const QString &fileName, SoundDevice device, const QString &alias);
    void stop(const QString &alias);
    // Plays the alias's sound from its start. With wait, returns once it has ended (or,
    // should the output stall, a little after its length has passed).
    void play(const QString &alias, bool wait);

    // The level (active RMS, SpeechWave::activeLevelDb) the sounds opened on alias are
    // brought to from now on, louder or softer; nothing leaves them as recorded.
    void setLevel(const QString &alias, std::optional<double> activeDb);

    // What a channel holds, for tests and diagnostics.
    struct ChannelInfo
    {
        bool open = false;
        bool playing = false;
        QString fileName;
        int lengthMs = 0;
    };
    ChannelInfo channelInfo(const QString &alias) const;

    // True once a device has been opened, also while it sleeps; false before the first
    // sound and when it failed.
    bool isAvailable() const { return m_mixerOpen || m_asleep; }
    // True while the device is open and mixing (not before the first sound, not asleep).
    bool isDeviceOpen() const { return m_mixerOpen; }
    // How long no channel may play before the device is closed; 0 keeps it open.
    static constexpr int DefaultQuietSpellMs = 2000;
    void setQuietSpellMs(int ms);
    int quietSpellMs() const { return m_quietSpellMs; }
    // Keeps the device open and mixing, silence included, for as long as it is set (a
    // recording of the output needs every block).
    void setStayAwake(bool stayAwake);
    // The mixer's output format (valid while available): frames per second, channels.
    int sampleRate() const { return m_rate; }
    int outputChannels() const { return m_outputChannels; }

    // Called on the audio thread with every block of mixed output (16-bit interleaved),
    // after all channels have been mixed. An empty function removes it.
    using PostMixObserver = std::function<void(const qint16 *samples, int frames, int channels)>;
    void setPostMixObserver(PostMixObserver observer);

    // Post-mix taps: any number of listeners to the same mixed output (a recording, a level
    // meter), each called on the audio thread with every block, silent ones included, for
    // as long as the device is open. The returned id removes the tap again; once
    // removePostMixTap has returned, that tap is not called any more.
    int addPostMixTap(PostMixObserver tap);
    void removePostMixTap(int id);

    // Opens the device now, without a sound (false when there is none); with
    // setStayAwake it then mixes on, silence included, for the taps.
    bool wakeDevice();

    // The General MIDI soundfont for MIDI sounds; without one MIDI is silent.
    static QString defaultSoundFontPath();
    void setSoundFontPath(const QString &path);
    QString soundFontPath() const { return m_soundFontPath; }

    // The MIDI files among these (by their ending, as a play chooses the device) are
    // rendered on a background thread, starting a moment later so as to keep out of the
    // way of whatever asked; a play of one of them then costs no synthesis. A play
    // before its render is ready renders it itself. Each call replaces the list before.
    static constexpr int PrerenderDelayMs = 1000;
    void prerenderMidi(const QStringList &fileNames);
    // True when the file's current content has been rendered for the output's format.
    bool isMidiRendered(const QString &fileName) const;
    // True while the background thread is rendering a file.
    bool isPrerendering() const { return m_prerendering; }
    // The folder where MIDI renders are kept across runs (see MidiRenderer); empty, the
    // default, keeps them in memory only.
    void setMidiCacheFolder(const QString &folder);
    QString midiCacheFolder() const { return m_midiCacheFolder; }
    // True while the synthesizer is loaded. The background thread drops it (and the
    // soundfont's samples) once it has rendered every file named; a later play of a file
    // not rendered loads it again.
    bool isMidiSynthLoaded() const;

    // Closes every channel and the device; the next sound opens it again (with the SDL
    // driver the environment names then).
    void shutdown();

    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

private:
    SoundOutput();
    ~SoundOutput();

    struct Channel
    {
        int mixerChannel = -1;
        Mix_Chunk *chunk = nullptr;
        std::shared_ptr<const QByteArray> pcm; // backs the chunk of a rendered MIDI sound
        QString fileName;
    };

    bool ensureMixer();
    bool openDevice();
    void closeDevice();
    void armQuietTimer(int lengthMs);
    void scheduleQuietCheck();
    void quietTimeout();
    void startPrerender();
    void prerenderLoop();
    std::shared_ptr<MidiRenderer> midiRenderer();
    Channel &channelFor(const QString &alias);
    const Channel *findChannel(const QString &alias) const;
    Mix_Chunk *loadWave(const QString &fileName);
    Mix_Chunk *loadMidi(const QString &fileName, std::shared_ptr<const QByteArray> &pcm);
    int chunkLengthMs(const Mix_Chunk *chunk) const;
    void waitUntilFinished(int mixerChannel, quint64 startCount, int lengthMs);

    static void onChannelFinished(int mixerChannel);
    static void onPostMix(void *self, quint8 *stream, int len);

    bool m_triedMixer = false;
    bool m_mixerOpen = false;
    bool m_asleep = false; // opened once, closed after a quiet spell
    int m_rate = 0;
    int m_outputChannels = 0;
    QHash<QString, Channel> m_channels; // by upper-cased alias
    QHash<QString, double> m_levels;    // by upper-cased alias
    int m_allocatedChannels = 0;
    QString m_soundFontPath;
    QString m_midiCacheFolder;
    std::shared_ptr<MidiRenderer> m_midi;
    PostMixObserver m_observer;
    std::mutex m_tapMutex;
    std::vector<std::pair<int, PostMixObserver>> m_taps;
    int m_nextTapId = 1;

    // The quiet spell: checked on the user-interface thread when the last sound should
    // have ended and the spell passed.
    int m_quietSpellMs = DefaultQuietSpellMs;
    bool m_stayAwake = false;
    QPointer<QTimer> m_quietTimer;
    QElapsedTimer m_sinceStart;
    qint64 m_soundsEndAtMs = 0;
    std::atomic<qint64> m_lastFinishMs{0};

    // The background renders: the files asked for, and a thread that renders them.
    QPointer<QTimer> m_prerenderTimer;
    QStringList m_prerenderAsked;
    std::mutex m_jobMutex;
    std::condition_variable m_jobChanged;
    QStringList m_jobs;
    std::shared_ptr<MidiRenderer> m_jobRenderer;
    bool m_stopJobs = false;
    std::atomic<bool> m_prerendering{false};
    std::thread m_jobThread;

    // Finish counts per mixer channel, raised on the audio thread.
    static constexpr int MaxMixerChannels = 64;
    std::mutex m_finishMutex;
    std::condition_variable m_finished;
    std::vector<quint64> m_finishCounts = std::vector<quint64>(MaxMixerChannels, 0);
};
