#pragma once

#include "base/ErrInfo.h"
#include "settings/SettingsRecords.h"

#include <QByteArray>

// The settings file as bytes: no header, little-endian numbers, texts as a 16-bit byte
// count followed by their Shift-JIS bytes.
namespace mdlIniIoEx {

// The size of a file whose texts are all empty.
constexpr qsizetype EmptySettingsFileSize = 284;

struct DecodeResult
{
    SettingsFile file;
    ErrInfo error; // Number 0 when the whole file was read
};

// The eleven pieces in file order, with the entry count 6 before the digit formats. A text
// longer than a 16-bit count can hold is cut at the last whole character that fits.
QByteArray encodeSettings(const SettingsFile &file);

// Reads the eleven pieces in file order; the entry count is read and ignored, six digit
// formats are always read. Bytes after the last piece are ignored. A file that ends
// before the last piece gives ErrNo::InputPastEndOfFile and nothing of it is used.
DecodeResult decodeSettings(const QByteArray &bytes);

} // namespace mdlIniIoEx
