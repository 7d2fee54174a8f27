#pragma once

#include "settings/mdlIniIoEx.h"

#include <QProcess>
#include <QString>

// Writes the program's settings file as mirasel-sample-settings makes it for the bundled
// samples (the preview on, with the full ticket and its two NW-7 codes). Empty when it was
// written, otherwise what went wrong.
inline QString writeSampleSettings()
{
    QProcess tool;
    tool.start(
        QStringLiteral(SAMPLE_SETTINGS_TOOL),
        {QStringLiteral("--samples"), QStringLiteral(SAMPLES_DIR), mdlIniIoEx::SettingsFilePath()});
    if (!tool.waitForFinished(30000))
        return QStringLiteral("mirasel-sample-settings did not finish");
    if (tool.exitCode() != 0)
        return QStringLiteral("mirasel-sample-settings ended with %1").arg(tool.exitCode());
    return {};
}
