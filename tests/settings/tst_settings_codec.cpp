/*
 * Checks that the settings codec turns a settings file into a SettingsFile record and back without
 * losing or moving a byte. The fixture supplies two reference files, an empty one and one with
 * telling values, and the tests run them through decodeSettings and encodeSettings, compare fields
 * or whole byte arrays, and damage copies to see what is refused or tolerated. A separate device
 * that only pretends to have a size drives readSettingsBytes, the step before decoding, to show
 * that its reading is bounded.
 */
#include "SettingsFixture.h"
#include "settings/SettingsCodec.h"

#include <QtTest>

#include <cstring>

using namespace mdlIniIoEx;

using namespace SettingsFixture;

// QtTest calls the private slots in the order of their declaration. A slot whose name ends in
// _data fills a table, and the slot of the same name without the ending then runs once for each
// row.
class TestSettingsCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyFileIs284Bytes();
    void fullFileDecodesEveryField();
    void fullFileEncodesBackToTheSameBytes();
    void columnComesBeforeItsCell();
    void entryCountIsIgnoredAndWrittenAsSix();
    void shortFileIsRefused_data();
    void shortFileIsRefused();
    void bytesAfterTheLastPieceAreIgnored();
    void overlongTextIsCutAtACharacter();
    void readingStopsAtTheLargestUsefulSize_data();
    void readingStopsAtTheLargestUsefulSize();
};

void TestSettingsCodec::emptyFileIs284Bytes()
{
    // A default-constructed record is the reference for "empty": its encoding must match the
    // fixture byte for byte, so a changed default value in SettingsFile shows up here.
    const QByteArray bytes = encodeSettings(SettingsFile{});
    QCOMPARE(bytes.size(), EmptySettingsFileSize);
    QCOMPARE(bytes, emptyFile());

    const DecodeResult back = decodeSettings(emptyFile());
    QCOMPARE(back.error.Number, 0);
    QCOMPARE(encodeSettings(back.file), emptyFile());
}

void TestSettingsCodec::fullFileDecodesEveryField()
{
    const DecodeResult r = decodeSettings(fullFile());
    QCOMPARE(r.error.Number, 0);
    const SettingsFile &f = r.file;

    QCOMPARE(f.Folder.FareDataDir, QStringLiteral("/home/運賃"));
    QCOMPARE(f.Folder.TapeDataDir, QStringLiteral("/放送"));

    QCOMPARE(f.Panel.SeiriNumAuto, qint16(0));
    // Neighbouring fields mostly hold different values, so two fields read in the wrong order give
    // a mismatch instead of passing by chance.
    QCOMPARE(f.Panel.SeiriNumColor[0], 0x102030u);
    QCOMPARE(f.Panel.SeiriNumColor[1], 0x405060u);
    QCOMPARE(f.Panel.SeiriNumColor[2], 0x708090u);
    QCOMPARE(f.Panel.SeiriNumStyle, qint16(3));
    QCOMPARE(f.Panel.SeiriNumZeroPad, qint16(1));
    QCOMPARE(f.Panel.PanelAssign[0], OptionOff);
    QCOMPARE(f.Panel.PanelAssign[1], OptionOn);
    for (const auto &source : f.Panel.PanelSource) {
        QCOMPARE(source[0], OptionOff);
        QCOMPARE(source[1], OptionOn);
    }
    QCOMPARE(f.Panel.PanelFile[0], QStringLiteral("ユーザー.bmp"));
    QCOMPARE(f.Panel.PanelFile[1], QStringLiteral("C:\\パネル\\ON1.gif"));
    QCOMPARE(f.Panel.PanelFile[2], QStringLiteral("x.jpg"));

    const DegitColorInfo &d = f.DegitColor;
    QCOMPARE(d.DigitBackColor, 0x010203u);
    QCOMPARE(d.DigitBaseForeColor, 0x040506u);
    QCOMPARE(d.DigitForeColor, 0x070809u);
    QCOMPARE(d.InfoStopOrderCell, qint16(1));
    QCOMPARE(d.InfoCountFromZero, qint16(1));
    QCOMPARE(d.InfoSeiriNumCell, qint16(2));
    QCOMPARE(d.InfoRouteNumCell, qint16(3));
    QCOMPARE(d.InfoColumnIndex, qint16(149));
    QCOMPARE(d.InfoColumnCell, qint16(5));

    const ChimeiInfo &c = f.Chimei;
    QCOMPARE(c.ChimeiBackColor, 0x0a0b0cu);
    QCOMPARE(c.ChimeiForeColor, 0x0d0e0fu);
    QCOMPARE(c.ChimeiFontMode, qint16(2));
    QCOMPARE(c.ChimeiBold, qint16(1));
    QCOMPARE(c.TsugiwaMode, qint16(1));
    QCOMPARE(c.TsugiwaColor, 0x112233u);
    QCOMPARE(c.TsugiwaFontMode, qint16(3));
    QCOMPARE(c.TsugiwaBold, qint16(1));

    const SoundInfo &s = f.Sound;
    QCOMPARE(s.RouteSetSound, QStringLiteral("a.wav"));
    QCOMPARE(s.ResetSound, QStringLiteral("b.wav"));
    QCOMPARE(s.StepSoundByColumn[1], OptionOn);
    QCOMPARE(s.StepSoundSync[0], OptionOn);
    QCOMPARE(s.StepSound, QStringLiteral("次は.wav"));
    QCOMPARE(s.StepSoundColumn, qint16(9));
    QCOMPARE(s.StepSound3, QStringLiteral("3.mid"));
    QCOMPARE(s.PreAnnounceByFlag[1], OptionOn);
    QCOMPARE(s.PreAnnounceSync[1], OptionOn);
    QCOMPARE(s.PreAnnounceSound, QStringLiteral("p.wav"));
    QCOMPARE(s.PreAnnounceSound3, QStringLiteral("p3.wav"));

    QCOMPARE(f.Seiriken.UseSeiriPreview, qint16(1));
    QCOMPARE(f.Seiriken.SeiriPluginFile, QStringLiteral("整理券.4SP"));
    QCOMPARE(f.Seiriken.SeiriDateMode[2], OptionOn);
    QCOMPARE(f.Seiriken.SeiriFixedDate, QStringLiteral("2024/03/05"));

    QCOMPARE(f.Ctrl.nEntryPanel, qint16(1));
    QCOMPARE(f.Ctrl.ScrollSpeed, 500);
    QCOMPARE(f.Ctrl.ScrollInterval, 1200);
    QCOMPARE(f.Ctrl.NightFare, qint16(1));
    QCOMPARE(f.Ctrl.SeiriPreviewOpen, qint16(1));
    QCOMPARE(f.Ctrl.ControlPanelLeft, 1500);
    // Negative places are legal, since a window may stand partly left of or above the screen; the
    // field has to be read as signed.
    QCOMPARE(f.Ctrl.ControlPanelTop, -300);
    QCOMPARE(f.Form.DisplayLeft, -45);
    QCOMPARE(f.Form.DisplayTop, 30000);

    for (int i = 0; i < 17; ++i)
        QCOMPARE(f.CustColors[i], quint32(i + 1));
    // First and last of the six digit formats. Checking entry 5 as well shows that the stride
    // between entries is right, not just the start of the list.
    QCOMPARE(f.DegitFormat[0].Shift, qint16(1));
    QCOMPARE(f.DegitFormat[0].ZeroMode, qint16(2));
    QCOMPARE(f.DegitFormat[0].FillZero, qint16(3));
    QCOMPARE(f.DegitFormat[5].Shift, qint16(0));
    QCOMPARE(f.DegitFormat[5].ZeroMode, qint16(3));
    QCOMPARE(f.DegitFormat[5].FillZero, qint16(1));
}

