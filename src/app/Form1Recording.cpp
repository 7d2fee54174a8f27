// Stills and recordings of the board.
#include "app/Form1.h"

#include "app/BoardRecorder.h"
#include "app/BoardScale.h"
#include "app/RecordingPlan.h"
#include "base/ApiLib.h"
#include "base/ErrInfo.h"
#include "base/MsgBox.h"
#include "base/SafeWrite.h"
#include "base/StaleTemporaries.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>

// Saves stills of the board and runs its recordings. A still is drawn by boardImage(), enlarged,
// put on the clipboard and written as a PNG. A recording starts in startRecording(), which turns
// the settings or a given file name into options for a BoardRecorder, and its end is handled by
// stopRecording() and onRecordingFinished(). The recorder, the mark on the window and the mark's
// timer are made at first use and then kept, so code here tests them for null.
QString Form1::recordingFolder(bool forVideo) const
{
    // A folder chosen by the user serves stills and videos alike; forVideo matters only without
    // one.
    if (!boardSettings().recordFolder.isEmpty())
        return boardSettings().recordFolder;
    QString dir = QStandardPaths::writableLocation(forVideo ? QStandardPaths::MoviesLocation
                                                            : QStandardPaths::PicturesLocation);
    return dir.isEmpty() ? QDir::homePath() : dir;
}

// Anything unsupported falls back: 60 stays 60 and any other rate becomes 30, "webm" stays and any
// other format becomes "mp4".
void Form1::setRecordingChoice(int fps, const QString &format)
{
    m_settings->changeBoard([fps, &format](BoardSettings &b) {
        b.recordFps = fps == 60 ? 60 : 30;
        b.recordFormat = format == u"webm" ? QStringLiteral("webm") : QStringLiteral("mp4");
    });
}

void Form1::setRecordingFolder(const QString &folder)
{
    m_settings->changeBoard([&folder](BoardSettings &b) { b.recordFolder = folder; });
}

namespace {

// A name of its own for every still and recording: the program's name and the moment.
QString stampedName(const QString &folder, const QString &extension)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(
        QStringLiteral("%1-%2.%3").arg(ApiLib::ProgramBaseName(), stamp, extension));
    // The stamp counts whole seconds, so a second file within the same second gets -2 and a third
    // -3.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2-%3.%4")
                                         .arg(ApiLib::ProgramBaseName(), stamp)
                                         .arg(n)
                                         .arg(extension));
    return path;
}

} // namespace

// Returns the path written, or an empty string on failure with the reason in *error, which may be
// null.
QString Form1::saveStill(QString *error)
{
    const QImage still = BoardScale::scaleNearest(boardImage(), boardFactor());
    // Comes before the folder is looked at, so the picture is on the clipboard even if saving then
    // fails.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(still);
    const QString folder = recordingFolder(false);
    if (!Recording::folderUsable(folder, error))
        return {};
    QDir().mkpath(folder);
    // Written through a temporary and renamed, so a run killed while saving leaves no half
    // picture; the temporary it leaves instead goes at a later still.
    StaleTemporaries::removeOlder(folder, ApiLib::ProgramBaseName() + QStringLiteral("-*.png"), 60);
    const QString path = stampedName(folder, QStringLiteral("png"));
    // Encoded in memory first, so a picture that cannot be encoded never touches the disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    SafeWrite::Error failure;
    if (!still.save(&buffer, "PNG") || !SafeWrite::writeFile(path, png, &failure)) {
        if (error) {
            *error = QStringLiteral("静止画を保存できません：") + path;
            // Set only if the write failed; after a failed encoding there is no system error to
            // add.
            if (failure)
                *error += QLatin1Char('\n') + ErrorDescription(failure.errNo());
        }
        return {};
    }
    return path;
}

void Form1::menuSaveStill()
{
    QString why;
    if (saveStill(&why).isEmpty())
        ApiLib::MsgBox(this, why, ApiLib::vbExclamation);
}

// The recorder outlives its recordings, so its existence alone does not mean that one is running.
bool Form1::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

