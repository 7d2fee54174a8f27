#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>

// The platform layer: pauses, event pumping, file checks, the program's own name and
// folder, and the Shift-JIS (code page 932) text that every file and the resource
// library speak.
namespace ApiLib {

// Blocks the calling thread for ms milliseconds (0 yields the processor once).
void Sleep(int ms);
// Tests may record pauses instead of waiting; an empty function restores real sleeping.
void setSleepHook(std::function<void(int)> hook);

// Lets pending window events run once.
void DoEvents();

// True when a regular file of that name exists; an empty name never exists.
bool FileExist(const QString &path);

// The executable's path, its base name without extension ("mirasel") and its folder
// (without a final separator). Tests point them at a temporary folder.
QString ProgramFilePath();
QString ProgramBaseName();
QString ProgramDir();
void setProgramFilePath(const QString &path);

// Joins a folder and a file name; a folder given with or without a final "/" (or "\")
// gives the same path, and an empty folder leaves the name relative.
QString JoinPath(const QString &dir, const QString &name);

// Text to CP932 bytes: a character that CP932 cannot hold becomes "?".
QByteArray toSjis(const QString &text);
// CP932 bytes to text: bytes that are not valid CP932 become U+FFFD, one replacement per
// broken character, without shifting what follows.
QString fromSjis(const QByteArray &bytes);
// True when every character of text survives the trip to CP932 and back.
bool fitsSjis(const QString &text);

// Maps the Windows face names that the program's layouts use to the installed
// metric-compatible Japanese faces.
void InstallFontSubstitutes();
// The installed face that stands for a Windows face name of the layouts (ＭＳ ゴシック →
// IPAGothic, …); any other name, or one with no installed substitute, comes back as it is.
// Fonts are made with this name: Qt looks a family it does not have up through fontconfig's
// whole fallback list, once for every size and weight, which costs more than the rest of
// the start-up's text together.
QString InstalledFamily(const QString &family);

// Loads Qt's own Japanese translation (qtbase_ja.qm from qt6-translations-l10n), so that
// Qt's dialogs (colour, folder and file pickers, standard buttons) speak the program's
// language whatever the desktop's locale, and the few words of those dialogs it leaves
// out (the file type "Folder"). False when qtbase_ja is not installed; Qt's texts then
// stay English.
bool InstallJapaneseQtTranslation();

// Makes Qt's idea of the system's locale Japanese whatever the environment says: dates,
// sizes and file types in Qt's file dialogs, and the default QLocale. Call before the
// application object is made. The environment is left as it was, so the programs this
// one starts (ffmpeg, the speech engine) and the C library keep the user's own locale.
void UseJapaneseLocale();

// Colours are stored as 0x00BBGGRR values throughout the program and its files.
inline QColor OleColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
inline quint32 ToOleColor(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// A font of the layouts, sized in points at 96 dots per inch whatever the screen reports,
// so that text fits the designed pixel geometry; a Windows face name gives its installed
// substitute (InstalledFamily).
QFont DesignFont(const QString &family, double points, bool bold = false);

// Conversions between twips and logical pixels (15 twips per pixel).
constexpr int TwipsPerPixel = 15;
constexpr int twipsToPx(int twips)
{
    return twips / TwipsPerPixel;
}
constexpr int pxToTwips(int px)
{
    return px * TwipsPerPixel;
}
// A stored position in twips, as the nearest logical pixel.
inline int twipsToPxRounded(qint32 twips)
{
    return qRound(double(twips) / TwipsPerPixel);
}
// A designed rectangle in twips, as logical pixels.
constexpr QRect twipsRect(int x, int y, int width, int height)
{
    return QRect(twipsToPx(x), twipsToPx(y), twipsToPx(width), twipsToPx(height));
}

} // namespace ApiLib
