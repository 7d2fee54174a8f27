#pragma once

#include "fare/FareTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// What the route editor needs of the board: to show a route being edited without saving
// it, and to learn how the board is built. The control panel implements it.
class EditorBoard
{
public:
    virtual ~EditorBoard() = default;
    // Shows the rows of route keito on the board at stop (1-based), as a reset would
    // without its lamp test; stepping from the panel then goes through these rows, and the
    // tape through these announcements (the bytes of Ktp.csv and readings.csv; none when
    // tape is empty).
    virtual void showEditedRoute(const QString &keito, const std::vector<DataIo::FareRow> &rows,
                                 int stop, const QByteArray &tape, const QByteArray &readings) = 0;
    // The edited rows leave the board: the route set before comes back, unless a route was
    // set since.
    virtual void endEditedRoute() = 0;
    // The highest fare the board's cells show (999 for three digits).
    virtual int boardMaxFare() const = 0;
    // The data column the settings show as an information number, then the one they choose
    // the step sound by (0 for none).
    virtual QList<int> boardInfoColumns() const = 0;
};
