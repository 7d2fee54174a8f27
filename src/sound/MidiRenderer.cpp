#include "sound/MidiRenderer.h"
#include "sound/SoundFileCheck.h"

#include "sound/AudioLibraries.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int BlockFrames = 512;
// After the last event the notes still ring out; render until the sound has died away,
// but never longer than this.
constexpr int MaxTailSeconds = 4;
// Below this peak a block counts as quiet (about -66 dB).
constexpr int QuietPeak = 16;
constexpr int QuietBlocksToEnd = 8;
constexpr qsizetype MaxCacheBytes = 64 * 1024 * 1024;
constexpr int MaxCacheEntries = 32;

int blockPeak(const qint16 *samples, int count)
{
    int peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

void silenceFluidLog(const AudioLibraries::Synth &fluid)
{
    static const bool done = [&fluid] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid.set_log_function(level, nullptr, nullptr);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

class MidiRenderer::ForegroundLock
{
public:
    explicit ForegroundLock(const MidiRenderer &r)
        : m_renderer(const_cast<MidiRenderer &>(r))
    {
        ++m_renderer.m_foregroundWaiting;
        m_lock = std::unique_lock(m_renderer.m_mutex);
        --m_renderer.m_foregroundWaiting;
    }

private:
    MidiRenderer &m_renderer;
    std::unique_lock<std::mutex> m_lock;
};

MidiRenderer::MidiRenderer(int sampleRate)
    : m_sampleRate(sampleRate)
{}

MidiRenderer::~MidiRenderer()
{
    ForegroundLock lock(*this);
    dropSynth();
}

void MidiRenderer::setSoundFontPath(const QString &path)
{
    ForegroundLock lock(*this);
    if (path == m_soundFontPath)
        return;
    dropSynth();
    m_soundFontPath = path;
    std::lock_guard cacheLock(m_cacheMutex);
    m_cache.clear();
    m_cacheBytes = 0;
}

QString MidiRenderer::soundFontPath() const
{
    ForegroundLock lock(*this);
    return m_soundFontPath;
}

bool MidiRenderer::haveSoundFont()
{
    ForegroundLock lock(*this);
    return ensureSynth();
}

bool MidiRenderer::looksLikeMidi(const QByteArray &bytes)
{
    // A header chunk "MThd" of length 6 at least, then room for one track chunk header.
    if (bytes.size() < 22 || !bytes.startsWith("MThd"))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 headerLength =
        (quint32(p[4]) << 24) | (quint32(p[5]) << 16) | (quint32(p[6]) << 8) | quint32(p[7]);
    return headerLength >= 6 && headerLength <= quint32(bytes.size() - 8);
}

bool MidiRenderer::ensureSynth()
{
    if (m_synth)
        return true;
    if (m_triedSynth)
        return false;
    m_triedSynth = true;
    if (!QFileInfo(m_soundFontPath).isFile())
        return false;
    const AudioLibraries::Synth *fluid = AudioLibraries::synth();
    if (!fluid)
        return false;
    silenceFluidLog(*fluid);

    m_settings = fluid->new_settings();
    if (!m_settings)
        return false;
    fluid->settings_setnum(m_settings, "synth.sample-rate", double(m_sampleRate));
    fluid->settings_setnum(m_settings, "synth.gain", 0.6);
    fluid->settings_setint(m_settings, "synth.threadsafe-api", 0);
    fluid->settings_setint(m_settings, "synth.cpu-cores", 1);
    // The player must advance with the rendered samples, not with the wall clock.
    fluid->settings_setstr(m_settings, "player.timing-source", "sample");
    fluid->settings_setint(m_settings, "player.reset-synth", 1);
    // Only the samples of the instruments a file selects are read from the soundfont, as
    // it selects them: the same sound, a fraction of the loading time and memory.
    fluid->settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    m_synth = fluid->new_synth(m_settings);
    if (!m_synth || fluid->synth_sfload(m_synth, QFile::encodeName(m_soundFontPath).constData(),
                                        1) == FLUID_FAILED) {
        dropSynth();
        m_triedSynth = true;
        return false;
    }
    return true;
}

void MidiRenderer::dropSynth()
{
    // Anything was only made through the loaded library.
    const AudioLibraries::Synth *fluid = m_synth || m_settings ? AudioLibraries::synth() : nullptr;
    if (m_synth)
        fluid->delete_synth(m_synth);
    if (m_settings)
        fluid->delete_settings(m_settings);
    m_synth = nullptr;
    m_settings = nullptr;
    m_triedSynth = false;
}

QByteArray MidiRenderer::renderBytes(const QByteArray &smf)
{
    ForegroundLock lock(*this);
    return renderLocked(smf, nullptr);
}

QByteArray MidiRenderer::renderLocked(const QByteArray &smf, bool *yielded)
{
    // The synthesizer's reader can hang on a damaged file: it only gets files that read
    // cleanly from end to end.
    if (!looksLikeMidi(smf) || !SoundFileCheck::midiFits(smf) || !ensureSynth())
        return {};
    const AudioLibraries::Synth &fluid = *AudioLibraries::synth();

    fluid_player_t *player = fluid.new_player(m_synth);
    if (!player)
        return {};
    QByteArray pcm;
    if (fluid.player_add_mem(player, smf.constData(), size_t(smf.size())) == FLUID_OK &&
        fluid.player_play(player) == FLUID_OK) {
        const qsizetype blockBytes = qsizetype(BlockFrames) * 2 * qsizetype(sizeof(qint16));
        const qsizetype maxBlocks = qsizetype(m_sampleRate) * MaxSeconds / BlockFrames;
        const qsizetype maxTailBlocks = qsizetype(m_sampleRate) * MaxTailSeconds / BlockFrames;
        qsizetype blocks = 0;
        qsizetype lastLoud = 0; // bytes up to the end of the last block with sound
        const auto giveWay = [&] {
            if (yielded && m_foregroundWaiting.load() > 0) {
                *yielded = true;
                return true;
            }
            return false;
        };
        const auto renderBlock = [&] {
            pcm.resize(pcm.size() + blockBytes);
            auto *out = reinterpret_cast<qint16 *>(pcm.data() + pcm.size() - blockBytes);
            fluid.synth_write_s16(m_synth, BlockFrames, out, 0, 2, out, 1, 2);
            ++blocks;
            const bool loud = blockPeak(out, BlockFrames * 2) >= QuietPeak;
            if (loud)
                lastLoud = pcm.size();
            return loud;
        };
        while (fluid.player_get_status(player) == FLUID_PLAYER_PLAYING && blocks < maxBlocks &&
               !giveWay())
            renderBlock();
        int quietBlocks = 0;
        for (qsizetype tail = 0; tail < maxTailBlocks && blocks < maxBlocks &&
                                 quietBlocks < QuietBlocksToEnd && !giveWay();
             ++tail)
            quietBlocks = renderBlock() ? 0 : quietBlocks + 1;
        // Silence after the last sound only delays the end of a synchronous play.
        pcm.truncate(lastLoud);
    }
    fluid.player_stop(player);
    fluid.delete_player(player);
    fluid.synth_all_sounds_off(m_synth, -1);
    fluid.synth_system_reset(m_synth);
    if (yielded && *yielded)
        return {};
    return pcm;
}

QString MidiRenderer::cacheKey(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return info.absoluteFilePath() + QLatin1Char('\n') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(info.size());
}

std::shared_ptr<const QByteArray> MidiRenderer::cached(const QString &key)
{
    std::lock_guard lock(m_cacheMutex);
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache[i].key == key) {
            CacheEntry hit = m_cache.takeAt(i);
            m_cache.append(hit);
            return hit.pcm;
        }
    }
    return nullptr;
}

