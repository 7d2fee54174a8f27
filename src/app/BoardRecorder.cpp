#include "app/BoardRecorder.h"

#include "app/Form1.h"
#include "base/NonBlockingWrite.h"
#include "sound/SoundOutput.h"

#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Frames ffmpeg may fall behind before the recording gives up rather than fill memory.
constexpr qint64 MaxQueuedVideoSeconds = 3;
// Without sound from the device for this long, silence takes its place.
constexpr int SilenceAfterMs = 150;
// Sound may run this far ahead of the picture before the excess is left out.
constexpr int AheadMs = 40;
// How long a stop waits for ffmpeg to close the file.
constexpr int FinishTimeoutMs = 20000;

} // namespace

BoardRecorder::BoardRecorder(Form1 &board, QObject *parent)
    : QObject(parent)
    , m_board(board)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BoardRecorder::onFrameTimer);
}

BoardRecorder::~BoardRecorder()
{
    if (m_recording || m_ffmpeg)
        stop(true);
}

QString BoardRecorder::findFfmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

qint64 BoardRecorder::ffmpegPid() const
{
    return m_ffmpeg ? m_ffmpeg->processId() : 0;
}

bool BoardRecorder::start(const Options &options, QString *error)
{
    const auto refuse = [this, error](const QString &why) {
        if (m_holdingDevice) {
            SoundOutput::instance().setStayAwake(false);
            m_holdingDevice = false;
        }
        if (error)
            *error = why;
        return false;
    };
    if (m_recording || m_ffmpeg)
        return refuse(QStringLiteral("録画中です。"));
    m_options = options;
    const QString program = options.ffmpeg.isEmpty() ? findFfmpeg() : options.ffmpeg;
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return refuse(
            QStringLiteral("録画には ffmpeg が必要ですが、見つかりません。\n\n"
                           "Debian では「sudo apt install ffmpeg」でインストールできます。"));

    // The mixer's output, kept flowing while the recording runs.
    SoundOutput &sound = SoundOutput::instance();
    // Awake first, so that the device is not closed in a quiet spell under the recording.
    sound.setStayAwake(true);
    const bool live = sound.wakeDevice();
    m_holdingDevice = live;
    if (!live)
        sound.setStayAwake(false);
    m_rate = live ? sound.sampleRate() : 44100;
    m_channels = live ? sound.outputChannels() : 2;
    m_audio = std::make_shared<Recording::AudioBuffer>(m_channels, qint64(m_rate) * 5);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return refuse(QStringLiteral("録画を始められません（パイプを作れません）。"));
    const int audioRead = fds[0];
    m_audioFd = fds[1];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(audioRead);
        ::close(m_audioFd);
        m_audioFd = -1;
        return refuse(QStringLiteral("録画を始められません（パイプを作れません）。"));
    }
    const int videoRead = fds[0];
    m_videoFd = fds[1];
    for (int fd : {m_audioFd, m_videoFd})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Room for a whole frame (or a few) in the pipe: one write each, no copies kept here.
    ::fcntl(m_videoFd, F_SETPIPE_SZ, 1 << 20);
    // A reader that goes away must not end this program.
    std::signal(SIGPIPE, SIG_IGN);

    Recording::Spec spec;
    spec.format = options.format;
    spec.fps = options.fps == 60 ? 60 : 30;
    m_options.fps = spec.fps;
    spec.factor = std::clamp(options.factor, 1, 8);
    spec.pad = options.pad;
    spec.sampleRate = m_rate;
    spec.channels = m_channels;
    spec.file = options.file;
    // Frames are the board's x1 pictures, straight from its last look.
    m_board.setBoardObserved(true);
    spec.board = m_board.currentBoardImage().size();

    m_ffmpeg = new QProcess(this);
    m_ffmpeg->setProgram(program);
    m_ffmpeg->setArguments(Recording::ffmpegArguments(spec));
    m_ffmpeg->setStandardInputFile(QProcess::nullDevice());
    m_ffmpeg->setStandardOutputFile(QProcess::nullDevice());
    m_ffmpeg->setReadChannel(QProcess::StandardError);
    m_ffmpeg->setChildProcessModifier([videoRead, audioRead] {
        // The frames go to ffmpeg as its standard input, the sound as descriptor 3. The
        // copies lose close-on-exec; the originals close with the exec.
        ::dup2(videoRead, 0);
        if (audioRead == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(audioRead, 3);
    });
    connect(m_ffmpeg, &QProcess::readyReadStandardError, this,
            [this] { m_stderr = (m_stderr + m_ffmpeg->readAllStandardError()).right(4096); });
    connect(m_ffmpeg, &QProcess::finished, this, &BoardRecorder::onProcessFinished);
    m_ffmpeg->start(QIODevice::ReadOnly);
    const bool started = m_ffmpeg->waitForStarted(5000);
    ::close(audioRead);
    ::close(videoRead);
    if (!started) {
        m_board.setBoardObserved(false);
        const QString why = m_ffmpeg->errorString();
        delete m_ffmpeg;
        m_ffmpeg = nullptr;
        ::close(m_audioFd);
        ::close(m_videoFd);
        m_audioFd = m_videoFd = -1;
        return refuse(QStringLiteral("ffmpeg を起動できません：") + why);
    }

    m_videoWritable = new QSocketNotifier(m_videoFd, QSocketNotifier::Write, this);
    m_videoWritable->setEnabled(false);
    connect(m_videoWritable, &QSocketNotifier::activated, this, &BoardRecorder::flushVideo);
    m_audioWritable = new QSocketNotifier(m_audioFd, QSocketNotifier::Write, this);
    m_audioWritable->setEnabled(false);
    connect(m_audioWritable, &QSocketNotifier::activated, this, &BoardRecorder::flushAudio);

    if (live) {
        std::weak_ptr<Recording::AudioBuffer> buffer = m_audio;
        m_tapId = sound.addPostMixTap([buffer](const qint16 *samples, int frames, int) {
            if (auto b = buffer.lock())
                b->push(samples, frames);
        });
    }

    m_videoQueue.clear();
    m_videoOffset = 0;
    m_framesDone = false;
    m_frames = 0;
    m_repeated = 0;
    m_audioFramesQueued = 0;
    m_audioPending.clear();
    m_stderr.clear();
    m_failed = false;
    m_stopping = false;
    m_recording = true;
    m_clock.start();
    onFrameTimer();
    return true;
}

