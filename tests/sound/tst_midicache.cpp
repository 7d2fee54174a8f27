/*
 * Tests how MIDI renders are kept on disk, partly on MidiRenderer objects built directly and
 * partly through mdlSndAPI and the shared SoundOutput. In the direct tests a fresh renderer on the
 * same folder stands for a later run of the program: the first one leaves a .pcm file, the next
 * one should read it, and hasSynth() tells whether the synthesizer had to be loaded after all. All
 * folders and fixtures lie in one temporary directory, so the tests that count or inspect kept
 * files use a subfolder of their own. The set-up has to name the audio driver and the program path
 * before any sound is played.
 */
#include "SmallDisk.h"
#include "SoundFixtures.h"
#include "base/ApiLib.h"
#include "sound/MidiRenderer.h"
#include "sound/SoundOutput.h"
#include "sound/mdlSndAPI.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace SoundFixtures;

namespace {

constexpr int Rate = 44100;
// Milliseconds. The QTRY waits return as soon as their condition holds, so a generous bound costs
// time only when a test fails.
constexpr int RenderBound = 30000;

bool haveSoundFont()
{
    // No soundfont makes initTestCase skip, and with it the whole class.
    return QFileInfo(SoundOutput::defaultSoundFontPath()).isFile();
}

// Filled by collect(). A Qt message handler is a plain function pointer and can capture nothing,
// so the list has to live outside the test.
QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Messages of other kinds are swallowed while this handler is installed.
    if (type == QtWarningMsg)
        warnings.append(text);
}

