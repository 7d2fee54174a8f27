// The whole settings load over any bytes: the file beside the program is read and pushed
// into the real windows (digits, strip, options dialog, control panel, positions), with
// every message box answered at once. Nothing may crash, hang or run out of bounds.

#include "FuzzSupport.h"
#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "settings/mdlIniIoEx.h"

#include <QFile>

namespace {

Form1 *display()
{
    static Form1 *form = [] {
        auto *f = new Form1;
        f->startUp();
        return f;
    }();
    return form;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(true);
    display();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QFile file(mdlIniIoEx::SettingsFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    mdlIniIoEx::LoadSettings(*display());
    return 0;
}
