/*
 * Draws a ticket from a parsed plugin and one set of field values. For each item in plugin order,
 * drawTicket expands the placeholders, estimates the cost, leaves the item out if the drawing
 * budget would be exceeded, and otherwise paints it. Barcodes pass through encodedSymbol, which
 * puts a mutex-guarded cache in front of zint, and their modules are then fitted to whole pixels.
 * Format 2 texts are measured by textFitsBox before drawText2 lays them out, so measuring and
 * drawing must keep using the same font, line height and spacing. Later items paint over earlier
 * ones, which gives the white ink its use.
 */
#include "ticket/TicketRender.h"

#include "ticket/ZintLibrary.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <memory>
#include <mutex>
#include <string>

namespace Zelk4Res {

namespace {

// The date and the time are known independently of each other: year 0 marks a missing date and -1
// a missing time part. expandTicketText and twoDigits rely on these marks to print nothing.
struct DateParts
{
    int year = 0, month = 0, day = 0; // 0 = the date text is of neither form
    int hour = -1, minute = -1, second = -1;
};

// Accepts the date as month-day-year with dashes or year/month/day with slashes, so 04-30-2019 and
// 2019/04/30 both give year 2019, month 4, day 30. The patterns are anchored, so text around the
// date makes it unknown.
DateParts dateParts(const TicketFields &f)
{
    DateParts d;
    static const QRegularExpression mdy(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})/(\\d{2})/(\\d{2})$"));
    static const QRegularExpression hms(QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})$"));
    if (const QRegularExpressionMatch m = mdy.match(f.date); m.hasMatch())
        d = {m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt()};
    else if (const QRegularExpressionMatch n = ymd.match(f.date); n.hasMatch())
        d = {n.captured(1).toInt(), n.captured(2).toInt(), n.captured(3).toInt()};
    // An unmatched date arrives here as 0, 0, 0 and an impossible one such as 02-30-2024 with its
    // digits; both are reset to unknown. This has to come before the time is stored, because the
    // reset clears the time parts too.
    if (!QDate::isValid(d.year, d.month, d.day))
        d = {};
    if (const QRegularExpressionMatch m = hms.match(f.time); m.hasMatch()) {
        d.hour = m.captured(1).toInt();
        d.minute = m.captured(2).toInt();
        d.second = m.captured(3).toInt();
    }
    return d;
}

// 7 becomes "07". A negative number gives an empty text, which is how an unknown hour, minute or
// second disappears from the ticket.
QString twoDigits(int n)
{
    return n < 0 ? QString() : QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The digits are a minimum width, never a cut: 7 with 3 digits is "007", while 1234 with 2 digits
// stays "1234".
QString padded(qint64 n, int digits)
{
    return digits > 0 ? QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'))
                      : QString::number(n);
}

} // namespace

// Gives the era in force on the given day and the year within it. A date before the oldest entry
// gives an empty name, which the caller must check.
JapaneseEra japaneseEra(int year, int month, int day)
{
    // Newest first: the search below takes the first era that had begun by the date, so a new era
    // belongs at the top. The last entry starts in 1873, when Japan took up the Gregorian
    // calendar; that was already year 6 of its era, hence the 6 in place of 1 below.
    static const struct
    {
        int y, m, d;
        const char16_t *name;
    } eras[] = {
        {2019, 5, 1, u"令和"},  {1989, 1, 8, u"平成"}, {1926, 12, 25, u"昭和"},
        {1912, 7, 30, u"大正"}, {1873, 1, 1, u"明治"},
    };
    // Packed as yyyymmdd, dates compare as plain numbers. 2019-04-30 is 20190430, below 20190501,
    // so it falls to the 1989 entry and gives year 2019 - 1989 + 1 = 31.
    const int date = year * 10000 + month * 100 + day;
    for (const auto &e : eras)
        if (date >= e.y * 10000 + e.m * 100 + e.d)
            return {QString::fromUtf16(e.name), year - e.y + (e.y == 1873 ? 6 : 1)};
    return {};
}

