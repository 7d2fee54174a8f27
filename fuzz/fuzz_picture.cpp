// A user panel picture as the backlight loads it, from a real file: BMP, GIF and JPEG by
// content, anything else refused with its error number.

#include "FuzzSupport.h"
#include "panel/Backlight.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QFile::decodeName(FuzzSupport::startApplication(false)) + QStringLiteral("/panel.bmp");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    QImage picture;
    const ErrInfo e = Backlight::LoadPanelPicture(path, picture);
    FuzzSupport::check(bool(e) == picture.isNull(), "a picture exactly when there is no error");
    if (e)
        FuzzSupport::check(e.Number == ErrNo::InvalidPicture ||
                               e.Number == ErrNo::PathFileAccessError,
                           "a damaged picture is 481 (or unreadable)");
    return 0;
}
