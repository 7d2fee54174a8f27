#pragma once

#include "settings/SettingsRecords.h"

#include <array>
#include <vector>

// The options dialog's binding table: every setting of the dialog once, with its record
// field, the designed name of the control that shows it, its kind, and at its place in the
// transfer order. The model takes a loaded file through it (coercing each value as its
// control would), and the dialog copies model to controls and back through it, so the
// three cannot drift.
namespace mdlIniIoEx {

// The number of entries of the dialog's lists; a stored position must name one of them.
namespace SettingLists {
constexpr int TicketStyles = 12; // Combo2
constexpr int Cells = 6;         // Combo4(0..3)
constexpr int Columns = 150;     // Combo4(4), Combo1
constexpr int FontModes = 5;     // Combo3
constexpr int TsugiwaModes = 3;  // Combo6
constexpr int TsugiwaFonts = 4;  // Combo5
} // namespace SettingLists

// A line field takes at most this many characters, as a line edit does by default.
constexpr int LineTextLimit = 32767;

// Actions of the transfer between rows, where it has to act (a picture, a preview) before
// going on.
enum class SettingStep {
    BacklightPicture, // the panel picture of the current backlight state, the sounds readied
    PreviewColours,   // the dialog's preview digit
    Plugin,           // the ticket plugin named above, read again
};

struct SettingRow
{
    enum class Kind {
        Line,    // a line field's text, cut at LineTextLimit
        Label,   // a label's text, as it stands
        Check,   // a check box value 0/1/2; anything else is refused
        List,    // a list position, -1 for none; a position past the list is refused
        Colour,  // a colour button's colour
        Options, // option buttons stored one by one, -1 selected and 0 not
        Step,    // no field: an action of the transfer
    };

    Kind kind;
    // The field's address within a file; null for a step.
    void *(*field)(SettingsFile &file) = nullptr;
    // The control's designed name, and its index in a control array (-1 for none).
    const char *control = nullptr;
    int index = -1;
    // A list's entries; the option buttons' count.
    int count = 0;
    // The option buttons' indices in the control array, in the order of the stored states.
    std::array<int, 3> buttons{};
    SettingStep step{};

    // The field in a file, typed by the row's kind.
    template <typename T> T &in(SettingsFile &file) const { return *static_cast<T *>(field(file)); }
    template <typename T> const T &in(const SettingsFile &file) const
    {
        return *static_cast<const T *>(field(const_cast<SettingsFile &>(file)));
    }
    // The designed name of a control of the row: "Combo4(4)", "Option3(7)".
    QString controlName(int arrayIndex) const;
    QString controlName() const { return controlName(index); }
};

// The table, in transfer order.
const std::vector<SettingRow> &settingRows();

// The row of a field, or null. The address is that of the field within `file`.
const SettingRow *rowOf(const void *address, const SettingsFile &file);

} // namespace mdlIniIoEx