// Joins the pieces in order. A value that is unknown or out of range adds nothing and the text
// around it stays, so this cannot fail.
QString expandTicketText(const TicketText &text, const TicketFields &fields,
                         const QStringList &companies, bool routeDirection)
{
    using K = TicketTextPiece::Kind;
    QString out;
    std::optional<DateParts> date;
    // The date and time are parsed at the first piece that needs them and then reused for the rest
    // of this call. A text without such pieces never runs the regular expressions.
    auto parts = [&]() -> const DateParts & {
        if (!date)
            date = dateParts(fields);
        return *date;
    };
    for (const TicketTextPiece &piece : text) {
        switch (piece.kind) {
        case K::Literal:
            out += piece.literal;
            break;
        case K::Stop:
            out += fields.stop;
            break;
        case K::Date:
            out += fields.date;
            break;
        case K::Time:
            out += fields.time;
            break;
        case K::Route:
            out += padded(fields.route, piece.digits);
            break;
        case K::Ticket:
            out += padded(fields.ticket, piece.digits);
            break;
        case K::Index:
            out += padded(fields.index, piece.digits);
            break;
        case K::Company:
            // The index comes from the fields and the list from the plugin, so the two need not
            // agree; an index outside the list prints nothing.
            if (fields.company >= 0 && fields.company < companies.size())
                out += companies[fields.company];
            break;
        case K::Year:
            if (parts().year > 0)
                out += QString::number(parts().year);
            break;
        case K::YearShort:
            // 2005 % 100 is 5, which twoDigits prints as "05".
            if (parts().year > 0)
                out += twoDigits(parts().year % 100);
            break;
        case K::Month:
            if (parts().year > 0)
                out += twoDigits(parts().month);
            break;
        case K::Day:
            if (parts().year > 0)
                out += twoDigits(parts().day);
            break;
        case K::Era:
        case K::EraYear: {
            if (parts().year == 0)
                break;
            const JapaneseEra era = japaneseEra(parts().year, parts().month, parts().day);
            // The date is valid but older than the first era in the table.
            if (era.name.isEmpty())
                break;
            if (piece.kind == K::Era)
                out += era.name;
            else if (era.year == 1 && piece.digits == 0)
                out += QStringLiteral("元"); // 令和元年, as it is written
            else
                out += padded(era.year, piece.digits);
            break;
        }
        case K::Hour:
            // No test is needed here as for the date parts: an unknown hour is -1, and twoDigits
            // turns that into nothing.
            out += twoDigits(parts().hour);
            break;
        case K::Minute:
            out += twoDigits(parts().minute);
            break;
        case K::Second:
            out += twoDigits(parts().second);
            break;
        case K::Direction:
            // The last digit of the route entry is the direction flag.
            if (routeDirection && fields.route > 0) {
                // Route 1232 has the flag 2 and prints the return mark. Flags other than 1 and 2
                // print nothing.
                const int flag = fields.route % 10;
                if (flag == 1)
                    out += QStringLiteral("往");
                else if (flag == 2)
                    out += QStringLiteral("復");
            }
            break;
        }
    }
    return out;
}

namespace {

// Encodes without looking at the cache. No result means empty data, no zint, or data that zint
// refuses for this symbology.
std::optional<BarcodeModules> encode(Symbology symbology, const QString &data, int ecc)
{
    if (data.isEmpty())
        return std::nullopt;
    const ZintLibrary::Functions *zint = ZintLibrary::functions();
    if (!zint)
        return std::nullopt;
    // The symbol is zint's own allocation, so the library's Delete is the deleter and runs on
    // every return below.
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
        symbol->option_1 = ecc; // 1..4 = L..H; M by default: a ticket gets creased
        break;
    case Symbology::Itf:
        symbol->symbology = BARCODE_C25INTER;
        break;
    }
    // Tells zint that the input is UTF-8, which is what toUtf8 below supplies.
    symbol->input_mode = UNICODE_MODE;
    const QByteArray utf8 = data.toUtf8();
    const int rc = zint->Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()));
    // Codes below ZINT_ERROR are warnings, and their symbol is still used. The limits on rows and
    // width keep the copy below inside encoded_data: a width of at most 144 * 8 means c >> 3 never
    // passes 143.
    if (rc >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1 || symbol->rows > 200 ||
        symbol->width > 144 * 8)
        return std::nullopt;
    BarcodeModules m;
    m.columns = symbol->width;
    m.rows = symbol->rows;
    m.dark.resize(std::size_t(m.columns) * std::size_t(m.rows));
    // zint packs eight modules into a byte, lowest bit first, so column 10 is bit 2 of byte 1.
    // They are unpacked to one entry per module, row after row.
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            m.dark[std::size_t(r * m.columns + c)] =
                ((symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1) != 0;
    return m;
}

