/*
 * Records a live Form1 board to video and saves stills of it, then judges the video files by
 * running ffprobe and ffmpeg on them. One temporary folder, filled once with a two-stop route file
 * and a chime, serves the whole run, while init and cleanup give each test row a fresh form with
 * route 7 entered. Message boxes go to a hook that keeps their text in m_messages, so a test can
 * check what the user was told. The recording tests wait for the recorder's finished signal before
 * they look at the file, and compare decoded frames with board images taken along the way.
 */
#include "Hy3Fixture.h"
#include "SoundFixtures.h"
#include "app/BoardRecorder.h"
#include "app/BoardScale.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlSndAPI.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <memory>

using namespace Hy3Fixture;

namespace {

// The leading 2 is the number of records that follow and must change with them. The two stops
// differ in name and in their numbers, so that stepping from one to the other visibly changes the
// board.
QByteArray twoStops()
{
    return le16(2) +
           record(ApiLib::toSjis(QStringLiteral("駅前")), 1, {110, 220, 330, 440, 550, 660}) +
           record(ApiLib::toSjis(QStringLiteral("本町")), 2, {990, 880, 770, 660, 550, 440});
}

// Gives back standard output alone. A program that cannot start or overruns timeoutMs gives an
// empty array, which the callers turn into 0 frames, an empty codec name, no samples or a null
// image.
QByteArray run(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return {};
    return p.readAllStandardOutput();
}

// Decoded frames of the first video stream (not just the count the header claims).
int frameCount(const QString &file)
{
    // The csv=p=0 form prints the bare number without a section name, so it can go straight to
    // toInt, which gives 0 when ffprobe printed nothing usable.
    return run(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
        .trimmed()
        .toInt();
}

// The name is ffprobe's own for the first audio stream, such as "aac" or "opus", and is empty when
// the file has no sound track.
QString audioCodec(const QString &file)
{
    return QString::fromLatin1(
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("a:0"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
             file})
            .trimmed());
}

// The sound track as mono 8 kHz samples.
QList<qint16> audioTrack(const QString &file)
{
    // ffmpeg mixes down and resamples whatever the file holds, so sample i lies at i / 8000
    // seconds for either format. The s16le output has no header to skip.
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
             QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"),
             QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("8000"),
             QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    // Two bytes make one sample; the division drops an odd last byte, and the copy is sized from
    // the list so that it stays inside both buffers.
    QList<qint16> out(raw.size() / 2);
    std::memcpy(out.data(), raw.constData(), std::size_t(out.size()) * 2);
    return out;
}

// Root mean square of the samples between two times in seconds. For 1.5 to 2.4 it takes samples
// 12000 up to 19200, the last one excluded. Times past the end are clamped, and an empty window
// gives 0 instead of dividing by zero.
double rms(const QList<qint16> &s, double fromS, double toS)
{
    const qsizetype a = std::clamp<qsizetype>(qsizetype(fromS * 8000), 0, s.size());
    const qsizetype b = std::clamp<qsizetype>(qsizetype(toS * 8000), a, s.size());
    double sum = 0;
    for (qsizetype i = a; i < b; ++i)
        sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// The frame shown at second t, as RGB, cut to size.
QImage frameAt(const QString &file, double t, const QSize &size)
{
    // With -ss ahead of -i, ffmpeg seeks in the input before decoding, and one frame comes out as
    // packed RGB, three bytes a pixel.
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
             QString::number(t), QStringLiteral("-i"), file, QStringLiteral("-frames:v"),
             QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
             QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    // The encoder's picture may have an extra row for an even height.
    const int width = size.width() + size.width() % 2;
    // Adding the remainder rounds an odd side up to even: 161 becomes 162, while 160 stays.
    const int height = size.height() + size.height() % 2;
    // Too few bytes mean that no whole frame was decoded, for instance when t lies past the end;
    // the caller gets a null image.
    if (raw.size() < width * height * 3)
        return {};
    // The row length is given because QImage would otherwise expect rows padded to four bytes. The
    // image borrows raw's memory, so the copy below both cuts off the padding and gives the result
    // pixels that outlive raw.
    QImage img(reinterpret_cast<const uchar *>(raw.constData()), width, height, width * 3,
               QImage::Format_RGB888);
    return img.copy(0, 0, size.width(), size.height()).convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per colour channel, from 0 for equal pictures to 255. If every channel
// is off by 6, each pixel adds 18 and the result is 6.0. Null or differently sized images give a
// huge value, so a "less than" check fails on them.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void recordingHoldsTheBoardAndTheChime_data();
    void recordingHoldsTheBoardAndTheChime();
    void cutOffRecordingStaysPlayable_data();
    void cutOffRecordingStaysPlayable();
    void missingFfmpegIsSaidPlainly();
    void stillGoesToFileAndClipboard();
    void stillSweepsTheTemporariesOfKilledSaves();
    void handEditedFolderIsRefused_data();
    void handEditedFolderIsRefused();

private:
    // True once the spy has caught a signal, false if ms pass without one.
    bool waitFinished(QSignalSpy &spy, int ms = 60000);

    // Holds the route file, the chime and the "out" folder. It is declared before m_form and so
    // destroyed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    QString m_chime;
    // Prompts of the message boxes raised since init, in order; the tests rely on it being emptied
    // for each row.
    QStringList m_messages;
};

void TestRecording::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase makes Qt Test skip the test functions as well, so none of them runs
    // without both tools.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffmpeg and ffprobe are installed by scripts/test.sh");
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setSleepHook([](int) {});
    // Answers each box at once with OK, as nobody is there to click. It is in place before the
    // first Form1 is built, and it captures this because the prompts go into m_messages.
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_messages << call.prompt;
        return int(ApiLib::vbOK);
    });
    // The file name has to match the route number that init enters.
    QFile f(m_dir.filePath(QStringLiteral("7.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(twoStops());
    f.close();
    // A chime: 0.6 s of 880 Hz, loud.
    m_chime = m_dir.filePath(QStringLiteral("chime.wav"));
    QFile w(m_chime);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write(SoundFixtures::wav(SoundFixtures::tone(880.0, 20000, 600, 22050), 22050));
}

void TestRecording::init()
{
    m_messages.clear();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    // The data folder must point at m_dir before enterRoute is called, because 7.hy3 lies there.
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(m_dir.path());
    m_form->setRecordingFolder(m_dir.filePath(QStringLiteral("out")));
    QVERIFY(m_form->controlPanel()->enterRoute(QStringLiteral("7"), QStringLiteral("1")));
}

void TestRecording::cleanup()
{
    // Without this, the assignment in init would build the next Form1 while the old one was still
    // alive, since make_unique runs before the old pointer is released.
    m_form.reset();
}

bool TestRecording::waitFinished(QSignalSpy &spy, int ms)
{
    // The count comes first because wait() returns true only for a signal that arrives during the
    // call; one already caught would otherwise cost the whole timeout and count as a failure.
    return spy.count() > 0 || spy.wait(ms);
}

void TestRecording::recordingHoldsTheBoardAndTheChime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("codec");
    // Format, rate and zoom change together, so two rows cover both values of each. At five
    // seconds they expect 150 and 300 frames.
    QTest::newRow("MP4 30 fps x1") << "mp4" << 30 << 1 << "aac";
    QTest::newRow("WebM 60 fps x2") << "webm" << 60 << 2 << "opus";
}

void TestRecording::recordingHoldsTheBoardAndTheChime()
{
    QFETCH(QString, format);
    QFETCH(int, fps);
    QFETCH(int, zoom);
    QFETCH(QString, codec);
    m_form->setZoom(zoom);
    m_form->setRecordingChoice(fps, format);
    // Taken after the zoom is set and before recording starts, as the reference for the first
    // stop.
    const QImage first = BoardScale::scaleNearest(m_form->boardImage(), zoom);

    QString why;
    // Five seconds exactly, ended by the recording's own clock.
    QVERIFY2(m_form->startRecording(&why, 5000), qPrintable(why));
    BoardRecorder *rec = m_form->recorder();
    QVERIFY(rec && rec->isRecording());
    auto *mark = m_form->findChild<QLabel *>(QStringLiteral("RecordingMark"));
    QVERIFY(mark && mark->isVisible());
    // The mark is the window's, never the board's.
    QCOMPARE(BoardScale::scaleNearest(m_form->boardImage(), zoom), first);

    // Attached before the waits below run the event loop, in which the recording comes to its end.
    QSignalSpy done(rec, &BoardRecorder::finished);
    // At 1.5 s the chime, at 3 s the next stop.
    QTRY_VERIFY_WITH_TIMEOUT(rec->elapsedMs() >= 1500, 10000);
    mdlSndAPI::SndPlay(m_chime, QStringLiteral("S2"), 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(rec->elapsedMs() >= 3000, 10000);
    QVERIFY(m_form->controlPanel()->pressControl(frmCtl::Control::DataNext));
    const QImage second = BoardScale::scaleNearest(m_form->boardImage(), zoom);
    // If both stops looked alike, the frame comparisons at the end could not tell them apart.
    QVERIFY(second != first);
    QTRY_VERIFY_WITH_TIMEOUT(!rec->isRecording(), 10000);
    // The recording has already ended by its own clock, so this call meets a form that is no
    // longer recording; the checks below must hold all the same.
    m_form->stopRecording();
    QVERIFY(!mark->isVisible());
    QVERIFY(waitFinished(done));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
    // The signal carries the success flag first and the file path second.
    QCOMPARE(done.first().at(0).toBool(), true);
    const QString file = done.first().at(1).toString();
    QVERIFY(file.endsWith(QStringLiteral(".") + format));
    QVERIFY(QFile::exists(file));

    const qint64 written = rec->framesWritten();
    // The recorder's own count must be exact, while the decoded count below may be off by one
    // frame.
    QCOMPARE(written, qint64(5 * fps));
    QVERIFY2(
        std::abs(frameCount(file) - 5 * fps) <= 1,
        qPrintable(QStringLiteral("%1 decoded, %2 written").arg(frameCount(file)).arg(written)));
    QCOMPARE(audioCodec(file), codec);

    // The chime is in the sound where it was played, and the start is silent.
    const QList<qint16> sound = audioTrack(file);
    // More than four seconds of samples, so both windows measured below lie wholly inside the
    // track.
    QVERIFY2(sound.size() > 8000 * 4, qPrintable(QString::number(sound.size())));
    // This window ends 0.3 s before the chime is played. The next one is 0.9 s long for a 0.6 s
    // chime, which leaves room for a late start.
    const double quiet = rms(sound, 0.2, 1.2);
    const double chime = rms(sound, 1.5, 2.4);
    // The + 1 keeps the ratio meaningful in total silence. With quiet at 0 the second bound is
    // just 20 and 1500 decides; with quiet at 100 it rises to 2020.
    QVERIFY2(chime > 1500 && chime > 20 * (quiet + 1),
             qPrintable(QStringLiteral("chime %1, before %2").arg(chime).arg(quiet)));

    // The pictures are the board's: its first stop at 1 s, the next one at 4 s.
    const QImage at1 = frameAt(file, 1.0, first.size());
    // The stop changes at about 3 s, so both sample times keep a distance from the change.
    const QImage at4 = frameAt(file, 4.0, first.size());
    QVERIFY(!at1.isNull() && !at4.isNull());
    // The limit leaves room for lossy compression. Two boards can share much of their picture and
    // both stay under it, so the frame must also be closer to its own stop than to the other.
    QVERIFY2(meanDifference(at1, first) < 6.0,
             qPrintable(QString::number(meanDifference(at1, first))));
    QVERIFY(meanDifference(at1, first) < meanDifference(at1, second));
    QVERIFY2(meanDifference(at4, second) < 6.0,
             qPrintable(QString::number(meanDifference(at4, second))));
    QVERIFY(meanDifference(at4, second) < meanDifference(at4, first));
}

void TestRecording::cutOffRecordingStaysPlayable_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("MP4") << "mp4";
    QTest::newRow("WebM") << "webm";
}

void TestRecording::cutOffRecordingStaysPlayable()
{
    QFETCH(QString, format);
    m_form->setRecordingChoice(30, format);
    QString why;
    QVERIFY2(m_form->startRecording(&why), qPrintable(why));
    BoardRecorder *rec = m_form->recorder();
    QSignalSpy done(rec, &BoardRecorder::finished);
    QTRY_VERIFY_WITH_TIMEOUT(rec->elapsedMs() >= 3500, 10000);
    // The power goes: ffmpeg is killed without a chance to close the file.
    const QString file = rec->options().file;
    // SIGKILL cannot be caught, so ffmpeg gets no chance to finish the file. The finished signal
    // must still come, this time with false.
    QVERIFY(::kill(pid_t(rec->ffmpegPid()), SIGKILL) == 0);
    QVERIFY(waitFinished(done));
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(!rec->isRecording());
    // Said once, plainly.
    QTRY_COMPARE(m_messages.size(), 1);
    // The message may arrive after the finished signal, hence the retrying comparison above.
    QVERIFY(m_messages.first().contains(u"ffmpeg"));
    // What was written up to the last whole second plays.
    const int frames = frameCount(file);
    // About 3.5 s at 30 fps would be 105 frames; asking for 60 allows for the part that had not
    // reached the file.
    QVERIFY2(frames >= 2 * 30, qPrintable(QString::number(frames)));
}

void TestRecording::missingFfmpegIsSaidPlainly()
{
    // The setting goes away with this form, so later tests find ffmpeg again.
    m_form->setFfmpegProgram(m_dir.filePath(QStringLiteral("no-such-ffmpeg")));
    QString why;
    QVERIFY(!m_form->startRecording(&why));
    QVERIFY(why.contains(u"ffmpeg"));
    QVERIFY(why.contains(u"apt install ffmpeg"));
    QVERIFY(!m_form->isRecording());
    // The label must not even exist, which is stricter than being hidden.
    QVERIFY(!m_form->findChild<QLabel *>(QStringLiteral("RecordingMark")));
    // The same from the menu, in a message box.
    QMenu menu;
    m_form->fillBoardMenu(&menu);
    auto *record = menu.findChild<QAction *>(QStringLiteral("record"));
    QVERIFY(record);
    record->trigger();
    // One entry with the very same text also shows that the direct startRecording call above
    // reported through why and raised no box.
    QCOMPARE(m_messages, QStringList{why});
}

void TestRecording::stillGoesToFileAndClipboard()
{
    m_form->setZoom(3);
    const QImage expected = BoardScale::scaleNearest(m_form->boardImage(), 3);
    QString why;
    const QString path = m_form->saveStill(&why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));
    QVERIFY(path.endsWith(u".png"));
    // Both sides are brought to RGB32 because QImage's comparison also looks at the pixel format.
    // PNG loses nothing, so here the pictures must be equal, not just close.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), expected);
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expected);
    // A second still in the same second does not overwrite the first.
    const QString again = m_form->saveStill();
    QVERIFY(!again.isEmpty() && again != path);
    QVERIFY(QFile::exists(path));
    // A folder that cannot be made is reported; the clipboard still has the picture.
    m_form->setRecordingFolder(QStringLiteral("/proc/no-such-folder"));
    QVERIFY(m_form->saveStill(&why).isEmpty());
    QVERIFY(why.contains(u"/proc/no-such-folder"));
}