bool MidiRenderer::isRendered(const QString &path) const
{
    const QString key = cacheKey(path);
    std::lock_guard lock(m_cacheMutex);
    return !key.isEmpty() && std::any_of(m_cache.begin(), m_cache.end(),
                                         [&key](const CacheEntry &e) { return e.key == key; });
}

bool MidiRenderer::renderInBackground(const QString &path)
{
    std::unique_lock lock(m_mutex);
    bool yielded = false;
    renderPathLocked(path, true, &yielded);
    return !yielded;
}

std::shared_ptr<const QByteArray> MidiRenderer::render(const QString &path)
{
    // A render made already (in the background, say) is taken without waiting for the
    // synthesizer, and without making a background render give it up.
    if (auto hit = cached(cacheKey(path)))
        return hit;
    ForegroundLock lock(*this);
    return renderPathLocked(path, false, nullptr);
}

std::shared_ptr<const QByteArray> MidiRenderer::renderPathLocked(const QString &path,
                                                                 bool background, bool *yielded)
{
    const QString key = cacheKey(path);
    if (key.isEmpty())
        return nullptr;
    if (auto hit = cached(key))
        return hit;
    if (background && m_foregroundWaiting.load() > 0) {
        *yielded = true;
        return nullptr;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > SoundFileCheck::MaxMidiFileBytes)
        return nullptr;
    const QByteArray smf = file.read(SoundFileCheck::MaxMidiFileBytes);
    file.close();
    QByteArray pcm = renderLocked(smf, yielded);
    if (pcm.isEmpty())
        return nullptr;

    auto shared = std::make_shared<const QByteArray>(std::move(pcm));
    std::lock_guard lock(m_cacheMutex);
    m_cache.append({key, shared});
    m_cacheBytes += shared->size();
    while (m_cache.size() > 1 &&
           (m_cacheBytes > MaxCacheBytes || m_cache.size() > MaxCacheEntries)) {
        m_cacheBytes -= m_cache.first().pcm->size();
        m_cache.removeFirst();
    }
    return shared;
}