// Encoded symbols by their data: a ticket redrawn at the next stop encodes only what
// changed. A plugin has at most PluginMaxItems codes; more entries start afresh.
constexpr qsizetype MaxKeptSymbols = 2 * PluginMaxItems;

// The mutex guards the hash only. The symbols are const and shared, so a caller can go on drawing
// one after the hash has dropped it. A null entry records data that could not be encoded.
struct KeptSymbols
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const BarcodeModules>> symbols;
};

// Created at the first call; C++ makes that initialization safe when several threads arrive
// together.
KeptSymbols &keptSymbols()
{
    static KeptSymbols kept;
    return kept;
}

} // namespace

// Looks the symbol up and encodes it only on a miss. Null means that there is nothing to draw:
// empty data, no zint, or data that does not encode.
std::shared_ptr<const BarcodeModules> encodedSymbol(Symbology symbology, const QString &data,
                                                    int ecc)
{
    // Without zint nothing is kept: it might be installed later for a test's sake.
    if (data.isEmpty() || !ZintLibrary::functions())
        return nullptr;
    // The two numbers come first and hold no colon, so colons in the data cannot make two keys
    // equal. "ABC" as a QR code with ecc 2 gets the key "2:2:ABC".
    const QString key = QString::number(int(symbology)) + QLatin1Char(':') + QString::number(ecc) +
                        QLatin1Char(':') + data;
    KeptSymbols &kept = keptSymbols();
    {
        std::lock_guard lock(kept.mutex);
        const auto found = kept.symbols.constFind(key);
        // A kept null is returned as well, so data that failed once is not encoded again at each
        // redraw.
        if (found != kept.symbols.cend())
            return *found;
    }
    // Encoding runs without the lock, so a slow code does not hold up other threads. Two threads
    // may then encode the same data; the later insert simply replaces an equal symbol.
    std::optional<BarcodeModules> m = encode(symbology, data, ecc);
    std::shared_ptr<const BarcodeModules> symbol =
        m ? std::make_shared<const BarcodeModules>(std::move(*m)) : nullptr;
    std::lock_guard lock(kept.mutex);
    // At 1000 entries the whole hash is emptied, which needs no record of what was used last.
    // Symbols still being drawn live on through their shared pointers.
    if (kept.symbols.size() >= MaxKeptSymbols)
        kept.symbols.clear();
    kept.symbols.insert(key, symbol);
    return symbol;
}

// Returns a copy of the kept modules, so the caller may change its own without touching the cache.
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
    // Part i runs from edge i to edge i + 1, hence one edge more than parts. n must be at least 1,
    // which encode ensures by refusing a symbol without rows or columns.
    std::vector<int> edges(std::size_t(n) + 1);
    const int whole = total / n;
    if (whole >= 1) {
        // With a total of 100 and 30 parts, each part gets 3 pixels and 10 are left over, so the
        // edges run from origin + 5 to origin + 95.
        const int start = origin + (total - whole * n) / 2;
        for (int i = 0; i <= n; ++i)
            edges[std::size_t(i)] = start + i * whole;
    } else {
        // With a total of 50 and 100 parts, the edges are 0, 1, 1, 2 and so on up to 50. Some
        // parts come out empty, and drawBarcode has to skip those. The product is taken in 64 bits
        // so that it cannot overflow.
        for (int i = 0; i <= n; ++i)
            edges[std::size_t(i)] = origin + int((qint64(i) * total + n / 2) / n);
    }
    return edges;
}

void drawEmptyBox(QPainter &p, const QRect &box)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the size is
    // reduced to keep the outline inside the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

} // namespace

