#include "ticket/TicketCheck.h"

#include "ticket/ZintLibrary.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <set>

namespace Zelk4Res {

namespace {

// What an item covers on the ticket.
QRect itemBounds(const TicketItem &it)
{
    if (it.kind != TicketItem::Kind::Line)
        return it.box;
    // An odd width is centred on the line and an even one has its extra pixel above and to the
    // left. A line from (10,5) to (20,5) of width 3 gives half 1 and covers x 9 to 21 and y 4 to
    // 6; of width 2 it covers y 4 to 5.
    const int half = it.lineWidth / 2;
    return QRect(it.from, it.to)
        .normalized()
        .adjusted(-half, -half, it.lineWidth - half - 1, it.lineWidth - half - 1);
}

QString symbologyName(Symbology s)
{
    switch (s) {
    case Symbology::Nw7:
        return QStringLiteral("NW-7");
    case Symbology::Code128:
        return QStringLiteral("Code 128");
    case Symbology::Qr:
        return QStringLiteral("QR");
    case Symbology::Itf:
        return QStringLiteral("ITF");
    }
    return {};
}

} // namespace

QString longSampleStopName()
{
    return QStringLiteral("市役所前北口バスターミナル");
}

namespace {

// A text as a warning quotes it: on one line, its breaks written \n.
QString quotedText(const QString &text)
{
    QString out;
    for (const QChar c : text.left(40)) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QStringLiteral("\"%1\"").arg(out);
}

// The pixels a module of a symbology needs at 1:1 for a reader to decode it: NW-7's narrow
// bars of one pixel are not read (zbar reads it from two on), the others are.
int modulePixelsNeeded(Symbology s)
{
    return s == Symbology::Nw7 ? 2 : 1;
}

// What measuring a text costs, in pixels drawn and scanned and glyphs laid out. The check
// measures texts within CheckMeasureBudget, which keeps it under 50 ms on a modest machine
// for every file; a plugin's ordinary texts use a small part of it.
constexpr qint64 CheckMeasureBudget = 6'000'000;

qint64 measureCost(const TicketItem &it, const QString &text)
{
    const qint64 s = it.size;
    return (qint64(it.box.width()) + 2 * s) * (qint64(it.box.height()) + 2 * s) +
           200 * qint64(text.size());
}

// A text item's ink about its box depends on its text, its type and its box's size, not on
// where the box stands (boxes stand on whole pixels).
QString measureKey(const TicketItem &it, const QString &text, int format)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 ")
               .arg(format)
               .arg(int(it.font))
               .arg(it.size)
               .arg(it.bold)
               .arg(int(it.align))
               .arg(it.box.width())
               .arg(it.box.height())
               .arg(it.vertical)
               .arg(it.rotate) +
           QStringLiteral("%1 %2 %3 %4 %5 %6|")
               .arg(it.lineSpacing)
               .arg(it.shrink)
               .arg(it.wrap)
               .arg(it.condense)
               .arg(it.minSize)
               .arg(it.tcy) +
           text;
}

} // namespace

std::vector<TicketFields> worstCaseFields(const TicketPlugin &plugin, const TicketFields &sample)
{
    std::vector<TicketFields> out{sample};
    // The company whose name is the widest.
    qint16 company = sample.company;
    {
        QFont font(ticketFontFamily(TicketFont::Gothic));
        font.setPixelSize(16);
        const QFontMetricsF fm(font);
        double widest = -1;
        for (qsizetype i = 0; i < plugin.companies.size(); ++i)
            if (const double w = fm.horizontalAdvance(plugin.companies[i]); w > widest) {
                widest = w;
                company = qint16(i);
            }
    }
    // Ticket numbers of one, two and three digits, the last the highest a route's 150
    // fare columns number; round digits, which reach above and below the others; both
    // forms of the date and a time of round digits.
    for (const qint16 ticket : {qint16(8), qint16(88), WorstTicketNumber})
        for (const char *date : {"10-30-2038", "2038/10/30"}) {
            TicketFields f = sample;
            f.ticket = ticket;
            f.date = QString::fromLatin1(date);
            f.time = QStringLiteral("20:38:08");
            f.company = company;
            // The highest route and stop the plugin's barcodes say they express.
            if (plugin.info.Barcode == 1 && plugin.info.RouteRange > 0)
                f.route = plugin.info.RouteRange;
            if (plugin.info.Barcode == 1 && plugin.info.LastStop > 0)
                f.index = qint16(plugin.info.LastStop);
            out.push_back(f);
        }
    return out;
}

