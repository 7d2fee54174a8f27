#pragma once

#include "fare/FareTable.h"

#include <QString>

// Taking a route's fare file into the table: the checks of the reset and their messages.
namespace DataIo {

enum class LoadStatus {
    Ok,
    FileNotFound,
    ZeroCount,
    SectionTooHigh,
    // The rest are shown with the error's own description.
    PathNotFound,
    AccessError,
    Overflow,
    TooManyRows,
    Truncated,
};

struct LoadResult
{
    LoadStatus status = LoadStatus::Ok;
    // What the operator is told; empty when status is Ok.
    QString message;
};

// The message for each refusal, exactly as the operator reads it.
QString loadMessage(LoadStatus status);

// Section text (up to three digits) to the section: 0 or empty gives 1, 301 and above 300.
qint16 sectionFromText(const QString &text);

// The fare file's base name for a route text: its numeric value without leading zeros
// ("00012" gives "12", "" gives "0").
QString routeBaseName(const QString &strKeito);

// Reads the file at path into table for the section table.nKukan, in the order the reset
// checks it: the file must exist (it is only opened for reading, never created), the count
// is taken into nDataCount as soon as it is read, then a count of 0 and a section that is
// not below the count are refused. Only a file whose records are all readable replaces the
// rows and moves nDataPos to the section; every refusal leaves the rows, nRowsHeld and
// nDataPos as they were.
LoadResult LoadFareFile(FareTable &table, const QString &path);

} // namespace DataIo