void TestSettingsCodec::fullFileEncodesBackToTheSameBytes()
{
    // Together with the field checks above this covers both directions: a field that is decoded
    // but not written, or written elsewhere, changes the bytes.
    QCOMPARE(encodeSettings(decodeSettings(fullFile()).file), fullFile());
}

void TestSettingsCodec::columnComesBeforeItsCell()
{
    SettingsFile f;
    // Each value has two equal bytes, so the check below is about the order of the two fields
    // alone and does not depend on byte order.
    f.DegitColor.InfoColumnIndex = 0x1111;
    f.DegitColor.InfoColumnCell = 0x2222;
    const QByteArray bytes = encodeSettings(f);
    // FolderInfo 4, PanelInfo 40, DegitColorInfo: column at 28, cell at 30.
    const qsizetype degitColor = 4 + 40;
    // The 4 bytes before PanelInfo are the two-byte counts of two empty texts. The column is thus
    // read at 4 + 40 + 28 = 72 and the cell at 74.
    QCOMPARE(bytes.mid(degitColor + 28, 4), hex("1111 2222"));
}

void TestSettingsCodec::entryCountIsIgnoredAndWrittenAsSix()
{
    QByteArray bytes = fullFile();
    // Six formats of three 16-bit numbers take 6 * 3 * 2 = 36 bytes at the end of the file, and
    // the two-byte count stands right before them.
    const qsizetype countAt = bytes.size() - 36 - 2;
    QCOMPARE(bytes.mid(countAt, 2), hex("0600"));
    // Only the low byte changes, so the count now says 99. A decoder that believed it would want
    // 594 bytes where 36 are left, and would fail.
    bytes[countAt] = char(99);
    const DecodeResult r = decodeSettings(bytes);
    QCOMPARE(r.error.Number, 0);
    QCOMPARE(r.file.DegitFormat[5].ZeroMode, qint16(3));
    QCOMPARE(encodeSettings(r.file), fullFile());
}

