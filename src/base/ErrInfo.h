#pragma once

#include <QString>

// A run-time error as the program reports it to the user: a number and a description.
// Operations that can be refused return one; Number 0 means no error.
struct ErrInfo
{
    qint32 Number = 0;
    QString Description;

    explicit operator bool() const { return Number != 0; }

    // The error with its standard description.
    static ErrInfo raise(qint32 number);
};

// The program's error numbers (the classic run-time numbers the messages show).
namespace ErrNo {
constexpr qint32 OutOfMemory = 7;
constexpr qint32 OutOfStackSpace = 28;
constexpr qint32 InternalError = 51;
constexpr qint32 FileNotFound = 53;
constexpr qint32 DeviceIoError = 57;
constexpr qint32 DiskFull = 61;
constexpr qint32 InputPastEndOfFile = 62;
constexpr qint32 DeviceUnavailable = 68;
constexpr qint32 PermissionDenied = 70;
constexpr qint32 PathFileAccessError = 75;
constexpr qint32 PathNotFound = 76;
constexpr qint32 InvalidPropertyValue = 380;
constexpr qint32 InvalidPicture = 481;
} // namespace ErrNo

// The description shown for an error number; an unknown number gives a generic text.
QString ErrorDescription(qint32 number);