QByteArray bytesOf(const QString &path)
{
    // A file that cannot be opened reads the same as an empty one, so callers pass only fixtures
    // they have just written.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList keptFiles(const QString &folder)
{
    // Only .pcm names count: in the folder "taken" the fixture a.mid lies right beside the kept
    // render and must not be added to the number.
    return QDir(folder).entryList({QStringLiteral("*.pcm")}, QDir::Files, QDir::Name);
}

bool setModified(const QString &path, const QDateTime &when)
{
    // The time can only be set on an open file. ReadWrite does not truncate, so the content stays
    // as it was and only the modification time moves.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

// A renderer with the default soundfont that keeps its renders in the folder.
std::unique_ptr<MidiRenderer> keeping(const QString &folder, int rate = Rate,
                                      qint64 maxBytes = MidiRenderer::DefaultDiskCacheBytes)
{
    auto r = std::make_unique<MidiRenderer>(rate);
    r->setSoundFontPath(SoundOutput::defaultSoundFontPath());
    r->setDiskCacheFolder(folder, maxBytes);
    return r;
}

} // namespace

// Renders kept on disk across runs: what finds them, what makes them be made again, and
// what a folder that cannot be written does.
class TestMidiCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void keptRenderIsTakenWithoutTheSynthesizer();
    void keyFollowsWhatMakesTheSound_data();
    void keyFollowsWhatMakesTheSound();
    void damagedKeptRenderIsMadeAgain_data();
    void damagedKeptRenderIsMadeAgain();
    void unwritableFolderStillRenders_data();
    void unwritableFolderStillRenders();
    void folderKeepsTheRecentlyPlayed();

    void backgroundAndPlayBothKeepTheirRenders();
    void abandonedBackgroundRenderEndsAtOnce();
    void synthesizerIsDroppedOnceTheNamedFilesAreRendered();

private:
    QString fixture(const QString &name, const QByteArray &bytes);
    QString folder(const QString &name) { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Writes a file below the temporary directory and returns its full path. The name may hold
// subfolders, which are made first. A failure ends the program through qFatal, since QVERIFY
// returns without a value and cannot be used in a function that returns a string.
QString TestMidiCache::fixture(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFile(path, bytes))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

void TestMidiCache::initTestCase()
{
    // A driver chosen by the caller is respected; otherwise the dummy one lets the tests run on a
    // machine without sound hardware.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(m_dir.isValid());
    // The base name of this path is the first half of each channel alias, so the channel "S3" is
    // looked up later as "miraselS3".
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    // Pauses asked for through the hook return at once and do not slow the tests down.
    ApiLib::setSleepHook([](int) {});
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed");
}

void TestMidiCache::cleanup()
{
    // Runs after each test, failed ones included. SoundOutput is shared, so a cache folder left
    // set would collect the renders of the next test too.
    mdlSndAPI::SndCloseAll();
    mdlSndAPI::SndSetCacheFolder({});
}

void TestMidiCache::keptRenderIsTakenWithoutTheSynthesizer()
{
    const QString kept = folder(QStringLiteral("taken"));
    const QByteArray tune = smf({{0, 480, 72, 100}, {480, 480, 76, 100}});
    const QString path = fixture(QStringLiteral("taken/a.mid"), tune);
    // This renderer is gone at the end of the statement, while its result lives on in pcm. What
    // the later renderer finds can therefore come only from the disk.
    const auto pcm = keeping(kept)->render(path);
    QVERIFY(pcm && !pcm->isEmpty());
    QCOMPARE(keptFiles(kept).size(), 1);
    const QString file = kept + QLatin1Char('/') + keptFiles(kept).first();
    // Put back by a day so that the check at the end can tell a refreshed time from the one the
    // file got when it was written.
    QVERIFY(setModified(file, QDateTime::currentDateTime().addDays(-1)));

    // A later run (a renderer that has rendered nothing) takes the same bytes from disk,
    // under any name the same file has, and marks the render as just used.
    const QString copy = fixture(QStringLiteral("elsewhere/別の名前.mid"), tune);
    const auto later = keeping(kept);
    const auto again = later->render(copy);
    QVERIFY(again);
    QCOMPARE(*again, *pcm);
    // The proof that the samples were read and not rendered: equal samples alone would also come
    // out of a second render.
    QVERIFY(!later->hasSynth());
    QCOMPARE(keptFiles(kept).size(), 1);
    // Ten minutes leave room for a slow machine and are still far from the day by which the file
    // was put back.
    QVERIFY(QFileInfo(file).lastModified() > QDateTime::currentDateTime().addSecs(-600));
}

void TestMidiCache::keyFollowsWhatMakesTheSound_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sameKey");
    QTest::newRow("the same bytes under another name") << "path" << true;
    QTest::newRow("one byte of the MIDI file") << "midi" << false;
    QTest::newRow("soundfont written again") << "touched" << false;
    QTest::newRow("another soundfont of the same size") << "soundfont" << false;
    QTest::newRow("another sample rate") << "rate" << false;
}

void TestMidiCache::keyFollowsWhatMakesTheSound()
{
    QFETCH(QString, change);
    QFETCH(bool, sameKey);
    // The key only looks at the soundfont file; it need not be one.
    const QString font = fixture(QStringLiteral("key/font.sf2"), QByteArray(4096, 'a'));
    // Same size as the first font and set back by the same two days, so a key that looked at the
    // size alone would not tell the two apart.
    const QString otherFont = fixture(QStringLiteral("key/other.sf2"), QByteArray(4096, 'b'));
    QVERIFY(setModified(font, QDateTime::currentDateTime().addDays(-2)));
    QVERIFY(setModified(otherFont, QDateTime::currentDateTime().addDays(-2)));
    QByteArray tune = smf({{0, 480, 72, 100}});

    MidiRenderer base(Rate);
    base.setSoundFontPath(font);
    // Taken before anything is changed below: the "midi" row edits the tune in place and the
    // "touched" row alters the font file that this key was made from.
    const QByteArray key = base.diskCacheKey(tune);
    QCOMPARE(key.size(), 32);
    QCOMPARE(base.diskCacheKey(QByteArray(tune)), key);

    // The rate is given to the constructor, so this row needs a renderer of its own; the other
    // rows keep 44100.
    MidiRenderer changed(change == QLatin1String("rate") ? 48000 : Rate);
    changed.setSoundFontPath(change == QLatin1String("soundfont") ? otherFont : font);
    // One byte goes up by one and the length stays the same, so only the content can make the key
    // differ.
    if (change == QLatin1String("midi"))
        tune[tune.size() - 5] = char(tune[tune.size() - 5] + 1);
    if (change == QLatin1String("touched"))
        QVERIFY(setModified(font, QDateTime::currentDateTime().addDays(-1)));
    // In the "path" row nothing was changed: diskCacheKey takes the bytes and no file name, so a
    // second renderer has to arrive at the same key.
    QCOMPARE(changed.diskCacheKey(tune) == key, sameKey);
}

void TestMidiCache::damagedKeptRenderIsMadeAgain_data()
{
    // The value picks the branch in the test and is also part of the folder name, so no row finds
    // a render left by another.
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("header only") << "header";
    QTest::newRow("wrong magic") << "magic";
    QTest::newRow("another tune's render under this name") << "key";
    QTest::newRow("longer than the longest sound") << "huge";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO") << "link to fifo";
}

void TestMidiCache::damagedKeptRenderIsMadeAgain()
{
    QFETCH(QString, damage);
    const QString kept = folder(QStringLiteral("damaged-") + damage);
    const QString path = fixture(QStringLiteral("damaged/a.mid"), smf({{0, 480, 67, 100}}));
    const QString other = fixture(QStringLiteral("damaged/b.mid"), smf({{0, 1440, 79, 100}}));
    const auto first = keeping(kept);
    const auto pcm = first->render(path);
    QVERIFY(pcm);
    // The file name follows from the key, which follows from the bytes of the MIDI file; the test
    // can therefore find the one file it has to damage.
    const QString file = first->diskCacheFile(first->diskCacheKey(bytesOf(path)));
    QVERIFY(QFileInfo(file).isFile());
    const qint64 goodSize = QFileInfo(file).size();

    QFile f(file);
    if (damage == QLatin1String("truncated")) {
        // A frame is 4 bytes, so 6 bytes are one and a half frames: the file no longer holds what
        // its header announces and does not even end on a whole frame.
        QVERIFY(f.resize(goodSize - 6));
    } else if (damage == QLatin1String("header")) {
        QVERIFY(f.resize(MidiRenderer::DiskHeaderBytes));
    } else if (damage == QLatin1String("magic")) {
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Overwrites the first four bytes only; size, key and samples stay as they were, so
        // nothing but the magic can give the file away.
        f.write("RIFF");
        f.close();
    } else if (damage == QLatin1String("key")) {
        // The other tune's render, whole and sound, in this tune's file.
        const auto otherPcm = first->render(other);
        // If both tunes gave the same samples, playing the wrong file would go unnoticed further
        // down.
        QVERIFY(otherPcm && *otherPcm != *pcm);
        // QFile::copy does not overwrite an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(first->diskCacheFile(first->diskCacheKey(bytesOf(other))), file));
    } else if (damage == QLatin1String("huge")) {
        // A header that says (and a file that holds) more than the longest sound.
        const quint64 bytes = quint64(Rate) * MidiRenderer::MaxSeconds * 4 + 4;
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The byte count is stored at offset 20 as 8 bytes, little-endian. The file is then grown
        // to match it, so header and size agree and only the length limit is left to refuse the
        // render.
        QVERIFY(f.seek(20));
        char count[8];
        qToLittleEndian(bytes, count);
        f.write(count, 8);
        f.close();
        QVERIFY(f.resize(qint64(MidiRenderer::DiskHeaderBytes + bytes)));
    } else if (damage.startsWith(u"link") || damage == u"fifo") {
        // Put there by someone else: what a link leads to is never read nor written, and a
        // FIFO (which nobody writes) never holds up the render.
        QVERIFY(QFile::remove(file));
        // The target lies next to the kept folder and not in it. The plain "fifo" row does not use
        // it, as there the FIFO takes the place of the kept file itself.
        const QString target =
            kept + (damage == u"link" ? QStringLiteral("-victim") : QStringLiteral("-fifo"));
        if (damage == u"link") {
            QFile victim(target);
            QVERIFY(victim.open(QIODevice::WriteOnly));
            victim.write("precious");
        } else {
            // Opening a FIFO for reading normally blocks until somebody opens it for writing. Here
            // nobody does, so a renderer that simply opened the file would hang the test.
            QCOMPARE(
                ::mkfifo(QFile::encodeName(damage == u"fifo" ? file : target).constData(), 0600),
                0);
        }
        if (damage != u"fifo")
            QVERIFY(QFile::link(target, file));
    } else if (damage == QLatin1String("unreadable")) {
        // A folder where the file should be: it cannot be read, nor replaced.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
    }

    // The next run renders the tune again (the damaged file is not played) and puts a
    // sound file in its place, which the run after takes without rendering.
    const auto next = keeping(kept);
    const auto again = next->render(path);
    QVERIFY(again);
    QCOMPARE(*again, *pcm);
    // The synthesizer was loaded, so the damaged file was refused and not taken by luck.
    QVERIFY(next->hasSynth());
    // The folder still stands where the file should be, so there is no new kept render to look at.
    if (damage == QLatin1String("unreadable"))
        return;
    if (damage == u"link")
        QCOMPARE(bytesOf(kept + QStringLiteral("-victim")), QByteArray("precious"));
    // The link must have been replaced by a regular file; writing through it would have changed
    // the victim and left the link in place.
    QVERIFY(!QFileInfo(file).isSymLink());
    QCOMPARE(QFileInfo(file).size(), goodSize);
    const auto third = keeping(kept);
    const auto fromDisk = third->render(path);
    QVERIFY(fromDisk);
    QCOMPARE(*fromDisk, *pcm);
    QVERIFY(!third->hasSynth());
}

void TestMidiCache::unwritableFolderStillRenders_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("folder under a plain file") << "file/midi";
    QTest::newRow("folder is a plain file") << "file";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("full disk") << "full";
}

