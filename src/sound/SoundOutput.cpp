#include "sound/SoundOutput.h"

#include "sound/MidiRenderer.h"
#include "sound/SoundFileCheck.h"

#include <QFile>
#include <QStringList>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <chrono>

namespace {

constexpr int RequestedRate = 44100;
constexpr int RequestedChannels = 2;
// 512 frames at 44.1 kHz are under 12 ms, so a sound starts well inside 30 ms.
constexpr int BufferFrames = 512;
constexpr int FirstChannels = 4;
// A synchronous play gives up this long after the sound should have ended, so a stalled
// output cannot hold the program.
constexpr int WaitMarginMs = 500;

void noLog(void *, int, SDL_LogPriority, const char *) {}

// ALSA reports a machine without a sound card on stderr, line after line; a silent
// program is the documented answer to that, so its library stays quiet too.
void noAlsaLog(const char *, int, const char *, int, const char *, ...) {}

} // namespace

SoundOutput &SoundOutput::instance()
{
    static SoundOutput output;
    return output;
}

SoundOutput::SoundOutput()
    : m_soundFontPath(defaultSoundFontPath())
{}

SoundOutput::~SoundOutput()
{
    shutdown();
}

QString SoundOutput::defaultSoundFontPath()
{
    return QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");
}

void SoundOutput::setSoundFontPath(const QString &path)
{
    m_soundFontPath = path;
    if (m_midi)
        m_midi->setSoundFontPath(path);
}

bool SoundOutput::ensureMixer()
{
    if (m_triedMixer)
        return m_mixerOpen;
    m_triedMixer = true;

    // The program is Qt's: SDL must not take over its signals or write to the console.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ミラセル");
    // A wave file shorter than its header says is damaged; it plays nothing.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    SDL_LogSetOutputFunction(noLog, nullptr);
    snd_lib_error_set_handler(noAlsaLog);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudioDevice(RequestedRate, AUDIO_S16SYS, RequestedChannels, BufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // Format and channel count were not left open, so SDL converts to the device's own.
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS ||
        channels != RequestedChannels) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_rate = rate;
    m_outputChannels = channels;
    m_allocatedChannels = Mix_AllocateChannels(FirstChannels);
    // Channels are only ever played by number.
    Mix_ReserveChannels(m_allocatedChannels);
    Mix_ChannelFinished(&SoundOutput::onChannelFinished);
    Mix_SetPostMix(&SoundOutput::onPostMix, this);
    m_mixerOpen = true;
    return true;
}

void SoundOutput::shutdown()
{
    const QStringList aliases = m_channels.keys();
    for (const QString &alias : aliases)
        close(alias);
    m_channels.clear();
    if (m_mixerOpen) {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_ChannelFinished(nullptr);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_mixerOpen = false;
    m_triedMixer = false;
    m_allocatedChannels = 0;
    m_rate = 0;
    m_outputChannels = 0;
}

SoundOutput::Channel &SoundOutput::channelFor(const QString &alias)
{
    const QString key = alias.toUpper();
    auto it = m_channels.find(key);
    if (it == m_channels.end()) {
        Channel channel;
        channel.mixerChannel = int(m_channels.size());
        it = m_channels.insert(key, channel);
    }
    return it.value();
}

const SoundOutput::Channel *SoundOutput::findChannel(const QString &alias) const
{
    const auto it = m_channels.constFind(alias.toUpper());
    return it == m_channels.constEnd() ? nullptr : &it.value();
}

void SoundOutput::close(const QString &alias)
{
    auto it = m_channels.find(alias.toUpper());
    if (it == m_channels.end() || !it->chunk)
        return;
    Mix_HaltChannel(it->mixerChannel);
    Mix_FreeChunk(it->chunk);
    it->chunk = nullptr;
    it->pcm.reset();
    it->fileName.clear();
}

Mix_Chunk *SoundOutput::loadWave(const QString &fileName)
{
    // Read through Qt so that any file name (Japanese ones too) opens; SDL gets bytes.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > SoundFileCheck::MaxWaveFileBytes)
        return nullptr;
    // Never more than the largest file played, whatever the file grew to meanwhile.
    const QByteArray bytes = file.read(SoundFileCheck::MaxWaveFileBytes + 1);
    file.close();
    // The wave device plays RIFF WAVE files only, whatever else the mixer could decode,
    // and only when the header's sizes fit the file: the mixer would trust them.
    if (!SoundFileCheck::waveFits(bytes))
        return nullptr;
    SDL_RWops *rw = SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
    if (!rw)
        return nullptr;
    Mix_Chunk *chunk = Mix_LoadWAV_RW(rw, 1);
    if (chunk && chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        return nullptr;
    }
    return chunk;
}

Mix_Chunk *SoundOutput::loadMidi(const QString &fileName, std::shared_ptr<const QByteArray> &pcm)
{
    if (!m_midi || m_midi->sampleRate() != m_rate) {
        m_midi = std::make_unique<MidiRenderer>(m_rate);
        m_midi->setSoundFontPath(m_soundFontPath);
    }
    std::shared_ptr<const QByteArray> rendered = m_midi->render(fileName);
    if (!rendered)
        return nullptr;
    // The chunk points into the render, which the channel keeps alive while it is open.
    Mix_Chunk *chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(const_cast<char *>(rendered->constData())),
                          Uint32(rendered->size()));
    if (chunk)
        pcm = std::move(rendered);
    return chunk;
}

