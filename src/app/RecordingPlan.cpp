#include "app/RecordingPlan.h"

#include <QDir>

#include <algorithm>

namespace Recording {

bool folderUsable(const QString &folder, QString *why)
{
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && folder.startsWith(u'/'))
        return true;
    if (why)
        *why = QStringLiteral("保存先のフォルダは / で始まる絶対パスで指定してください：") + folder;
    return false;
}

QString extension(Format format)
{
    return format == Format::WebM ? QStringLiteral("webm") : QStringLiteral("mp4");
}

QStringList ffmpegArguments(const Spec &spec)
{
    const QSize out = spec.board * std::max(1, spec.factor);
    const QString gop = QString::number(spec.fps);
    QStringList a{
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        // The frames: exactly as the board was drawn, at a steady rate.
        // Raw input needs no probing: both inputs open at once, so the file
        // starts at the first frame and not seconds later.
        QStringLiteral("-probesize"), QStringLiteral("32"), QStringLiteral("-analyzeduration"),
        QStringLiteral("0"), QStringLiteral("-thread_queue_size"), QStringLiteral("512"),
        QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
        QStringLiteral("bgr0"), QStringLiteral("-s"),
        QStringLiteral("%1x%2").arg(spec.board.width()).arg(spec.board.height()),
        QStringLiteral("-framerate"), QString::number(spec.fps), QStringLiteral("-i"),
        QStringLiteral("pipe:0"),
        // The mixer's output.
        QStringLiteral("-probesize"), QStringLiteral("32"), QStringLiteral("-analyzeduration"),
        QStringLiteral("0"), QStringLiteral("-thread_queue_size"), QStringLiteral("512"),
        QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
        QString::number(spec.sampleRate), QStringLiteral("-ac"), QString::number(spec.channels),
        QStringLiteral("-i"), QStringLiteral("pipe:3")};

    // Whole-factor enlargement keeps every dot square; 4:2:0 video wants even sizes.
    QString filter =
        QStringLiteral("scale=%1:%2:flags=neighbor").arg(out.width()).arg(out.height());
    if (out.width() % 2 || out.height() % 2)
        filter += QStringLiteral(",pad=%1:%2:0:0:color=0x%3")
                      .arg(out.width() + out.width() % 2)
                      .arg(out.height() + out.height() % 2)
                      .arg(spec.pad.name(QColor::HexRgb).mid(1));
    a << QStringLiteral("-vf") << filter << QStringLiteral("-map") << QStringLiteral("0:v")
      << QStringLiteral("-map") << QStringLiteral("1:a");

    if (spec.format == Format::WebM) {
        a << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-deadline")
          << QStringLiteral("realtime") << QStringLiteral("-cpu-used")
          << QStringLiteral("8")
          // No frames held back by the encoder: what was shown is what gets written.
          << QStringLiteral("-lag-in-frames") << QStringLiteral("0") << QStringLiteral("-row-mt")
          << QStringLiteral("1") << QStringLiteral("-b:v") << QStringLiteral("0")
          << QStringLiteral("-crf") << QStringLiteral("28") << QStringLiteral("-g") << gop
          << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a")
          << QStringLiteral("libopus") << QStringLiteral("-b:a") << QStringLiteral("128k")
          << QStringLiteral("-ar")
          << QStringLiteral("48000")
          // A cluster a second: a cut-off file plays up to its last whole second.
          << QStringLiteral("-cluster_time_limit") << QStringLiteral("1000") << QStringLiteral("-f")
          << QStringLiteral("webm");
    } else {
        a << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
          << QStringLiteral("veryfast") << QStringLiteral("-tune") << QStringLiteral("zerolatency")
          << QStringLiteral("-crf") << QStringLiteral("18") << QStringLiteral("-g") << gop
          << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a")
          << QStringLiteral("aac") << QStringLiteral("-b:a")
          << QStringLiteral("160k")
          // Fragments of a second, each starting on a key frame, and the index up front.
          << QStringLiteral("-movflags")
          << QStringLiteral("+frag_keyframe+empty_moov+default_base_moof")
          << QStringLiteral("-frag_duration") << QStringLiteral("1000000") << QStringLiteral("-f")
          << QStringLiteral("mp4");
    }
    // Every packet reaches the file at once, so an abrupt end loses at most the fragment
    // (a second) in hand.
    // Named as a file: URL, so that no name (one starting with "-", or holding a colon) is
    // ever read as an option or another protocol.
    a << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("-y")
      << QStringLiteral("file:") + spec.file;
    return a;
}

qint64 framesDue(qint64 elapsedNs, int fps)
{
    if (elapsedNs < 0 || fps <= 0)
        return 0;
    return elapsedNs * fps / 1'000'000'000 + 1;
}

qint64 audioFramesFor(qint64 videoFrames, int fps, int sampleRate)
{
    if (fps <= 0)
        return 0;
    return videoFrames * sampleRate / fps;
}

AudioBuffer::AudioBuffer(int channels, qint64 maxFrames)
    : m_channels(std::max(1, channels))
    , m_maxFrames(std::max<qint64>(1, maxFrames))
{}

void AudioBuffer::push(const qint16 *samples, int frames)
{
    if (!samples || frames <= 0)
        return;
    const qsizetype frameBytes = qsizetype(m_channels) * qsizetype(sizeof(qint16));
    std::lock_guard lock(m_mutex);
    m_bytes.append(reinterpret_cast<const char *>(samples), frames * frameBytes);
    const qint64 held = m_bytes.size() / frameBytes;
    if (held > m_maxFrames) {
        const qint64 over = held - m_maxFrames;
        m_bytes.remove(0, over * frameBytes);
        m_dropped += over;
    }
}

QByteArray AudioBuffer::take()
{
    std::lock_guard lock(m_mutex);
    QByteArray out;
    out.swap(m_bytes);
    return out;
}

qint64 AudioBuffer::droppedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

} // namespace Recording
