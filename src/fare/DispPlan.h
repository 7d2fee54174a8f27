#pragma once

#include "fare/FareTable.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// What showing a row puts into the fare cells, what a step moves to and which sound it
// plays: the rules without the widgets, so that they can be checked on their own.
namespace DataIo {

// The information-number settings as the options dialog holds them: a check is on when
// it is 1; a cell is a list position 0..5 (cells 1..6), a column a list position 0..149
// (columns 1..150), -1 when nothing is selected.
struct InfoSettings
{
    int stopOrder = 0;
    int stopOrderCell = -1;
    int countFromZero = 0;
    int seiriNum = 0;
    int seiriNumCell = -1;
    int routeNum = 0;
    int routeNumCell = -1;
    int column = 0;
    int columnIndex = -1;
    int columnCell = -1;
};

// One assignment to a fare cell's value, in the order they are made. The value is a
// number, except for the route number, which is the entered text.
struct CellWrite
{
    int cell = 0; // 1..6
    QVariant value;
    bool operator==(const CellWrite &) const = default;
};

// The late-night fare: -1 stays -1, anything else is doubled. A doubled fare that does not
// fit in 16 bits shows the nearest 16-bit value (32767, or -32768 below).
qint16 nightFare(qint16 fare);

// The writes of row n: the fares of cells nKukan..6 (doubled when nightFare is set), then
// the information numbers in their fixed order (stop order, ticket number, route number,
// data column), each over what was written before. A write whose cell or column is not
// selected is left out.
std::vector<CellWrite> fareCellWrites(const FareRow &row, int n, int nKukan,
                                      const QString &strKeito, bool night,
                                      const InfoSettings &info);
// Its two halves: the fares of columns nKukan..lastColumn, and the information numbers.
std::vector<CellWrite> fareWrites(const FareRow &row, int nKukan, bool night, int lastColumn);
std::vector<CellWrite> infoWrites(const FareRow &row, int n, const QString &strKeito,
                                  const InfoSettings &info);

// What the six cells hold after the writes, given what they held before (index 0 unused).
std::array<QVariant, 7> applyWrites(std::array<QVariant, 7> cells,
                                    const std::vector<CellWrite> &writes);

// The position after a step back (index 0) or forward (index 1) from nDataPos over a table
// holding nRowsHeld rows, or nothing when the step is refused (at the first or last row).
std::optional<qint16> stepPosition(qint16 nDataPos, qint16 nRowsHeld, int index);

// The step-sound settings: byColumn 1 chooses by a data column (column = list position
// 0..149), any other value always plays sound.
struct StepSoundSettings
{
    int byColumn = 0;
    QString sound;
    int column = -1;
    QString sound1;
    QString sound2;
    QString sound3;
};

// The file to play when stepping onto target, or nothing for no sound (a chosen column
// that holds anything but 1, 2 or 3).
std::optional<QString> chooseStepSound(const StepSoundSettings &settings, const FareRow &target);

// The date printed on the ticket, by the date mode of the preview page: 1 = the date held
// since the route was set, 2 = the fixed date (yyyy/mm/dd), anything else = today as
// mm-dd-yyyy.
QString seirikenDate(int seiriDateMode, const QDate &today, const QString &strSeiriDate,
                     const QString &seiriFixedDate);

// The route number the ticket receives: the numeric value of the entered route text
// ("00012" is 12), 0 when it holds no number, held within 32 bits.
qint32 routeNumber(const QString &strKeito);

} // namespace DataIo
