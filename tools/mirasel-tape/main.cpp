// What the voice will say for an announcement file: each entry's text, the text the engine
// is given after the readings (readings.csv beside the file and the user's own), and the
// engine's pronunciation in katakana, as it voices the entry.
//
// usage: mirasel-tape say FILE [--readings CSV]...
//
// Every fault of the file is printed as FILE:LINE: REASON, and the exit is 1; a missing
// engine is an exit with 1 too, a wrong command 2.

#include "base/ApiLib.h"
#include "sound/JTalkReading.h"
#include "sound/Readings.h"
#include "sound/TapeFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

constexpr qint64 MaxFileBytes = qint64(16) * 1024 * 1024;

void printLine(FILE *to, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
}

// Control characters of a text shown as the replacement sign: a terminal is no place for
// them.
QString shown(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirasel-tape"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRASEL_VERSION));

    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Prints what the voice will say for each entry of an announcement file."));
    args.addHelpOption();
    args.addVersionOption();
    args.addPositionalArgument(QStringLiteral("command"), QStringLiteral("say"));
    args.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("the announcement file (<route>tp.csv)"));
    args.addOption({QStringLiteral("readings"),
                    QStringLiteral("a readings file applied over those read by default "
                                   "(readings.csv beside the file, then "
                                   "~/.config/mirasel/readings.csv); may be given again"),
                    QStringLiteral("csv")});
    args.process(app);

    const QStringList pos = args.positionalArguments();
    if (pos.size() != 2 || pos[0] != QLatin1String("say")) {
        printLine(stderr, QStringLiteral("usage: mirasel-tape say FILE [--readings CSV]..."));
        return 2;
    }
    const QString path = pos[1];
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) ||
        file.size() > MaxFileBytes) {
        printLine(stderr, QStringLiteral("%1: cannot be read (missing, not a file, unreadable or "
                                         "over 16 MiB)")
                              .arg(path));
        return 1;
    }
    const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(file.read(MaxFileBytes));
    file.close();
    if (content.faultCount > 0) {
        for (const mdlM_Tape::TapeFault &fault : content.faults)
            printLine(stderr, QStringLiteral("%1:%2: %3")
                                  .arg(path)
                                  .arg(fault.line)
                                  .arg(mdlM_Tape::tapeFaultReason(fault)));
        if (content.faultCount > int(content.faults.size()))
            printLine(stderr, QStringLiteral("%1: %2 more faults not listed")
                                  .arg(path)
                                  .arg(content.faultCount - int(content.faults.size())));
        return 1;
    }
    if (!JTalkReading::available()) {
        printLine(stderr, QStringLiteral("mirasel-tape: Open JTalk (open_jtalk, its dictionary "
                                         "and a voice) is not installed"));
        return 1;
    }

    // The readings as a route set reads them: the user's own, the folder's over them.
    const QString user =
        ApiLib::JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                         QStringLiteral("mirasel/readings.csv"));
    Readings readings = Readings::load(user);
    readings.merge(Readings::load(QFileInfo(path).dir().filePath(QStringLiteral("readings.csv"))));
    for (const QString &extra : args.values(QStringLiteral("readings")))
        readings.merge(Readings::load(extra));

    QStringList given;
    for (const mdlM_Tape::TapeRec &rec : content.entries)
        given << readings.apply(rec.strTapeText);
    const QStringList voiced = JTalkReading::heardOf(given);
    const QString name = QFileInfo(path).fileName();
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString &text = content.entries[size_t(i)].strTapeText;
        printLine(stdout, QStringLiteral("%1:%2  %3").arg(name).arg(i + 1).arg(shown(text)));
        if (given[i] != text)
            printLine(stdout, QStringLiteral("  given   %1").arg(shown(given[i])));
        printLine(stdout, QStringLiteral("  voiced  %1").arg(voiced.value(i)));
    }
    return 0;
}
