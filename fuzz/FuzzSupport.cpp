/*
 * The first call builds the process-wide Qt application; later calls only hand back the folder
 * path it stored.
 */
#include "FuzzSupport.h"

#include "base/ApiLib.h"
#include "base/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace FuzzSupport {

QByteArray startApplication(bool gui)
{
    static QByteArray folder;
    // The first call fixes the application type, so gui is ignored from then on.
    if (QCoreApplication::instance())
        return folder;
    // Qt picks its platform plugin during construction, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Qt's own warnings about damaged pictures would flood the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*=false");
    // Qt keeps references to argc and argv, so they must outlive the application, which is never
    // deleted here.
    static int argc = 1;
    static char name[] = "mirasel-fuzz";
    static char *argv[] = {name, nullptr};
    if (gui)
        new QApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
    ApiLib::InstallFontSubstitutes();
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    // Static, so the folder lasts until normal process exit, when the destructor removes it.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mirasel-fuzz-XXXXXX"));
    folder = QFile::encodeName(dir.path());
    ApiLib::setProgramFilePath(dir.path() + QStringLiteral("/mirasel"));
    return folder;
}

} // namespace FuzzSupport
