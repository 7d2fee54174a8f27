#include "ticket/TicketCheck.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"

#include <QFontMetricsF>
#include <QtTest>

using namespace Zelk4Res;

namespace {

// A pixel a reader sees as ink: a quarter of the way to black or darker.
bool isInk(QRgb c)
{
    return qGray(c) < 192;
}

QByteArray quoted(const QString &s)
{
    QByteArray out = "\"";
    for (const QChar c : s) {
        if (c == QLatin1Char('\n'))
            out += "\\n";
        else if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += '\\' + QString(c).toUtf8();
        else
            out += QString(c).toUtf8();
    }
    return out + "\"";
}

PluginParse parsed(int format, int width, int height, const QByteArray &items)
{
    return parseTicketPlugin("{\"format\": \"mirasel-ticket " + QByteArray::number(format) +
                             "\", \"width\": " + QByteArray::number(width) +
                             ", \"height\": " + QByteArray::number(height) +
                             ", \"companies\": [\"ミラセル交通\"], \"items\": [" + items + "]}");
}

// One text item of the sweep.
struct FitCase
{
    int format = 1;
    QString text;
    int size = 10;
    int w = 10, h = 10;
    bool bold = false;
    bool mincho = false;
    int align = 0; // left, center, right (top, middle, bottom in a column)
    bool vertical = false;
};

QByteArray textItem(const FitCase &c, int x, int y, int w, int h)
{
    static const char *aligns[] = {"left", "center", "right"};
    return "{\"text\": " + quoted(c.text) + ", \"x\": " + QByteArray::number(x) +
           ", \"y\": " + QByteArray::number(y) + ", \"w\": " + QByteArray::number(w) +
           ", \"h\": " + QByteArray::number(h) + ", \"size\": " + QByteArray::number(c.size) +
           ", \"bold\": " + (c.bold ? "true" : "false") + ", \"font\": \"" +
           (c.mincho ? "mincho" : "gothic") + "\", \"align\": \"" + aligns[c.align] + "\"" +
           (c.vertical ? ", \"vertical\": true}" : "}");
}

struct FitResult
{
    bool cut = false;           // the drawn ticket lost ink at the box's edge
    bool warned = false;        // the checker said so
    bool atAlignedEdge = false; // ink reaches the edge the text is aligned to
};

// Whether the renderer cuts the text and whether the checker warns of it. The truth is
// read from two drawings: the box as given, and the box grown by a margin on the sides it
// can grow without moving the text (above and below always, both sides of a centred
// text, the far side of an aligned one). What the grown box shows outside the given box
// is what the given box cuts. At the side a text is aligned to, the box cannot grow
// without the text moving with it; a warning there is taken for a cut when the text's
// ink reaches that edge of the box.
FitResult fitCase(const FitCase &c)
{
    const int margin = 2 * c.size + 8;
    const QRect box(margin, margin, c.w, c.h);
    // Along its lines (down its columns) a text grows away from the side it is aligned to.
    const int before = c.align == 0 ? 0 : -margin, after = c.align == 2 ? 0 : margin;
    const QRect grown = c.vertical ? box.adjusted(-margin, before, margin, after)
                                   : box.adjusted(before, -margin, after, margin);
    const int width = c.w + 2 * margin, height = c.h + 2 * margin;
    const PluginParse given =
        parsed(c.format, width, height, textItem(c, box.x(), box.y(), box.width(), box.height()));
    const PluginParse wide = parsed(
        c.format, width, height, textItem(c, grown.x(), grown.y(), grown.width(), grown.height()));
    if (!given.plugin || !wide.plugin) {
        qWarning() << "fixture refused:" << textItem(c, 0, 0, c.w, c.h);
        return {true, false, false};
    }
    const TicketFields fields{
        longSampleStopName(), QStringLiteral("12-20-2026"), QStringLiteral("08:05:09"), 1, 1, 1, 0};
    const QImage drawn = renderTicket(*given.plugin, fields);
    const QImage whole = renderTicket(*wide.plugin, fields);
    FitResult r;
    for (int y = 0; y < whole.height() && !r.cut; ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (!box.contains(x, y) && isInk(whole.pixel(x, y))) {
                r.cut = true;
                break;
            }
    // The grown box must draw the same inside the given one, or the truth is not read.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (isInk(drawn.pixel(x, y)) != isInk(whole.pixel(x, y))) {
                qWarning() << "the grown box moved the text:" << textItem(c, 0, 0, c.w, c.h);
                return {true, false, false};
            }
    if (c.align != 1 && !c.vertical) {
        const int edge = c.align == 0 ? box.left() : box.right();
        for (int y = box.top(); y <= box.bottom(); ++y)
            r.atAlignedEdge = r.atAlignedEdge || isInk(drawn.pixel(edge, y));
    } else if (c.align != 1) {
        const int edge = c.align == 0 ? box.top() : box.bottom();
        for (int x = box.left(); x <= box.right(); ++x)
            r.atAlignedEdge = r.atAlignedEdge || isInk(drawn.pixel(x, edge));
    }
    for (const PluginWarning &w : ticketWarnings(*given.plugin, fields, QSize(4000, 4000)))
        if (w.reason.contains(QLatin1String("does not fit")))
            r.warned = true;
    return r;
}

QFont sweepFont(const FitCase &c)
{
    QFont f(c.mincho ? QStringLiteral("IPAMincho") : QStringLiteral("IPAGothic"));
    f.setPixelSize(c.size);
    f.setBold(c.bold);
    return f;
}

} // namespace

class TestTicketCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitWarningsMatchTheDrawing();
};

// Sizes × boxes × texts: every cut is warned of and every warning is a cut. The suite
// runs a small grid; MIRASEL_FIT_SWEEP=full runs every size and height.
void TestTicketCheck::fitWarningsMatchTheDrawing()
{
    const bool full = qgetenv("MIRASEL_FIT_SWEEP") == "full";
    const QList<int> sizes =
        full ? QList<int>{6, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 36, 40, 44, 48, 64}
             : QList<int>{9, 13, 20, 48};
    const QStringList texts1 = {QStringLiteral("88"),       QStringLiteral("1"),
                                QStringLiteral("市役所前"), QStringLiteral("gy"),
                                QStringLiteral("整理券"),   QStringLiteral("(ー)")};
    const QStringList texts2 = {QStringLiteral("12\n34"), QStringLiteral("系統\n12")};
    // In columns (format 2, vertical).
    const QStringList texts3 = {QStringLiteral("市役所前"), QStringLiteral("バス。"),
                                QStringLiteral("（急行）")};
    int cases = 0, cuts = 0, silent = 0, alarms = 0, alignedEdge = 0;
    QStringList faults;
    for (int group = 1; group <= 3; ++group)
        for (const QString &text : group == 1 ? texts1 : group == 2 ? texts2 : texts3)
            for (const int size : sizes)
                for (int style = 0; style < (full ? 12 : 3); ++style) {
                    FitCase c;
                    c.format = group == 1 ? 1 : 2;
                    c.vertical = group == 3;
                    c.text = text;
                    c.size = size;
                    c.bold = style % 2 == 1;
                    c.mincho = style / 2 % 2 == 1;
                    c.align = full ? style / 4 : style;
                    const QFontMetricsF fm(sweepFont(c));
                    double advance = 0;
                    for (const QString &line : text.split(QLatin1Char('\n')))
                        advance = std::max(advance, fm.horizontalAdvance(line));
                    if (c.vertical)
                        advance = double(text.size()) * size; // a cell a character
                    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
                    // Heights from well inside the glyphs to a comfortable line; widths
                    // about the text's advance and a roomy one.
                    const int low = std::max(1, int(size * 0.6 * lines));
                    const int high = int(size * 1.5 * lines) + 2;
                    const int step = full ? 1 : std::max(1, (high - low) / 12);
                    QList<int> widths = {int(advance) + size};
                    for (int d = full ? -3 : -1; d <= (full ? 3 : 1); ++d)
                        widths << std::max(1, int(std::ceil(advance)) + d);
                    for (int h = low; h <= high; h += step)
                        for (const int w : widths) {
                            // A column is as wide as a line is tall, and as long as it is wide.
                            c.w = c.vertical ? h : w;
                            c.h = c.vertical ? w : h;
                            FitResult r = fitCase(c);
                            ++cases;
                            if (r.warned && !r.cut && r.atAlignedEdge) {
                                ++alignedEdge;
                                r.cut = true;
                            }
                            cuts += r.cut;
                            if (r.cut != r.warned) {
                                (r.cut ? silent : alarms) += 1;
                                if (faults.size() < 20)
                                    faults
                                        << QStringLiteral("%1 %2 size %3 box %4 × %5 %6")
                                               .arg(r.cut ? QStringLiteral("silent cut")
                                                          : QStringLiteral("false alarm"),
                                                    QString::fromUtf8(quoted(text)))
                                               .arg(size)
                                               .arg(c.w)
                                               .arg(c.h)
                                               .arg(QString::fromUtf8(textItem(c, 0, 0, c.w, c.h)));
                            }
                        }
                }
    qInfo("fit sweep: %d cases, %d cut (%d at the aligned edge), %d silent cuts, %d false alarms",
          cases, cuts, alignedEdge, silent, alarms);
    QVERIFY2(silent == 0 && alarms == 0, qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestTicketCheck)
#include "tst_ticketcheck.moc"
