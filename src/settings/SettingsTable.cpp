/*
 * Builds the table that ties fields of a settings file to controls of the options dialog. Small
 * templates turn a member pointer into a plain function that finds the field in whatever file it
 * is given, so one table serves the model, a loaded file or a scratch copy. The row builders add
 * the control's name, index, list length or button order, and settingRows sets the rows and steps
 * in sequence. Callers walk that sequence, or use rowOf to get from a field's address back to its
 * row.
 */
#include "settings/SettingsTable.h"

#include <initializer_list>

namespace mdlIniIoEx {

namespace {

using Kind = SettingRow::Kind;

// Gives fields of different types one signature, so that rows can share a single pointer type. The
// type is lost here, so a caller of SettingRow::in must name the right one, such as qint16 for a
// check or QString for a line.
template <auto Member, int Index> void *address(SettingsFile &file)
{
    return &field<Member, Index>(file);
}

template <auto Member, int Index = -1> SettingRow line(const char *control, int index = -1)
{
    return {Kind::Line, &address<Member, Index>, control, index};
}

template <auto Member, int Index = -1> SettingRow label(const char *control)
{
    return {Kind::Label, &address<Member, Index>, control};
}

template <auto Member, int Index = -1> SettingRow check(const char *control, int index = -1)
{
    return {Kind::Check, &address<Member, Index>, control, index};
}

// The entry count bounds the stored position: with L::Cells, which is 6, the positions run from -1
// to 5.
template <auto Member, int Index = -1> SettingRow list(const char *control, int index, int entries)
{
    return {Kind::List, &address<Member, Index>, control, index, entries};
}

template <auto Member, int Index = -1> SettingRow colour(const char *control, int index = -1)
{
    return {Kind::Colour, &address<Member, Index>, control, index};
}

// Option buttons of one control array, in the order of the stored states.
template <auto Member, int Index = -1>
SettingRow options(const char *control, std::initializer_list<int> buttons)
{
    // The row's own index stays -1, as the buttons carry theirs. For {7, 6} count becomes 2 and
    // buttons {7, 6, 0}: the first stored state belongs to Option3(7), the second to Option3(6),
    // and the last 0 is filling, so readers must stop at count.
    SettingRow row{Kind::Options, &address<Member, Index>, control};
    row.count = int(buttons.size());
    int k = 0;
    for (int b : buttons)
        row.buttons[std::size_t(k++)] = b;
    return row;
}

SettingRow step(SettingStep action)
{
    // The field stays null, so in() must not be called on a step.
    SettingRow row{Kind::Step};
    row.step = action;
    return row;
}

} // namespace

QString SettingRow::controlName(int arrayIndex) const
{
    const QString name = QLatin1String(control);
    // "Combo4" with 4 gives "Combo4(4)", the spelling nameControl in frmOption.cpp uses; the two
    // must stay alike.
    return arrayIndex < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(arrayIndex);
}

const std::vector<SettingRow> &settingRows()
{
    namespace L = SettingLists;
    // Built at the first call and never changed, so row pointers handed out stay valid. The order
    // is the transfer's, not the record's: SoundInfo declares StepSoundByColumn before
    // StepSoundSync, yet their rows come the other way round.
    static const std::vector<SettingRow> table{
        // 1. Folders, then the ticket-number and panel page.
        line<&FolderInfo::FareDataDir>("Text2", 0),
        line<&FolderInfo::TapeDataDir>("Text2", 1),
        check<&PanelInfo::SeiriNumAuto>("Check1"),
        colour<&PanelInfo::SeiriNumColor, 0>("Command5", 0),
        colour<&PanelInfo::SeiriNumColor, 1>("Command5", 1),
        colour<&PanelInfo::SeiriNumColor, 2>("Command5", 2),
        list<&PanelInfo::SeiriNumStyle>("Combo2", -1, L::TicketStyles),
        check<&PanelInfo::SeiriNumZeroPad>("Check2"),
        options<&PanelInfo::PanelAssign>("Option3", {0, 1}),
        // Per backlight state: the built-in button, then the user panel button.
        options<&PanelInfo::PanelSource, 0>("Option3", {7, 6}),
        options<&PanelInfo::PanelSource, 1>("Option3", {3, 2}),
        options<&PanelInfo::PanelSource, 2>("Option3", {4, 5}),
        line<&PanelInfo::PanelFile, 0>("txtSelectPanel", 0),
        line<&PanelInfo::PanelFile, 1>("txtSelectPanel", 1),
        line<&PanelInfo::PanelFile, 2>("txtSelectPanel", 2),

        // 2. The panel picture of the current backlight state.
        step(SettingStep::BacklightPicture),

        // 3. Digit colours and information digits.
        colour<&DegitColorInfo::DigitBackColor>("Command8", 0),
        colour<&DegitColorInfo::DigitBaseForeColor>("Command8", 1),
        colour<&DegitColorInfo::DigitForeColor>("Command8", 2),
        check<&DegitColorInfo::InfoStopOrder>("Check3", 0),
        list<&DegitColorInfo::InfoStopOrderCell>("Combo4", 0, L::Cells),
        check<&DegitColorInfo::InfoCountFromZero>("Check3", 4),
        check<&DegitColorInfo::InfoSeiriNum>("Check3", 1),
        list<&DegitColorInfo::InfoSeiriNumCell>("Combo4", 1, L::Cells),
        check<&DegitColorInfo::InfoRouteNum>("Check3", 2),
        list<&DegitColorInfo::InfoRouteNumCell>("Combo4", 2, L::Cells),
        check<&DegitColorInfo::InfoColumn>("Check3", 3),
        list<&DegitColorInfo::InfoColumnIndex>("Combo4", 4, L::Columns),
        list<&DegitColorInfo::InfoColumnCell>("Combo4", 3, L::Cells),

        // 4. The preview digit.
        step(SettingStep::PreviewColours),

        // 5. The stop-name strip.
        colour<&ChimeiInfo::ChimeiBackColor>("Command9", 0),
        colour<&ChimeiInfo::ChimeiForeColor>("Command9", 1),
        list<&ChimeiInfo::ChimeiFontMode>("Combo3", -1, L::FontModes),
        check<&ChimeiInfo::ChimeiBold>("Check4"),
        list<&ChimeiInfo::TsugiwaMode>("Combo6", -1, L::TsugiwaModes),
        colour<&ChimeiInfo::TsugiwaColor>("Command9", 2),
        list<&ChimeiInfo::TsugiwaFontMode>("Combo5", -1, L::TsugiwaFonts),
        check<&ChimeiInfo::TsugiwaBold>("Check5"),

        // 6. Sounds. The playing mode is set before the choice it belongs to.
        line<&SoundInfo::RouteSetSound>("txtSelectSound", 0),
        line<&SoundInfo::ResetSound>("txtSelectSound", 1),
        options<&SoundInfo::StepSoundSync>("Option6", {0, 1}),
        options<&SoundInfo::StepSoundByColumn>("Option2", {0, 1}),
        line<&SoundInfo::StepSound>("txtSelectSound", 7),
        list<&SoundInfo::StepSoundColumn>("Combo1", -1, L::Columns),
        line<&SoundInfo::StepSound1>("txtSelectSound", 8),
        line<&SoundInfo::StepSound2>("txtSelectSound", 9),
        line<&SoundInfo::StepSound3>("txtSelectSound", 10),
        options<&SoundInfo::PreAnnounceSync>("Option7", {0, 1}),
        options<&SoundInfo::PreAnnounceByFlag>("Option2", {2, 3}),
        line<&SoundInfo::PreAnnounceSound>("txtSelectSound", 3),
        line<&SoundInfo::PreAnnounceSound1>("txtSelectSound", 4),
        line<&SoundInfo::PreAnnounceSound2>("txtSelectSound", 5),
        line<&SoundInfo::PreAnnounceSound3>("txtSelectSound", 6),

        // 7. Ticket preview.
        check<&SeirikenInfo::UseSeiriPreview>("chkUseSeiriPrev"),
        line<&SeirikenInfo::SeiriPluginFile>("txtSeiriPlgDir"),
        options<&SeirikenInfo::SeiriDateMode>("Option4", {0, 1, 2}),
        label<&SeirikenInfo::SeiriFixedDate>("Label10"),

        // 8. The plugin named above is read again.
        step(SettingStep::Plugin),
    };
    return table;
}

const SettingRow *rowOf(const void *address, const SettingsFile &file)
{
    // The cast only lets row.field take the file; nothing is written through it.
    auto &whole = const_cast<SettingsFile &>(file);
    for (const SettingRow &row : settingRows()) {
        // Steps have no field and are passed over. An options row has the address of its whole
        // array, so the address of PanelSource[1] finds the row with buttons 3 and 2.
        if (row.field && row.field(whole) == address)
            return &row;
    }
    return nullptr;
}

} // namespace mdlIniIoEx
