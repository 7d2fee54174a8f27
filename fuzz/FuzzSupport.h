#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: the input as bytes, a check that stops the run with a
// message (a finding for libFuzzer, a failed test when replayed), and the offscreen
// application that the targets drawing or loading through Qt need.
namespace FuzzSupport {

inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Creates the QApplication once, offscreen with SDL's dummy audio driver, message boxes
// answered at once, and the program's folder in a private temporary folder (returned).
// gui false makes a QCoreApplication instead.
QByteArray startApplication(bool gui);

} // namespace FuzzSupport
