#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <mutex>

// What a recording of the board is made of: the ffmpeg command, the frame clock and the
// buffer between the mixer's thread and the recording.
namespace Recording {

enum class Format { Mp4, WebM };

struct Spec
{
    Format format = Format::Mp4;
    int fps = 30;
    QSize board{532, 189}; // the frames as written: x1 board pictures, 32-bit BGRx
    int factor = 1;        // ffmpeg enlarges them, nearest neighbour
    QColor pad{Qt::black}; // the extra row or column an odd size needs for the encoder
    int sampleRate = 44100;
    int channels = 2; // audio as 16-bit interleaved, from file descriptor 3
    QString file;
};

// Whether stills and recordings may go into folder, as the user typed it or a hand-edited
// settings file gives it: only an absolute path, which ffmpeg cannot take for an option
// ("-x") or a protocol ("pipe:", "file:"); otherwise why names the folder.
bool folderUsable(const QString &folder, QString *why = nullptr);

// The file name ending of a format.
QString extension(Format format);
// The arguments of ffmpeg (the program itself not included): raw frames on standard
// input, raw audio on descriptor 3, and an output that stays playable up to its last
// second if the recording ends abruptly (fragmented MP4, or WebM in one-second clusters).
QStringList ffmpegArguments(const Spec &spec);

// Frames that belong in the file once elapsedNs have passed since the first one: a steady
// fps whatever the timer's jitter.
qint64 framesDue(qint64 elapsedNs, int fps);
// Audio frames that cover videoFrames frames.
qint64 audioFramesFor(qint64 videoFrames, int fps, int sampleRate);

// Mixed sound handed over from the audio thread. Holds at most maxFrames; when nobody
// takes it, the oldest goes.
class AudioBuffer
{
public:
    explicit AudioBuffer(int channels = 2, qint64 maxFrames = 44100 * 5);
    void push(const qint16 *samples, int frames);
    // Everything held, as 16-bit little-endian interleaved bytes.
    QByteArray take();
    qint64 droppedFrames() const;

private:
    mutable std::mutex m_mutex;
    int m_channels;
    qint64 m_maxFrames;
    QByteArray m_bytes;
    qint64 m_dropped = 0;
};

} // namespace Recording
