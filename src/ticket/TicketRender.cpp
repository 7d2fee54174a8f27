#include "ticket/TicketRender.h"

#include "ticket/ZintLibrary.h"

#include <QFont>
#include <QPainter>

#include <QHash>

#include <memory>
#include <mutex>

namespace Zelk4Res {

QString expandTicketText(const TicketText &text, const TicketFields &fields,
                         const QStringList &companies)
{
    QString out;
    for (const TicketTextPiece &piece : text) {
        switch (piece.kind) {
        case TicketTextPiece::Kind::Literal:
            out += piece.literal;
            break;
        case TicketTextPiece::Kind::Stop:
            out += fields.stop;
            break;
        case TicketTextPiece::Kind::Date:
            out += fields.date;
            break;
        case TicketTextPiece::Kind::Time:
            out += fields.time;
            break;
        case TicketTextPiece::Kind::Route:
            out += QString::number(fields.route);
            break;
        case TicketTextPiece::Kind::Ticket:
            out += QString::number(fields.ticket);
            break;
        case TicketTextPiece::Kind::Index:
            out += QString::number(fields.index);
            break;
        case TicketTextPiece::Kind::Company:
            if (fields.company >= 0 && fields.company < companies.size())
                out += companies[fields.company];
            break;
        }
    }
    return out;
}

namespace {

std::optional<BarcodeModules> encode(Symbology symbology, const QString &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const ZintLibrary::Functions *zint = ZintLibrary::functions();
    if (!zint)
        return std::nullopt;
    const std::unique_ptr<zint_symbol, decltype(zint->Delete)> symbol(zint->Create(), zint->Delete);
    if (!symbol)
        return std::nullopt;
    switch (symbology) {
    case Symbology::Nw7:
        symbol->symbology = BARCODE_CODABAR;
        break;
    case Symbology::Code128:
        symbol->symbology = BARCODE_CODE128;
        break;
    case Symbology::Qr:
        symbol->symbology = BARCODE_QRCODE;
        symbol->option_1 = 2; // level M: a ticket gets creased
        break;
    }
    symbol->input_mode = UNICODE_MODE;
    const QByteArray utf8 = data.toUtf8();
    const int rc = zint->Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()));
    if (rc >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1 || symbol->rows > 200 ||
        symbol->width > 144 * 8)
        return std::nullopt;
    BarcodeModules m;
    m.columns = symbol->width;
    m.rows = symbol->rows;
    m.dark.resize(std::size_t(m.columns) * std::size_t(m.rows));
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            m.dark[std::size_t(r * m.columns + c)] =
                ((symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1) != 0;
    return m;
}

// Encoded symbols by their data: a ticket redrawn at the next stop encodes only what
// changed. A plugin has at most PluginMaxItems codes; more entries start afresh.
constexpr qsizetype MaxKeptSymbols = 2 * PluginMaxItems;

struct KeptSymbols
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const BarcodeModules>> symbols;
};

KeptSymbols &keptSymbols()
{
    static KeptSymbols kept;
    return kept;
}

} // namespace

std::shared_ptr<const BarcodeModules> encodedSymbol(Symbology symbology, const QString &data)
{
    // Without zint nothing is kept: it might be installed later for a test's sake.
    if (data.isEmpty() || !ZintLibrary::functions())
        return nullptr;
    const QString key = QString::number(int(symbology)) + QLatin1Char(':') + data;
    KeptSymbols &kept = keptSymbols();
    {
        std::lock_guard lock(kept.mutex);
        const auto found = kept.symbols.constFind(key);
        if (found != kept.symbols.cend())
            return *found;
    }
    std::optional<BarcodeModules> m = encode(symbology, data);
    std::shared_ptr<const BarcodeModules> symbol =
        m ? std::make_shared<const BarcodeModules>(std::move(*m)) : nullptr;
    std::lock_guard lock(kept.mutex);
    if (kept.symbols.size() >= MaxKeptSymbols)
        kept.symbols.clear();
    kept.symbols.insert(key, symbol);
    return symbol;
}

std::optional<BarcodeModules> encodeBarcode(Symbology symbology, const QString &data)
{
    if (const std::shared_ptr<const BarcodeModules> m = encodedSymbol(symbology, data))
        return *m;
    return std::nullopt;
}

namespace {

// Edges of n equal parts of length total starting at origin: whole pixels per part when
// total allows, the rest split evenly on both sides; otherwise parts of rounded edges.
std::vector<int> moduleEdges(int origin, int total, int n)
{
    std::vector<int> edges(std::size_t(n) + 1);
    const int whole = total / n;
    if (whole >= 1) {
        const int start = origin + (total - whole * n) / 2;
        for (int i = 0; i <= n; ++i)
            edges[std::size_t(i)] = start + i * whole;
    } else {
        for (int i = 0; i <= n; ++i)
            edges[std::size_t(i)] = origin + int((qint64(i) * total + n / 2) / n);
    }
    return edges;
}

void drawEmptyBox(QPainter &p, const QRect &box)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

} // namespace

