// The dialog's side of the binding table: each row's control found by its designed name,
// and its value copied between the control and a file of records by the row's kind.
#include "settings/frmOption.h"

#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/VbCheckBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using mdlIniIoEx::SettingRow;
using mdlIniIoEx::SettingsFile;
using Kind = SettingRow::Kind;

namespace {

// The row's kind must agree with the class of the control it names: a mismatch gives null, and the
// callers use the result without a check.
template <typename W> W *as(QWidget *w)
{
    W *typed = qobject_cast<W *>(w);
    Q_ASSERT_X(typed, "frmOption", "a binding row names a control of another kind");
    return typed;
}

} // namespace

// The search goes through all descendants by object name, so a control must carry exactly the name
// that the row builds for this index. Rows with one control pass row.index; option rows pass the
// number of each button in turn.
QWidget *frmOption::rowControl(const SettingRow &row, int arrayIndex) const
{
    QWidget *w = findChild<QWidget *>(row.controlName(arrayIndex));
    Q_ASSERT_X(w, "frmOption", "a binding row names no control of the dialog");
    return w;
}

// Copies one control into its field of the file. The type given to in must fit the field behind
// the row: text for lines and labels, qint16 for checks, lists and options, quint32 for colours.
void frmOption::storeRow(const SettingRow &row, SettingsFile &file) const
{
    switch (row.kind) {
    case Kind::Line:
        row.in<QString>(file) = as<QLineEdit>(rowControl(row, row.index))->text();
        break;
    case Kind::Label:
        row.in<QString>(file) = as<QLabel>(rowControl(row, row.index))->text();
        break;
    case Kind::Check:
        row.in<qint16>(file) = qint16(as<VbCheckBox>(rowControl(row, row.index))->Value());
        break;
    case Kind::List:
        // A list without a selection stores -1, which loadRow accepts again.
        row.in<qint16>(file) = qint16(as<QComboBox>(rowControl(row, row.index))->currentIndex());
        break;
    case Kind::Colour:
        row.in<quint32>(file) = as<ColorButton>(rowControl(row, row.index))->BackColor();
        break;
    case Kind::Options: {
        // The field is the first of row.count qint16 values in a row. Position k belongs to the
        // button numbered row.buttons[k], so with two buttons and the second selected, the values
        // become OptionOff, OptionOn.
        qint16 *states = &row.in<qint16>(file);
        for (int k = 0; k < row.count; ++k) {
            const bool on =
                as<OptionButton>(rowControl(row, row.buttons[std::size_t(k)]))->isChecked();
            states[k] = on ? mdlIniIoEx::OptionOn : mdlIniIoEx::OptionOff;
        }
        break;
    }
    case Kind::Step:
        break;
    }
}

// The reverse of storeRow. Only check boxes and lists can refuse a value; the other kinds take
// what the file holds and report no error.
ErrInfo frmOption::loadRow(const SettingRow &row, const SettingsFile &file)
{
    switch (row.kind) {
    case Kind::Line:
        as<QLineEdit>(rowControl(row, row.index))->setText(row.in<QString>(file));
        break;
    case Kind::Label:
        as<QLabel>(rowControl(row, row.index))->setText(row.in<QString>(file));
        break;
    case Kind::Check:
        return as<VbCheckBox>(rowControl(row, row.index))->setValue(row.in<qint16>(file));
    case Kind::List: {
        // A list takes a stored position only if it names an entry, or -1 for none.
        QComboBox *combo = as<QComboBox>(rowControl(row, row.index));
        // Checked before the list is touched, so a refused position leaves the selection as it
        // was. With three entries, -1 to 2 pass and 3 is refused.
        const qint16 index = row.in<qint16>(file);
        if (index < -1 || index >= combo->count())
            return ErrInfo::raise(ErrNo::InvalidPropertyValue);
        combo->setCurrentIndex(index);
        break;
    }
    case Kind::Colour:
        as<ColorButton>(rowControl(row, row.index))->setBackColor(row.in<quint32>(file));
        break;
    case Kind::Options: {
        // Selecting a stored button runs its selection handling and deselects its group;
        // deselecting selects no other button, so a stored pair of two zeros selects
        // neither.
        const qint16 *states = &row.in<qint16>(file);
        for (int k = 0; k < row.count; ++k)
            as<OptionButton>(rowControl(row, row.buttons[std::size_t(k)]))
                ->setChecked(states[k] != 0);
        break;
    }
    case Kind::Step:
        // Steps have no control of their own. They run at their place in the table and see what
        // the rows before them have already put into the controls.
        switch (row.step) {
        case mdlIniIoEx::SettingStep::PreviewColours:
            showPreviewColours();
            break;
        case mdlIniIoEx::SettingStep::Plugin: {
            // The control panel took the stored plugin at start; here it is only described.
            Zelk4Res::PlgInfo info;
            // Works from the text now in the field, so a row that fills this field has to come
            // before this step. The info it fills is not used further.
            describePlugin(txtSeiriPlgDir->text(), info);
            break;
        }
        case mdlIniIoEx::SettingStep::BacklightPicture:
            break;
        }
        break;
    }
    return {};
}

