/*
 * Checks how a plugin's ticket would come out with sample values and returns what would
 * disappoint, each warning tied to a line and column of the plugin. ticketWarnings compares the
 * whole ticket with the preview area first, then takes the items in turn: bounds for each item,
 * font face and fit for text, data, encoding and module size for barcodes. Nothing is drawn here,
 * and the list is put into file order only at the end.
 */
#include "ticket/TicketCheck.h"

#include "ticket/ZintLibrary.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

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

// Whether the text as drawn at size shows whole: one line is cut only where its glyphs reach.
bool textFits(const TicketItem &it, const QString &text, int size)
{
    // Text turned by a quarter runs along the box's height, so a box of 40 × 200 is measured as
    // 200 × 40.
    const bool across = it.rotate == 90 || it.rotate == 270;
    return textFitsBox(it, text.split(QLatin1Char('\n')),
                       across ? it.box.size().transposed() : it.box.size(), size,
                       TextHeight::Glyphs);
}

} // namespace

QString longSampleStopName()
{
    return QStringLiteral("市役所前北口バスターミナル");
}

std::vector<PluginWarning> ticketWarnings(const TicketPlugin &plugin, const TicketFields &sample,
                                          const QSize &previewArea)
{
    std::vector<PluginWarning> out;
    auto warn = [&](const TicketItem *it, const QString &reason) {
        out.push_back({it ? it->line : 1, it ? it->column : 1, reason});
    };
    const QRect ticket(0, 0, plugin.info.PreviewWidth, plugin.info.PreviewHeight);
    if (ticket.width() > previewArea.width() || ticket.height() > previewArea.height())
        warn(nullptr, QStringLiteral("the ticket of %1 × %2 pixels is larger than the control "
                                     "panel's preview area of %3 × %4 pixels: the panel shows "
                                     "only its top-left %3 × %4")
                          .arg(ticket.width())
                          .arg(ticket.height())
                          .arg(previewArea.width())
                          .arg(previewArea.height()));
    const bool direction = plugin.info.BarcodeRouteMethod == 2;
    std::set<int> facesTold;
    for (const TicketItem &it : plugin.items) {
        const QRect bounds = itemBounds(it);
        // An item with an empty box gets neither position warning, since an invalid rectangle has
        // no place to judge. The first test must come before the second, because an item wholly
        // outside is not contained either.
        if (bounds.isValid() && !ticket.intersects(bounds))
            warn(&it, QStringLiteral("the item lies wholly off the ticket"));
        else if (bounds.isValid() && !ticket.contains(bounds))
            warn(&it, QStringLiteral("the item lies partly off the ticket: it is cut"));

        const QString text =
            it.kind == TicketItem::Kind::Text || it.kind == TicketItem::Kind::Barcode
                ? expandTicketText(it.text, sample, plugin.companies, direction)
                : QString();
        if (it.kind == TicketItem::Kind::Text) {
            const int face = int(it.font);
            // A missing face is told once, at the first item that uses it. Only missing faces are
            // remembered, so an installed one is looked up again for each of its items.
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
            // From format 2 on, drawnTextSize gives the size and line breaks stay; before that the
            // item's own size is used and a line break counts as a space, so the text is measured
            // as one line.
            const int size = plugin.format >= 2 ? drawnTextSize(it, text) : it.size;
            if (!text.isEmpty() &&
                !textFits(it,
                          plugin.format >= 2
                              ? text
                              : QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                          size))
                warn(&it, QStringLiteral("the text \"%1\" does not fit its box of %2 × %3 pixels "
                                         "with the sample values: it is cut")
                              .arg(text.left(40))
                              .arg(it.box.width())
                              .arg(it.box.height()));
        }
        if (it.kind != TicketItem::Kind::Barcode)
            continue;
        if (text.isEmpty()) {
            warn(&it, QStringLiteral("the data is empty with the sample values: only the box's "
                                     "outline is drawn"));
            continue;
        }
        // Without the Zint library no symbol can be encoded, so the remaining barcode checks are
        // passed over without a warning.
        if (!ZintLibrary::functions())
            continue;
        const std::shared_ptr<const BarcodeModules> m = encodedSymbol(it.symbology, text, it.ecc);
        if (!m) {
            warn(&it, QStringLiteral("%1 cannot hold \"%2\", the data with the sample values: "
                                     "only the box's outline is drawn")
                          .arg(symbologyName(it.symbology), text.left(40)));
            continue;
        }
        const int side = std::min(it.box.width(), it.box.height());
        // A symbol of several rows is held to the largest square in the box, one of a single row
        // to the box's width alone. In a box of 80 × 40 pixels, 45 columns are too many for a
        // symbol of several rows (side 40) but not for a single row (width 80).
        const int across = m->rows > 1 ? side : it.box.width();
        const int down = m->rows > 1 ? side : it.box.height();
        if (m->columns > across || (m->rows > 1 && m->rows > down))
            warn(&it, QStringLiteral("the box is too small for the data: %1 modules across in "
                                     "%2 pixels, narrower than one pixel each; no reader "
                                     "decodes it (give it at least %1 pixels)")
                          .arg(m->columns)
                          .arg(across));
    }
    // The stable sort keeps several warnings of one item in the order they were found.
    std::stable_sort(out.begin(), out.end(), [](const PluginWarning &a, const PluginWarning &b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    return out;
}

} // namespace Zelk4Res