bool SoundOutput::open(const QString &fileName, SoundDevice device, const QString &alias)
{
    if (!ensureMixer())
        return false;
    close(alias);
    Channel &channel = channelFor(alias);
    if (channel.mixerChannel >= MaxMixerChannels)
        return false;
    if (channel.mixerChannel >= m_allocatedChannels) {
        m_allocatedChannels = Mix_AllocateChannels(channel.mixerChannel + 1);
        Mix_ReserveChannels(m_allocatedChannels);
    }
    std::shared_ptr<const QByteArray> pcm;
    Mix_Chunk *chunk =
        device == SoundDevice::WaveAudio ? loadWave(fileName) : loadMidi(fileName, pcm);
    if (!chunk)
        return false;
    channel.chunk = chunk;
    channel.pcm = std::move(pcm);
    channel.fileName = fileName;
    return true;
}

void SoundOutput::stop(const QString &alias)
{
    const Channel *channel = findChannel(alias);
    if (channel && channel->chunk)
        Mix_HaltChannel(channel->mixerChannel);
}

void SoundOutput::play(const QString &alias, bool wait)
{
    const Channel *channel = findChannel(alias);
    if (!channel || !channel->chunk)
        return;
    // A new start on a sounding channel replaces it; stopping first keeps the finish
    // count of the old sound out of the wait below.
    Mix_HaltChannel(channel->mixerChannel);
    quint64 startCount = 0;
    {
        std::lock_guard lock(m_finishMutex);
        startCount = m_finishCounts[size_t(channel->mixerChannel)];
    }
    if (Mix_PlayChannel(channel->mixerChannel, channel->chunk, 0) < 0)
        return;
    if (wait)
        waitUntilFinished(channel->mixerChannel, startCount, chunkLengthMs(channel->chunk));
}

void SoundOutput::waitUntilFinished(int mixerChannel, quint64 startCount, int lengthMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(lengthMs + WaitMarginMs);
    for (;;) {
        {
            std::unique_lock lock(m_finishMutex);
            // The finish callback wakes us; the slice only guards against a lost wake-up.
            const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
            if (m_finished.wait_until(lock, slice, [&] {
                    return m_finishCounts[size_t(mixerChannel)] != startCount;
                }))
                return;
        }
        // Asked without holding our lock: the audio thread takes it while holding its own.
        if (Mix_Playing(mixerChannel) == 0 || Clock::now() >= deadline)
            return;
    }
}

int SoundOutput::chunkLengthMs(const Mix_Chunk *chunk) const
{
    if (!chunk || m_rate <= 0 || m_outputChannels <= 0)
        return 0;
    const qint64 frames = qint64(chunk->alen) / (qint64(m_outputChannels) * 2);
    return int(frames * 1000 / m_rate);
}

SoundOutput::ChannelInfo SoundOutput::channelInfo(const QString &alias) const
{
    ChannelInfo info;
    const Channel *channel = findChannel(alias);
    if (!channel || !channel->chunk)
        return info;
    info.open = true;
    info.playing = Mix_Playing(channel->mixerChannel) != 0;
    info.fileName = channel->fileName;
    info.lengthMs = chunkLengthMs(channel->chunk);
    return info;
}

void SoundOutput::setPostMixObserver(PostMixObserver observer)
{
    if (!m_mixerOpen) {
        m_observer = std::move(observer);
        return;
    }
    // Taking the hook away holds the mixer's lock, so no block is being observed while
    // the function changes.
    Mix_SetPostMix(nullptr, nullptr);
    m_observer = std::move(observer);
    Mix_SetPostMix(&SoundOutput::onPostMix, this);
}

void SoundOutput::onChannelFinished(int mixerChannel)
{
    SoundOutput &self = instance();
    if (mixerChannel < 0 || mixerChannel >= MaxMixerChannels)
        return;
    {
        std::lock_guard lock(self.m_finishMutex);
        ++self.m_finishCounts[size_t(mixerChannel)];
    }
    self.m_finished.notify_all();
}

void SoundOutput::onPostMix(void *self, quint8 *stream, int len)
{
    auto *output = static_cast<SoundOutput *>(self);
    if (!output->m_observer || output->m_outputChannels <= 0)
        return;
    const int frames = len / (output->m_outputChannels * int(sizeof(qint16)));
    output->m_observer(reinterpret_cast<const qint16 *>(stream), frames, output->m_outputChannels);
}
