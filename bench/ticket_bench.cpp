// What the costliest plugin files cost: picking one (reading it with its pictures and
// drawing the ticket of a stop, which the options dialog does on the UI thread, and
// every start does again), and checking it (mirasel-ticket check). Each file is one the
// format accepts, or one it refuses and must refuse cheaply:
//   500 QR codes of 256 kana at level H; a 512 × 512 PNG whose image data inflates to
//   200 MB; eight dithered pictures at the largest boxes; 500 texts of 256 characters at
//   400 pixels; 500 texts of every placeholder the checker varies; a 1 MiB file of long
//   texts; 500 filled ellipses over a ticket of 2000 × 2000.
// Prints milliseconds (a pick: the median and the worst of five; a check: its first run,
// as the command makes it), the memory the pictures keep, and the process's peak memory.

#include "HandMadePng.h"
#include "ticket/TicketCheck.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace Zelk4Res;

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray plugin(const QByteArrayList &items)
{
    return R"({"format": "mirasel-ticket 2", "width": 2000, "height": 2000, "items": [)" +
           items.join(",\n") + "]}";
}

QByteArrayList times(int n, const QByteArray &item)
{
    QByteArrayList out;
    for (int i = 0; i < n; ++i)
        out << item;
    return out;
}

struct Figures
{
    double median = 0, worst = 0;
};

Figures measure(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    auto file = [&](const char *name) { return dir.filePath(QLatin1String(name)); };

    // Each code its own data, so that none is encoded once for all.
    QByteArrayList codes;
    for (int i = 0; i < 500; ++i)
        codes << R"({"barcode": ")" +
                     (QString::number(i) + QStringLiteral("あ").repeated(256)).left(256).toUtf8() +
                     R"(", "symbology": "qr", "ecc": "H", "x": 0, "y": 0, "w": 400, "h": 400})";
    put(file("qr.4SP"), plugin(codes));

    // A 512 × 512 grey PNG whose image data is 200 MB of zeros, deflated to about 200 KB.
    put(file("bomb.png"), HandMadePng::grey(512, 512, 200 * 1000 * 1000));
    put(file("bomb.4SP"), plugin({R"({"image": "bomb.png", "x": 0, "y": 0, "w": 512, "h": 512})"}));

    // A grey ramp: every pixel has dithering to do, and the file stays small.
    QImage noise(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            noise.setPixel(x, y, 0x010101u * quint32((x + y) / 4));
    QByteArrayList large, fitting;
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "noise" + QByteArray::number(i) + ".png";
        noise.save(dir.filePath(QString::fromLatin1(name)));
        large << R"({"image": ")" + name +
                     R"(", "x": 0, "y": 0, "w": 2000, "h": 2000, "dither": true})";
        fitting << R"({"image": ")" + name +
                       R"(", "x": 0, "y": 0, "w": 250, "h": 250, "dither": true})";
    }
    put(file("dither2000.4SP"), plugin(large));
    put(file("dither250.4SP"), plugin(fitting));

    const QByteArray text = QStringLiteral("市役所前北口").repeated(42).left(256).toUtf8();
    put(file("texts.4SP"),
        plugin(times(
            500, R"({"text": ")" + text +
                     R"(", "x": 0, "y": 0, "w": 2000, "h": 2000, "size": 400, "bold": true})")));

    // Texts whose placeholders the checker tries with every worst case.
    put(file("fields.4SP"),
        plugin(times(
            500,
            R"({"text": "{ticket} {date} {time} {stop}", "x": 0, "y": 0, "w": 300, "h": 30, "size": 20})")));

    // 1 MiB: 500 texts of 256 characters with placeholders, the rest blanks.
    QByteArrayList small;
    for (int i = 0; i < 500; ++i)
        small << R"({"text": "{ticket} {stop} {date} {company} )" +
                     QStringLiteral("停").repeated(200).toUtf8() + R"(", "x": 1, "y": )" +
                     QByteArray::number(i % 100) + R"(, "w": 150, "h": 12, "size": 10})";
    QByteArray big = plugin(small);
    big.insert(big.size() - 1, QByteArray(1024 * 1024 - big.size() - 1, ' '));
    put(file("big.4SP"), big);

    // Long lines of small type, as many as the drawing budget lets through, each with
    // every placeholder the checker varies.
    put(file("lines.4SP"),
        plugin(times(500, R"({"text": "{ticket} {date} {time} {company} {stop} )" +
                              QStringLiteral("停").repeated(200).toUtf8() +
                              R"(", "x": 0, "y": 0, "w": 2000, "h": 40, "size": 6})")));
    // The same in boxes that hold them tightly: every character is near an edge.
    put(file("tight.4SP"),
        plugin(times(500, R"({"text": "{ticket} {date} {time} {company} {stop} )" +
                              QStringLiteral("停").repeated(200).toUtf8() +
                              R"(", "x": 0, "y": 0, "w": 2000, "h": 7, "size": 6})")));

    // The same again, every box a pixel narrower than the one before: nothing measured once
    // serves another.
    QByteArrayList varied;
    for (int i = 0; i < 500; ++i)
        varied << R"({"text": "{ticket} {date} {time} {company} {stop} )" +
                      QStringLiteral("停").repeated(200).toUtf8() + R"(", "x": 0, "y": 0, "w": )" +
                      QByteArray::number(2000 - i) + R"(, "h": 7, "size": 6})";
    put(file("varied.4SP"), plugin(varied));

    // 500 filled ellipses over the largest ticket.
    put(file("ellipses.4SP"),
        plugin(times(500, R"({"ellipse": [0, 0, 2000, 2000], "fill": true})")));

    const TicketFields fields{longSampleStopName(),
                              QStringLiteral("01-02-2027"),
                              QStringLiteral("08:05:09"),
                              121,
                              5,
                              3,
                              0};
    std::printf("%-16s %10s %10s %10s %12s\n", "plugin file", "pick med", "pick max", "check",
                "pictures KiB");
    for (const char *name :
         {"qr.4SP", "bomb.4SP", "dither2000.4SP", "dither250.4SP", "texts.4SP", "fields.4SP",
          "big.4SP", "lines.4SP", "tight.4SP", "varied.4SP", "ellipses.4SP"}) {
        const QString path = file(name);
        // A check as mirasel-ticket runs it, once in a process: nothing encoded before.
        Figures check;
        {
            const PluginParse parse = readTicketPluginFile(path);
            if (parse.plugin)
                check = measure(1, [&] { ticketWarnings(*parse.plugin, fields, QSize(233, 118)); });
        }
        PluginParse kept;
        // A pick: the file read with its pictures, then the ticket of one stop drawn.
        const Figures pick = measure(5, [&] {
            kept = readTicketPluginFile(path);
            if (kept.plugin)
                renderTicket(*kept.plugin, fields);
        });
        qint64 pictureBytes = 0;
        if (kept.plugin)
            for (const TicketItem &it : kept.plugin->items)
                pictureBytes += it.picture.sizeInBytes();
        std::printf("%-16s %10.1f %10.1f %10.1f %12lld  %s\n", name, pick.median, pick.worst,
                    check.median, pictureBytes / 1024,
                    kept.plugin ? ""
                                : qPrintable(QStringLiteral("refused: ") +
                                             kept.errors.front().reason.left(60)));
    }
    std::printf("peak memory of the process: %ld MiB\n", peakKiB() / 1024);
    return 0;
}
