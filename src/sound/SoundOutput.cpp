#include "sound/SoundOutput.h"

#include "sound/AudioLibraries.h"
#include "sound/MidiRenderer.h"
#include "sound/SoundFileCheck.h"
#include "sound/SpeechWave.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// The loaded mixer; only called where the device is (or was) open, so it is loaded.
const AudioLibraries::Mixer &mix()
{
    return *AudioLibraries::mixer();
}

bool isMidiName(const QString &fileName)
{
    // The ending rule of a play: the last three characters, upper-cased and trimmed.
    return fileName.right(3).toUpper().trimmed() == QLatin1String("MID");
}

} // namespace

SoundOutput &SoundOutput::instance()
{
    static SoundOutput output;
    return output;
}

SoundOutput::SoundOutput()
    : m_soundFontPath(defaultSoundFontPath())
{
    m_sinceStart.start();
}

SoundOutput::~SoundOutput()
{
    {
        std::lock_guard lock(m_jobMutex);
        m_stopJobs = true;
        m_jobs.clear();
        // A render under way stops too: the end of the run does not wait for it.
        if (m_jobRenderer)
            m_jobRenderer->abandonBackgroundRenders();
    }
    m_jobChanged.notify_all();
    if (m_jobThread.joinable())
        m_jobThread.join();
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

std::shared_ptr<MidiRenderer> SoundOutput::midiRenderer()
{
    // Before the device is open the renders are made for the format it is asked for, which
    // is the format it gives wherever the driver can convert.
    const int rate = m_mixerOpen || m_asleep ? m_rate : RequestedRate;
    if (!m_midi || m_midi->sampleRate() != rate) {
        m_midi = std::make_shared<MidiRenderer>(rate);
        m_midi->setSoundFontPath(m_soundFontPath);
        m_midi->setDiskCacheFolder(m_midiCacheFolder);
    }
    return m_midi;
}

void SoundOutput::setMidiCacheFolder(const QString &folder)
{
    m_midiCacheFolder = folder;
    if (m_midi)
        m_midi->setDiskCacheFolder(folder);
}

bool SoundOutput::isMidiSynthLoaded() const
{
    return m_midi && m_midi->hasSynth();
}

bool SoundOutput::ensureMixer()
{
    if (m_mixerOpen)
        return true;
    if (m_triedMixer && !m_asleep)
        return false;
    m_triedMixer = true;
    if (openDevice()) {
        armQuietTimer(0);
        return true;
    }
    // A device that cannot be had again leaves the sounds made for it without an output.
    if (m_asleep) {
        m_asleep = false;
        const QStringList aliases = m_channels.keys();
        for (const QString &alias : aliases)
            close(alias);
    }
    return false;
}

bool SoundOutput::openDevice()
{
    const AudioLibraries::Mixer *sdl = AudioLibraries::mixer();
    if (!sdl)
        return false;
    // The program is Qt's: SDL must not take over its signals or write to the console.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ミラセル");
    // A wave file shorter than its header says is damaged; it plays nothing.
    sdl->SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    sdl->LogSetOutputFunction(noLog, nullptr);
    if (sdl->SetAlsaErrorHandler)
        sdl->SetAlsaErrorHandler(noAlsaLog);
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (sdl->OpenAudioDevice(RequestedRate, AUDIO_S16SYS, RequestedChannels, BufferFrames, nullptr,
                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // Format and channel count were not left open, so SDL converts to the device's own.
    if (sdl->QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS ||
        channels != RequestedChannels) {
        sdl->CloseAudio();
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Sounds loaded before the device slept were made for its format; another format
    // cannot play them.
    if (m_asleep && rate != m_rate) {
        m_mixerOpen = true;
        const QStringList aliases = m_channels.keys();
        for (const QString &alias : aliases)
            close(alias);
    }
    m_asleep = false;
    m_rate = rate;
    m_outputChannels = channels;
    m_allocatedChannels = sdl->AllocateChannels(std::max(FirstChannels, int(m_channels.size())));
    // Channels are only ever played by number.
    sdl->ReserveChannels(m_allocatedChannels);
    sdl->ChannelFinished(&SoundOutput::onChannelFinished);
    sdl->SetPostMix(&SoundOutput::onPostMix, this);
    m_mixerOpen = true;
    return true;
}

void SoundOutput::closeDevice()
{
    if (!m_mixerOpen)
        return;
    mix().SetPostMix(nullptr, nullptr);
    mix().ChannelFinished(nullptr);
    mix().CloseAudio();
    // The whole audio subsystem goes, so that no thread of it is left to wake up.
    mix().QuitSubSystem(SDL_INIT_AUDIO);
    m_mixerOpen = false;
    m_allocatedChannels = 0;
}

void SoundOutput::setQuietSpellMs(int ms)
{
    m_quietSpellMs = std::max(0, ms);
    armQuietTimer(0);
}

void SoundOutput::setStayAwake(bool stayAwake)
{
    m_stayAwake = stayAwake;
    armQuietTimer(0);
}

// Looks again when the longest sound started so far should have ended and the quiet
// spell after it has passed.
void SoundOutput::armQuietTimer(int lengthMs)
{
    m_soundsEndAtMs = std::max(m_soundsEndAtMs, m_sinceStart.elapsed() + lengthMs);
    scheduleQuietCheck();
}

void SoundOutput::scheduleQuietCheck()
{
    if (!m_mixerOpen || m_stayAwake || m_quietSpellMs <= 0) {
        if (m_quietTimer)
            m_quietTimer->stop();
        return;
    }
    if (!m_quietTimer) {
        // Timers need the application's thread; a program without one never sleeps.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        m_quietTimer = new QTimer(app);
        m_quietTimer->setSingleShot(true);
        // A coarse timer may fire up to a twentieth early, which would find the spell not
        // yet over at every look.
        m_quietTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_quietTimer, &QTimer::timeout, m_quietTimer, [this] { quietTimeout(); });
    }
    const qint64 due = std::max(m_soundsEndAtMs, m_lastFinishMs.load()) + m_quietSpellMs;
    m_quietTimer->start(int(std::clamp<qint64>(due - m_sinceStart.elapsed(), 1, 24 * 3600 * 1000)));
}

void SoundOutput::quietTimeout()
{
    if (!m_mixerOpen || m_stayAwake || m_quietSpellMs <= 0)
        return;
    // Asked first: a sound still playing (a stalled one too) keeps the device.
    if (mix().Playing(-1) > 0) {
        m_soundsEndAtMs = m_sinceStart.elapsed();
        armQuietTimer(0);
        return;
    }
    // Not over yet: looks again at its end, which stays where it was.
    const qint64 quietSince = std::max(m_soundsEndAtMs, m_lastFinishMs.load());
    if (m_sinceStart.elapsed() - quietSince < m_quietSpellMs) {
        scheduleQuietCheck();
        return;
    }
    closeDevice();
    m_asleep = true;
}

void SoundOutput::shutdown()
{
    const QStringList aliases = m_channels.keys();
    for (const QString &alias : aliases)
        close(alias);
    m_channels.clear();
    closeDevice();
    if (m_quietTimer)
        m_quietTimer->stop();
    m_mixerOpen = false;
    m_asleep = false;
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
    if (m_mixerOpen)
        mix().HaltChannel(it->mixerChannel);
    mix().FreeChunk(it->chunk);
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
    SDL_RWops *rw = mix().RWFromConstMem(bytes.constData(), int(bytes.size()));
    if (!rw)
        return nullptr;
    Mix_Chunk *chunk = mix().LoadWAV_RW(rw, 1);
    if (chunk && chunk->alen == 0) {
        mix().FreeChunk(chunk);
        return nullptr;
    }
    return chunk;
}

Mix_Chunk *SoundOutput::loadMidi(const QString &fileName, std::shared_ptr<const QByteArray> &pcm)
{
    std::shared_ptr<const QByteArray> rendered = midiRenderer()->render(fileName);
    if (!rendered)
        return nullptr;
    // The chunk points into the render, which the channel keeps alive while it is open.
    Mix_Chunk *chunk =
        mix().QuickLoad_RAW(reinterpret_cast<Uint8 *>(const_cast<char *>(rendered->constData())),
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
        m_allocatedChannels = mix().AllocateChannels(channel.mixerChannel + 1);
        mix().ReserveChannels(m_allocatedChannels);
    }
    std::shared_ptr<const QByteArray> pcm;
    Mix_Chunk *chunk =
        device == SoundDevice::WaveAudio ? loadWave(fileName) : loadMidi(fileName, pcm);
    if (!chunk)
        return false;
    if (const auto level = m_levels.constFind(alias.toUpper()); level != m_levels.cend()) {
        const auto *samples = reinterpret_cast<const qint16 *>(chunk->abuf);
        const qsizetype count = qsizetype(chunk->alen / 2);
        if (const std::optional<double> active = SpeechWave::activeLevelDb(
                samples, count / std::max(1, m_outputChannels), m_outputChannels, m_rate)) {
            if (pcm) {
                // A rendered MIDI sound is shared with the render cache: a copy is levelled.
                auto copy = std::make_shared<QByteArray>(*pcm);
                SpeechWave::applyGain(reinterpret_cast<qint16 *>(copy->data()), count,
                                      *level - *active);
                mix().FreeChunk(chunk);
                chunk = mix().QuickLoad_RAW(reinterpret_cast<Uint8 *>(copy->data()),
                                            Uint32(copy->size()));
                if (!chunk)
                    return false;
                pcm = std::move(copy);
            } else {
                SpeechWave::applyGain(reinterpret_cast<qint16 *>(chunk->abuf), count,
                                      *level - *active);
            }
        }
    }
    channel.chunk = chunk;
    channel.pcm = std::move(pcm);
    channel.fileName = fileName;
    return true;
}

void SoundOutput::setLevel(const QString &alias, std::optional<double> activeDb)
{
    if (activeDb)
        m_levels.insert(alias.toUpper(), *activeDb);
    else
        m_levels.remove(alias.toUpper());
}

void SoundOutput::stop(const QString &alias)
{
    const Channel *channel = findChannel(alias);
    if (channel && channel->chunk && m_mixerOpen)
        mix().HaltChannel(channel->mixerChannel);
}

void SoundOutput::play(const QString &alias, bool wait)
{
    const Channel *channel = findChannel(alias);
    if (!channel || !channel->chunk || !ensureMixer())
        return;
    // A new start on a sounding channel replaces it; stopping first keeps the finish
    // count of the old sound out of the wait below.
    mix().HaltChannel(channel->mixerChannel);
    quint64 startCount = 0;
    {
        std::lock_guard lock(m_finishMutex);
        startCount = m_finishCounts[size_t(channel->mixerChannel)];
    }
    if (mix().PlayChannel(channel->mixerChannel, channel->chunk, 0) < 0)
        return;
    const int lengthMs = chunkLengthMs(channel->chunk);
    armQuietTimer(lengthMs);
    if (wait)
        waitUntilFinished(channel->mixerChannel, startCount, lengthMs);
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
        if (mix().Playing(mixerChannel) == 0 || Clock::now() >= deadline)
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
    info.playing = m_mixerOpen && mix().Playing(channel->mixerChannel) != 0;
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
    mix().SetPostMix(nullptr, nullptr);
    m_observer = std::move(observer);
    mix().SetPostMix(&SoundOutput::onPostMix, this);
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
    self.m_lastFinishMs = self.m_sinceStart.elapsed();
    self.m_finished.notify_all();
}

void SoundOutput::onPostMix(void *self, quint8 *stream, int len)
{
    auto *output = static_cast<SoundOutput *>(self);
    if (output->m_outputChannels <= 0)
        return;
    const int frames = len / (output->m_outputChannels * int(sizeof(qint16)));
    const auto *samples = reinterpret_cast<const qint16 *>(stream);
    if (output->m_observer)
        output->m_observer(samples, frames, output->m_outputChannels);
    std::lock_guard lock(output->m_tapMutex);
    for (const auto &[id, tap] : output->m_taps)
        tap(samples, frames, output->m_outputChannels);
}

int SoundOutput::addPostMixTap(PostMixObserver tap)
{
    std::lock_guard lock(m_tapMutex);
    const int id = m_nextTapId++;
    m_taps.emplace_back(id, std::move(tap));
    return id;
}

void SoundOutput::removePostMixTap(int id)
{
    // The audio thread holds the same lock while it calls the taps.
    std::lock_guard lock(m_tapMutex);
    std::erase_if(m_taps, [id](const auto &t) { return t.first == id; });
}

bool SoundOutput::wakeDevice()
{
    return ensureMixer();
}

void SoundOutput::prerenderMidi(const QStringList &fileNames)
{
    QStringList midi;
    for (const QString &name : fileNames)
        if (!name.isEmpty() && isMidiName(name) && !midi.contains(name))
            midi.append(name);
    m_prerenderAsked = midi;
    if (midi.isEmpty())
        return;
    if (!m_prerenderTimer) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        m_prerenderTimer = new QTimer(app);
        m_prerenderTimer->setSingleShot(true);
        QObject::connect(m_prerenderTimer, &QTimer::timeout, m_prerenderTimer,
                         [this] { startPrerender(); });
    }
    m_prerenderTimer->start(PrerenderDelayMs);
}

bool SoundOutput::isMidiRendered(const QString &fileName) const
{
    return m_midi && m_midi->isRendered(fileName);
}

void SoundOutput::startPrerender()
{
    std::shared_ptr<MidiRenderer> renderer = midiRenderer();
    {
        std::lock_guard lock(m_jobMutex);
        m_jobs = m_prerenderAsked;
        m_jobRenderer = renderer;
    }
    if (!m_jobThread.joinable())
        m_jobThread = std::thread([this] { prerenderLoop(); });
    m_jobChanged.notify_all();
}

void SoundOutput::prerenderLoop()
{
    std::unique_lock lock(m_jobMutex);
    for (;;) {
        // Waits without a time-out: an idle renderer wakes nobody.
        m_jobChanged.wait(lock, [this] { return m_stopJobs || !m_jobs.isEmpty(); });
        if (m_stopJobs)
            return;
        const QString file = m_jobs.first();
        const std::shared_ptr<MidiRenderer> renderer = m_jobRenderer;
        lock.unlock();
        m_prerendering = true;
        const bool done = renderer->renderInBackground(file);
        m_prerendering = false;
        if (!done)
            std::this_thread::yield();
        lock.lock();
        // A play that wanted the synthesizer meanwhile had it; this file comes round again.
        if (done && !m_jobs.isEmpty() && m_jobs.first() == file) {
            m_jobs.removeFirst();
            if (m_jobs.isEmpty() && !m_stopJobs) {
                // Every file named is rendered: the synthesizer and the soundfont's samples
                // are not needed until a file that is not, and their memory goes back.
                lock.unlock();
#ifdef __GLIBC__
                // The synthesizer lived in this thread's malloc arena, whose top the C
                // library only gives back above the trim threshold; after the soundfont's
                // large blocks that threshold has grown to tens of MiB. Its first value
                // makes the frees below give the memory back.
                mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
                renderer->releaseSynth();
#ifdef __GLIBC__
                malloc_trim(0);
#endif
                lock.lock();
            }
        }
    }
}
