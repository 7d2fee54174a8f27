// Saves the settings over and over, for the kill test of scripts/bad-input.sh: the
// program's real windows and SaveSettings, with the program's folder given as the first
// argument. Every save alternates between two states that differ in length, so a file
// cut anywhere differs from both.
//
//   mirasel-save-loop <folder> expected   writes a.in4 and b.in4, the two whole files
//   mirasel-save-loop <folder> once       one save (state A)
//   mirasel-save-loop <folder> loop       saves A, B, A, ... until killed
//
// With "voice" or "board" after the mode, the same for the voice file (mirasel-voice.ini;
// a.ini, b.ini) or the board file (mirasel.board.ini), saved as the program saves them.

#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "settings/BoardSettings.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/VoiceParams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <cstdio>

namespace {

void setState(Form1 &display, bool b)
{
    display.options()
        ->findChild<QLineEdit *>(QStringLiteral("Text2(0)"))
        ->setText(b ? QStringLiteral("/home/運賃データ/長い名前の路線") : QStringLiteral("/data"));
}

} // namespace

// The small files beside the settings: two states of different lengths.
int smallFileLoop(const QString &folder, const QByteArray &mode, bool voice)
{
    const QDir dir(folder);
    const QString path = dir.filePath(voice ? QStringLiteral("mirasel-voice.ini")
                                            : QStringLiteral("mirasel.board.ini"));
    const auto save = [&](bool b) {
        if (voice) {
            VoiceParams p;
            p.voicePath = b ? QStringLiteral("/usr/share/hts-voice/長い名前の声/voice.htsvoice")
                            : QStringLiteral("/v");
            p.speed = b ? 1.5 : 1.0;
            return p.save(path);
        }
        BoardSettings s;
        s.zoom = b ? 3 : 1;
        s.recordFolder = b ? QStringLiteral("/home/録画/長い名前のフォルダ") : QString();
        return s.save(path);
    };
    if (mode == "expected") {
        for (const bool b : {false, true}) {
            if (!save(b))
                return 1;
            const QString copy =
                dir.filePath(b ? QStringLiteral("b.ini") : QStringLiteral("a.ini"));
            QFile::remove(copy);
            if (!QFile::copy(path, copy))
                return 1;
        }
        return 0;
    }
    if (mode == "once")
        return save(false) ? 0 : 1;
    for (bool b = false;; b = !b)
        save(b);
}

int main(int argc, char *argv[])
{
    if (argc == 4) {
        QCoreApplication app(argc, argv);
        return smallFileLoop(QFile::decodeName(argv[1]), argv[2],
                             QByteArrayView(argv[3]) == "voice");
    }
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const QString folder = QFile::decodeName(argv[1]);
    const QByteArray mode = argv[2];
    ApiLib::setProgramFilePath(QDir(folder).filePath(QStringLiteral("mirasel")));
    // A message box would wait for an answer nobody gives; its text goes to the terminal.
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &call) {
        std::fprintf(stderr, "message: %s\n", qPrintable(call.prompt));
        return int(ApiLib::vbOK);
    });
    Form1 display;
    display.startUp();
    if (mode == "expected") {
        for (const bool b : {false, true}) {
            setState(display, b);
            mdlIniIoEx::SaveSettings(display);
            QFile::remove(
                QDir(folder).filePath(b ? QStringLiteral("b.in4") : QStringLiteral("a.in4")));
            if (!QFile::copy(
                    mdlIniIoEx::SettingsFilePath(),
                    QDir(folder).filePath(b ? QStringLiteral("b.in4") : QStringLiteral("a.in4"))))
                return 1;
        }
        return 0;
    }
    if (mode == "once") {
        setState(display, false);
        mdlIniIoEx::SaveSettings(display);
        return 0;
    }
    for (bool b = false;; b = !b) {
        setState(display, b);
        mdlIniIoEx::SaveSettings(display);
    }
}
