// A user panel picture as the backlight loads it, from a real file: BMP, GIF and JPEG by
// content, anything else refused with its error number. The same bytes also go straight to
// each of Qt's three decoders, whatever their first bytes say, so that every input reaches
// all of them and not only the one its magic names.

#include "FuzzSupport.h"
#include "panel/Backlight.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QFile::decodeName(FuzzSupport::startApplication(false)) + QStringLiteral("/panel.bmp");
    QByteArray bytes = FuzzSupport::bytesOf(data, size);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    QImage picture;
    const ErrInfo e = Backlight::LoadPanelPicture(path, picture);
    FuzzSupport::check(bool(e) == picture.isNull(), "a picture exactly when there is no error");
    if (e)
        FuzzSupport::check(e.Number == ErrNo::InvalidPicture ||
                               e.Number == ErrNo::PathFileAccessError,
                           "a damaged picture is 481 (or unreadable)");
    for (const char *format : {"bmp", "gif", "jpeg"}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setDecideFormatFromContent(false);
        const QImage decoded = reader.read();
        FuzzSupport::check(decoded.isNull() || (decoded.width() > 0 && decoded.height() > 0),
                           "a decoded picture has a size");
    }
    return 0;
}
