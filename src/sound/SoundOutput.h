#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class MidiRenderer;
struct Mix_Chunk;

// The kinds of file a channel can open: sampled sound, or MIDI played through a synth.
enum class SoundDevice { WaveAudio, Sequencer };

// The audio output behind the sound channels: SDL2_mixer with one mixer channel per alias.
// The device is opened at the first sound that reaches it, not at start-up; when no device
// can be opened every sound is silent and nothing else changes. All calls come from the
// user-interface thread; only the finish signal and the observer run on the audio thread.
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

    // What a channel holds, for tests and diagnostics.
    struct ChannelInfo
    {
        bool open = false;
        bool playing = false;
        QString fileName;
        int lengthMs = 0;
    };
    ChannelInfo channelInfo(const QString &alias) const;

    // True once the device is open; false before the first sound and when it failed.
    bool isAvailable() const { return m_mixerOpen; }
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

    // Opens the device now, without a sound (false when there is none). While at least one
    // hold stands, the device is kept open through quiet spells, so that taps hear a
    // steady stream; every holdDevice() wants its releaseDevice().
    bool openDevice();
    void holdDevice();
    void releaseDevice();
    bool deviceHeld() const { return m_holds > 0; }

    // The General MIDI soundfont for MIDI sounds; without one MIDI is silent.
    static QString defaultSoundFontPath();
    void setSoundFontPath(const QString &path);
    QString soundFontPath() const { return m_soundFontPath; }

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
    int m_rate = 0;
    int m_outputChannels = 0;
    QHash<QString, Channel> m_channels; // by upper-cased alias
    int m_allocatedChannels = 0;
    QString m_soundFontPath;
    std::unique_ptr<MidiRenderer> m_midi;
    PostMixObserver m_observer;
    std::mutex m_tapMutex;
    std::vector<std::pair<int, PostMixObserver>> m_taps;
    int m_nextTapId = 1;
    int m_holds = 0;

    // Finish counts per mixer channel, raised on the audio thread.
    static constexpr int MaxMixerChannels = 64;
    std::mutex m_finishMutex;
    std::condition_variable m_finished;
    std::vector<quint64> m_finishCounts = std::vector<quint64>(MaxMixerChannels, 0);
};