void TestRecording::stillSweepsTheTemporariesOfKilledSaves()
{
    // What a run killed in the middle of saving a still leaves: the temporary of the
    // picture, never the picture itself.
    const QDir out(m_dir.filePath(QStringLiteral("out")));
    // The folder has to exist before leave() can open files in it.
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString base = ApiLib::ProgramBaseName();
    // Writes a broken picture and sets its age. The flush comes before setFileTime, since data
    // written out later would move the modification time back to now.
    const auto leave = [&out](const QString &name, int ageSeconds) {
        QFile f(out.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write("\x89PNG half") < 0 || !f.flush())
            return false;
        const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
        return f.setFileTime(when, QFileDevice::FileModificationTime);
    };
    // The names and ages differ from this one in one respect each: writing is fresh, foreign lacks
    // the program's base name, and notOurs ends in seven characters instead of six. Just this one
    // may be swept.
    const QString killed = base + QStringLiteral("-20200101-000000.png.Ab12Cd");
    const QString writing = base + QStringLiteral("-20200101-000001.png.Xy34Zw");
    const QString foreign = QStringLiteral("holiday.png.Ab12Cd");
    const QString notOurs = base + QStringLiteral("-20200101-000002.png.toolong");
    QVERIFY(leave(killed, 7200));
    QVERIFY(leave(writing, 0));
    QVERIFY(leave(foreign, 7200));
    QVERIFY(leave(notOurs, 7200));

    QString why;
    // The form was built before these files were left, so it is this save that has to sweep.
    const QString path = m_form->saveStill(&why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));
    QVERIFY(!QImage(path).isNull());
    QVERIFY(!out.exists(killed));
    // A younger one may be another run's still being written.
    QVERIFY(out.exists(writing));
    QVERIFY(out.exists(foreign));
    QVERIFY(out.exists(notOurs));
    // The still itself left nothing beside it.
    const QStringList left = out.entryList({QFileInfo(path).fileName() + QStringLiteral(".*")},
                                           QDir::Files | QDir::Hidden);
    // A leftover would carry the still's full name plus a further suffix, which is what the
    // pattern looks for, hidden files included.
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void TestRecording::handEditedFolderIsRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("relative, read as an option") << "-f null";
    QTest::newRow("relative") << "videos";
    QTest::newRow("pipe, recording to nowhere") << "pipe:";
    QTest::newRow("a file: URL, a stray folder") << "file:/x";
}

void TestRecording::handEditedFolderIsRefused()
{
    // As a hand-edited board file gives it: nothing is started or made, and the message
    // names the folder.
    QFETCH(QString, folder);
    const QString cwd = QDir::currentPath();
    // A relative folder made by mistake would land in the current directory, so that is moved to
    // m_dir, where the two listings would show it.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    m_form->setRecordingFolder(folder);
    QString why;
    const bool started = m_form->startRecording(&why, 500);
    QString stillWhy;
    const QString still = m_form->saveStill(&stillWhy);
    const QStringList after = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the following rows in the wrong directory. That is why the results are kept in variables
    // until here.
    QDir::setCurrent(cwd);
    QVERIFY(!started);
    QVERIFY(!m_form->isRecording());
    QVERIFY2(why.contains(folder), qPrintable(why));
    QVERIFY(still.isEmpty());
    QVERIFY2(stillWhy.contains(folder), qPrintable(stillWhy));
    QCOMPARE(after, before);
}

// The form, its labels and menus and the clipboard need a full application object, which this
// macro creates.
QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