// True means that a recording is running. If one already was, the arguments are ignored and it
// goes on unchanged.
bool Form1::startRecording(QString *error, int durationMs, const QString &file)
{
    if (isRecording())
        return true;
    if (!m_recorder) {
        m_recorder = std::make_unique<BoardRecorder>(*this);
        // Connected only where the recorder is made; connecting at each start would report one end
        // several times.
        connect(m_recorder.get(), &BoardRecorder::finished, this, &Form1::onRecordingFinished);
    }
    BoardRecorder::Options o;
    o.format =
        boardSettings().recordFormat == u"webm" ? Recording::Format::WebM : Recording::Format::Mp4;
    o.fps = boardSettings().recordFps;
    o.factor = boardFactor();
    o.pad = boardSettings().surround;
    o.ffmpeg = m_ffmpegProgram;
    o.durationMs = durationMs;
    if (!file.isEmpty()) {
        // A given name decides the format over the setting: "a.WEBM" gives WebM, any other ending
        // MP4.
        o.format = file.endsWith(QStringLiteral(".webm"), Qt::CaseInsensitive)
                       ? Recording::Format::WebM
                       : Recording::Format::Mp4;
        const QString folder = QFileInfo(file).absolutePath();
        if (!Recording::folderUsable(folder, error))
            return false;
        o.file = QFileInfo(file).absoluteFilePath();
    } else {
        const QString folder = recordingFolder(true);
        if (!Recording::folderUsable(folder, error))
            return false;
        QDir().mkpath(folder);
        o.file = stampedName(folder, Recording::extension(o.format));
    }
    if (!m_recorder->start(o, error))
        return false;
    // Only after a successful start, so a refused one leaves no mark on the window.
    showRecordingMark();
    return true;
}

void Form1::menuStartRecording()
{
    QString why;
    if (!startRecording(&why))
        ApiLib::MsgBox(this, why, ApiLib::vbExclamation);
}

void Form1::stopRecording()
{
    if (m_recorder)
        m_recorder->stop(false);
    // The mark goes at once, without waiting for the recorder's finished signal.
    if (m_recordMark)
        m_recordMark->hide();
    if (m_recordMarkTimer)
        m_recordMarkTimer->stop();
}

void Form1::showRecordingMark()
{
    // On the window, above the board but not in its pictures: never in the recording.
    if (!m_recordMark) {
        m_recordMark = new QLabel(this);
        m_recordMark->setObjectName(QStringLiteral("RecordingMark"));
        // With this property boardControl() passes the label over, which keeps it out of the
        // pictures, and applyBoardLayout() raises it above the enlarged view.
        m_recordMark->setProperty("boardOverlay", true);
        // Clicks on the mark go to the board beneath it.
        m_recordMark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_recordMark->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background: rgba(200, 0, 0, 210); border-radius: 3px; "
            "padding: 1px 4px; font-weight: bold; }"));
        m_recordMarkTimer = new QTimer(this);
        m_recordMarkTimer->setInterval(500);
        connect(m_recordMarkTimer, &QTimer::timeout, this, [this] {
            const qint64 s = m_recorder ? m_recorder->elapsedMs() / 1000 : 0;
            // Minutes are not split into hours: 125000 ms gives 125 s and "2:05", an hour "60:00".
            m_recordMark->setText(
                QStringLiteral("● REC %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
            m_recordMark->adjustSize();
        });
    }
    // The label still holds the last recording's time, and the first tick comes only after half a
    // second.
    m_recordMark->setText(QStringLiteral("● REC 0:00"));
    m_recordMark->adjustSize();
    const QRect board = boardRect();
    // The board's corner is not the window's in full screen: a board centred at (100, 60) has its
    // mark at (104, 63).
    m_recordMark->move(board.topLeft() + QPoint(4, 3));
    m_recordMark->show();
    m_recordMark->raise();
    m_recordMarkTimer->start();
}

// Clears the mark also for an end that did not come through stopRecording(); doing it twice does
// no harm. Success is not announced, only a failure is.
void Form1::onRecordingFinished(bool ok, const QString &, const QString &message)
{
    if (m_recordMark)
        m_recordMark->hide();
    if (m_recordMarkTimer)
        m_recordMarkTimer->stop();
    if (!ok)
        ApiLib::MsgBox(this, message, ApiLib::vbExclamation);
}
