#pragma once

#include "base/ErrInfo.h"
#include "settings/BoardSettings.h"
#include "settings/SettingsRecords.h"
#include "settings/SettingsTable.h"
#include "sound/VoiceParams.h"

#include <QObject>
#include <QString>

#include <functional>

// The program's settings: one whole settings file of records (the options dialog's
// settings, the control panel's saved state, the window places, the digit formats and the
// colour pickers' custom colours), and the board's own file beside it (zoom, full screen,
// surround, recording choices and the board's shape) and the voice's file. Every reader of a
// setting reads it here; the options dialog is a view over it. A change says which parts changed.
class Settings : public QObject
{
    Q_OBJECT

    using Folder = mdlIniIoEx::FolderInfo;
    using Panel = mdlIniIoEx::PanelInfo;
    using Digits = mdlIniIoEx::DegitColorInfo;
    using Chimei = mdlIniIoEx::ChimeiInfo;
    using Sound = mdlIniIoEx::SoundInfo;
    using Seiriken = mdlIniIoEx::SeirikenInfo;

public:
    enum Part : quint32 {
        Folders = 1u << 0,
        PanelPart = 1u << 1,
        DigitsPart = 1u << 2,
        ChimeiPart = 1u << 3,
        Sounds = 1u << 4,
        SeirikenPart = 1u << 5,
        Ctrl = 1u << 6,
        Form = 1u << 7,
        DigitFormats = 1u << 8,
        CustColours = 1u << 9,
        Board = 1u << 10,
        Voice = 1u << 11,
    };
    Q_DECLARE_FLAGS(Parts, Part)

    // The designed defaults: what the options dialog's controls show before any file, the
    // fixed ticket date being today's.
    Settings();
    static mdlIniIoEx::SettingsFile defaults();

    const mdlIniIoEx::SettingsFile &file() const { return m_file; }
    // Replaces the whole file, saying which parts differ.
    void setFile(const mdlIniIoEx::SettingsFile &file);
    // Changes the file in place, saying which parts differ afterwards.
    void change(const std::function<void(mdlIniIoEx::SettingsFile &)> &edit);
    // The colour pickers' custom colours, changed by the pickers in place.
    Zelk4Res::CustColorTable &custColors() { return m_file.CustColors; }

    // One setting by its record field: value<&PanelInfo::SeiriNumAuto>(),
    // value<&PanelInfo::SeiriNumColor, 2>() or value<&PanelInfo::SeiriNumColor>(k).
    template <auto Member, int Index = -1> const auto &value() const
    {
        return mdlIniIoEx::field<Member, Index>(m_file);
    }
    template <auto Member> const auto &value(int index) const
    {
        return mdlIniIoEx::field<Member>(m_file).at(std::size_t(index));
    }
    template <auto Member, int Index = -1, typename T> void setValue(const T &v)
    {
        change([&v](mdlIniIoEx::SettingsFile &f) { mdlIniIoEx::field<Member, Index>(f) = v; });
    }

    // The board's file: read (values out of range corrected, damaged ones at their
    // defaults) and written (atomically; false when it failed) as plain files. A load
    // says Board when it changed anything.
    const BoardSettings &board() const { return m_board; }
    void setBoard(const BoardSettings &board);
    void changeBoard(const std::function<void(BoardSettings &)> &edit);
    void loadBoard(const QString &path);
    bool saveBoard(const QString &path, SafeWrite::Error *error = nullptr) const
    {
        return !m_readOnly && m_board.save(path, error);
    }
    // The board's shape as a window or the options dialog asks for it: fare columns and
    // rows taken to the nearest end, seconds likewise, four digits or else three.
    void setBoardShape(int fareColumns, int pageSeconds, int fareDigits, int rows);
    void setBoardShape(int fareColumns, int pageSeconds, int fareDigits, int rows, bool wideStrip,
                       bool hideUnusedCells);

    int FareColumns() const { return m_board.fareColumns; }
    int PageSeconds() const { return m_board.pageSeconds; }
    int FareDigits() const { return m_board.fareDigits; }
    int Rows() const { return m_board.rows; }
    bool WideStrip() const { return m_board.wideStrip; }
    bool HideUnusedCells() const { return m_board.hideUnusedCells; }

    // The voice of the announcements, in its own file beside the settings file: read with
    // every value brought into range, written atomically (false when it failed).
    const VoiceParams &voice() const { return m_voice; }
    void setVoice(const VoiceParams &voice);
    void loadVoice(const QString &path) { setVoice(VoiceParams::load(path)); }
    bool saveVoice(const QString &path, SafeWrite::Error *error = nullptr) const
    {
        return !m_readOnly && m_voice.save(path, error);
    }

    // A copy started on settings that another running copy uses writes none of its files:
    // every save does nothing (and says false), so the other copy's changes stay.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Takes the dialog's settings of a loaded file in transfer order, each coerced as its
    // control takes it (a line cut at its limit, option buttons deselecting each other). A
    // value its control would refuse stops the take there with the refusal: what stands
    // before it is taken, the rest keeps its value. `atStep` runs at each step of the
    // table, with what is taken so far in the model.
    ErrInfo takeOptions(const mdlIniIoEx::SettingsFile &loaded,
                        const std::function<void(mdlIniIoEx::SettingStep)> &atStep = {});
    // One row of the table taken from `from` into `into`, as above.
    static ErrInfo takeRow(const mdlIniIoEx::SettingRow &row, const mdlIniIoEx::SettingsFile &from,
                           mdlIniIoEx::SettingsFile &into);