// Each row breaks off at a different point: before the first count, inside it, in the last number,
// before the last list, and inside a text.
void TestSettingsCodec::shortFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << hex("05");
    QTest::newRow("last byte missing") << emptyFile().chopped(1);
    // The entry count is still there and says six, but none of the entries it announces follows.
    QTest::newRow("digit formats missing") << fullFile().chopped(36);
    QTest::newRow("text count past the end") << hex("ffff 2f2f2f");
    QByteArray pastEnd = emptyFile();
    pastEnd[0] = char(0xff); // the first text claims 255 bytes of a 284-byte file
    // The high byte raises the count from 255, which would still fit into the 282 bytes after it,
    // to 0x01ff = 511, which cannot.
    pastEnd[1] = char(0x01);
    QTest::newRow("text length beyond the file") << pastEnd;
}

void TestSettingsCodec::shortFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    const DecodeResult r = decodeSettings(bytes);
    // A cut inside a text and a cut inside a number must give the same error, so callers have one
    // case to handle.
    QCOMPARE(r.error.Number, ErrNo::InputPastEndOfFile);
    QVERIFY(!r.error.Description.isEmpty());
    // Nothing of a broken file is handed on.
    QCOMPARE(encodeSettings(r.file), emptyFile());
}

void TestSettingsCodec::bytesAfterTheLastPieceAreIgnored()
{
    const DecodeResult r = decodeSettings(fullFile() + hex("deadbeef"));
    QCOMPARE(r.error.Number, 0);
    QCOMPARE(encodeSettings(r.file), fullFile());
}

void TestSettingsCodec::overlongTextIsCutAtACharacter()
{
    SettingsFile f;
    // Two single bytes, then 40000 double-byte characters: a cut at 65535 bytes would
    // fall in the middle of one.
    f.Folder.FareDataDir = QStringLiteral("aa") + QString(40000, QChar(0x904B));
    // The text would need 2 + 2 * 40000 = 80002 bytes, but its length is stored in 16 bits and can
    // say 65535 at most.
    const QByteArray bytes = encodeSettings(f);
    // After the two single bytes 65533 are left, an odd number, so the last byte stays unused and
    // the count is 65534, stored low byte first.
    QCOMPARE(bytes.left(2), hex("feff")); // 65534 = 2 + 2 * 32766
    const DecodeResult r = decodeSettings(bytes);
    QCOMPARE(r.error.Number, 0);
    QCOMPARE(r.file.Folder.FareDataDir, QStringLiteral("aa") + QString(32766, QChar(0x904B)));
}

// The APPLESS form creates no application object; nothing in these tests needs an event loop or a
// window.
QTEST_APPLESS_MAIN(TestSettingsCodec)
namespace {

// A file of any size that holds zeros and counts what was asked of it.
class ZeroDevice : public QIODevice
{
public:
    explicit ZeroDevice(qint64 size)
        : m_size(size)
    {
        // Unbuffered, so that the count is what the reader asked for, not read-ahead.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // The reported size costs no memory, which is what makes the row of 4 GB possible.
    qint64 size() const override { return m_size; }
    qint64 handedOut = 0;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // Never hands out more than what is left after pos(); at the end n is 0, so a reader that
        // goes on asking gets nothing more.
        const qint64 n = std::min(max, m_size - pos());
        std::memset(data, 0, size_t(n));
        handedOut += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it has to exist; the device is opened for reading
    // only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
};

} // namespace

void TestSettingsCodec::readingStopsAtTheLargestUsefulSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("read");
    QTest::newRow("empty") << qint64(0) << qint64(0);
    QTest::newRow("a whole empty-texts file") << qint64(284) << qint64(284);
    QTest::newRow("every text at its longest") << qint64(mdlIniIoEx::LargestSettingsFileSize)
                                               << qint64(mdlIniIoEx::LargestSettingsFileSize);
    // The sizes are shifted as qint64 because 4 << 30 does not fit into a 32-bit int. From here on
    // the size is above the limit, and the expected count stays at the limit.
    QTest::newRow("64 MB") << (qint64(64) << 20) << qint64(mdlIniIoEx::LargestSettingsFileSize);
    QTest::newRow("4 GB") << (qint64(4) << 30) << qint64(mdlIniIoEx::LargestSettingsFileSize);
}

void TestSettingsCodec::readingStopsAtTheLargestUsefulSize()
{
    // 284 bytes and seventeen texts of 65535 bytes are all a file can hold; a file of
    // gigabytes (a damaged disk, a mistaken name) must cost no more than that.
    QFETCH(qint64, size);
    QFETCH(qint64, read);
    // Worked out, 284 + 1114095 = 1114379 bytes. A new text field in the file changes this sum and
    // has to be counted here too.
    QCOMPARE(mdlIniIoEx::LargestSettingsFileSize, qsizetype(284 + 17 * 65535));
    ZeroDevice device(size);
    QByteArray bytes;
    // The result must test as false in all rows: neither an empty file nor one above the limit is
    // an error at this step. An empty one is refused later, by decodeSettings.
    QVERIFY(!mdlIniIoEx::readSettingsBytes(device, bytes));
    QCOMPARE(qint64(bytes.size()), read);
    // The size of the array alone would not reveal a reader that fetches everything and then cuts
    // it, so the device's own count is checked as well.
    QVERIFY(device.handedOut <= mdlIniIoEx::LargestSettingsFileSize);
}

#include "tst_settings_codec.moc"
