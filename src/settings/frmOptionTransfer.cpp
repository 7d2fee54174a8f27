// The options dialog's binding table: every setting once, with its record field, its
// control and its kind, in the order SetOptionInfo transfers them. GetOptionInfo, the typed
// accessors and SetOptionInfo are all walks over this table.
#include "settings/frmOption.h"

#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOptionBinding.h"
#include "settings/mdlIniIoEx.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

const std::vector<OptionBinding> &frmOption::bindings()
{
    using namespace mdlIniIoEx;
    using namespace OptionBindings;
    static const std::vector<OptionBinding> table{
        // 1. Folders, then the ticket-number and panel page.
        text(setting<&FolderInfo::FareDataDir>, control<&frmOption::Text2, 0>),
        text(setting<&FolderInfo::TapeDataDir>, control<&frmOption::Text2, 1>),
        check(setting<&PanelInfo::SeiriNumAuto>, control<&frmOption::Check1>),
        colour(setting<&PanelInfo::SeiriNumColor, 0>, control<&frmOption::Command5, 0>),
        colour(setting<&PanelInfo::SeiriNumColor, 1>, control<&frmOption::Command5, 1>),
        colour(setting<&PanelInfo::SeiriNumColor, 2>, control<&frmOption::Command5, 2>),
        list(setting<&PanelInfo::SeiriNumStyle>, control<&frmOption::Combo2>),
        check(setting<&PanelInfo::SeiriNumZeroPad>, control<&frmOption::Check2>),
        options(setting<&PanelInfo::PanelAssign>, buttons<&frmOption::Option3, 0, 1>),
        // Per backlight state: the built-in button, then the user panel button.
        options(setting<&PanelInfo::PanelSource, 0>, buttons<&frmOption::Option3, 7, 6>),
        options(setting<&PanelInfo::PanelSource, 1>, buttons<&frmOption::Option3, 3, 2>),
        options(setting<&PanelInfo::PanelSource, 2>, buttons<&frmOption::Option3, 4, 5>),
        text(setting<&PanelInfo::PanelFile, 0>, control<&frmOption::txtSelectPanel, 0>),
        text(setting<&PanelInfo::PanelFile, 1>, control<&frmOption::txtSelectPanel, 1>),
        text(setting<&PanelInfo::PanelFile, 2>, control<&frmOption::txtSelectPanel, 2>),

        // 2. The panel picture of the current backlight state.
        step<&frmOption::showBacklightPicture>(),

        // 3. Digit colours and information digits.
        colour(setting<&DegitColorInfo::DigitBackColor>, control<&frmOption::Command8, 0>),
        colour(setting<&DegitColorInfo::DigitBaseForeColor>, control<&frmOption::Command8, 1>),
        colour(setting<&DegitColorInfo::DigitForeColor>, control<&frmOption::Command8, 2>),
        check(setting<&DegitColorInfo::InfoStopOrder>, control<&frmOption::Check3, 0>),
        list(setting<&DegitColorInfo::InfoStopOrderCell>, control<&frmOption::Combo4, 0>),
        check(setting<&DegitColorInfo::InfoCountFromZero>, control<&frmOption::Check3, 4>),
        check(setting<&DegitColorInfo::InfoSeiriNum>, control<&frmOption::Check3, 1>),
        list(setting<&DegitColorInfo::InfoSeiriNumCell>, control<&frmOption::Combo4, 1>),
        check(setting<&DegitColorInfo::InfoRouteNum>, control<&frmOption::Check3, 2>),
        list(setting<&DegitColorInfo::InfoRouteNumCell>, control<&frmOption::Combo4, 2>),
        check(setting<&DegitColorInfo::InfoColumn>, control<&frmOption::Check3, 3>),
        list(setting<&DegitColorInfo::InfoColumnIndex>, control<&frmOption::Combo4, 4>),
        list(setting<&DegitColorInfo::InfoColumnCell>, control<&frmOption::Combo4, 3>),

        // 4. The preview digit.
        step<&frmOption::showPreviewColours>(),

        // 5. The stop-name strip.
        colour(setting<&ChimeiInfo::ChimeiBackColor>, control<&frmOption::Command9, 0>),
        colour(setting<&ChimeiInfo::ChimeiForeColor>, control<&frmOption::Command9, 1>),
        list(setting<&ChimeiInfo::ChimeiFontMode>, control<&frmOption::Combo3>),
        check(setting<&ChimeiInfo::ChimeiBold>, control<&frmOption::Check4>),
        list(setting<&ChimeiInfo::TsugiwaMode>, control<&frmOption::Combo6>),
        colour(setting<&ChimeiInfo::TsugiwaColor>, control<&frmOption::Command9, 2>),
        list(setting<&ChimeiInfo::TsugiwaFontMode>, control<&frmOption::Combo5>),
        check(setting<&ChimeiInfo::TsugiwaBold>, control<&frmOption::Check5>),

        // 6. Sounds. The playing mode is set before the choice it belongs to.
        text(setting<&SoundInfo::RouteSetSound>, control<&frmOption::txtSelectSound, 0>),
        text(setting<&SoundInfo::ResetSound>, control<&frmOption::txtSelectSound, 1>),
        options(setting<&SoundInfo::StepSoundSync>, buttons<&frmOption::Option6, 0, 1>),
        options(setting<&SoundInfo::StepSoundByColumn>, buttons<&frmOption::Option2, 0, 1>),
        text(setting<&SoundInfo::StepSound>, control<&frmOption::txtSelectSound, 7>),
        list(setting<&SoundInfo::StepSoundColumn>, control<&frmOption::Combo1>),
        text(setting<&SoundInfo::StepSound1>, control<&frmOption::txtSelectSound, 8>),
        text(setting<&SoundInfo::StepSound2>, control<&frmOption::txtSelectSound, 9>),
        text(setting<&SoundInfo::StepSound3>, control<&frmOption::txtSelectSound, 10>),
        options(setting<&SoundInfo::PreAnnounceSync>, buttons<&frmOption::Option7, 0, 1>),
        options(setting<&SoundInfo::PreAnnounceByFlag>, buttons<&frmOption::Option2, 2, 3>),
        text(setting<&SoundInfo::PreAnnounceSound>, control<&frmOption::txtSelectSound, 3>),
        text(setting<&SoundInfo::PreAnnounceSound1>, control<&frmOption::txtSelectSound, 4>),
        text(setting<&SoundInfo::PreAnnounceSound2>, control<&frmOption::txtSelectSound, 5>),
        text(setting<&SoundInfo::PreAnnounceSound3>, control<&frmOption::txtSelectSound, 6>),

        // 7. Ticket preview.
        check(setting<&SeirikenInfo::UseSeiriPreview>, control<&frmOption::chkUseSeiriPrev>),
        text(setting<&SeirikenInfo::SeiriPluginFile>, control<&frmOption::txtSeiriPlgDir>),
        options(setting<&SeirikenInfo::SeiriDateMode>, buttons<&frmOption::Option4, 0, 1, 2>),
        text(setting<&SeirikenInfo::SeiriFixedDate>, control<&frmOption::Label10>),

        // 8. The plugin named above is read again and its properties listed.
        step<&frmOption::restorePlugin>(),
    };
    return table;
}

void frmOption::storeField(const void *address, mdlIniIoEx::SettingsFile &scratch) const
{
    for (const OptionBinding &b : bindings()) {
        if (b.field && b.field(scratch) == address) {
            b.store(*this, scratch);
            return;
        }
    }
    Q_ASSERT_X(false, "frmOption::value", "a setting without a row in the binding table");
}

ErrInfo frmOption::loadField(const void *address, const mdlIniIoEx::SettingsFile &scratch)
{
    for (const OptionBinding &b : bindings()) {
        if (b.field && b.field(scratch) == address)
            return b.load(*this, scratch);
    }
    Q_ASSERT_X(false, "frmOption::setValue", "a setting without a row in the binding table");
    return {};
}

void frmOption::GetOptionInfo()
{
    mdlIniIoEx::SettingsFile &r = mdlIniIoEx::Records();
    for (const OptionBinding &b : bindings()) {
        if (b.store)
            b.store(*this, r);
    }
}

ErrInfo frmOption::SetOptionInfo()
{
    const mdlIniIoEx::SettingsFile &r = mdlIniIoEx::Records();
    for (const OptionBinding &b : bindings()) {
        if (ErrInfo e = b.load(*this, r))
            return e;
    }
    return {};
}
