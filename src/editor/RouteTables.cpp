/*
 * Shows the route held by the sink as three Qt tables: stops, fares and announcements. The models
 * keep no copy of it: data() reads through m_sink on every call, and setData() hands the sink a
 * named change to run instead of writing to the route itself. The only state here is the last
 * announced table size, which refresh() compares with the current one, so refresh() has to follow
 * each change of the route or the views keep showing old values. Problems found by validation
 * reach the cells as a background colour and a tooltip.
 */
#include "editor/RouteTables.h"

#include "fare/DispPlan.h"

#include <QBrush>
#include <QColor>

namespace {

// Cell backgrounds. ErrorColour also marks a night fare above the sink's maximum, and
// NotIssuedColour a fare cell whose ticket has not been issued before that stop.
const QColor ErrorColour(0xFF, 0xB0, 0xB0);
const QColor WarningColour(0xFF, 0xF0, 0xA0);
const QColor NotIssuedColour(0xE4, 0xE4, 0xE4);

// Text for display only; a value outside 1 to 3 appears as its bare number, so it stays visible in
// the table.
QString stepSoundName(int v)
{
    switch (v) {
    case 1:
        return QStringLiteral("1 通常");
    case 2:
        return QStringLiteral("2 乗換");
    case 3:
        return QStringLiteral("3 終点");
    default:
        return QString::number(v);
    }
}

} // namespace

RouteTableModel::RouteTableModel(RouteEditSink &sink, QObject *parent)
    : QAbstractTableModel(parent)
    , m_sink(sink)
{}

// A change of size resets the model, which makes views drop their selection and current cell. With
// the size unchanged only the contents are announced, so the selection survives an ordinary edit.
void RouteTableModel::refresh()
{
    const std::pair<int, int> now = shape();
    if (now != m_shape) {
        beginResetModel();
        m_shape = now;
        endResetModel();
        return;
    }
    // An empty table has no corner cells to name, hence the guard.
    if (now.first > 0 && now.second > 0)
        Q_EMIT dataChanged(index(0, 0), index(now.first - 1, now.second - 1));
    // Row headers need their own signal because dataChanged covers cells only, and the fares table
    // writes the stop's name and ticket number into its row headers.
    Q_EMIT headerDataChanged(Qt::Vertical, 0, std::max(0, now.first - 1));
}

const RouteDoc::Problem *RouteTableModel::problemAt(RouteDoc::Place place, int index,
                                                    int column) const
{
    return m_sink.problemAt(place, index, column);
}

// A null problem gives an empty value, so callers can pass the result of problemAt() straight in.
QVariant RouteTableModel::problemRole(const RouteDoc::Problem *p, int role) const
{
    if (!p)
        return {};
    if (role == Qt::BackgroundRole)
        return QBrush(p->error ? ErrorColour : WarningColour);
    if (role == Qt::ToolTipRole)
        return p->text;
    return {};
}

// Stops

std::pair<int, int> StopsModel::shape() const
{
    // With two information columns and ride data this is 3 + 2 + 2 = 7 columns; without ride data
    // it is 5.
    return {m_sink.route().stopCount(),
            FirstInfo + int(m_sink.infoColumns().size()) + rideColumns()};
}

// The two columns are the approach announcement and the arrival time; they exist only while the
// route has ride data.
int StopsModel::rideColumns() const
{
    return m_sink.route().ride ? 2 : 0;
}

int StopsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_sink.route().stopCount();
}

int StopsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shape().second;
}

QVariant StopsModel::data(const QModelIndex &index, int role) const
{
    const RouteDoc::Route &r = m_sink.route();
    if (!index.isValid() || index.row() >= r.stopCount())
        return {};
    const DataIo::FareRow &row = r.stops[std::size_t(index.row())].row;
    const QList<int> info = m_sink.infoColumns();
    const int c = index.column();
    // First column after the information columns. With two of those it is 5: columns 3 and 4 are
    // information, 5 the approach announcement, 6 the arrival.
    const int infoEnd = FirstInfo + int(info.size());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (c == Name)
            return row.strChimei;
        // The reading is looked up by the written name, not by row, so stops written alike show
        // the same reading.
        if (c == Reading)
            return r.readingOf(row.strChimei);
        if (c == Ticket)
            return int(row.nSeiriNum);
        if (c < infoEnd) {
            // The sound's name is for display only; the edit role gets the plain number, which is
            // the form setData() converts back.
            const int v = row.nCol(info[c - FirstInfo]);
            return role == Qt::DisplayRole && m_sink.isStepSoundColumn(info[c - FirstInfo])
                       ? QVariant(stepSoundName(v))
                       : QVariant(v);
        }
        // The ride data can hold fewer stops than the route, and a trip fewer arrivals; rows
        // beyond them stay blank.
        if (r.ride && std::size_t(index.row()) < r.ride->stops.size()) {
            const RideFile::Stop &s = r.ride->stops[std::size_t(index.row())];
            // Without an approach text of its own, the stop shows the one built from its reading,
            // or from its written name when it has no reading.
            if (c == infoEnd)
                return s.approach.isEmpty()
                           ? RideFile::approachText(
                                 r.readingOf(s.name).isEmpty() ? s.name : r.readingOf(s.name))
                           : s.approach;
            // Arrivals come from the first trip alone, as the column's heading says.
            if (!r.ride->trips.empty()) {
                const RideFile::Trip &t = r.ride->trips.front();
                if (std::size_t(index.row()) < t.arrival.size())
                    return RideFile::formatTime(t.arrival[std::size_t(index.row())]);
            }
        }
        return {};
    }
    if (c == Name)
        return problemRole(problemAt(RouteDoc::Place::Stop, index.row(), -1), role);
    // Grey text marks the ride columns, which flags() leaves read-only.
    if (c >= infoEnd && role == Qt::ForegroundRole)
        return QBrush(Qt::darkGray);
    return {};
}

