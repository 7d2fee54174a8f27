#pragma once

#include "ticket/Zelk4Res.h"

#include <QString>

#include <array>

// The records of the settings file, field for field in file order. The settings model
// (Settings) holds one whole file of them.
namespace mdlIniIoEx {

// An option button is stored on its own: -1 selected, 0 not selected.
constexpr qint16 OptionOn = -1;
constexpr qint16 OptionOff = 0;

struct FolderInfo
{
    QString FareDataDir;
    QString TapeDataDir;

    bool operator==(const FolderInfo &) const = default;
};

struct PanelInfo
{
    qint16 SeiriNumAuto = 0;
    std::array<quint32, 3> SeiriNumColor{};
    qint16 SeiriNumStyle = 0;
    qint16 SeiriNumZeroPad = 0;
    // [0] automatic, [1] individual.
    std::array<qint16, 2> PanelAssign{};
    // Per backlight state: [0] built-in picture, [1] user panel file.
    std::array<std::array<qint16, 2>, 3> PanelSource{};
    std::array<QString, 3> PanelFile;

    bool operator==(const PanelInfo &) const = default;
};

struct DegitColorInfo
{
    quint32 DigitBackColor = 0;
    quint32 DigitBaseForeColor = 0;
    quint32 DigitForeColor = 0;
    qint16 InfoStopOrder = 0;
    qint16 InfoStopOrderCell = 0;
    qint16 InfoCountFromZero = 0;
    qint16 InfoSeiriNum = 0;
    qint16 InfoSeiriNumCell = 0;
    qint16 InfoRouteNum = 0;
    qint16 InfoRouteNumCell = 0;
    qint16 InfoColumn = 0;
    // The column comes before its cell in the file.
    qint16 InfoColumnIndex = 0;
    qint16 InfoColumnCell = 0;

    bool operator==(const DegitColorInfo &) const = default;
};

struct ChimeiInfo
{
    quint32 ChimeiBackColor = 0;
    quint32 ChimeiForeColor = 0;
    qint16 ChimeiFontMode = 0;
    qint16 ChimeiBold = 0;
    qint16 TsugiwaMode = 0;
    quint32 TsugiwaColor = 0;
    qint16 TsugiwaFontMode = 0;
    qint16 TsugiwaBold = 0;

    bool operator==(const ChimeiInfo &) const = default;
};

struct SoundInfo
{
    QString RouteSetSound;
    QString ResetSound;
    // [0] always, [1] by column.
    std::array<qint16, 2> StepSoundByColumn{};
    // [0] synchronous, [1] asynchronous.
    std::array<qint16, 2> StepSoundSync{};
    QString StepSound;
    qint16 StepSoundColumn = 0;
    QString StepSound1;
    QString StepSound2;
    QString StepSound3;
    // [0] always, [1] by flag.
    std::array<qint16, 2> PreAnnounceByFlag{};
    // [0] synchronous, [1] asynchronous.
    std::array<qint16, 2> PreAnnounceSync{};
    QString PreAnnounceSound;
    QString PreAnnounceSound1;
    QString PreAnnounceSound2;
    QString PreAnnounceSound3;

    bool operator==(const SoundInfo &) const = default;
};

struct SeirikenInfo
{
    qint16 UseSeiriPreview = 0;
    QString SeiriPluginFile;
    // [0] at each print, [1] held from the route setting, [2] fixed.
    std::array<qint16, 3> SeiriDateMode{};
    QString SeiriFixedDate;

    bool operator==(const SeirikenInfo &) const = default;
};

// The control panel's part.
struct CtrlData
{
    qint16 nEntryPanel = 0;
    qint32 ScrollSpeed = 0;
    qint32 ScrollInterval = 0;
    qint16 NightFare = 0;
    qint16 SeiriPreviewOpen = 0;
    qint32 ControlPanelLeft = 0; // twips
    qint32 ControlPanelTop = 0;  // twips

    bool operator==(const CtrlData &) const = default;
};

// The display window's position, in twips.
struct FormInfo
{
    qint32 DisplayLeft = 0;
    qint32 DisplayTop = 0;

    bool operator==(const FormInfo &) const = default;
};

// The display format of one fare digit.
struct DegitFormatEntry
{
    qint16 Shift = 0;
    qint16 ZeroMode = 0;
    qint16 FillZero = 0;

    bool operator==(const DegitFormatEntry &) const = default;
};

constexpr int DegitFormatCount = 6;

// The whole file. CustColors is at the same time the live custom-colour table of the
// colour pickers.
struct SettingsFile
{
    FolderInfo Folder;
    PanelInfo Panel;
    DegitColorInfo DegitColor;
    ChimeiInfo Chimei;
    SoundInfo Sound;
    SeirikenInfo Seiriken;
    CtrlData Ctrl;
    FormInfo Form;
    Zelk4Res::CustColorTable CustColors{};
    // Entries for Degit(1)..Degit(6) in that order.
    std::array<DegitFormatEntry, DegitFormatCount> DegitFormat{};

    bool operator==(const SettingsFile &) const = default;
};

// Where each section of the options dialog lives in the whole file, so that a setting can
// be named by its field alone (&PanelInfo::SeiriNumAuto).
template <typename Section> struct SectionOf;
template <> struct SectionOf<FolderInfo>
{
    static constexpr auto member = &SettingsFile::Folder;
};
template <> struct SectionOf<PanelInfo>
{
    static constexpr auto member = &SettingsFile::Panel;
};
template <> struct SectionOf<DegitColorInfo>
{
    static constexpr auto member = &SettingsFile::DegitColor;
};
template <> struct SectionOf<ChimeiInfo>
{
    static constexpr auto member = &SettingsFile::Chimei;
};
template <> struct SectionOf<SoundInfo>
{
    static constexpr auto member = &SettingsFile::Sound;
};
template <> struct SectionOf<SeirikenInfo>
{
    static constexpr auto member = &SettingsFile::Seiriken;
};

template <typename MemberPointer> struct FieldTraits;
template <typename Section, typename T> struct FieldTraits<T Section::*>
{
    using SectionType = Section;
    using Type = T;
};

// The field of a section in a whole file; with Index, that element of an array field.
template <auto Member, int Index = -1, typename File> auto &field(File &file)
{
    using Section = typename FieldTraits<decltype(Member)>::SectionType;
    auto &whole = (file.*SectionOf<Section>::member).*Member;
    if constexpr (Index < 0)
        return whole;
    else
        return whole[Index];
}

} // namespace mdlIniIoEx
