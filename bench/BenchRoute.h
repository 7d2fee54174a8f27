#pragma once

#include "base/ApiLib.h"
#include "base/MsgBox.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

// A full-size fare file for the benchmarks: 301 stops with Japanese names of 10 to 24
// characters (every other one long enough to scroll) and every column used.
inline void put16(QByteArray &out, int v)
{
    const auto u = static_cast<quint16>(static_cast<qint16>(v));
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
}

inline QByteArray fullRoute()
{
    QByteArray f;
    put16(f, 301);
    for (int e = 1; e <= 301; ++e) {
        const QByteArray name =
            ApiLib::toSjis(QStringLiteral("市立総合医療センター前%1").arg(e).repeated(1 + e % 2));
        put16(f, int(name.size()));
        f += name;
        put16(f, e);
        for (int k = 1; k <= 150; ++k)
            put16(f, 170 + 10 * ((e + k) % 40));
    }
    return f;
}

// Sixty stops with names short enough not to scroll, stop e issuing ticket e; every ticket
// issued pays 180 + 10 per stop ridden, thirteen times that at every stop a multiple of
// bigEvery (none when 0), so that some fares outgrow their cells.
inline QByteArray shortNamesRoute(int bigEvery = 0)
{
    QByteArray f;
    put16(f, 60);
    for (int e = 1; e <= 60; ++e) {
        const QByteArray name = ApiLib::toSjis(QStringLiteral("駅%1").arg(e));
        put16(f, int(name.size()));
        f += name;
        put16(f, e);
        const int times = bigEvery > 0 && e % bigEvery == 0 ? 13 : 1;
        for (int k = 1; k <= 150; ++k)
            put16(f, k <= e ? 180 + 10 * (e - k) * times : 0);
    }
    return f;
}

// The program as a benchmark runs it: its files in dir, the font names mapped, pauses
// skipped, messages printed instead of shown.
inline void prepareBenchHooks(const QTemporaryDir &dir)
{
    ApiLib::setProgramFilePath(dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setSleepHook([](int) {});
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &call) {
        std::fprintf(stderr, "message: %s\n", qPrintable(call.prompt));
        return int(ApiLib::vbOK);
    });
}

// The same, and the full route as 1.hy3 there.
inline bool prepareBenchProgram(const QTemporaryDir &dir)
{
    prepareBenchHooks(dir);
    QFile f(dir.filePath(QStringLiteral("1.hy3")));
    return f.open(QIODevice::WriteOnly) && f.write(fullRoute()) > 0;
}