void BoardRecorder::onFrameTimer()
{
    if (!m_recording)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    qint64 due = Recording::framesDue(now, m_options.fps);
    const qint64 last = qint64(m_options.durationMs) * m_options.fps / 1000;
    if (last > 0)
        due = std::min(due, last);
    if (due - m_frames > 1)
        m_repeated += due - m_frames - 1;
    if (m_frames < due) {
        // The board as it shows now, shared with the board's last look: written out from
        // there in one go, it is copied once, into the pipe. Only a frame the pipe cannot
        // take yet keeps the picture (a later look at the board then copies it).
        const QImage &board = m_board.currentBoardImage();
        while (m_frames < due) {
            m_videoQueue.append(board);
            ++m_frames;
        }
        flushVideo();
    }
    if (m_videoQueue.size() > m_options.fps * MaxQueuedVideoSeconds) {
        fail(QStringLiteral("ffmpeg が録画に追いつかないため、録画を止めました。"));
        return;
    }
    // The sound up to now, less what the device may still be about to hand over.
    const qint64 target = Recording::audioFramesFor(m_frames, m_options.fps, m_rate) -
                          qint64(m_rate) * SilenceAfterMs / 1000;
    queueAudio(target, false);

    if (last > 0 && m_frames >= last) {
        stop(false);
        return;
    }
    // The next frame is due at m_frames / fps seconds.
    const qint64 nextNs = m_frames * 1'000'000'000 / m_options.fps;
    const qint64 waitMs =
        std::max<qint64>(0, (nextNs - m_clock.nsecsElapsed() + 999'999) / 1'000'000);
    m_timer.start(int(waitMs));
}

void BoardRecorder::queueAudio(qint64 targetFrames, bool exact)
{
    const qsizetype frameBytes = qsizetype(m_channels) * 2;
    QByteArray fresh = m_audio->take();
    qint64 freshFrames = fresh.size() / frameBytes;
    if (exact && m_audioFramesQueued + freshFrames > targetFrames) {
        freshFrames = std::max<qint64>(0, targetFrames - m_audioFramesQueued);
        fresh.truncate(freshFrames * frameBytes);
    }
    // A device whose clock runs fast would pull the sound ahead of the picture: what runs
    // ahead by more than the margin is left out.
    const qint64 margin = qint64(m_rate) * SilenceAfterMs / 1000;
    const qint64 cap = targetFrames + margin + qint64(m_rate) * AheadMs / 1000;
    if (!exact && m_audioFramesQueued + freshFrames > cap) {
        freshFrames = std::max<qint64>(0, cap - m_audioFramesQueued);
        fresh.truncate(freshFrames * frameBytes);
    }
    m_audioPending += fresh;
    m_audioFramesQueued += freshFrames;
    // No sound from the device (none there, or a stall): silence keeps the picture and the
    // sound together.
    if (m_audioFramesQueued < targetFrames) {
        const qint64 missing = targetFrames - m_audioFramesQueued;
        m_audioPending += QByteArray(missing * frameBytes, '\0');
        m_audioFramesQueued = targetFrames;
    }
    flushAudio();
}

void BoardRecorder::flushVideo()
{
    if (m_videoFd < 0)
        return;
    while (!m_videoQueue.isEmpty()) {
        const QImage &f = m_videoQueue.first();
        const auto result = NonBlockingWrite::write(m_videoFd, NonBlockingWrite::Kind::Pipe,
                                                    reinterpret_cast<const char *>(f.constBits()),
                                                    f.sizeInBytes(), m_videoOffset);
        if (result == NonBlockingWrite::Result::Done) {
            m_videoQueue.removeFirst();
            m_videoOffset = 0;
            continue;
        }
        if (result == NonBlockingWrite::Result::Blocked) {
            m_videoWritable->setEnabled(true);
            return;
        }
        // ffmpeg has gone; its end is reported by the process.
        m_videoQueue.clear();
        m_videoOffset = 0;
        break;
    }
    if (m_videoWritable)
        m_videoWritable->setEnabled(false);
    if (m_framesDone)
        closeVideo();
}

void BoardRecorder::closeVideo()
{
    if (m_videoFd < 0)
        return;
    delete m_videoWritable;
    m_videoWritable = nullptr;
    ::close(m_videoFd);
    m_videoFd = -1;
}

void BoardRecorder::flushAudio()
{
    if (m_audioFd < 0)
        return;
    qsizetype written = 0;
    const auto result =
        NonBlockingWrite::write(m_audioFd, NonBlockingWrite::Kind::Pipe, m_audioPending.constData(),
                                m_audioPending.size(), written);
    m_audioPending.remove(0, written);
    if (result == NonBlockingWrite::Result::Blocked) {
        m_audioWritable->setEnabled(true);
        return;
    }
    // ffmpeg has gone; its end is reported by the process.
    if (result == NonBlockingWrite::Result::Gone)
        m_audioPending.clear();
    if (m_audioWritable)
        m_audioWritable->setEnabled(false);
    if (m_stopping)
        closeAudio();
}

void BoardRecorder::closeAudio()
{
    if (m_audioFd < 0)
        return;
    delete m_audioWritable;
    m_audioWritable = nullptr;
    ::close(m_audioFd);
    m_audioFd = -1;
}

void BoardRecorder::stop(bool wait)
{
    if (m_recording) {
        m_recording = false;
        m_stopping = true;
        m_timer.stop();
        m_board.setBoardObserved(false);
        if (m_tapId) {
            SoundOutput::instance().removePostMixTap(m_tapId);
            m_tapId = 0;
        }
        if (m_holdingDevice) {
            SoundOutput::instance().setStayAwake(false);
            m_holdingDevice = false;
        }
        // The sound exactly as long as the picture; each descriptor closes once its last
        // bytes are out (ffmpeg reads both inputs together, so both go out as the event
        // loop runs), and with both closed ffmpeg finishes the file.
        m_framesDone = true;
        flushVideo();
        queueAudio(Recording::audioFramesFor(m_frames, m_options.fps, m_rate), true);
    }
    if (!wait || !m_ffmpeg)
        return;
    QElapsedTimer t;
    t.start();
    while ((m_audioFd >= 0 || m_videoFd >= 0) && t.elapsed() < FinishTimeoutMs &&
           m_ffmpeg->state() != QProcess::NotRunning) {
        flushVideo();
        flushAudio();
        pollfd p[2] = {{m_videoFd, POLLOUT, 0}, {m_audioFd, POLLOUT, 0}};
        ::poll(p, 2, 20);
    }
    closeVideo();
    closeAudio();
    if (m_ffmpeg && m_ffmpeg->state() != QProcess::NotRunning &&
        !m_ffmpeg->waitForFinished(FinishTimeoutMs)) {
        m_ffmpeg->kill();
        m_ffmpeg->waitForFinished(2000);
    }
}

void BoardRecorder::fail(const QString &message)
{
    m_failed = true;
    m_failure = message;
    stop(false);
    if (m_ffmpeg && m_ffmpeg->state() != QProcess::NotRunning)
        m_ffmpeg->kill();
}

void BoardRecorder::onProcessFinished()
{
    QProcess *p = m_ffmpeg;
    if (!p)
        return;
    m_stderr += p->readAllStandardError();
    const bool crashed = p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0;
    if (m_recording) {
        // ffmpeg ended on its own in the middle.
        m_failed = true;
        m_failure = QStringLiteral("ffmpeg が録画の途中で終了しました。");
        stop(false);
    }
    const bool ok = !m_failed && !crashed;
    QString message = m_failed ? m_failure : QString();
    if (!ok && m_failure.isEmpty())
        message = QStringLiteral("ffmpeg が録画を完了できませんでした。");
    if (!ok && !m_stderr.trimmed().isEmpty())
        message += QStringLiteral("\n\n") + QString::fromLocal8Bit(m_stderr.trimmed().right(800));
    m_ffmpeg = nullptr;
    p->deleteLater();
    m_stopping = false;
    Q_EMIT finished(ok, m_options.file, message);
}