void drawBarcode(QPainter &p, const QRect &box, Symbology symbology, const QString &data, int ecc)
{
    p.save();
    // Smoothed edges would turn the borders of the bars grey; the modules have to be plainly black
    // or paper.
    p.setRenderHint(QPainter::Antialiasing, false);
    const std::shared_ptr<const BarcodeModules> m = encodedSymbol(symbology, data, ecc);
    if (!m) {
        // Without zint nothing is drawn: an outline would say the data cannot be encoded.
        if (data.isEmpty() || ZintLibrary::functions())
            drawEmptyBox(p, box);
        p.restore();
        return;
    }
    QRect area = box;
    // A box of 200 by 100 gives a square of side 100 placed 50 pixels in from the left.
    if (m->rows > 1) {
        // Two-dimensional: square modules in a centred square.
        const int side = std::min(box.width(), box.height());
        area = QRect(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2, side,
                     side);
    }
    const std::vector<int> xs = moduleEdges(area.x(), area.width(), m->columns);
    std::vector<int> ys;
    // A symbol of one row is a linear code: its bars take the full height of the box, so its two
    // edges are simply the top and the bottom.
    if (m->rows > 1)
        ys = moduleEdges(area.y(), area.height(), m->rows);
    else
        ys = {area.y(), area.y() + area.height()};
    for (int r = 0; r < m->rows; ++r) {
        const int top = ys[std::size_t(r)];
        const int height = ys[std::size_t(r) + 1] - top;
        // Rows can be left without height when the box has fewer pixels than the symbol has rows.
        if (height <= 0)
            continue;
        // Neighbouring dark modules are painted as one rectangle, which saves calls and leaves no
        // seams. The loop has no step of its own: a light module advances c by one, and a dark run
        // moves it to the run's end.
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
    // Only the part of the box on the ticket counts; a box wholly outside it has area 0.
    auto area = [&](const QRect &r) {
        return qint64(r.intersected(ticket).width()) * r.intersected(ticket).height();
    };
    switch (it.kind) {
    case TicketItem::Kind::Text: {
        // A glyph costs its square, but no more than the visible box, since the rest is cut off.
        // Size 400 in a visible box of 100 by 20 counts as 2000 pixels, not 160000. The floor of 1
        // keeps long texts outside the ticket from being free.
        const qint64 glyph = std::min(qint64(it.size) * it.size, std::max<qint64>(1, area(it.box)));
        return perItem + qint64(text.size()) * glyph * 10;
    }
    case TicketItem::Kind::Line: {
        const QPoint d = it.to - it.from;
        return perItem + qint64(d.manhattanLength() + 1) * it.lineWidth;
    }
    case TicketItem::Kind::Rect:
    case TicketItem::Kind::Ellipse:
    case TicketItem::Kind::Image:
        return perItem + area(it.box) / 4;
    case TicketItem::Kind::Barcode: {
        // A QR code tries eight masks over its whole symbol, whatever its data.
        const qint64 encoding = it.symbology == Symbology::Qr ? 150000 : 10000;
        // Ten characters of a linear code in a visible box of 100 by 100 cost 2000 + 10000 + 30000
        // + 2500 = 44500.
        return perItem + encoding + qint64(text.size()) * 3000 + area(it.box) / 4;
    }
    }
    return perItem;
}

// Characters that lie on their side in a vertical line: the long vowel mark, dashes,
// brackets and the like.
bool turnsInColumn(char32_t c)
{
    static const std::u32string turned =
        U"ー－—―‐-~〜～…‥()（）[]［］「」『』【】〔〕<>＜＞《》〈〉=＝|｜:：";
    return turned.find(c) != std::u32string::npos;
}

QFont itemFont(const TicketItem &it, int size)
{
    QFont font(ticketFontFamily(it.font));
    // Pixels rather than points, so the size does not depend on the resolution of the paint
    // device.
    font.setPixelSize(size);
    font.setBold(it.bold);
    return font;
}

// The size a format-2 text is drawn at: its own, or shrunk until it fits its box.
int fittedSize(const TicketItem &it, const QStringList &lines, const QSize &box)
{
    // Measured with full line heights, because drawText2 advances by them.
    auto fits = [&](int size) { return textFitsBox(it, lines, box, size, TextHeight::Lines); };
    if (!it.shrink || fits(it.size))
        return it.size;
    // Binary search for the largest size that fits, on the understanding that a text which fits at
    // one size fits at the smaller ones. The middle is rounded up: with low 6 and high 7 it tries
    // 7, whereas rounding down would try 6 forever.
    int low = it.minSize, high = it.size;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    // May be minSize without having fitted even there; drawText2 then cuts the text at its box.
    return low;
}

// A text of format 2: lines, vertical columns, rotation, shrinking, white.
void drawText2(QPainter &p, const TicketItem &it, const QString &text)
{
    // A quarter turn swaps the sides: a box of 200 by 40 is laid out as 40 by 200 and covers the
    // box exactly once turned.
    const bool across = it.rotate == 90 || it.rotate == 270;
    const QSize layout = across ? it.box.size().transposed() : it.box.size();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int size = fittedSize(it, lines, layout);
    const QFont font = itemFont(it, size);
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(it.white ? Qt::white : Qt::black);
    // Set before the painter is moved and turned, so that the clip is the item's own box in ticket
    // coordinates.
    p.setClipRect(it.box);
    // The layout box, centred on the item's box and turned with it.
    p.translate(it.box.x() + it.box.width() / 2.0, it.box.y() + it.box.height() / 2.0);
    p.rotate(it.rotate);
    // The origin is now the centre of the box, so the layout area lies evenly around zero.
    const QRectF area(-layout.width() / 2.0, -layout.height() / 2.0, layout.width(),
                      layout.height());
    const qsizetype n = lines.size();
    if (it.vertical) {
        // Columns from the right; each character in a square cell of the font's size.
        const double block = double(n) * size + double(n - 1) * it.lineSpacing;
        // The columns are centred as a block. Two of size 20 with spacing 4 make 44, so right
        // starts at 22 and the cells span 2 to 22, then -22 to -2.
        double right = area.center().x() + block / 2.0;
        for (const QString &line : lines) {
            // Split by code points, so a character that takes two UTF-16 units still fills one
            // cell.
            const QList<uint> chars = line.toUcs4();
            const double length = double(chars.size()) * size;
            // In a column the alignment works downwards: left means the top, right the bottom.
            double top = it.align == TicketAlign::Left    ? area.top()
                         : it.align == TicketAlign::Right ? area.bottom() - length
                                                          : area.center().y() - length / 2.0;
            for (const uint c : chars) {
                const QRectF cell(right - size, top, size, size);
                const char32_t code = c;
                const QString glyph = QString::fromUcs4(&code, 1);
                if (turnsInColumn(code)) {
                    // The character turns about the centre of its own cell, and the restore puts
                    // the painter back for the next one.
                    p.save();
                    p.translate(cell.center());
                    p.rotate(90);
                    p.drawText(QRectF(-size / 2.0, -size / 2.0, size, size), Qt::AlignCenter,
                               glyph);
                    p.restore();
                } else {
                    p.drawText(cell, Qt::AlignCenter, glyph);
                }
                top += size;
            }
            right -= size + it.lineSpacing;
        }
    } else {
        const QFontMetricsF fm(font);
        const double lineHeight = fm.height();
        const double block = double(n) * lineHeight + double(n - 1) * it.lineSpacing;
        double top = area.center().y() - block / 2.0;
        const Qt::Alignment h = it.align == TicketAlign::Center  ? Qt::AlignHCenter
                                : it.align == TicketAlign::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
        for (const QString &line : lines) {
            // Each line gets a strip of its own height. TextDontClip leaves the cutting to the
            // clip set above, so a glyph that reaches out of its strip is not trimmed.
            p.drawText(QRectF(area.left(), top, area.width(), lineHeight),
                       int(h | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip), line);
            top += lineHeight + it.lineSpacing;
        }
    }
    p.restore();
}

} // namespace

