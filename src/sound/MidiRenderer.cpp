#include "sound/MidiRenderer.h"
#include "sound/SoundFileCheck.h"

#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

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

void silenceFluidLog()
{
    static const bool done = [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

MidiRenderer::MidiRenderer(int sampleRate)
    : m_sampleRate(sampleRate)
{}

MidiRenderer::~MidiRenderer()
{
    dropSynth();
}

void MidiRenderer::setSoundFontPath(const QString &path)
{
    if (path == m_soundFontPath)
        return;
    dropSynth();
    m_soundFontPath = path;
    m_cache.clear();
    m_cacheBytes = 0;
}

bool MidiRenderer::haveSoundFont()
{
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
    silenceFluidLog();
    if (!QFileInfo(m_soundFontPath).isFile())
        return false;

    m_settings = new_fluid_settings();
    if (!m_settings)
        return false;
    fluid_settings_setnum(m_settings, "synth.sample-rate", double(m_sampleRate));
    fluid_settings_setnum(m_settings, "synth.gain", 0.6);
    fluid_settings_setint(m_settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    // The player must advance with the rendered samples, not with the wall clock.
    fluid_settings_setstr(m_settings, "player.timing-source", "sample");
    fluid_settings_setint(m_settings, "player.reset-synth", 1);
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth || fluid_synth_sfload(m_synth, QFile::encodeName(m_soundFontPath).constData(),
                                       1) == FLUID_FAILED) {
        dropSynth();
        m_triedSynth = true;
        return false;
    }
    return true;
}

void MidiRenderer::dropSynth()
{
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
    m_synth = nullptr;
    m_settings = nullptr;
    m_triedSynth = false;
}

QByteArray MidiRenderer::renderBytes(const QByteArray &smf)
{
    if (!looksLikeMidi(smf) || !ensureSynth())
        return {};

    fluid_player_t *player = new_fluid_player(m_synth);
    if (!player)
        return {};
    QByteArray pcm;
    if (fluid_player_add_mem(player, smf.constData(), size_t(smf.size())) == FLUID_OK &&
        fluid_player_play(player) == FLUID_OK) {
        const qsizetype blockBytes = qsizetype(BlockFrames) * 2 * qsizetype(sizeof(qint16));
        const qsizetype maxBlocks = qsizetype(m_sampleRate) * MaxSeconds / BlockFrames;
        const qsizetype maxTailBlocks = qsizetype(m_sampleRate) * MaxTailSeconds / BlockFrames;
        qsizetype blocks = 0;
        qsizetype lastLoud = 0; // bytes up to the end of the last block with sound
        const auto renderBlock = [&] {
            pcm.resize(pcm.size() + blockBytes);
            auto *out = reinterpret_cast<qint16 *>(pcm.data() + pcm.size() - blockBytes);
            fluid_synth_write_s16(m_synth, BlockFrames, out, 0, 2, out, 1, 2);
            ++blocks;
            const bool loud = blockPeak(out, BlockFrames * 2) >= QuietPeak;
            if (loud)
                lastLoud = pcm.size();
            return loud;
        };
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && blocks < maxBlocks)
            renderBlock();
        int quietBlocks = 0;
        for (qsizetype tail = 0;
             tail < maxTailBlocks && blocks < maxBlocks && quietBlocks < QuietBlocksToEnd; ++tail)
            quietBlocks = renderBlock() ? 0 : quietBlocks + 1;
        // Silence after the last sound only delays the end of a synchronous play.
        pcm.truncate(lastLoud);
    }
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_all_sounds_off(m_synth, -1);
    fluid_synth_system_reset(m_synth);
    return pcm;
}

std::shared_ptr<const QByteArray> MidiRenderer::render(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    const QString key = info.absoluteFilePath() + QLatin1Char('\n') +
                        QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char('\n') + QString::number(info.size());
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache[i].key == key) {
            CacheEntry hit = m_cache.takeAt(i);
            m_cache.append(hit);
            return hit.pcm;
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > SoundFileCheck::MaxMidiFileBytes)
        return nullptr;
    const QByteArray smf = file.read(SoundFileCheck::MaxMidiFileBytes);
    file.close();
    QByteArray pcm = renderBytes(smf);
    if (pcm.isEmpty())
        return nullptr;

    auto shared = std::make_shared<const QByteArray>(std::move(pcm));
    m_cache.append({key, shared});
    m_cacheBytes += shared->size();
    while (m_cache.size() > 1 &&
           (m_cacheBytes > MaxCacheBytes || m_cache.size() > MaxCacheEntries)) {
        m_cacheBytes -= m_cache.first().pcm->size();
        m_cache.removeFirst();
    }
    return shared;
}
