#pragma once

#include "fare/FareTable.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The fare data file <route>.hy3: a signed 16-bit little-endian record count N, then N
// records of [16-bit name length L][L bytes of Shift-JIS name][16-bit ticket number]
// [150 x 16-bit columns], nothing else.
namespace DataIo {

enum class Hy3Status {
    Ok,
    // Fewer than the two bytes of the count (an empty file reads as a count of 0).
    NoCount,
    // The count says more records than the table can hold.
    TooManyRows,
    // The bytes end inside a record (its name length points past the end, or its numbers
    // are cut off).
    Truncated,
};

struct Hy3Data
{
    Hy3Status status = Hy3Status::Ok;
    // The count as stored; only meaningful when status is not NoCount.
    qint16 count = 0;
    // The records read, in file order (all N of them when status is Ok).
    std::vector<FareRow> rows;
    // For Truncated: the record (1-based) that could not be read whole.
    int failedRecord = 0;
};

// Bytes of one record with a name of nameLength bytes.
constexpr qsizetype hy3RecordSize(qsizetype nameLength)
{
    return 2 + nameLength + 2 + 2 * ColumnCount;
}
// The largest file the table could ever take in: 301 records with names of 65535 bytes.
constexpr qsizetype Hy3MaxUsefulSize = 2 + MaxRows * hy3RecordSize(65535);

// Reads the whole file image. A count of 0 or below reads no records and is Ok: what such
// a count means is the loader's business. Bytes after the last record are ignored.
Hy3Data readHy3(QByteArrayView bytes);

// Only the record count: nothing of the records is looked at.
bool readHy3Count(QByteArrayView bytes, qint16 &count);

} // namespace DataIo
