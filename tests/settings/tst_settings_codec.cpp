#include "settings/SettingsCodec.h"

#include <QtTest>

using namespace mdlIniIoEx;

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text));
}

// A file with every text empty and every number zero, piece by piece.
QByteArray emptyFile() {
    return hex("0000 0000")                                  // FolderInfo
           + hex("0000 00000000 00000000 00000000 0000 0000" // PanelInfo numbers
                 "0000 0000 0000 0000 0000 0000 0000 0000")  //   eight options
           + hex("0000 0000 0000")                           //   three picture files
           + hex("00000000 00000000 00000000"                // DegitColorInfo
                 "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000") +
           hex("00000000 00000000 0000 0000 0000 00000000 0000 0000")         // ChimeiInfo
           + hex("0000 0000  0000 0000 0000 0000  0000  0000  0000 0000 0000" // SoundInfo
                 "0000 0000 0000 0000  0000 0000 0000 0000") +
           hex("0000 0000 0000 0000 0000 0000")                        // SeirikenInfo
           + hex("0000 00000000 00000000 0000 0000 00000000 00000000") // CtrlData
           + hex("00000000 00000000")                                  // FormInfo
           + QByteArray(68, '\0')                                      // CustColors
           + hex("0600")                                               // entry count
           + QByteArray(36, '\0');                                     // DegitFormat
}

// Every field different from its default; texts with Japanese characters in CP932.
QByteArray fullFile() {
    return
        // FolderInfo: "/home/運賃", "/放送"
        hex("0a00 2f686f6d652f895e92c0"
            "0500 2f95fa9197")
        // PanelInfo: auto 0; colours 0x102030, 0x405060, 0x708090; style 3; zero pad 1;
        // individual; all three states on the user panel
        + hex("0000 30201000 60504000 90807000 0300 0100"
              "0000 ffff"
              "0000 ffff  0000 ffff  0000 ffff")
        // "ユーザー.bmp", "C:\パネル\ON1.gif", "x.jpg"
        + hex("0c00 838681 5b8355815b 2e626d70"
              "1100 433a5c 8370836c838b 5c4f4e312e676966"
              "0500 782e6a7067")
        // DegitColorInfo: colours 0x010203, 0x040506, 0x070809; stop order 1 in cell 2,
        // from zero 1, ticket number 1 in cell 3, route 1 in cell 4, column 150 in cell 6
        + hex("03020100 06050400 09080700"
              "0100 0100 0100 0100 0200 0100 0300 0100 9500 0500")
        // ChimeiInfo: back 0x0a0b0c, fore 0x0d0e0f, font 2, bold 1, tsugiwa 1,
        // tsugiwa colour 0x112233, tsugiwa font 3, tsugiwa bold 1
        + hex("0c0b0a00 0f0e0d00 0200 0100 0100 33221100 0300 0100")
        // SoundInfo
        + hex("0500 612e776176"       // RouteSetSound "a.wav"
              "0500 622e776176"       // ResetSound "b.wav"
              "0000 ffff ffff 0000"   // by column; synchronous
              "0800 8e9f82cd2e776176" // StepSound "次は.wav"
              "0900"                  // column 10
              "0500 312e6d6964"       // StepSound1 "1.mid"
              "0500 322e6d6964"       // StepSound2
              "0500 332e6d6964"       // StepSound3
              "0000 ffff 0000 ffff"   // by flag; asynchronous
              "0500 702e776176"       // PreAnnounceSound
              "0600 70312e776176"     // PreAnnounceSound1
              "0600 70322e776176"     // PreAnnounceSound2
              "0600 70332e776176")    // PreAnnounceSound3
        // SeirikenInfo: preview on, "整理券.4SP", fixed date 2024/03/05
        + hex("0100 0a00 90ae979d8c942e345350 0000 0000 ffff"
              "0a00 323032342f30332f3035")
        // CtrlData: panel 1, speed 500, interval 1200, night 1, preview 1, (1500, -300)
        + hex("0100 f4010000 b0040000 0100 0100 dc050000 d4feffff")
        // FormInfo: (-45, 30000)
        + hex("d3ffffff 30750000")
        // CustColors 0x000001 .. 0x000011
        + hex("01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000"
              "09000000 0a000000 0b000000 0c000000 0d000000 0e000000 0f000000 10000000"
              "11000000") +
        hex("0600")
        // DegitFormat: Shift, ZeroMode, FillZero per digit
        + hex("0100 0200 0300  0100 0200 0300  0100 0200 0300"
              "0100 0200 0300  0100 0200 0300  0000 0300 0100");
}

} // namespace

class TestSettingsCodec : public QObject {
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
};

void TestSettingsCodec::emptyFileIs284Bytes() {
    const QByteArray bytes = encodeSettings(SettingsFile{});
    QCOMPARE(bytes.size(), EmptySettingsFileSize);
    QCOMPARE(bytes, emptyFile());

    const DecodeResult back = decodeSettings(emptyFile());
    QCOMPARE(back.error.Number, 0);
    QCOMPARE(encodeSettings(back.file), emptyFile());
}

