#include "sound/MidiRenderer.h"
#include "sound/SoundFileCheck.h"

#include "sound/AudioLibraries.h"

#include "base/SafeWrite.h"
#include "base/StaleTemporaries.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The synthesizer's settings. Every one of them is part of the key of a kept render, so a
// change here makes every render be made again.
struct NumberSetting
{
    const char *name;
    double value;
};
struct IntSetting
{
    const char *name;
    int value;
};
struct TextSetting
{
    const char *name;
    const char *value;
};
constexpr NumberSetting NumberSettings[] = {{"synth.gain", 0.6}};
constexpr IntSetting IntSettings[] = {
    {"synth.threadsafe-api", 0},
    {"synth.cpu-cores", 1},
    {"player.reset-synth", 1},
    // Only the samples of the instruments a file selects are read from the soundfont, as
    // it selects them: the same sound, a fraction of the loading time and memory.
    {"synth.dynamic-sample-loading", 1},
};
// The player must advance with the rendered samples, not with the wall clock.
constexpr TextSetting TextSettings[] = {{"player.timing-source", "sample"}};

// A kept render: this header, then the samples (16-bit interleaved stereo, as rendered).
//   0  magic "MRSLPCM" and a zero byte
//   8  format version (u32, little-endian, as every number here)
//  12  sample rate (u32)
//  16  channels (u32)
//  20  bytes of samples (u64)
//  28  the key (32 bytes)
constexpr char DiskMagic[8] = {'M', 'R', 'S', 'L', 'P', 'C', 'M', '\0'};
// Raised whenever the file layout or the way a render is made changes.
constexpr quint32 DiskFormatVersion = 1;
constexpr int DiskChannels = 2;
constexpr qsizetype KeyBytes = 32;
const QString DiskSuffix = QStringLiteral(".pcm");

QByteArray settingsText()
{
    QByteArray out;
    for (const NumberSetting &n : NumberSettings)
        out += QByteArray(n.name) + '=' + QByteArray::number(n.value, 'g', 17) + '\n';
    for (const IntSetting &n : IntSettings)
        out += QByteArray(n.name) + '=' + QByteArray::number(n.value) + '\n';
    for (const TextSetting &n : TextSettings)
        out += QByteArray(n.name) + '=' + n.value + '\n';
    // How the player's output is cut into a sound.
    out += "block=" + QByteArray::number(BlockFrames) +
           " tail=" + QByteArray::number(MaxTailSeconds) +
           " quiet=" + QByteArray::number(QuietPeak) + '/' + QByteArray::number(QuietBlocksToEnd) +
           " max=" + QByteArray::number(MidiRenderer::MaxSeconds) + '\n';
    return out;
}

// Opened for reading without following a link (unless followLinks) and without waiting for
// a writer; -1 unless it is a regular file.
int openRegularFile(const QString &path, bool followLinks)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void appendLe(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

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
    std::lock_guard cacheLock(m_cacheMutex);
    m_soundFontPath = path;
    m_cache.clear();
    m_cacheBytes = 0;
}

QString MidiRenderer::soundFontPath() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_soundFontPath;
}

bool MidiRenderer::hasSynth() const
{
    // Asked without the lock, so that asking does not make a background render give way.
    return m_synthLoaded.load();
}