void TestMidiCache::unwritableFolderStillRenders()
{
    QFETCH(QString, where);
    // The value may hold a slash, as "file/midi" does; its hash gives a single flat folder name.
    const QString base = folder(QStringLiteral("unwritable-") + QString::number(qHash(where)));
    QVERIFY(QDir().mkpath(base));
    QVERIFY(writeFile(base + QStringLiteral("/file"), "not a folder"));
    if (where == QLatin1String("readonly")) {
        // Permission bits do not stop root, so the folder would be writable after all and no
        // warning would come.
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QVERIFY(QDir().mkpath(base + QStringLiteral("/readonly")));
        // Without the write bit the folder can still be listed and entered, but no file can be
        // created in it.
        QVERIFY(QFile::setPermissions(base + QStringLiteral("/readonly"),
                                      QFile::ReadOwner | QFile::ExeOwner));
    }
    QString kept = base + QLatin1Char('/') + where;
    // A real disk with no room left: a render cut short must not stay as a kept one.
    std::unique_ptr<SmallDisk> disk;
    if (where == QLatin1String("full")) {
        disk = std::make_unique<SmallDisk>(16 * 1024);
        if (!disk->mounted())
            QSKIP(qPrintable(disk->why()));
        // Half a second of sound already takes 44100 * 4 / 2 = 88200 bytes, far more than the room
        // left, so the write must fail part of the way.
        QVERIFY(disk->leaveFree(4096));
        kept = disk->path();
    }
    const QString a = fixture(QStringLiteral("unwritable/a.mid"), smf({{0, 480, 60, 100}}));
    const QString b = fixture(QStringLiteral("unwritable/b.mid"), smf({{0, 480, 62, 100}}));

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const auto renderer = keeping(kept);
    const auto first = renderer->render(a);
    const auto second = renderer->render(b);
    // Put back before the first check: a failed QVERIFY leaves the function at once and would
    // leave the collecting handler installed for the tests that follow.
    qInstallMessageHandler(previous);
    QVERIFY(first && !first->isEmpty());
    QVERIFY(second && !second->isEmpty());
    // Two renders failed to be kept, but one renderer complains only once.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("not kept")), qPrintable(warnings[0]));
    // Nothing may remain beside the filler, neither a kept render nor the beginning of one.
    if (disk)
        QCOMPARE(strayNames(kept, {QStringLiteral("filler")}), QStringList());
}