void TestSettingsCodec::fullFileDecodesEveryField() {
    const DecodeResult r = decodeSettings(fullFile());
    QCOMPARE(r.error.Number, 0);
    const SettingsFile &f = r.file;

    QCOMPARE(f.Folder.FareDataDir, QStringLiteral("/home/運賃"));
    QCOMPARE(f.Folder.TapeDataDir, QStringLiteral("/放送"));

    QCOMPARE(f.Panel.SeiriNumAuto, qint16(0));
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
    QCOMPARE(f.Ctrl.ControlPanelTop, -300);
    QCOMPARE(f.Form.DisplayLeft, -45);
    QCOMPARE(f.Form.DisplayTop, 30000);

    for (int i = 0; i < 17; ++i)
        QCOMPARE(f.CustColors[i], quint32(i + 1));
    QCOMPARE(f.DegitFormat[0].Shift, qint16(1));
    QCOMPARE(f.DegitFormat[0].ZeroMode, qint16(2));
    QCOMPARE(f.DegitFormat[0].FillZero, qint16(3));
    QCOMPARE(f.DegitFormat[5].Shift, qint16(0));
    QCOMPARE(f.DegitFormat[5].ZeroMode, qint16(3));
    QCOMPARE(f.DegitFormat[5].FillZero, qint16(1));
}

void TestSettingsCodec::fullFileEncodesBackToTheSameBytes() {
    QCOMPARE(encodeSettings(decodeSettings(fullFile()).file), fullFile());
}

void TestSettingsCodec::columnComesBeforeItsCell() {
    SettingsFile f;
    f.DegitColor.InfoColumnIndex = 0x1111;
    f.DegitColor.InfoColumnCell = 0x2222;
    const QByteArray bytes = encodeSettings(f);
    // FolderInfo 4, PanelInfo 40, DegitColorInfo: column at 28, cell at 30.
    const qsizetype degitColor = 4 + 40;
    QCOMPARE(bytes.mid(degitColor + 28, 4), hex("1111 2222"));
}

void TestSettingsCodec::entryCountIsIgnoredAndWrittenAsSix() {
    QByteArray bytes = fullFile();
    const qsizetype countAt = bytes.size() - 36 - 2;
    QCOMPARE(bytes.mid(countAt, 2), hex("0600"));
    bytes[countAt] = char(99);
    const DecodeResult r = decodeSettings(bytes);
    QCOMPARE(r.error.Number, 0);
    QCOMPARE(r.file.DegitFormat[5].ZeroMode, qint16(3));
    QCOMPARE(encodeSettings(r.file), fullFile());
}

void TestSettingsCodec::shortFileIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << hex("05");
    QTest::newRow("last byte missing") << emptyFile().chopped(1);
    QTest::newRow("digit formats missing") << fullFile().chopped(36);
    QTest::newRow("text count past the end") << hex("ffff 2f2f2f");
    QByteArray pastEnd = emptyFile();
    pastEnd[0] = char(0xff); // the first text claims 255 bytes of a 284-byte file
    pastEnd[1] = char(0x01);
    QTest::newRow("text length beyond the file") << pastEnd;
}

void TestSettingsCodec::shortFileIsRefused() {
    QFETCH(QByteArray, bytes);
    const DecodeResult r = decodeSettings(bytes);
    QCOMPARE(r.error.Number, ErrNo::InputPastEndOfFile);
    QVERIFY(!r.error.Description.isEmpty());
    // Nothing of a broken file is handed on.
    QCOMPARE(encodeSettings(r.file), emptyFile());
}

void TestSettingsCodec::bytesAfterTheLastPieceAreIgnored() {
    const DecodeResult r = decodeSettings(fullFile() + hex("deadbeef"));
    QCOMPARE(r.error.Number, 0);
    QCOMPARE(encodeSettings(r.file), fullFile());
}

void TestSettingsCodec::overlongTextIsCutAtACharacter() {
    SettingsFile f;
    // Two single bytes, then 40000 double-byte characters: a cut at 65535 bytes would
    // fall in the middle of one.
    f.Folder.FareDataDir = QStringLiteral("aa") + QString(40000, QChar(0x904B));
    const QByteArray bytes = encodeSettings(f);
    QCOMPARE(bytes.left(2), hex("feff")); // 65534 = 2 + 2 * 32766
    const DecodeResult r = decodeSettings(bytes);
    QCOMPARE(r.error.Number, 0);
    QCOMPARE(r.file.Folder.FareDataDir, QStringLiteral("aa") + QString(32766, QChar(0x904B)));
}

QTEST_APPLESS_MAIN(TestSettingsCodec)
#include "tst_settings_codec.moc"