std::vector<PluginWarning> ticketWarnings(const TicketPlugin &plugin, const TicketFields &sample,
                                          const QSize &previewArea)
{
    std::vector<PluginWarning> out;
    auto warn = [&](const TicketItem *it, const QString &reason) {
        out.push_back({it ? it->line : 1, it ? it->column : 1, reason});
    };
    const QRect ticket(0, 0, plugin.info.PreviewWidth, plugin.info.PreviewHeight);
    if (ticket.width() > previewArea.width() || ticket.height() > previewArea.height()) {
        const bool wide = ticket.width() > previewArea.width();
        out.push_back({wide ? plugin.widthLine : plugin.heightLine,
                       wide ? plugin.widthColumn : plugin.heightColumn,
                       QStringLiteral("the ticket of %1 × %2 pixels is larger than the control "
                                      "panel's preview area of %3 × %4 pixels: the panel shows "
                                      "only its top-left %3 × %4")
                           .arg(ticket.width())
                           .arg(ticket.height())
                           .arg(previewArea.width())
                           .arg(previewArea.height())});
    }
    const bool direction = plugin.info.BarcodeRouteMethod == 2;
    const std::vector<TicketFields> cases = worstCaseFields(plugin, sample);

    // Items the draw leaves out with any of the values: the warning stands at the first.
    std::vector<bool> drawn(plugin.items.size(), true);
    for (const TicketFields &f : cases) {
        const std::vector<bool> plan = ticketDrawPlan(plugin, f);
        for (std::size_t i = 0; i < plan.size(); ++i)
            drawn[i] = drawn[i] && plan[i];
    }
    if (const auto first = std::find(drawn.begin(), drawn.end(), false); first != drawn.end())
        warn(&plugin.items[std::size_t(first - drawn.begin())],
             QStringLiteral("%1 of the %2 items from here on are left out when the ticket is "
                            "drawn: the items before them take all a stop may spend drawing "
                            "(about %3 ms)")
                 .arg(std::count(drawn.begin(), drawn.end(), false))
                 .arg(plugin.items.size())
                 .arg(TicketDrawBudget / 1'000'000));

    std::set<int> facesTold;
    QHash<QString, bool> measured;
    qint64 measureSpent = 0;
    int unmeasured = 0;
    const TicketItem *firstUnmeasured = nullptr;
    for (std::size_t index = 0; index < plugin.items.size(); ++index) {
        const TicketItem &it = plugin.items[index];
        const QRect bounds = itemBounds(it);
        if (bounds.isValid() && !ticket.intersects(bounds))
            warn(&it, QStringLiteral("the item lies wholly off the ticket"));
        else if (bounds.isValid() && !ticket.contains(bounds))
            warn(&it, QStringLiteral("the item lies partly off the ticket: it is cut"));
        if (!drawn[index])
            continue;
        if (it.kind != TicketItem::Kind::Text && it.kind != TicketItem::Kind::Barcode)
            continue;
        // The texts this item prints with the sample and the worst-case values, each once.
        QStringList texts;
        for (const TicketFields &f : cases) {
            const QString t = expandTicketText(it.text, f, plugin.companies, direction);
            if (!texts.contains(t))
                texts << t;
        }
        if (it.kind == TicketItem::Kind::Text) {
            const int face = int(it.font);
            if (!facesTold.count(face)) {
                QFont font(ticketFontFamily(it.font));
                font.setPixelSize(it.size);
                if (QFontInfo(font).family().compare(ticketFontFamily(it.font),
                                                     Qt::CaseInsensitive) != 0) {
                    facesTold.insert(face);
                    warn(&it, QStringLiteral("the face %1 is not installed: another is drawn "
                                             "(Debian: fonts-ipafont)")
                                  .arg(ticketFontFamily(it.font)));
                }
            }
            for (const QString &text : texts) {
                // The same text in a box of the same size draws the same ink about it.
                const QString key = measureKey(it, text, plugin.format);
                auto known = measured.constFind(key);
                if (known == measured.cend()) {
                    const qint64 cost = measureCost(it, text);
                    if (measureSpent + cost > CheckMeasureBudget) {
                        ++unmeasured;
                        if (!firstUnmeasured)
                            firstUnmeasured = &it;
                        break;
                    }
                    measureSpent += cost;
                    known = measured.insert(key, textInkLeavesBox(it, text, plugin.format));
                }
                if (*known) {
                    warn(&it, QStringLiteral("the text %1 does not fit its box of %2 × %3 pixels: "
                                             "it is cut")
                                  .arg(quotedText(text))
                                  .arg(it.box.width())
                                  .arg(it.box.height()));
                    break;
                }
            }
            continue;
        }
        for (const QString &text : texts) {
            if (text.isEmpty()) {
                warn(&it, QStringLiteral("the data is empty with the sample values: only the "
                                         "box's outline is drawn"));
                break;
            }
            if (!ZintLibrary::functions())
                break;
            const std::shared_ptr<const BarcodeModules> m =
                encodedSymbol(it.symbology, text, it.ecc);
            if (!m) {
                warn(&it, QStringLiteral("%1 cannot hold %2: only the box's outline is drawn")
                              .arg(symbologyName(it.symbology), quotedText(text)));
                break;
            }
            const int side = std::min(it.box.width(), it.box.height());
            const int across = m->rows > 1 ? side : it.box.width();
            const int down = m->rows > 1 ? side : it.box.height();
            const int need = modulePixelsNeeded(it.symbology);
            if (m->columns * need > across || (m->rows > 1 && m->rows * need > down)) {
                warn(&it, QStringLiteral("the box is too small for %1: %2 modules across in %3 "
                                         "pixels; a reader decodes %4 at 1:1 from %5 pixel%6 a "
                                         "module (give it at least %7 pixels)")
                              .arg(quotedText(text))
                              .arg(m->columns)
                              .arg(across)
                              .arg(symbologyName(it.symbology))
                              .arg(need)
                              .arg(need > 1 ? QStringLiteral("s") : QString())
                              .arg(m->columns * need));
                break;
            }
        }
    }
    if (firstUnmeasured)
        warn(firstUnmeasured,
             QStringLiteral("%1 texts from here on were not measured: the check draws at most "
                            "as much text as a few tickets hold; check them in a plugin of "
                            "their own")
                 .arg(unmeasured));
    std::stable_sort(out.begin(), out.end(), [](const PluginWarning &a, const PluginWarning &b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    return out;
}

} // namespace Zelk4Res