void TestMidiCache::folderKeepsTheRecentlyPlayed()
{
    const QString kept = folder(QStringLiteral("bounded"));
    const QString a = fixture(QStringLiteral("bounded/a.mid"), smf({{0, 960, 60, 100}}));
    const QString b = fixture(QStringLiteral("bounded/b.mid"), smf({{0, 960, 64, 100}}));
    const QString c = fixture(QStringLiteral("bounded/c.mid"), smf({{0, 960, 67, 100}}));
    const auto probe = keeping(kept);
    const auto pcmA = probe->render(a);
    QVERIFY(pcmA);
    const QString fileA = probe->diskCacheFile(probe->diskCacheKey(bytesOf(a)));
    const QString fileB = probe->diskCacheFile(probe->diskCacheKey(bytesOf(b)));
    const QString fileC = probe->diskCacheFile(probe->diskCacheKey(bytesOf(c)));
    QVERIFY(probe->render(b));
    QCOMPARE(keptFiles(kept).size(), 2);
    // The modification time stands for the last play. With a two hours back and b one hour back, a
    // would be the first to go if nothing more were played.
    QVERIFY(setModified(fileA, QDateTime::currentDateTime().addSecs(-7200)));
    QVERIFY(setModified(fileB, QDateTime::currentDateTime().addSecs(-3600)));

    // Room for about two and a half renders of this length: the third one pushes out the
    // render played longest ago, which is b once a has been played from disk.
    const qint64 room = QFileInfo(fileA).size() * 5 / 2;
    const auto later = keeping(kept, Rate, room);
    QVERIFY(later->render(a));
    // Confirms that a came from disk, the very path that has to refresh its time. Without that
    // refresh a would be pushed out instead of b.
    QVERIFY(!later->hasSynth());
    QVERIFY(later->render(c));
    QVERIFY(QFileInfo(fileA).isFile());
    QVERIFY(!QFileInfo(fileB).exists());
    QVERIFY(QFileInfo(fileC).isFile());
}