QVariant StopsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const QList<int> info = m_sink.infoColumns();
    const int infoEnd = FirstInfo + int(info.size());
    if (section == Name)
        return QStringLiteral("停留所名");
    if (section == Reading)
        return QStringLiteral("読み");
    if (section == Ticket)
        return QStringLiteral("整理券番号");
    // The number is the data column of the fare row, not the position in this table; the meaning
    // follows directly, as in "列101 情報番号".
    if (section < infoEnd)
        return QStringLiteral("列%1%2")
            .arg(info[section - FirstInfo])
            .arg(m_sink.columnMeaning(info[section - FirstInfo]));
    if (section == infoEnd)
        return QStringLiteral("接近放送（運行データ）");
    return QStringLiteral("到着（始発便）");
}

Qt::ItemFlags StopsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() < FirstInfo + int(m_sink.infoColumns().size()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Returns true once an edit has been handed to the sink. The changes capture copies of the row and
// the new value, never the model index, and work on the route passed to them.
bool StopsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int stop = index.row();
    const int c = index.column();
    const QList<int> info = m_sink.infoColumns();
    if (c == Name) {
        const QString name = value.toString();
        // Closing the cell editor without altering the name must not leave an empty step on the
        // undo stack.
        if (name == m_sink.route().stops[std::size_t(stop)].row.strChimei)
            return false;
        m_sink.edit(QStringLiteral("停留所名"), [=](RouteDoc::Route &r) {
            RouteDoc::renameStop(r, stop, name);
            return true;
        });
        return true;
    }
    if (c == Reading) {
        // Readings are stored under the written name, so it is taken from the route before the
        // edit. Surrounding spaces are dropped before the comparison, so adding only spaces
        // changes nothing.
        const QString written = m_sink.route().stops[std::size_t(stop)].row.strChimei;
        const QString spoken = value.toString().trimmed();
        if (spoken == m_sink.route().readingOf(written))
            return false;
        m_sink.edit(QStringLiteral("読み"), [=](RouteDoc::Route &r) {
            RouteDoc::setReading(r, written, spoken);
            return true;
        });
        return true;
    }
    // The remaining editable columns hold 16-bit numbers; input that does not convert is refused
    // before any edit is made.
    qint16 v = 0;
    if (!DataIo::toInt16(value, v))
        return false;
    if (c == Ticket) {
        m_sink.edit(QStringLiteral("整理券番号"), [=](RouteDoc::Route &r) {
            RouteDoc::setTicket(r, stop, v);
            return true;
        });
        return true;
    }
    // Ride columns fail this test and fall through to the refusal below. The change keeps the data
    // column number itself, so it does not depend on the list of information columns staying the
    // same.
    if (c - FirstInfo < int(info.size())) {
        const int column = info[c - FirstInfo];
        m_sink.edit(QStringLiteral("列%1").arg(column), [=](RouteDoc::Route &r) {
            RouteDoc::setColumn(r, stop, column, v);
            return true;
        });
        return true;
    }
    return false;
}

// Fares

std::pair<int, int> FaresModel::shape() const
{
    return {m_sink.route().stopCount(), m_sink.route().fareColumns};
}

int FaresModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sink.route().stopCount();
}

int FaresModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sink.route().fareColumns;
}

