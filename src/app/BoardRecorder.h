#pragma once

#include "app/RecordingPlan.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class Form1;
class QProcess;
class QSocketNotifier;

// A recording of the board with its sound through ffmpeg, a child process started with an
// argument list. Frames are the board's own x1 pictures, written at a steady rate from
// the recording's clock (a late timer repeats the frame rather than leaving a gap); the
// sound is the mixer's output taken after mixing. The file stays playable if the recording
// ends abruptly.
class BoardRecorder : public QObject
{
    Q_OBJECT

public:
    explicit BoardRecorder(Form1 &board, QObject *parent = nullptr);
    // A recording still running is finished first.
    ~BoardRecorder() override;

    // ffmpeg as the system has it (empty when it is not installed).
    static QString findFfmpeg();

    struct Options
    {
        QString file;
        Recording::Format format = Recording::Format::Mp4;
        int fps = 30;
        int factor = 1;
        QColor pad{Qt::black};
        QString ffmpeg;     // the program; empty = findFfmpeg()
        int durationMs = 0; // stops by itself after this long; 0 = when told
    };
    // False, with the reason in error, when ffmpeg is missing or does not start.
    bool start(const Options &options, QString *error = nullptr);
    // Ends the frames and the sound; finished() follows once ffmpeg has closed the file.
    // With wait, returns only then.
    void stop(bool wait = false);
    bool isRecording() const { return m_recording; }

    qint64 framesWritten() const { return m_frames; }
    // Frames written again because the timer came late (each a frame of the board that
    // was already in the file).
    qint64 repeatedFrames() const { return m_repeated; }
    qint64 audioFramesWritten() const { return m_audioFramesQueued; }
    qint64 elapsedMs() const { return m_recording ? m_clock.elapsed() : 0; }
    qint64 ffmpegPid() const;
    const Options &options() const { return m_options; }

Q_SIGNALS:
    // The file is complete (ok), or the recording failed with message.
    void finished(bool ok, const QString &file, const QString &message);

private:
    void onFrameTimer();
    void queueAudio(qint64 targetFrames, bool exact);
    void flushAudio();
    void flushVideo();
    void closeVideo();
    void closeAudio();
    void fail(const QString &message);
    void onProcessFinished();

    Form1 &m_board;
    Options m_options;
    QProcess *m_ffmpeg = nullptr;
    int m_audioFd = -1;
    int m_videoFd = -1;
    QSocketNotifier *m_videoWritable = nullptr;
    // Frames not yet taken by ffmpeg (shared pictures: a repeated frame costs nothing), and
    // how much of the first is out.
    QList<QImage> m_videoQueue;
    qsizetype m_videoOffset = 0;
    bool m_framesDone = false;
    QSocketNotifier *m_audioWritable = nullptr;
    QByteArray m_audioPending;
    std::shared_ptr<Recording::AudioBuffer> m_audio;
    int m_tapId = 0;
    bool m_holdingDevice = false;
    int m_rate = 44100;
    int m_channels = 2;
    bool m_recording = false;
    bool m_stopping = false;
    bool m_failed = false;
    QString m_failure;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_frames = 0;
    qint64 m_repeated = 0;
    qint64 m_audioFramesQueued = 0;
    QByteArray m_stderr;
};
