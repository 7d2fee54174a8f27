/*
 * Checks the planning side of recording without starting ffmpeg: the argument list built from a
 * Spec, which folders are accepted, how many video and sound frames are due at a given moment, and
 * the bounded sound buffer. The ffmpeg tests build the list once and then look options up by
 * occurrence, since ffmpeg applies an option to the input or output that follows it. Timing is
 * tested with plain numbers instead of a clock, so no case waits.
 */
#include "app/RecordingPlan.h"

#include <QtTest>

using namespace Recording;

// QTest carries column values by meta type, so the enum is declared as one. The macro has to stand
// at global scope with the full name, outside the using directive's help.
Q_DECLARE_METATYPE(Recording::Format)

class TestRecordingPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ffmpegArguments_data();
    void ffmpegArguments();
    void oddFileNameStaysOneArgument();
    void onlyAbsoluteFolders_data();
    void onlyAbsoluteFolders();
    void steadyFrames_data();
    void steadyFrames();
    void audioBufferKeepsTheNewest();
};

namespace {

// Gives the argument that follows the nth occurrence of the option, counted from 0. With "-i
// pipe:0 -i pipe:3", nth 1 gives "pipe:3". Too few occurrences, or an option that ends the list,
// give an empty string, which then fails the comparison at the caller.
QString after(const QStringList &args, const QString &option, int nth = 0)
{
    int from = 0;
    for (int k = 0; k <= nth; ++k) {
        const qsizetype i = args.indexOf(option, from);
        if (i < 0 || i + 1 >= args.size())
            return {};
        if (k == nth)
            return args[i + 1];
        // Go on behind this match, or indexOf would find the same one again.
        from = int(i) + 1;
    }
    return {};
}

} // namespace

void TestRecordingPlan::ffmpegArguments_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("container");
    // The board is 532 by 189. Factor 1 leaves the height odd, so one row is added (190); factor 2
    // gives 378 and needs none; factor 3 gives 567, padded to 568. The width is even at each
    // factor.
    QTest::newRow("MP4 x1: odd height padded")
        << Format::Mp4 << 1 << "scale=532:189:flags=neighbor,pad=532:190:0:0:color=0x00b140"
        << "libx264"
        << "aac"
        << "mp4";
    QTest::newRow("MP4 x2: even, no pad") << Format::Mp4 << 2 << "scale=1064:378:flags=neighbor"
                                          << "libx264"
                                          << "aac"
                                          << "mp4";
    QTest::newRow("WebM x3: odd height padded")
        << Format::WebM << 3 << "scale=1596:567:flags=neighbor,pad=1596:568:0:0:color=0x00b140"
        << "libvpx-vp9"
        << "libopus"
        << "webm";
}

void TestRecordingPlan::ffmpegArguments()
{
    QFETCH(Format, format);
    QFETCH(int, factor);
    Spec spec;
    spec.format = format;
    spec.fps = 60;
    spec.factor = factor;
    // Comes out in the pad filter as 0x00b140, the same colour in lower-case hex.
    spec.pad = QColor(0x00, 0xB1, 0x40);
    spec.sampleRate = 48000;
    spec.channels = 2;
    spec.file = QStringLiteral("/tmp/out.") + extension(format);
    const QStringList a = Recording::ffmpegArguments(spec);

    // Frames on standard input at the board's own size and rate; sound on descriptor 3.
    QCOMPARE(after(a, QStringLiteral("-i"), 0), QStringLiteral("pipe:0"));
    QCOMPARE(after(a, QStringLiteral("-i"), 1), QStringLiteral("pipe:3"));
    QCOMPARE(after(a, QStringLiteral("-pix_fmt"), 0), QStringLiteral("bgr0"));
    QCOMPARE(after(a, QStringLiteral("-s")), QStringLiteral("532x189"));
    QCOMPARE(after(a, QStringLiteral("-framerate")), QStringLiteral("60"));
    // The position of -f matters: the second one describes the sound input, the third names the
    // container of the output.
    QCOMPARE(after(a, QStringLiteral("-f"), 1), QStringLiteral("s16le"));
    QCOMPARE(after(a, QStringLiteral("-ar"), 0), QStringLiteral("48000"));
    QCOMPARE(after(a, QStringLiteral("-ac")), QStringLiteral("2"));
    // QTEST compares with the current row's column of that name, so these columns need no QFETCH.
    QTEST(after(a, QStringLiteral("-vf")), "filter");
    QTEST(after(a, QStringLiteral("-c:v")), "videoCodec");
    QTEST(after(a, QStringLiteral("-c:a")), "audioCodec");
    QTEST(after(a, QStringLiteral("-f"), 2), "container");
    // A key frame every second, so a cut-off file loses at most one.
    QCOMPARE(after(a, QStringLiteral("-g")), QStringLiteral("60"));
    // Each container limits the loss in its own way: MP4 starts a new fragment at each key frame,
    // WebM closes its cluster after 1000 ms.
    if (format == Format::Mp4)
        QVERIFY(after(a, QStringLiteral("-movflags")).contains(u"frag_keyframe"));
    else
        QCOMPARE(after(a, QStringLiteral("-cluster_time_limit")), QStringLiteral("1000"));
    // As a file: URL, never an option or another protocol.
    QCOMPARE(a.last(), QStringLiteral("file:") + spec.file);
}

