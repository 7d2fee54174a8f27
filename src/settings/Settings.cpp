/*
 * Keeps the settings file's records, the board and the voice as three values, and tells listeners
 * through changed which parts a new value altered. An edit through change or changeBoard works on
 * a copy and ends in setFile or setBoard, which compare before they store, so an equal value
 * raises no signal. takeOptions instead writes into the live records row by row through takeRow,
 * then compares them with a copy taken beforehand. In each case the signal follows the store, so a
 * slot already reads the new values.
 */
#include "settings/Settings.h"

#include "settings/DefaultColours.h"

#include <QDate>

#include <algorithm>

using namespace mdlIniIoEx;

namespace {

constexpr std::array<qint16, 2> firstOfTwo{OptionOn, OptionOff};

// Option buttons stored one by one, set in order as the dialog sets them: a selected one
// deselects the others of its group, a deselected one selects no other.
void takeButtons(const qint16 *from, qint16 *into, int count)
{
    // When several states are stored as selected, the last one wins: {-1, -1} taken into {-1, 0}
    // leaves the first alone, then the second deselects it, giving {0, -1}. Stored {0, 0} leaves
    // none selected, which choice() reports as -1.
    for (int k = 0; k < count; ++k) {
        if (from[k] == OptionOff) {
            into[k] = OptionOff;
        } else if (into[k] == OptionOff) {
            for (int other = 0; other < count; ++other)
                into[other] = other == k ? OptionOn : OptionOff;
        }
    }
}

} // namespace

Settings::Settings()
    : m_file(defaults())
{}

SettingsFile Settings::defaults()
{
    // The records start at zero with empty texts, so only fields with another default are set
    // below.
    SettingsFile f;
    f.Panel.SeiriNumAuto = 1;
    f.Panel.SeiriNumColor = DefaultColours::SeiriNum;
    f.Panel.PanelAssign = firstOfTwo;
    for (auto &source : f.Panel.PanelSource)
        source = firstOfTwo;
    f.DegitColor.DigitBackColor = DefaultColours::Digit[0];
    f.DegitColor.DigitBaseForeColor = DefaultColours::Digit[1];
    f.DegitColor.DigitForeColor = DefaultColours::Digit[2];
    f.Chimei.ChimeiBackColor = DefaultColours::Chimei[0];
    f.Chimei.ChimeiForeColor = DefaultColours::Chimei[1];
    f.Chimei.TsugiwaColor = DefaultColours::Chimei[2];
    // The strip's lists choose nothing until the user or a file does.
    f.Chimei.ChimeiFontMode = -1;
    f.Chimei.TsugiwaMode = -1;
    f.Chimei.TsugiwaFontMode = -1;
    f.Sound.StepSoundByColumn = firstOfTwo;
    // The second button is the selected one, so choice() gives 1 and StepSoundSync() is false.
    f.Sound.StepSoundSync = {OptionOff, OptionOn};
    f.Sound.PreAnnounceByFlag = firstOfTwo;
    f.Sound.PreAnnounceSync = firstOfTwo;
    f.Seiriken.SeiriDateMode = {OptionOn, OptionOff, OptionOff};
    // The date is taken once, when the defaults are built, and does not move on at midnight.
    f.Seiriken.SeiriFixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    f.Ctrl.ScrollSpeed = 1;
    return f;
}

Settings::Parts Settings::differences(const SettingsFile &a, const SettingsFile &b)
{
    // A record added to SettingsFile needs its own line here, or its changes would be stored
    // without a signal. Board and Voice are not part of that file; their setters raise those
    // flags.
    Parts parts;
    parts.setFlag(Folders, a.Folder != b.Folder);
    parts.setFlag(PanelPart, a.Panel != b.Panel);
    parts.setFlag(DigitsPart, a.DegitColor != b.DegitColor);
    parts.setFlag(ChimeiPart, a.Chimei != b.Chimei);
    parts.setFlag(Sounds, a.Sound != b.Sound);
    parts.setFlag(SeirikenPart, a.Seiriken != b.Seiriken);
    parts.setFlag(Ctrl, a.Ctrl != b.Ctrl);
    parts.setFlag(Form, a.Form != b.Form);
    parts.setFlag(DigitFormats, a.DegitFormat != b.DegitFormat);
    parts.setFlag(CustColours, a.CustColors != b.CustColors);
    return parts;
}

void Settings::setFile(const SettingsFile &file)
{
    // Must run before the assignment, which overwrites the old values. Colours written in place
    // through custColors() are in m_file already, so they show up here only if the new file
    // differs from them.
    const Parts parts = differences(m_file, file);
    m_file = file;
    if (parts)
        Q_EMIT changed(parts);
}

