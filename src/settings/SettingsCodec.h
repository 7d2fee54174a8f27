#pragma once

#include "base/ErrInfo.h"
#include "settings/SettingsRecords.h"

#include <QByteArray>
#include <QIODevice>

// The settings file as bytes: no header, little-endian numbers, texts as a 16-bit byte
// count followed by their Shift-JIS bytes.
namespace mdlIniIoEx {

// The size of a file whose texts are all empty.
constexpr qsizetype EmptySettingsFileSize = 284;
// The texts of a file, each at most a 16-bit count of bytes long.
constexpr qsizetype SettingsTextCount = 17;
// The largest file that can hold anything: every text at its longest. Bytes after it are
// never read, as bytes after the last piece are ignored anyway.
constexpr qsizetype LargestSettingsFileSize = EmptySettingsFileSize + SettingsTextCount * 0xFFFF;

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

// Reads at most LargestSettingsFileSize bytes of an open file, however large it is.
// DeviceIoError when reading fails.
ErrInfo readSettingsBytes(QIODevice &device, QByteArray &bytes);

} // namespace mdlIniIoEx
