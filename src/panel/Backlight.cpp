/*
 * Serves the backlight switch in two separate ways: it loads a user's picture with checks that run
 * from the file system to the decoder, and it turns an error number into message text. The numbers
 * that loading can raise are among those given a reason in the message.
 */
#include "panel/Backlight.h"

#include "base/ApiLib.h"

#include <QFileInfo>
#include <QImageReader>

namespace Backlight {

ErrInfo LoadPanelPicture(const QString &path, QImage &picture)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ErrInfo::raise(ErrNo::FileNotFound);
    // A folder exists too, so it passes the first check and is stopped here.
    if (!info.isFile() || !info.isReadable())
        return ErrInfo::raise(ErrNo::PathFileAccessError);

    QImageReader reader(path);
    // The content decides, not the name: a GIF named .bmp is still a picture.
    reader.setDecideFormatFromContent(true);
    // The format is empty when the content is not recognised, which fails this test like any other
    // unlisted format.
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "gif" && format != "jpeg")
        return ErrInfo::raise(ErrNo::InvalidPicture);
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        return ErrInfo::raise(reader.error() == QImageReader::DeviceError
                                  ? ErrNo::PathFileAccessError
                                  : ErrNo::InvalidPicture);
    }
    // Assigned only after decoding has succeeded, so a failure leaves the caller's picture alone.
    picture = std::move(loaded);
    return {};
}

QString ErrorMessage(qint32 number)
{
    QString reason;
    switch (number) {
    case ErrNo::OutOfMemory:
    case ErrNo::OutOfStackSpace:
    case ErrNo::InternalError:
        reason =
            QStringLiteral("　内部的なエラーです。クルリカへ報告してください。エラー場所：frmCtl."
                           "Option4_Click()");
        break;
    case ErrNo::FileNotFound:
    case ErrNo::PathFileAccessError:
    case ErrNo::PathNotFound:
        reason = QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case ErrNo::DeviceIoError:
    case ErrNo::DeviceUnavailable:
        reason = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case ErrNo::InvalidPicture:
        reason = QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    // Other numbers get no reason; the message then ends with the code.
    default:
        break;
    }
    return QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(number) + reason;
}

} // namespace Backlight