// Expects the box as the text is laid out, with its sides already swapped for a quarter turn. The
// sums mirror those of drawText2 and must change together with them.
bool textFitsBox(const TicketItem &it, const QStringList &lines, const QSize &box, int size,
                 TextHeight height)
{
    const qsizetype n = lines.size();
    if (it.vertical) {
        qsizetype longest = 0;
        for (const QString &l : lines)
            longest = std::max(longest, l.toUcs4().size());
        // Three columns of size 20 with spacing 5 need a width of 70; the height is that of the
        // longest column.
        return double(n) * size + double(n - 1) * it.lineSpacing <= box.width() &&
               double(longest) * size <= box.height();
    }
    const QFontMetricsF fm(itemFont(it, size));
    double widest = 0;
    for (const QString &l : lines)
        widest = std::max(widest, fm.horizontalAdvance(l));
    // Glyphs measures just the inked height, and only for a single line. Several lines are always
    // measured by line height and spacing.
    const double tall = height == TextHeight::Glyphs && n == 1
                            ? fm.tightBoundingRect(lines.front()).height()
                            : double(n) * fm.height() + double(n - 1) * it.lineSpacing;
    return widest <= box.width() && tall <= box.height();
}

// Repeats the line splitting and side swapping of drawText2, so that the size reported is the one
// a format 2 text is drawn at.
int drawnTextSize(const TicketItem &it, const QString &text)
{
    const bool across = it.rotate == 90 || it.rotate == 270;
    return fittedSize(it, text.split(QLatin1Char('\n')),
                      across ? it.box.size().transposed() : it.box.size());
}