void MidiRenderer::releaseSynth()
{
    ForegroundLock lock(*this);
    dropSynth();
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
    for (const NumberSetting &n : NumberSettings)
        fluid->settings_setnum(m_settings, n.name, n.value);
    for (const IntSetting &n : IntSettings)
        fluid->settings_setint(m_settings, n.name, n.value);
    for (const TextSetting &n : TextSettings)
        fluid->settings_setstr(m_settings, n.name, n.value);
    m_synth = fluid->new_synth(m_settings);
    if (!m_synth || fluid->synth_sfload(m_synth, QFile::encodeName(m_soundFontPath).constData(),
                                        1) == FLUID_FAILED) {
        dropSynth();
        m_triedSynth = true;
        return false;
    }
    m_synthLoaded = true;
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
    m_synthLoaded = false;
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
            if (yielded && (m_foregroundWaiting.load() > 0 || m_abandoned.load())) {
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

QByteArray MidiRenderer::readMidiFile(const QString &path)
{
    // A FIFO named as the tune would hold a plain open() for good.
    const int fd = openRegularFile(path, true);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    if (file.size() > SoundFileCheck::MaxMidiFileBytes)
        return {};
    QByteArray smf = file.read(SoundFileCheck::MaxMidiFileBytes);
    return looksLikeMidi(smf) ? smf : QByteArray();
}

std::shared_ptr<const QByteArray> MidiRenderer::keep(const QString &key, QByteArray pcm)
{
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

void MidiRenderer::abandonBackgroundRenders()
{
    m_abandoned = true;
}

bool MidiRenderer::renderInBackground(const QString &path)
{
    if (m_abandoned.load())
        return false;
    const QString key = cacheKey(path);
    if (key.isEmpty() || cached(key))
        return true;
    const QByteArray smf = readMidiFile(path);
    if (smf.isEmpty())
        return true;
    // A render kept from an earlier run needs neither the synthesizer nor its lock.
    const QByteArray diskKey = diskCacheFolder().isEmpty() ? QByteArray() : diskCacheKey(smf);
    if (fromDisk(key, diskKey))
        return true;
    // Kept in memory while the lock holds the soundfont, written to disk after.
    std::shared_ptr<const QByteArray> made;
    QByteArray madeKey;
    {
        std::unique_lock lock(m_mutex);
        if (m_foregroundWaiting.load() > 0 || m_abandoned.load())
            return false;
        // A play may have rendered it while this thread waited.
        if (cached(key))
            return true;
        bool yielded = false;
        QByteArray pcm = renderLocked(smf, &yielded);
        if (yielded)
            return false;
        if (pcm.isEmpty())
            return true;
        made = keep(key, std::move(pcm));
        if (!diskKey.isEmpty())
            madeKey = diskCacheKey(smf);
    }
    toDisk(madeKey, *made);
    return true;
}

std::shared_ptr<const QByteArray> MidiRenderer::render(const QString &path)
{
    // A render made already (in the background, say, or in an earlier run) is taken
    // without waiting for the synthesizer, and without making a background render give it
    // up.
    const QString key = cacheKey(path);
    if (key.isEmpty())
        return nullptr;
    if (auto hit = cached(key))
        return hit;
    const QByteArray smf = readMidiFile(path);
    if (smf.isEmpty())
        return nullptr;
    const QByteArray diskKey = diskCacheFolder().isEmpty() ? QByteArray() : diskCacheKey(smf);
    if (auto hit = fromDisk(key, diskKey))
        return hit;
    std::shared_ptr<const QByteArray> made;
    QByteArray madeKey;
    {
        ForegroundLock lock(*this);
        if (auto hit = cached(key))
            return hit;
        QByteArray pcm = renderLocked(smf, nullptr);
        if (pcm.isEmpty())
            return nullptr;
        made = keep(key, std::move(pcm));
        if (!diskKey.isEmpty())
            madeKey = diskCacheKey(smf);
    }
    toDisk(madeKey, *made);
    return made;
}

void MidiRenderer::setDiskCacheFolder(const QString &folder, qint64 maxBytes)
{
    std::lock_guard lock(m_cacheMutex);
    m_diskFolder = folder;
    m_diskMaxBytes = maxBytes;
    m_diskWarned = false;
}

QString MidiRenderer::diskCacheFolder() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_diskFolder;
}

QByteArray MidiRenderer::diskCacheKey(const QByteArray &smf) const
{
    const QByteArray soundFont = AudioLibraries::fileIdentity(soundFontPath());
    if (soundFont.isEmpty())
        return {};
    // Everything the sound depends on, each part in a line of its own (the file's bytes
    // last, after their count), so that no two different sets read alike.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("mirasel MIDI render " + QByteArray::number(DiskFormatVersion) + '\n');
    hash.addData("rate " + QByteArray::number(m_sampleRate) + '\n');
    hash.addData(settingsText());
    hash.addData("soundfont " + soundFont + '\n');
    // The library found where it would be loaded from: the same in the run that renders
    // and in one that has not loaded it (see toDisk).
    hash.addData("fluidsynth " + AudioLibraries::synthLibraryIdentity() + '\n');
    hash.addData("smf " + QByteArray::number(smf.size()) + '\n');
    hash.addData(smf);
    return hash.result();
}

QString MidiRenderer::diskCacheFile(const QByteArray &key) const
{
    const QString folder = diskCacheFolder();
    if (folder.isEmpty() || key.size() != KeyBytes)
        return {};
    return folder + QLatin1Char('/') + QString::fromLatin1(key.toHex()) + DiskSuffix;
}

std::shared_ptr<const QByteArray> MidiRenderer::fromDisk(const QString &key,
                                                         const QByteArray &diskKey)
{
    const QString path = diskCacheFile(diskKey);
    if (path.isEmpty())
        return nullptr;
    // Whatever else has been put at a render's place (a link, a FIFO) is not read, and is
    // replaced by the next render written there.
    const int fd = openRegularFile(path, false);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    const QByteArray header = file.read(DiskHeaderBytes);
    if (header.size() != DiskHeaderBytes ||
        std::memcmp(header.constData(), DiskMagic, sizeof DiskMagic) != 0)
        return nullptr;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const quint64 bytes = qFromLittleEndian<quint64>(h + 20);
    const quint64 maxBytes = quint64(m_sampleRate) * MaxSeconds * DiskChannels * sizeof(qint16);
    const quint64 frameBytes = DiskChannels * sizeof(qint16);
    if (qFromLittleEndian<quint32>(h + 8) != DiskFormatVersion ||
        qFromLittleEndian<quint32>(h + 12) != quint32(m_sampleRate) ||
        qFromLittleEndian<quint32>(h + 16) != quint32(DiskChannels) || bytes == 0 ||
        bytes > maxBytes || bytes % frameBytes != 0 ||
        quint64(file.size()) != DiskHeaderBytes + bytes || header.mid(28, KeyBytes) != diskKey)
        return nullptr;
    QByteArray pcm = file.read(qint64(bytes));
    if (quint64(pcm.size()) != bytes)
        return nullptr;
    // Played again, so the last to go when the folder is trimmed.
    file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return keep(key, std::move(pcm));
}

void MidiRenderer::warnOnce(const QString &why)
{
    if (!m_diskWarned.exchange(true))
        qWarning("mirasel: rendered MIDI is not kept on disk: %s", qPrintable(why));
}

void MidiRenderer::toDisk(const QByteArray &diskKey, const QByteArray &pcm)
{
    const QString path = diskCacheFile(diskKey);
    if (path.isEmpty() || pcm.isEmpty())
        return;
    // The key names the library the loader finds; a render made by another one (a
    // process started with other library paths than its loader's) is not kept under it.
    if (AudioLibraries::loadedSynthIdentity() != AudioLibraries::synthLibraryIdentity()) {
        warnOnce(QStringLiteral("the FluidSynth loaded is not the one found on the library "
                                "path"));
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        warnOnce(folder + QStringLiteral(" cannot be made"));
        return;
    }
    QByteArray header(DiskMagic, sizeof DiskMagic);
    appendLe(header, DiskFormatVersion);
    appendLe(header, quint32(m_sampleRate));
    appendLe(header, quint32(DiskChannels));
    char count[8];
    qToLittleEndian(quint64(pcm.size()), count);
    header.append(count, 8);
    header.append(diskKey);
    // A run killed while writing a render leaves its temporary (<key>.pcm.XXXXXX). Those of
    // this user older than a minute go; a younger one may be another run's, writing right now.
    StaleTemporaries::removeOlder(folder, QStringLiteral("*") + DiskSuffix, 60);
    // Written whole to a new file of its own beside it, then renamed over whatever is at the
    // render's place: a link there is replaced, never followed to what it points at.
    SafeWrite::File file(path);
    if (!file.open(SafeWrite::File::Sweep::None) || !file.write(header) || !file.write(pcm) ||
        !file.commit()) {
        warnOnce(file.error().describe());
        return;
    }
    // The folder stays bounded: the renders played least recently go first, never the
    // one just made.
    qint64 maxBytes = 0;
    {
        std::lock_guard lock(m_cacheMutex);
        maxBytes = m_diskMaxBytes;
    }
    QFileInfoList kept = QDir(folder).entryInfoList({QStringLiteral("*") + DiskSuffix},
                                                    QDir::Files | QDir::Hidden, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo &info : std::as_const(kept))
        total += info.size();
    // Newest first: the oldest are at the end.
    while (total > maxBytes && !kept.isEmpty()) {
        const QFileInfo oldest = kept.takeLast();
        if (oldest.absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            continue;
        if (QFile::remove(oldest.absoluteFilePath()))
            total -= oldest.size();
    }
}