// Spaces, a semicolon and $( ) must pass through unchanged inside one list entry; nothing may
// split or quote them.
void TestRecordingPlan::oddFileNameStaysOneArgument()
{
    Spec spec;
    spec.file = QStringLiteral("/tmp/my board; rm -rf ~ $(x).mp4");
    const QStringList a = Recording::ffmpegArguments(spec);
    QCOMPARE(a.last(), QStringLiteral("file:") + spec.file);
    // contains() compares whole entries, so this rules out a second, bare copy of the name without
    // its "file:" prefix.
    QVERIFY(!a.contains(spec.file));
}

void TestRecordingPlan::onlyAbsoluteFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("usable");
    QTest::newRow("absolute") << "/home/me/録画" << true;
    QTest::newRow("absolute with a colon") << "/home/me/a:b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("relative") << "videos" << false;
    QTest::newRow("an option") << "-y" << false;
    QTest::newRow("pipe") << "pipe:" << false;
    QTest::newRow("file URL") << "file:/x" << false;
    // Only a shell expands the tilde; to the file system this is a relative path.
    QTest::newRow("home shorthand") << "~/videos" << false;
}

void TestRecordingPlan::onlyAbsoluteFolders()
{
    QFETCH(QString, folder);
    QFETCH(bool, usable);
    QString why;
    QCOMPARE(Recording::folderUsable(folder, &why), usable);
    // The reason is filled in exactly when the folder is refused.
    QCOMPARE(why.isEmpty(), usable);
}

void TestRecordingPlan::steadyFrames_data()
{
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("the first frame at once") << qint64(0) << 30 << qint64(1);
    // The frame at time 0 counts, so the number due is the whole frame periods passed plus one. At
    // 30 fps a period is 33,333,333.3 ns: 33,333,332 ns still gives 1, 33,333,334 ns gives 2.
    QTest::newRow("just before the second") << qint64(33'333'332) << 30 << qint64(1);
    QTest::newRow("the second at 1/30 s") << qint64(33'333'334) << 30 << qint64(2);
    QTest::newRow("5 s at 30") << qint64(4'999'999'999) << 30 << qint64(150);
    QTest::newRow("5 s at 60") << qint64(4'999'999'999) << 60 << qint64(300);
    // 3600 s times 60 is 216000 periods, plus the first frame. The nanoseconds exceed 32 bits,
    // hence the qint64 factor.
    QTest::newRow("an hour at 60") << qint64(3600) * 1'000'000'000 << 60 << qint64(216001);
    QTest::newRow("before the start") << qint64(-5) << 60 << qint64(0);
}

void TestRecordingPlan::steadyFrames()
{
    QFETCH(qint64, elapsedNs);
    QFETCH(int, fps);
    QTEST(framesDue(elapsedNs, fps), "frames");
    // Sound length follows from the video frames: 150 frames at 30 fps are 5 s, times 44100 is
    // 220500. One frame at 60 fps is 48000 / 60 = 800.
    QCOMPARE(audioFramesFor(150, 30, 44100), qint64(220500));
    QCOMPARE(audioFramesFor(1, 60, 48000), qint64(800));
}

void TestRecordingPlan::audioBufferKeepsTheNewest()
{
    AudioBuffer b(2, 4); // room for four stereo frames
    const qint16 s[] = {1, -1, 2, -2, 3, -3};
    b.push(s, 3);
    b.push(s, 3); // six frames: the two oldest go
    const QByteArray got = b.take();
    QCOMPARE(got.size(), 4 * 2 * 2);
    const auto *v = reinterpret_cast<const qint16 *>(got.constData());
    // Pushed were frames 1 2 3 1 2 3; kept are 3 1 2 3, as samples 3 -3 1 -1 2 -2 3 -3. Index 2 is
    // therefore the left sample of the second kept frame.
    QCOMPARE(v[0], qint16(3));
    QCOMPARE(v[2], qint16(1));
    QCOMPARE(v[7], qint16(-3));
    // The count of lost frames outlives take(), which empties the buffer itself.
    QCOMPARE(b.droppedFrames(), qint64(2));
    QVERIFY(b.take().isEmpty());
}

QTEST_GUILESS_MAIN(TestRecordingPlan)
#include "tst_recordingplan.moc"