void Settings::change(const std::function<void(SettingsFile &)> &edit)
{
    SettingsFile edited = m_file;
    edit(edited);
    setFile(edited);
}

void Settings::setBoard(const BoardSettings &board)
{
    if (board == m_board)
        return;
    m_board = board;
    Q_EMIT changed(Board);
}

void Settings::changeBoard(const std::function<void(BoardSettings &)> &edit)
{
    BoardSettings edited = m_board;
    edit(edited);
    setBoard(edited);
}

void Settings::loadBoard(const QString &path)
{
    setBoard(BoardSettings::load(path));
}

void Settings::setVoice(const VoiceParams &voice)
{
    if (voice == m_voice)
        return;
    m_voice = voice;
    Q_EMIT changed(Voice);
}

void Settings::setBoardShape(int fareColumns, int pageSeconds, int fareDigits, int rows)
{
    setBoardShape(fareColumns, pageSeconds, fareDigits, rows, m_board.wideStrip,
                  m_board.hideUnusedCells);
}

void Settings::setBoardShape(int fareColumns, int pageSeconds, int fareDigits, int rows,
                             bool wideStrip, bool hideUnusedCells)
{
    // All values go in through one edit, so listeners get at most one signal for the whole shape.
    changeBoard([=](BoardSettings &b) {
        b.wideStrip = wideStrip;
        b.hideUnusedCells = hideUnusedCells;
        b.fareColumns =
            std::clamp(fareColumns, BoardSettings::MinFareColumns, BoardSettings::MaxFareColumns);
        b.pageSeconds = std::clamp(pageSeconds, 1, BoardSettings::MaxPageSeconds);
        // Anything but 4 becomes 3, so 5 gives 3 and not the nearer 4.
        b.fareDigits = fareDigits == 4 ? 4 : 3;
        b.rows = std::clamp(rows, 1, BoardSettings::MaxRows);
    });
}

ErrInfo Settings::takeRow(const SettingRow &row, const SettingsFile &from, SettingsFile &into)
{
    using Kind = SettingRow::Kind;
    switch (row.kind) {
    case Kind::Line:
        row.in<QString>(into) = row.in<QString>(from).left(LineTextLimit);
        break;
    case Kind::Label:
        row.in<QString>(into) = row.in<QString>(from);
        break;
    case Kind::Check: {
        const qint16 v = row.in<qint16>(from);
        // Refusing before the write leaves the target's earlier value in place.
        if (v < 0 || v > 2)
            return ErrInfo::raise(ErrNo::InvalidPropertyValue);
        row.in<qint16>(into) = v;
        break;
    }
    case Kind::List: {
        const qint16 v = row.in<qint16>(from);
        // With a count of 6, positions -1 to 5 pass and 6 is refused.
        if (v < -1 || v >= row.count)
            return ErrInfo::raise(ErrNo::InvalidPropertyValue);
        row.in<qint16>(into) = v;
        break;
    }
    case Kind::Colour:
        row.in<quint32>(into) = row.in<quint32>(from);
        break;
    case Kind::Options:
        // Passes the address of the group's first state; row.count must match the array's length,
        // as takeButtons indexes that far from it.
        takeButtons(&row.in<qint16>(from), &row.in<qint16>(into), row.count);
        break;
    // A step has no field, so in() must not be called for it.
    case Kind::Step:
        break;
    }
    return {};
}

ErrInfo Settings::takeOptions(const SettingsFile &loaded,
                              const std::function<void(SettingStep)> &atStep)
{
    // Rows change m_file directly, so this copy is the only record of the old values for the
    // comparison at the end.
    const SettingsFile before = m_file;
    ErrInfo refused;
    for (const SettingRow &row : settingRows()) {
        if (row.kind == SettingRow::Kind::Step) {
            if (atStep)
                atStep(row.step);
        } else if ((refused = takeRow(row, loaded, m_file))) {
            break;
        }
    }
    // Reached after a refusal too, so the rows taken before it are still announced.
    if (const Parts parts = differences(before, m_file))
        Q_EMIT changed(parts);
    return refused;
}

QStringList Settings::soundFiles() const
{
    // Lists the sounds of both choices, whichever is selected; names left empty or used twice stay
    // in the list.
    return {RouteSetSound(),     ResetSound(),       StepSound(),        StepSound1(),
            StepSound2(),        StepSound3(),       PreAnnounceSound(), PreAnnounceSound1(),
            PreAnnounceSound2(), PreAnnounceSound3()};
}