// Paints onto whatever the painter already shows, with the ticket's top left corner at the origin;
// the background is the caller's part.
void drawTicket(QPainter &p, const TicketPlugin &plugin, const TicketFields &fields)
{
    const QRect ticket(0, 0, plugin.info.PreviewWidth, plugin.info.PreviewHeight);
    const bool direction = plugin.info.BarcodeRouteMethod == 2;
    qint64 spent = 0;
    int skipped = 0;
    for (const TicketItem &it : plugin.items) {
        const QString text =
            it.kind == TicketItem::Kind::Text || it.kind == TicketItem::Kind::Barcode
                ? expandTicketText(it.text, fields, plugin.companies, direction)
                : QString();
        const qint64 cost = itemCost(it, text, ticket);
        // Only the item that would pass the budget is left out, and its cost is not added, so
        // cheaper items after it can still be drawn.
        if (spent + cost > TicketDrawBudget) {
            ++skipped;
            continue;
        }
        spent += cost;
        const QColor ink = it.white ? Qt::white : Qt::black;
        switch (it.kind) {
        case TicketItem::Kind::Text: {
            if (plugin.format >= 2) {
                drawText2(p, it, text);
                break;
            }
            // Format 1 texts keep their plain rules: black, one line, never shrunk or turned.
            p.setFont(itemFont(it, it.size));
            p.setPen(Qt::black);
            const Qt::Alignment h = it.align == TicketAlign::Center  ? Qt::AlignHCenter
                                    : it.align == TicketAlign::Right ? Qt::AlignRight
                                                                     : Qt::AlignLeft;
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // Drawn into its box and cut at its edges.
            p.drawText(it.box, int(h | Qt::AlignVCenter | Qt::TextSingleLine), text);
            break;
        }
        case TicketItem::Kind::Line: {
            p.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(ink, it.lineWidth, Qt::SolidLine, Qt::SquareCap);
            if (it.dashOn > 0) {
                // Qt counts dashes in pen widths.
                pen.setCapStyle(Qt::FlatCap);
                // Dashes of 6 pixels with a pen 2 wide become 3. The flat cap matters because a
                // square cap would lengthen each dash and eat into the gaps.
                pen.setDashPattern(
                    {double(it.dashOn) / it.lineWidth, double(it.dashOff) / it.lineWidth});
            }
            p.setPen(pen);
            p.drawLine(it.from, it.to);
            break;
        }
        case TicketItem::Kind::Rect:
            p.setRenderHint(QPainter::Antialiasing, false);
            if (it.fill) {
                p.fillRect(it.box, ink);
            } else if (it.box.width() > 0 && it.box.height() > 0) {
                // The outline is drawn inside the box: 99 by 49 with a one-pixel pen covers
                // exactly 100 by 50, the same pixels as the filled form.
                p.setPen(QPen(ink, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(it.box.adjusted(0, 0, -1, -1));
            }
            break;
        case TicketItem::Kind::Ellipse:
            if (it.box.width() <= 0 || it.box.height() <= 0)
                break;
            p.save();
            p.setRenderHint(QPainter::Antialiasing, false);
            if (it.fill) {
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                p.drawEllipse(it.box);
            } else {
                p.setPen(QPen(ink, 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(it.box.adjusted(0, 0, -1, -1));
            }
            p.restore();
            break;
        case TicketItem::Kind::Image:
            // The picture was prepared at the box's size, so it is drawn unscaled, and its clear
            // parts leave the items beneath visible.
            p.drawImage(it.box.topLeft(), it.picture);
            break;
        case TicketItem::Kind::Barcode:
            drawBarcode(p, it.box, it.symbology, text, it.ecc);
            break;
        }
    }
    // One warning per drawing, however many items were left out.
    if (skipped > 0)
        qWarning("mirasel: the ticket costs more than a stop may take to draw: %d of its %d items "
                 "are left out",
                 skipped, int(plugin.items.size()));
}

QImage renderTicket(const TicketPlugin &plugin, const TicketFields &fields)
{
    // At least one pixel each way, because a QImage without size is null and cannot be painted on.
    QImage image(std::max(1, plugin.info.PreviewWidth), std::max(1, plugin.info.PreviewHeight),
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be filled in before the items are
    // drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    drawTicket(p, plugin, fields);
    return image;
}

} // namespace Zelk4Res
