#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// A small JSON reader for ticket plugins. Unlike QJsonDocument it remembers where every
// value and key stands, so a plugin author is told the line and column of each fault, and
// it refuses what a plugin must not contain: bytes that are not UTF-8, duplicate keys,
// nesting deeper than a plugin ever needs. Nothing is allocated beyond the values read.
namespace Zelk4Res {

struct JsonMember;

struct JsonValue
{
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    // Byte offset of the value's first character in the document.
    qsizetype offset = 0;
    bool boolean = false;
    // A number written without fraction or exponent whose value fits in 64 bits.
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

// Reads one JSON value filling the whole document (white space around it allowed, a
// leading UTF-8 byte order mark skipped). On a fault, returns nothing and sets error to
// the first fault met.
std::optional<JsonValue> readJson(QByteArrayView document, JsonError &error);

// Line and column (both from 1; the column counts characters, not bytes) of a byte
// offset in the document.
struct TextPosition
{
    int line = 1;
    int column = 1;
};
TextPosition textPosition(QByteArrayView document, qsizetype offset);

} // namespace Zelk4Res
