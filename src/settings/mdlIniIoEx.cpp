#include "settings/mdlIniIoEx.h"

#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "base/StaleTemporaries.h"
#include "panel/frmCtl.h"
#include "settings/SettingsCodec.h"
#include "settings/frmOption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace mdlIniIoEx {

namespace {

void showError(Form1 &display, const ErrInfo &e)
{
    ApiLib::MsgBox(&display,
                   QStringLiteral("エラー Code:") + QString::number(e.Number) +
                       QStringLiteral("\r\n内容:") + e.Description,
                   ApiLib::vbOKOnly);
}

ErrInfo readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ErrInfo::raise(ErrNo::PathFileAccessError);
    return readSettingsBytes(file, bytes);
}

ErrInfo writeFile(const QString &path, const QByteArray &bytes)
{
    // Written beside the old file and renamed over it, so that a failure leaves the
    // previous settings whole.
    StaleTemporaries::remove(path);
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk) shows in the count written rather
    // than vanishing in a final flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        return ErrInfo::raise(folder.isDir() && !folder.isWritable() ? ErrNo::PermissionDenied
                                                                     : ErrNo::PathFileAccessError);
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return ErrInfo::raise(ErrNo::DeviceIoError);
    }
    if (!file.commit())
        return ErrInfo::raise(ErrNo::PathFileAccessError);
    return {};
}

} // namespace

SettingsFile &Records()
{
    static SettingsFile records;
    return records;
}

Zelk4Res::CustColorTable &CustColors()
{
    return Records().CustColors;
}

QString ProgramSettingsPath()
{
    return ApiLib::JoinPath(ApiLib::ProgramDir(),
                            ApiLib::ProgramBaseName() + QStringLiteral(".in4"));
}

QString UserSettingsPath()
{
    return ApiLib::JoinPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                            ApiLib::ProgramBaseName() + QStringLiteral(".in4"));
}

QString SettingsFilePath()
{
    const QString user = UserSettingsPath();
    return QFileInfo(user).isFile() ? user : ProgramSettingsPath();
}

void LoadSettings(Form1 &display)
{
    SettingsFile &r = Records();
    r.DegitFormat = {};

    const QString path = SettingsFilePath();
    // No file (or a name that is no file): the defaults stay, without a word.
    if (!QFileInfo(path).isFile())
        return;

    QByteArray bytes;
    if (ErrInfo e = readFile(path, bytes)) {
        showError(display, e);
        return;
    }
    DecodeResult decoded = decodeSettings(bytes);
    if (decoded.error) {
        showError(display, decoded.error);
        return;
    }
    r = std::move(decoded.file);

    const DegitColorInfo &colours = r.DegitColor;
    display.applyDigitFormats(r.DegitFormat);
    display.applyDigitColours(colours.DigitBackColor, colours.DigitBaseForeColor,
                              colours.DigitForeColor);
    display.setFares(QStringLiteral(" "));

    // The strip's font choice of the main text comes with the options below.
    Form1::StripLook look = display.stripLook();
    look.backColor = r.Chimei.ChimeiBackColor;
    look.foreColor = r.Chimei.ChimeiForeColor;
    look.tsugiwaMode = r.Chimei.TsugiwaMode;
    look.tsugiwaColor = r.Chimei.TsugiwaColor;
    look.tsugiwaBold = r.Chimei.TsugiwaBold != 0;
    look.tsugiwaFontMode = r.Chimei.TsugiwaFontMode;
    display.applyStripLook(look);

    if (ErrInfo e = display.options()->SetOptionInfo()) {
        showError(display, e);
        return;
    }
    if (ErrInfo e = display.controlPanel()->SetCtrlDataInfo()) {
        showError(display, e);
        return;
    }
    display.SetFormInfo(r.Form.DisplayLeft, r.Form.DisplayTop);
    display.options()->SetProp();
}

void SaveSettings(Form1 &display)
{
    SettingsFile &r = Records();
    r.DegitFormat = display.digitFormats();
    display.options()->GetOptionInfo();
    display.controlPanel()->GetCtrlDataInfo();
    display.GetFormInfo(r.Form.DisplayLeft, r.Form.DisplayTop);

    const QByteArray bytes = encodeSettings(r);
    const QString path = SettingsFilePath();
    ErrInfo e = writeFile(path, bytes);
    // A folder that cannot be written (no permission, no such folder) sends the file to the
    // user's configuration folder; a failure while writing (a full disk) does not.
    const bool cannotWriteThere =
        e.Number == ErrNo::PermissionDenied || e.Number == ErrNo::PathFileAccessError;
    if (e && cannotWriteThere && path == ProgramSettingsPath()) {
        const QString user = UserSettingsPath();
        if (QDir().mkpath(QFileInfo(user).absolutePath()))
            e = writeFile(user, bytes);
    }
    if (e)
        showError(display, e);
}

} // namespace mdlIniIoEx
