// The plugin author's companion: checks a ticket plugin (*.4SP) and draws its ticket into
// a PNG file, without the simulator.
//
// usage: mirasel-ticket check FILE [--strict] [sample values]
//        mirasel-ticket render FILE -o TICKET.png [sample values]
// sample values: [--stop TEXT] [--route N] [--ticket N] [--index N] [--company N]
//                [--date TEXT] [--time TEXT]
//
// check prints every fault as FILE:LINE:COLUMN: REASON and exits with 1; then every warning
// as FILE:LINE:COLUMN: warning: REASON, which --strict prints as FILE:LINE:COLUMN: error:
// REASON and makes an exit with 1, without the summary. render
// exits with 1 when the file is not a plugin or the picture cannot be written, 2 on a wrong
// command.

#include "base/RuntimeFolder.h"
#include "base/SafeWrite.h"
#include "panel/SeirikenPreviewArea.h"
#include "ticket/TicketCheck.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDateTime>
#include <QGuiApplication>

#include <cstdio>
#include <limits>

using namespace Zelk4Res;

namespace {

// The newline is joined on before the conversion to the local 8-bit encoding, and fputs reads no
// format, so percent signs in the text are harmless.
void printLine(FILE *to, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
}

// A reason may quote the file: its line breaks and other control characters are written
// as escapes, so that a fault stays on its own line.
QString oneLine(const QString &reason)
{
    QString out;
    for (const QChar c : reason) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int reportErrors(const QString &file, const PluginParse &parse)
{
    for (const PluginError &e : parse.errors)
        printLine(stderr, QStringLiteral("%1:%2:%3: %4")
                              .arg(file)
                              .arg(e.line)
                              .arg(e.column)
                              .arg(oneLine(e.reason)));
    return 1;
}

// Reads one numeric option into out. When the option is absent, out keeps the default the caller
// put there and the result is still true; false means a message was printed and out is unchanged.
// The limits are inclusive: with a high of 32767, "32767" is accepted and "32768" refused.
bool number(const QCommandLineParser &args, const QString &name, qint64 low, qint64 high,
            qint64 &out)
{
    if (!args.isSet(name))
        return true;
    bool ok = false;
    const qint64 v = args.value(name).toLongLong(&ok);
    // ok is false for text such as "12a" or an empty value, and also for a number beyond 64 bits,
    // so v is compared with the limits only after a full conversion.
    if (!ok || v < low || v > high) {
        printLine(stderr,
                  QStringLiteral("mirasel-ticket: --%1 must be a whole number from %2 to %3")
                      .arg(name)
                      .arg(low)
                      .arg(high));
        return false;
    }
    out = v;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs a platform, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks for a Wayland socket in the runtime folder; nothing here needs one.
    const RuntimeFolder::QuietMissingXdgRuntimeDir quiet;
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirasel-ticket"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRASEL_VERSION));

    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Checks a ticket plugin (*.4SP) or draws its ticket into a PNG file."));
    args.addHelpOption();
    args.addVersionOption();
    args.addPositionalArgument(QStringLiteral("command"), QStringLiteral("check or render"));
    args.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the plugin file"));
    args.addOptions({
        {QStringLiteral("strict"), QStringLiteral("check: warnings are faults (exit 1)")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("render: the PNG file to write"),
         QStringLiteral("file")},
        {QStringLiteral("stop"),
         QStringLiteral("stop name ({stop}); check: default a long one, render: ミラセル駅前"),
         QStringLiteral("text")},
        {QStringLiteral("route"), QStringLiteral("route number ({route}), default 1"),
         QStringLiteral("n")},
        {QStringLiteral("ticket"), QStringLiteral("ticket number ({ticket}), default 1"),
         QStringLiteral("n")},
        {QStringLiteral("index"), QStringLiteral("stop index ({index}), default 1"),
         QStringLiteral("n")},
        {QStringLiteral("company"),
         QStringLiteral("company position from 0, -1 for none ({company}), default 0"),
         QStringLiteral("n")},
        {QStringLiteral("date"), QStringLiteral("date text ({date}), default today as MM-DD-YYYY"),
         QStringLiteral("text")},
        {QStringLiteral("time"), QStringLiteral("time text ({time}), default now as HH:MM:SS"),
         QStringLiteral("text")},
    });
    args.process(app);

    const QStringList pos = args.positionalArguments();
    if (pos.size() != 2 ||
        (pos[0] != QLatin1String("check") && pos[0] != QLatin1String("render"))) {
        printLine(stderr,
                  QStringLiteral("usage: mirasel-ticket check FILE\n"
                                 "       mirasel-ticket render FILE -o TICKET.png [options]"));
        return 2;
    }
    const QString file = pos[1];
    const PluginParse parse = readTicketPluginFile(file);
    if (!parse.plugin)
        return reportErrors(file, parse);
    const TicketPlugin &plugin = *parse.plugin;

    const bool check = pos[0] == QLatin1String("check");
    if (!check && !args.isSet(QStringLiteral("output"))) {
        printLine(stderr, QStringLiteral("mirasel-ticket: render needs -o TICKET.png"));
        return 2;
    }
    const QDateTime now = QDateTime::currentDateTime();
    TicketFields fields;
    fields.stop = args.isSet(QStringLiteral("stop")) ? args.value(QStringLiteral("stop"))
                  : check                            ? longSampleStopName()
                                                     : QStringLiteral("ミラセル駅前");
    fields.date = args.isSet(QStringLiteral("date"))
                      ? args.value(QStringLiteral("date"))
                      : now.date().toString(QStringLiteral("MM-dd-yyyy"));
    fields.time = args.isSet(QStringLiteral("time"))
                      ? args.value(QStringLiteral("time"))
                      : now.time().toString(QStringLiteral("HH:mm:ss"));
    qint64 route = 1, ticket = 1, index = 1, company = 0;
    constexpr qint64 i16min = std::numeric_limits<qint16>::min();
    constexpr qint64 i16max = std::numeric_limits<qint16>::max();
    if (!number(args, QStringLiteral("route"), std::numeric_limits<qint32>::min(),
                std::numeric_limits<qint32>::max(), route) ||
        !number(args, QStringLiteral("ticket"), i16min, i16max, ticket) ||
        !number(args, QStringLiteral("index"), i16min, i16max, index) ||
        !number(args, QStringLiteral("company"), i16min, i16max, company))
        return 2;
    fields.route = qint32(route);
    fields.ticket = qint16(ticket);
    fields.index = qint16(index);
    fields.company = qint16(company);

    if (check) {
        // --strict: what would be a warning is an error, and a plugin with one has not
        // passed, so nothing says it has.
        const bool strict = args.isSet(QStringLiteral("strict"));
        const std::vector<PluginWarning> warnings =
            ticketWarnings(plugin, fields, SeirikenPreviewArea::visibleSize());
        for (const PluginWarning &w : warnings)
            printLine(stderr, QStringLiteral("%1:%2:%3: %4: %5")
                                  .arg(file)
                                  .arg(w.line)
                                  .arg(w.column)
                                  .arg(strict ? QStringLiteral("error") : QStringLiteral("warning"),
                                       oneLine(w.reason)));
        if (strict && !warnings.empty())
            return 1;
        printLine(stdout, QStringLiteral("%1: a ticket plugin of %2 x %3 pixels with %4 items%5")
                              .arg(file)
                              .arg(plugin.info.PreviewWidth)
                              .arg(plugin.info.PreviewHeight)
                              .arg(plugin.items.size())
                              .arg(warnings.empty()
                                       ? QString()
                                       : QStringLiteral(", %1 warnings").arg(warnings.size())));
        return 0;
    }

    const QString out = args.value(QStringLiteral("output"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!renderTicket(plugin, fields).save(&buffer, "PNG")) {
        printLine(stderr, QStringLiteral("mirasel-ticket: cannot draw %1").arg(out));
        return 1;
    }
    SafeWrite::Error error;
    if (!SafeWrite::writeFile(out, png, &error)) {
        printLine(stderr, QStringLiteral("mirasel-ticket: cannot write %1").arg(error.describe()));
        return 1;
    }
    return 0;
}