void TestMidiCache::backgroundAndPlayBothKeepTheirRenders()
{
    const QString kept = folder(QStringLiteral("paths"));
    const QString ahead = fixture(QStringLiteral("paths/ahead.mid"), smf({{0, 480, 70, 100}}));
    const QString played = fixture(QStringLiteral("paths/played.mid"), smf({{0, 480, 74, 100}}));
    SoundOutput &output = SoundOutput::instance();
    mdlSndAPI::SndSetCacheFolder(kept);
    mdlSndAPI::SndPrepare({ahead});
    // The render is taken into memory first and written to disk after, on the same thread.
    QTRY_VERIFY_WITH_TIMEOUT(output.isMidiRendered(ahead), RenderBound);
    QTRY_COMPARE_WITH_TIMEOUT(keptFiles(kept).size(), 1, RenderBound);

    mdlSndAPI::SndPlay(played, QStringLiteral("S3"), 0, 0);
    QVERIFY(output.channelInfo(ApiLib::ProgramBaseName() + QStringLiteral("S3")).open);
    // No wait here, unlike above: a play has written its render to disk by the time SndPlay
    // returns.
    QCOMPARE(keptFiles(kept).size(), 2);
}

void TestMidiCache::abandonedBackgroundRenderEndsAtOnce()
{
    // Two minutes of chords: seconds of rendering, which the end of the run must not wait
    // for.
    QList<Note> notes;
    // 240 steps of 480 ticks, half a second each, give 120 s with six notes sounding at a time.
    for (int i = 0; i < 240; ++i)
        for (int k = 0; k < 6; ++k)
            notes.append({i * 480, 480, 48 + k * 5, 100});
    const QString path = fixture(QStringLiteral("abandon/long.mid"), smf(notes));
    // Once abandoned, none starts.
    const auto before = keeping(folder(QStringLiteral("abandon-before")));
    before->abandonBackgroundRenders();
    QVERIFY(!before->renderInBackground(path));
    QVERIFY(!before->isRendered(path) && !before->hasSynth());
    // One under way stops where it is.
    const auto r = keeping(folder(QStringLiteral("abandon")));
    // -1 while the call is running, 0 when it came back without a render, 1 when it finished.
    // Atomic because the other thread writes it while this one polls.
    std::atomic<int> result{-1};
    std::thread background([&] { result = r->renderInBackground(path) ? 1 : 0; });
    // A loaded synthesizer is the sign that the render has begun. The second condition ends the
    // wait if the call has already returned.
    QTRY_VERIFY_WITH_TIMEOUT(r->hasSynth() || result.load() >= 0, RenderBound);
    r->abandonBackgroundRenders();
    // The thread uses r and result by reference, so it must have ended before they are judged or
    // go out of scope.
    background.join();
    if (result.load() == 1)
        QSKIP("the render (1.5 s here) was over before it could be abandoned");
    QCOMPARE(result.load(), 0);
    // A render that was cut off must not pass for a finished one.
    QVERIFY(!r->isRendered(path));
}

void TestMidiCache::synthesizerIsDroppedOnceTheNamedFilesAreRendered()
{
    SoundOutput &output = SoundOutput::instance();
    const QString a = fixture(QStringLiteral("drop/a.mid"), smf({{0, 480, 61, 100}}));
    const QString b = fixture(QStringLiteral("drop/b.mid"), smf({{0, 960, 63, 100}}));
    const QString later = fixture(QStringLiteral("drop/later.mid"), smf({{0, 480, 65, 100}}));
    // A play first, so that the synthesizer is loaded when the list is named.
    mdlSndAPI::SndPlay(later, QStringLiteral("S3"), 0, 0);
    QVERIFY(output.isMidiSynthLoaded());
    mdlSndAPI::SndPrepare({a, b});
    // The list names only a and b, so the synthesizer may go as soon as both are done, even though
    // an earlier play had loaded it.
    QTRY_VERIFY_WITH_TIMEOUT(output.isMidiRendered(a) && output.isMidiRendered(b) &&
                                 !output.isMidiSynthLoaded(),
                             RenderBound);

    // A file not rendered yet loads it again and plays.
    const QString fresh = fixture(QStringLiteral("drop/fresh.mid"), smf({{0, 480, 67, 100}}));
    mdlSndAPI::SndPlay(fresh, QStringLiteral("S3"), 0, 0);
    const auto info = output.channelInfo(ApiLib::ProgramBaseName() + QStringLiteral("S3"));
    QVERIFY(info.open);
    // The note alone lasts 480 ticks, or 500 ms; 400 leaves some slack and still rules out an
    // empty sound.
    QVERIFY(info.lengthMs >= 400);
}

QTEST_GUILESS_MAIN(TestMidiCache)
#include "tst_midicache.moc"