// Applies a single setting: the address picks the row by its place within scratch, the control
// takes the value, and the model then takes what the control holds.
ErrInfo frmOption::loadField(const void *address, const SettingsFile &scratch)
{
    const SettingRow *row = mdlIniIoEx::rowOf(address, scratch);
    Q_ASSERT_X(row, "frmOption::setValue", "a setting without a row in the binding table");
    if (!row)
        return {};
    // A refused value returns before the store, so the model keeps its previous one.
    if (ErrInfo e = loadRow(*row, scratch))
        return e;
    // A label has no edit signal to follow.
    m_settings.change([this, row](SettingsFile &f) { storeRow(*row, f); });
    return {};
}

// To be called once, after the controls exist; a second call would connect each signal again and
// store each edit twice.
void frmOption::followEdits()
{
    for (const SettingRow &row : mdlIniIoEx::settingRows()) {
        // The handler keeps a reference to the row, so the table must outlive the connections.
        // While SetOptionInfo fills the controls, their signals store nothing, because it stores
        // all rows together at the end.
        const auto store = [this, &row] {
            if (!m_showing)
                m_settings.change([this, &row](SettingsFile &f) { storeRow(row, f); });
        };
        switch (row.kind) {
        case Kind::Line:
            connect(as<QLineEdit>(rowControl(row, row.index)), &QLineEdit::textChanged, this,
                    store);
            break;
        case Kind::Check:
            connect(as<VbCheckBox>(rowControl(row, row.index)), &QCheckBox::stateChanged, this,
                    store);
            break;
        case Kind::List:
            connect(as<QComboBox>(rowControl(row, row.index)), &QComboBox::currentIndexChanged,
                    this, store);
            break;
        case Kind::Colour:
            connect(as<ColorButton>(rowControl(row, row.index)), &ColorButton::backColorChanged,
                    this, store);
            break;
        // Each toggle stores the whole group. Changing the selection toggles two buttons, and the
        // store after the second one leaves the final states in the model.
        case Kind::Options:
            for (int k = 0; k < row.count; ++k)
                connect(as<OptionButton>(rowControl(row, row.buttons[std::size_t(k)])),
                        &QAbstractButton::toggled, this, store);
            break;
        case Kind::Label: // set only by the date picker, which stores it
        case Kind::Step:
            break;
        }
    }
}

void frmOption::GetOptionInfo()
{
    m_settings.change([this](SettingsFile &f) {
        for (const SettingRow &row : mdlIniIoEx::settingRows())
            storeRow(row, f);
    });
}

ErrInfo frmOption::SetOptionInfo(const SettingsFile &file)
{
    // Keeps the handlers of followEdits from writing half-loaded states into the model; it must be
    // cleared on each way out of the loop.
    m_showing = true;
    ErrInfo refused;
    for (const SettingRow &row : mdlIniIoEx::settingRows()) {
        // Stops at the first refusal: rows before it show the new values, rows after it keep what
        // their controls held. The error goes to the caller once the model matches the controls.
        if ((refused = loadRow(row, file)))
            break;
    }
    m_showing = false;
    // What the controls took is what the model holds.
    GetOptionInfo();
    return refused;
}

void frmOption::showSettings()
{
    // A copy, since SetOptionInfo writes to the model while its argument is still in use.
    const SettingsFile file = m_settings.file();
    SetOptionInfo(file);
    showBoardShape();
}
