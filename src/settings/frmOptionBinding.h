#pragma once

#include "base/ErrInfo.h"
#include "settings/SettingsRecords.h"

#include <QAbstractButton>
#include <QComboBox>

class frmOption;

// One row of the options dialog's binding table: a record field, the control that holds
// it and how the two are copied. The rows stand in the order SetOptionInfo walks them, with
// steps between them where the transfer has to act (a picture, a preview) before going on.
// GetOptionInfo and the typed accessors walk the same rows, so the three cannot drift.
struct OptionBinding
{
    enum class Kind {
        Text,    // a field or label text
        Check,   // a check box value 0/1/2
        Options, // option buttons stored one by one, -1 selected and 0 not
        List,    // a list position, -1 for none
        Colour,  // a colour button's colour
        Step,    // no field: an action of the transfer
    };

    Kind kind;
    // The field's address within a file; null for a step.
    const void *(*field)(const mdlIniIoEx::SettingsFile &file);
    // Control to field (GetOptionInfo, the accessors); null for a step.
    void (*store)(const frmOption &dialog, mdlIniIoEx::SettingsFile &file);
    // Field to control (SetOptionInfo); a control may refuse the value.
    ErrInfo (*load)(frmOption &dialog, const mdlIniIoEx::SettingsFile &file);
};

namespace OptionBindings {

// A record field (element Index of an array field) and a control (element Index of a
// control array), as the rows name them: setting<&PanelInfo::SeiriNumColor, 2>,
// control<&frmOption::Command5, 2>.
template <auto Member, int Index = -1> struct Field
{};
template <auto Member, int Index = -1> inline constexpr Field<Member, Index> setting{};
template <auto Member, int Index = -1> struct Control
{};
template <auto Member, int Index = -1> inline constexpr Control<Member, Index> control{};
// Option buttons of one control array, in the order of the stored states.
template <auto Member, int... Indices> struct Buttons
{};
template <auto Member, int... Indices> inline constexpr Buttons<Member, Indices...> buttons{};

template <auto Member, int Index> auto *widget(const frmOption &dialog)
{
    if constexpr (Index < 0)
        return dialog.*Member;
    else
        return (dialog.*Member)[Index];
}

template <auto Member, int Index> const void *address(const mdlIniIoEx::SettingsFile &file)
{
    return &mdlIniIoEx::field<Member, Index>(file);
}

// A list takes a stored position only if it names an entry, or -1 for none.
inline ErrInfo setListIndex(QComboBox *combo, qint16 index)
{
    if (index < -1 || index >= combo->count())
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    combo->setCurrentIndex(index);
    return {};
}

template <auto F, int I, auto C, int J> OptionBinding text(Field<F, I>, Control<C, J>)
{
    return {OptionBinding::Kind::Text, &address<F, I>,
            [](const frmOption &o, mdlIniIoEx::SettingsFile &f) {
                mdlIniIoEx::field<F, I>(f) = widget<C, J>(o)->text();
            },
            [](frmOption &o, const mdlIniIoEx::SettingsFile &f) {
                widget<C, J>(o)->setText(mdlIniIoEx::field<F, I>(f));
                return ErrInfo{};
            }};
}

template <auto F, int I, auto C, int J> OptionBinding check(Field<F, I>, Control<C, J>)
{
    return {OptionBinding::Kind::Check, &address<F, I>,
            [](const frmOption &o, mdlIniIoEx::SettingsFile &f) {
                mdlIniIoEx::field<F, I>(f) = qint16(widget<C, J>(o)->Value());
            },
            [](frmOption &o, const mdlIniIoEx::SettingsFile &f) {
                return widget<C, J>(o)->setValue(mdlIniIoEx::field<F, I>(f));
            }};
}

template <auto F, int I, auto C, int J> OptionBinding list(Field<F, I>, Control<C, J>)
{
    return {OptionBinding::Kind::List, &address<F, I>,
            [](const frmOption &o, mdlIniIoEx::SettingsFile &f) {
                mdlIniIoEx::field<F, I>(f) = qint16(widget<C, J>(o)->currentIndex());
            },
            [](frmOption &o, const mdlIniIoEx::SettingsFile &f) {
                return setListIndex(widget<C, J>(o), mdlIniIoEx::field<F, I>(f));
            }};
}

template <auto F, int I, auto C, int J> OptionBinding colour(Field<F, I>, Control<C, J>)
{
    return {OptionBinding::Kind::Colour, &address<F, I>,
            [](const frmOption &o, mdlIniIoEx::SettingsFile &f) {
                mdlIniIoEx::field<F, I>(f) = widget<C, J>(o)->BackColor();
            },
            [](frmOption &o, const mdlIniIoEx::SettingsFile &f) {
                widget<C, J>(o)->setBackColor(mdlIniIoEx::field<F, I>(f));
                return ErrInfo{};
            }};
}

// Selecting a stored button runs its selection handling and deselects its group;
// deselecting selects no other button, so a stored pair of two zeros selects neither.
template <auto F, int I, auto C, int... J> OptionBinding options(Field<F, I>, Buttons<C, J...>)
{
    return {OptionBinding::Kind::Options, &address<F, I>,
            [](const frmOption &o, mdlIniIoEx::SettingsFile &f) {
                auto &states = mdlIniIoEx::field<F, I>(f);
                static_assert(sizeof...(J) == std::tuple_size_v<std::decay_t<decltype(states)>>);
                std::size_t k = 0;
                ((states[k++] =
                      widget<C, J>(o)->isChecked() ? mdlIniIoEx::OptionOn : mdlIniIoEx::OptionOff),
                 ...);
            },
            [](frmOption &o, const mdlIniIoEx::SettingsFile &f) {
                const auto &states = mdlIniIoEx::field<F, I>(f);
                std::size_t k = 0;
                (widget<C, J>(o)->setChecked(states[k++] != 0), ...);
                return ErrInfo{};
            }};
}

template <auto Action> OptionBinding step()
{
    return {OptionBinding::Kind::Step, nullptr, nullptr,
            [](frmOption &o, const mdlIniIoEx::SettingsFile &) {
                (o.*Action)();
                return ErrInfo{};
            }};
}

} // namespace OptionBindings
