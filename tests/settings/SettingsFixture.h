#pragma once

#include <QByteArray>

// Settings files written out byte by byte.
namespace SettingsFixture {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A file with every text empty and every number zero, piece by piece.
inline QByteArray emptyFile()
{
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
inline QByteArray fullFile()
{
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

} // namespace SettingsFixture
