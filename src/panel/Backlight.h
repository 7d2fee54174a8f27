#pragma once

#include "base/ErrInfo.h"

#include <QImage>
#include <QString>

// The backlight switch: user panel pictures and the error message of a failed switch.
namespace Backlight {

// Loads a user panel picture (BMP, GIF or JPEG, recognised by its content). A file that
// cannot be found gives FileNotFound, one that cannot be read PathFileAccessError, and one
// whose content is not such a picture (an empty file, a text file named .bmp) gives
// InvalidPicture; picture is left unchanged then.
ErrInfo LoadPanelPicture(const QString &path, QImage &picture);

// The text of the message shown when switching fails with that error number.
QString ErrorMessage(qint32 number);

} // namespace Backlight