    // The settings by name. Option groups give the index of the selected choice, -1 for
    // none.
    QString FareDataDir() const { return value<&Folder::FareDataDir>(); }
    QString TapeDataDir() const { return value<&Folder::TapeDataDir>(); }

    int SeiriNumAuto() const { return value<&Panel::SeiriNumAuto>(); }
    // 0 OFF, 1 ON1, 2 ON2
    quint32 SeiriNumColor(int k) const { return value<&Panel::SeiriNumColor>(k); }
    int SeiriNumStyle() const { return value<&Panel::SeiriNumStyle>(); }
    int SeiriNumZeroPad() const { return value<&Panel::SeiriNumZeroPad>(); }
    // 0 automatic, 1 individual
    int PanelAssign() const { return choice(value<&Panel::PanelAssign>()); }
    // 0 built-in, 1 user panel file
    int PanelSource(int k) const
    {
        return k >= 0 && k < 3 ? choice(value<&Panel::PanelSource>(k)) : -1;
    }
    QString PanelFile(int k) const { return value<&Panel::PanelFile>(k); }

    quint32 DigitBackColor() const { return value<&Digits::DigitBackColor>(); }
    quint32 DigitBaseForeColor() const { return value<&Digits::DigitBaseForeColor>(); }
    quint32 DigitForeColor() const { return value<&Digits::DigitForeColor>(); }
    int InfoStopOrder() const { return value<&Digits::InfoStopOrder>(); }
    // 0..5 = cell 1..6
    int InfoStopOrderCell() const { return value<&Digits::InfoStopOrderCell>(); }
    int InfoCountFromZero() const { return value<&Digits::InfoCountFromZero>(); }
    int InfoSeiriNum() const { return value<&Digits::InfoSeiriNum>(); }
    int InfoSeiriNumCell() const { return value<&Digits::InfoSeiriNumCell>(); }
    int InfoRouteNum() const { return value<&Digits::InfoRouteNum>(); }
    int InfoRouteNumCell() const { return value<&Digits::InfoRouteNumCell>(); }
    int InfoColumn() const { return value<&Digits::InfoColumn>(); }
    // 0..149 = column 1..150
    int InfoColumnIndex() const { return value<&Digits::InfoColumnIndex>(); }
    int InfoColumnCell() const { return value<&Digits::InfoColumnCell>(); }

    quint32 ChimeiBackColor() const { return value<&Chimei::ChimeiBackColor>(); }
    quint32 ChimeiForeColor() const { return value<&Chimei::ChimeiForeColor>(); }
    int ChimeiFontMode() const { return value<&Chimei::ChimeiFontMode>(); }
    int ChimeiBold() const { return value<&Chimei::ChimeiBold>(); }
    int TsugiwaMode() const { return value<&Chimei::TsugiwaMode>(); }
    quint32 TsugiwaColor() const { return value<&Chimei::TsugiwaColor>(); }
    int TsugiwaFontMode() const { return value<&Chimei::TsugiwaFontMode>(); }
    int TsugiwaBold() const { return value<&Chimei::TsugiwaBold>(); }

    QString RouteSetSound() const { return value<&Sound::RouteSetSound>(); }
    QString ResetSound() const { return value<&Sound::ResetSound>(); }
    // 0 always, 1 by column
    int StepSoundByColumn() const { return choice(value<&Sound::StepSoundByColumn>()); }
    // true: the display changes after the sound
    bool StepSoundSync() const { return choice(value<&Sound::StepSoundSync>()) == 0; }
    QString StepSound() const { return value<&Sound::StepSound>(); }
    // 0..149 = column 1..150
    int StepSoundColumn() const { return value<&Sound::StepSoundColumn>(); }
    QString StepSound1() const { return value<&Sound::StepSound1>(); }
    QString StepSound2() const { return value<&Sound::StepSound2>(); }
    QString StepSound3() const { return value<&Sound::StepSound3>(); }
    // 0 always, 1 by flag
    int PreAnnounceByFlag() const { return choice(value<&Sound::PreAnnounceByFlag>()); }
    // true: the announcement starts after the sound
    bool PreAnnounceSync() const { return choice(value<&Sound::PreAnnounceSync>()) == 0; }
    QString PreAnnounceSound() const { return value<&Sound::PreAnnounceSound>(); }
    QString PreAnnounceSound1() const { return value<&Sound::PreAnnounceSound1>(); }
    QString PreAnnounceSound2() const { return value<&Sound::PreAnnounceSound2>(); }
    QString PreAnnounceSound3() const { return value<&Sound::PreAnnounceSound3>(); }

    int UseSeiriPreview() const { return value<&Seiriken::UseSeiriPreview>(); }
    QString SeiriPluginFile() const { return value<&Seiriken::SeiriPluginFile>(); }
    // 0 at each print, 1 held from the route setting, 2 fixed
    int SeiriDateMode() const { return choice(value<&Seiriken::SeiriDateMode>()); }
    QString SeiriFixedDate() const { return value<&Seiriken::SeiriFixedDate>(); }

    // Every sound file the settings name.
    QStringList soundFiles() const;

    // The index of the selected button of a stored group, -1 for none.
    template <std::size_t N> static int choice(const std::array<qint16, N> &states)
    {
        for (std::size_t k = 0; k < N; ++k) {
            if (states[k] != mdlIniIoEx::OptionOff)
                return int(k);
        }
        return -1;
    }

Q_SIGNALS:
    void changed(Settings::Parts parts);

private:
    static Parts differences(const mdlIniIoEx::SettingsFile &a, const mdlIniIoEx::SettingsFile &b);

    mdlIniIoEx::SettingsFile m_file;
    BoardSettings m_board;
    VoiceParams m_voice;
    bool m_readOnly = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Settings::Parts)