QVariant FaresModel::data(const QModelIndex &index, int role) const
{
    const RouteDoc::Route &r = m_sink.route();
    if (!index.isValid() || index.row() >= r.stopCount())
        return {};
    // Table columns count from 0 and data columns from 1: the leftmost table column is data column
    // 1.
    const int column = index.column() + 1;
    const qint16 fare = r.stops[std::size_t(index.row())].row.nCol(column);
    const bool night = m_sink.nightView();
    // Doubling stops at the 16-bit limit, so 20000 shows as 32767, and -1 stays -1.
    const qint16 shown = night ? DataIo::nightFare(fare) : fare;
    switch (role) {
    case Qt::DisplayRole:
        // A zero fare is drawn blank. The edit role returns the stored day fare even in night
        // view.
        return fare == 0 ? QVariant() : QVariant(int(shown));
    case Qt::EditRole:
        return int(fare);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ToolTipRole: {
        // Tested before the validation problems, so it wins over them. With a maximum of 9999, a
        // day fare of 5000 is marked in night view because it shows as 10000.
        if (night && shown > m_sink.maxFare())
            return role == Qt::ToolTipRole
                       ? QVariant(
                             QStringLiteral("深夜料金 %1 円は盤の桁数で表示できません").arg(shown))
                       : QVariant(QBrush(ErrorColour));
        if (const RouteDoc::Problem *p = problemAt(RouteDoc::Place::Fare, index.row(), column))
            return problemRole(p, role);
        // A ticket has a fare only after the stop that issues it. If the issuing stop has index 2,
        // rows 0 to 2 are grey and row 3 is the first with a normal background. A problem's
        // colour, chosen above, takes precedence.
        const int issuer = r.issuingStop(r.ticketOfColumn(column));
        if (role == Qt::BackgroundRole && (issuer < 0 || issuer >= index.row()))
            return QBrush(NotIssuedColour);
        return {};
    }
    default:
        return {};
    }
}

QVariant FaresModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const RouteDoc::Route &r = m_sink.route();
    if (orientation == Qt::Horizontal)
        return QStringLiteral("整理券 %1").arg(r.ticketOfColumn(section + 1));
    // A view may still ask for a row that the route has just lost, before refresh() announces the
    // new size.
    if (section < r.stopCount()) {
        const DataIo::FareRow &row = r.stops[std::size_t(section)].row;
        return QStringLiteral("%1 %2 [%3]").arg(section + 1).arg(row.strChimei).arg(row.nSeiriNum);
    }
    return {};
}

Qt::ItemFlags FaresModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Night view shows doubled fares while an edit stores the day fare, so typing is allowed in
    // day view only.
    if (!m_sink.nightView())
        f |= Qt::ItemIsEditable;
    return f;
}

bool FaresModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    qint16 v = 0;
    // Clearing a cell stores 0, which data() draws blank again.
    const QVariant text = value.toString().trimmed().isEmpty() ? QVariant(0) : value;
    if (!DataIo::toInt16(text, v))
        return false;
    const int stop = index.row();
    const int column = index.column() + 1;
    // Retyping the same fare makes no undo step.
    if (m_sink.route().stops[std::size_t(stop)].row.nCol(column) == v)
        return false;
    m_sink.edit(QStringLiteral("運賃"), [=](RouteDoc::Route &r) {
        RouteDoc::setColumn(r, stop, column, v);
        return true;
    });
    return true;
}

// Tape

std::pair<int, int> TapeModel::shape() const
{
    return {int(m_sink.route().tape.size()), 4};
}

int TapeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sink.route().tape.size());
}

int TapeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TapeModel::data(const QModelIndex &index, int role) const
{
    const RouteDoc::Route &r = m_sink.route();
    if (!index.isValid() || index.row() >= int(r.tape.size()))
        return {};
    const mdlM_Tape::TapeRec &rec = r.tape[std::size_t(index.row())].rec;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case StopColumn: {
            // The stop is worked out from the entry's position, not stored in the record; entries
            // past the last stop show a blank.
            const int stop = r.stopOfTapeEntry(index.row());
            return stop < r.stopCount() ? QVariant(QStringLiteral("%1 %2").arg(stop + 1).arg(
                                              r.stops[std::size_t(stop)].row.strChimei))
                                        : QVariant();
        }
        case Text:
            return rec.strTapeText;
        case Step:
            return int(rec.nStep);
        case Chime:
            return int(rec.nSnd);
        default:
            return {};
        }
    }
    if (index.column() == Text)
        return problemRole(problemAt(RouteDoc::Place::Tape, index.row(), -1), role);
    if (index.column() == StopColumn && role == Qt::ForegroundRole)
        return QBrush(Qt::darkGray);
    return {};
}

QVariant TapeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case StopColumn:
        return QStringLiteral("停留所");
    case Text:
        return QStringLiteral("放送文");
    case Step:
        return QStringLiteral("送り");
    case Chime:
        return QStringLiteral("チャイム");
    default:
        return {};
    }
}

Qt::ItemFlags TapeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The stop column is derived from the other entries, so it has nothing of its own to edit.
    if (index.column() != StopColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TapeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int entry = index.row();
    // One field of a copy is changed and the whole record is then replaced, so the other fields
    // keep their values.
    mdlM_Tape::TapeRec rec = m_sink.route().tape[std::size_t(entry)].rec;
    if (index.column() == Text) {
        rec.strTapeText = value.toString();
    } else {
        // This branch relies on flags() keeping the stop column out of editing: whatever is not
        // Text or Step is stored as the chime.
        qint16 v = 0;
        if (!DataIo::toInt16(value, v))
            return false;
        (index.column() == Step ? rec.nStep : rec.nSnd) = v;
    }
    m_sink.edit(QStringLiteral("放送"), [=](RouteDoc::Route &r) {
        RouteDoc::setTapeEntry(r, entry, rec);
        return true;
    });
    return true;
}
