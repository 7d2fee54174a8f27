#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// A small JSON reader for ticket plugins. Unlike QJsonDocument it remembers where every
// value and key stands, so a plugin author is told the line and column of each fault, and
// it refuses what a plugin must not contain: bytes that are not UTF-8, duplicate keys,
// nesting deeper than a plugin ever needs, more members than a plugin ever needs. After a
// syntax fault it carries on at the next ',' or closing bracket, so one run names every
// fault it can. Its work is linear in the document's size.
namespace Zelk4Res {

struct JsonMember;

struct JsonValue
{
    // Invalid: a value that could not be read; its fault is already reported.
    enum class Kind { Null, Bool, Number, String, Array, Object, Invalid };
    Kind kind = Kind::Null;
    // Byte offset of the value's first character in the document.
    qsizetype offset = 0;
    bool boolean = false;
    // A number written without fraction or exponent...
    bool integral = false;
    // ...whose value fits in 64 bits.
    bool isInteger = false;
    qint64 integer = 0;
    QString string;
    std::vector<JsonValue> array;
    std::vector<JsonMember> object;

    const JsonValue *member(QAnyStringView key) const;
};

struct JsonMember
{
    QString key;
    qsizetype keyOffset = 0;
    JsonValue value;
};

struct JsonError
{
    qsizetype offset = 0;
    QString reason;
};

// Nesting deeper than this is refused (a plugin needs four levels).
constexpr int JsonMaxDepth = 16;
// Members of one object, values of one array and values of the whole document beyond
// these are refused and not kept: a plugin needs a few dozen keys per object, 500 items,
// some ten thousand values in all.
constexpr int JsonMaxMembers = 64;
constexpr int JsonMaxArrayLength = 1000;
constexpr int JsonMaxValues = 40000;
// The reader stops collecting faults after this many.
constexpr int JsonMaxErrors = 100;

// Reads one JSON value filling the whole document (white space around it allowed, a
// leading UTF-8 byte order mark skipped). Every fault met goes to errors, in the order
// met; the value read is returned with the parts that could not be read marked Invalid.
JsonValue readJson(QByteArrayView document, std::vector<JsonError> &errors);

// Line and column (both from 1; the column counts characters, not bytes, and a leading
// byte order mark is not one) of a byte offset in the document.
struct TextPosition
{
    int line = 1;
    int column = 1;
};

// The positions of many offsets, given in increasing order, in one pass.
std::vector<TextPosition> textPositions(QByteArrayView document,
                                        const std::vector<qsizetype> &sortedOffsets);

// Byte offset in the document of the character at index (in UTF-16 units of the decoded
// text) of the JSON text whose opening quote stands at stringOffset.
qsizetype jsonTextCharOffset(QByteArrayView document, qsizetype stringOffset, qsizetype index);

} // namespace Zelk4Res