void drawBarcode(QPainter &p, const QRect &box, Symbology symbology, const QString &data)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const std::shared_ptr<const BarcodeModules> m = encodedSymbol(symbology, data);
    if (!m) {
        // Without zint nothing is drawn: an outline would say the data cannot be encoded.
        if (data.isEmpty() || ZintLibrary::functions())
            drawEmptyBox(p, box);
        p.restore();
        return;
    }
    QRect area = box;
    if (m->rows > 1) {
        // Two-dimensional: square modules in a centred square.
        const int side = std::min(box.width(), box.height());
        area = QRect(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2, side,
                     side);
    }
    const std::vector<int> xs = moduleEdges(area.x(), area.width(), m->columns);
    std::vector<int> ys;
    if (m->rows > 1)
        ys = moduleEdges(area.y(), area.height(), m->rows);
    else
        ys = {area.y(), area.y() + area.height()};
    for (int r = 0; r < m->rows; ++r) {
        const int top = ys[std::size_t(r)];
        const int height = ys[std::size_t(r) + 1] - top;
        if (height <= 0)
            continue;
        for (int c = 0; c < m->columns;) {
            if (!m->at(r, c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < m->columns && m->at(r, end))
                ++end;
            const int left = xs[std::size_t(c)];
            const int width = xs[std::size_t(end)] - left;
            if (width > 0)
                p.fillRect(QRect(left, top, width, height), Qt::black);
            c = end;
        }
    }
    p.restore();
}

QString ticketFontFamily(TicketFont font)
{
    return font == TicketFont::Mincho ? QStringLiteral("IPAMincho") : QStringLiteral("IPAGothic");
}

namespace {

// What an item is expected to cost, in nanoseconds of a modest machine: what is painted
// (glyph area for texts, clipped to the box; pixels for shapes), and for a barcode its
// encoding. It is an estimate made before drawing, so a ticket draws the same whatever
// the machine's load and whether a symbol was kept from an earlier draw.
qint64 itemCost(const TicketItem &it, const QString &text, const QRect &ticket)
{
    constexpr qint64 perItem = 2000;
    auto area = [&](const QRect &r) {
        return qint64(r.intersected(ticket).width()) * r.intersected(ticket).height();
    };
    switch (it.kind) {
    case TicketItem::Kind::Text: {
        const qint64 glyph = std::min(qint64(it.size) * it.size, std::max<qint64>(1, area(it.box)));
        return perItem + qint64(text.size()) * glyph * 10;
    }
    case TicketItem::Kind::Line: {
        const QPoint d = it.to - it.from;
        return perItem + qint64(d.manhattanLength() + 1) * it.lineWidth;
    }
    case TicketItem::Kind::Rect:
        return perItem + area(it.box) / 4;
    case TicketItem::Kind::Barcode:
        return perItem + qint64(text.size()) * 3000 + area(it.box) / 4;
    }
    return perItem;
}

} // namespace

void drawTicket(QPainter &p, const TicketPlugin &plugin, const TicketFields &fields)
{
    const QRect ticket(0, 0, plugin.info.PreviewWidth, plugin.info.PreviewHeight);
    qint64 spent = 0;
    int skipped = 0;
    for (const TicketItem &it : plugin.items) {
        const QString text =
            it.kind == TicketItem::Kind::Text || it.kind == TicketItem::Kind::Barcode
                ? expandTicketText(it.text, fields, plugin.companies)
                : QString();
        const qint64 cost = itemCost(it, text, ticket);
        if (spent + cost > TicketDrawBudget) {
            ++skipped;
            continue;
        }
        spent += cost;
        switch (it.kind) {
        case TicketItem::Kind::Text: {
            QFont font(ticketFontFamily(it.font));
            font.setPixelSize(it.size);
            font.setBold(it.bold);
            p.setFont(font);
            p.setPen(Qt::black);
            const Qt::Alignment h = it.align == TicketAlign::Center  ? Qt::AlignHCenter
                                    : it.align == TicketAlign::Right ? Qt::AlignRight
                                                                     : Qt::AlignLeft;
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // Drawn into its box and cut at its edges.
            p.drawText(it.box, int(h | Qt::AlignVCenter | Qt::TextSingleLine), text);
            break;
        }
        case TicketItem::Kind::Line:
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::black, it.lineWidth, Qt::SolidLine, Qt::SquareCap));
            p.drawLine(it.from, it.to);
            break;
        case TicketItem::Kind::Rect:
            p.setRenderHint(QPainter::Antialiasing, false);
            if (it.fill) {
                p.fillRect(it.box, Qt::black);
            } else if (it.box.width() > 0 && it.box.height() > 0) {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(it.box.adjusted(0, 0, -1, -1));
            }
            break;
        case TicketItem::Kind::Barcode:
            drawBarcode(p, it.box, it.symbology, text);
            break;
        }
    }
    if (skipped > 0)
        qWarning("mirasel: the ticket costs more than a stop may take to draw: %d of its %d items "
                 "are left out",
                 skipped, int(plugin.items.size()));
}

QImage renderTicket(const TicketPlugin &plugin, const TicketFields &fields)
{
    QImage image(std::max(1, plugin.info.PreviewWidth), std::max(1, plugin.info.PreviewHeight),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    drawTicket(p, plugin, fields);
    return image;
}

} // namespace Zelk4Res
