#include "ticket/TicketRender.h"

#include "ticket/ZintLibrary.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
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

QString expandTicketText(const TicketText &text, const TicketFields &fields,
                         const QStringList &companies, bool routeDirection)
{
    using K = TicketTextPiece::Kind;
    QString out;
    std::optional<DateParts> date;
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
            if (fields.company >= 0 && fields.company < companies.size())
                out += companies[fields.company];
            break;
        case K::Year:
            if (parts().year > 0)
                out += QString::number(parts().year);
            break;
        case K::YearShort:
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
        case K::MonthPlain:
            if (parts().year > 0)
                out += QString::number(parts().month);
            break;
        case K::DayPlain:
            if (parts().year > 0)
                out += QString::number(parts().day);
            break;
        case K::Era:
        case K::EraYear: {
            if (parts().year == 0)
                break;
            const JapaneseEra era = japaneseEra(parts().year, parts().month, parts().day);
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

// Small kana: a horizontal face sets them low in their cell; a column wants them a little
// up and to the right.
bool smallKana(char32_t c)
{
    static const std::u32string small = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ";
    return small.find(c) != std::u32string::npos;
}

// The comma and full stop sit low on the left of a horizontal cell and high on the right
// of a vertical one.
bool columnPunctuation(char32_t c)
{
    return c == U'、' || c == U'。' || c == U'，' || c == U'．';
}

// What may not end a line when a text wraps: it goes to the start of the next.
bool opensLine(char32_t c)
{
    static const std::u32string opening = U"(（[［「『【〔〈《";
    return opening.find(c) != std::u32string::npos;
}

// What may not begin a line when a text wraps: it stays at the end of the line before.
bool closesLine(char32_t c)
{
    static const std::u32string closing =
        U"、。，．)）]］」』】〕〉》ーぁぃぅぇぉっゃゅょァィゥェォッャュョ";
    return closing.find(c) != std::u32string::npos;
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

// The cells of one column: a character each, a run of digits no longer than tcy together.
QStringList columnCells(const QString &line, int tcy)
{
    QStringList cells;
    const QList<uint> chars = line.toUcs4();
    for (qsizetype i = 0; i < chars.size();) {
        qsizetype end = i;
        while (tcy >= 2 && end < chars.size() && chars[end] >= '0' && chars[end] <= '9')
            ++end;
        if (end - i >= 2 && end - i <= tcy) {
            cells << QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData() + i),
                                       end - i);
            i = end;
            continue;
        }
        // A longer run of digits stands upright, one a cell, as any other character.
        for (const qsizetype last = std::max(end, i + 1); i < last; ++i) {
            const char32_t c = chars[i];
            cells << QString::fromUcs4(&c, 1);
        }
    }
    return cells;
}

// The lines of a text at size: its own, or broken where a line would pass the box's width
// (the column's height when vertical).
QStringList wrappedLines(const TicketItem &it, const QStringList &lines, const QSize &box, int size)
{
    if (!it.wrap)
        return lines;
    QStringList out;
    if (it.vertical) {
        const qsizetype per = std::max(1, box.height() / std::max(1, size));
        for (const QString &line : lines) {
            const QStringList cells = columnCells(line, it.tcy);
            if (cells.isEmpty())
                out << QString();
            for (qsizetype i = 0; i < cells.size();) {
                qsizetype n = std::min(per, cells.size() - i);
                // A closing mark stays with the column before; an opening one goes on.
                if (i + n < cells.size() && cells[i + n].size() == 1 &&
                    closesLine(cells[i + n].front().unicode()))
                    ++n;
                else if (n > 1 && i + n < cells.size() && cells[i + n - 1].size() == 1 &&
                         opensLine(cells[i + n - 1].front().unicode()))
                    --n;
                out << QStringList(cells.mid(i, n)).join(QString());
                i += n;
            }
        }
        return out;
    }
    const QFontMetricsF fm(itemFont(it, size));
    for (const QString &line : lines) {
        QString current;
        double width = 0;
        const QList<uint> chars = line.toUcs4();
        for (const uint u : chars) {
            const char32_t c = u;
            const QString ch = QString::fromUcs4(&c, 1);
            const double advance = fm.horizontalAdvance(ch);
            if (!current.isEmpty() && width + advance > box.width() && !closesLine(c)) {
                // An opening mark at the end of the full line goes on with what it opens.
                QString carried;
                if (current.size() > 1 && opensLine(current.back().unicode())) {
                    carried = current.back();
                    current.chop(1);
                }
                out << current;
                current = carried;
                width = carried.isEmpty() ? 0 : fm.horizontalAdvance(carried);
            }
            current += ch;
            width += advance;
        }
        out << current;
    }
    return out;
}

// How much a condensed text is narrowed along its lines: to fit, never below half.
constexpr double MinCondense = 0.5;

double condensing(const TicketItem &it, double length, double room)
{
    if (!it.condense || length <= room || length <= 0)
        return 1.0;
    return std::max(MinCondense, room / length);
}

// The layout area: the item's box, turned across for 90 and 270 degrees.
QSize layoutArea(const TicketItem &it)
{
    const bool across = it.rotate == 90 || it.rotate == 270;
    return across ? it.box.size().transposed() : it.box.size();
}

bool linesFit(const TicketItem &it, const QStringList &lines, const QSize &box, int size,
              TextHeight height)
{
    const qsizetype n = lines.size();
    if (it.vertical) {
        qsizetype longest = 0;
        for (const QString &l : lines)
            longest = std::max(longest, columnCells(l, it.tcy).size());
        const double length = double(longest) * size;
        return double(n) * size + double(n - 1) * it.lineSpacing <= box.width() &&
               length * condensing(it, length, box.height()) <= box.height();
    }
    const QFontMetricsF fm(itemFont(it, size));
    double widest = 0;
    for (const QString &l : lines)
        widest = std::max(widest, fm.horizontalAdvance(l));
    const double tall = height == TextHeight::Glyphs && n == 1
                            ? fm.tightBoundingRect(lines.front()).height()
                            : double(n) * fm.height() + double(n - 1) * it.lineSpacing;
    return widest * condensing(it, widest, box.width()) <= box.width() && tall <= box.height();
}

// The size a format-2 text is drawn at and its lines: its own, or shrunk (and wrapped)
// until it fits its box.
int fittedSize(const TicketItem &it, const QStringList &lines, const QSize &box,
               QStringList *laid = nullptr)
{
    auto fits = [&](int size) {
        return linesFit(it, wrappedLines(it, lines, box, size), box, size, TextHeight::Lines);
    };
    int size = it.size;
    if ((it.shrink || it.wrap) && !fits(it.size)) {
        int low = it.minSize, high = it.size;
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (fits(mid))
                low = mid;
            else
                high = mid - 1;
        }
        size = low;
    }
    if (laid)
        *laid = wrappedLines(it, lines, box, size);
    return size;
}

// One piece of a laid-out text, in the coordinates of its layout area (the item's box,
// turned by its rotation, from its top-left corner).
struct TextRun
{
    enum class Kind {
        Line,   // a line of text in its line box
        Glyph,  // a character upright in its cell (moved by shift)
        Turned, // a character on its side in its cell
        Across, // 縦中横: digits across in one cell
    };
    Kind kind = Kind::Line;
    QString text;
    QRectF cell;
    Qt::Alignment align = Qt::AlignLeft;
    QPointF shift;
    // Narrowed across (a condensed line, digits across) or along the column.
    double scaleX = 1, scaleY = 1;
};

struct TextLayout
{
    QFont font;
    std::vector<TextRun> runs;
};

Qt::Alignment horizontal(TicketAlign a)
{
    return a == TicketAlign::Center  ? Qt::AlignHCenter
           : a == TicketAlign::Right ? Qt::AlignRight
                                     : Qt::AlignLeft;
}

// Where everything of a text item stands. Format 1 is one line, its breaks as spaces.
TextLayout layoutText(const TicketItem &it, const QString &text, int format)
{
    const QSize area = layoutArea(it);
    const QRectF box(0, 0, area.width(), area.height());
    QStringList lines;
    int size = it.size;
    if (format >= 2)
        size = fittedSize(it, text.split(QLatin1Char('\n')), area, &lines);
    else
        lines = {QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))};
    TextLayout out;
    out.font = itemFont(it, size);
    const qsizetype n = lines.size();
    if (format >= 2 && it.vertical) {
        // Columns from the right; each character in a square cell of the font's size.
        const QFontMetricsF fm(out.font);
        const double block = double(n) * size + double(n - 1) * it.lineSpacing;
        double right = box.center().x() + block / 2.0;
        for (const QString &line : lines) {
            const QStringList cells = columnCells(line, it.tcy);
            const double natural = double(cells.size()) * size;
            const double along = condensing(it, natural, box.height());
            const double step = size * along;
            const double length = natural * along;
            double top = it.align == TicketAlign::Left    ? box.top()
                         : it.align == TicketAlign::Right ? box.bottom() - length
                                                          : box.center().y() - length / 2.0;
            for (const QString &cell : cells) {
                TextRun run;
                run.text = cell;
                run.cell = QRectF(right - size, top, size, step);
                run.scaleY = along;
                const char32_t c = cell.toUcs4().value(0);
                if (cell.toUcs4().size() > 1) {
                    run.kind = TextRun::Kind::Across;
                    const double wide = fm.horizontalAdvance(cell);
                    run.scaleX = wide > size ? size / wide : 1.0;
                } else if (turnsInColumn(c)) {
                    run.kind = TextRun::Kind::Turned;
                } else {
                    run.kind = TextRun::Kind::Glyph;
                    if (columnPunctuation(c))
                        run.shift = QPointF(size * 0.6, -size * 0.6);
                    else if (smallKana(c))
                        run.shift = QPointF(size * 0.125, -size * 0.125);
                }
                out.runs.push_back(run);
                top += step;
            }
            right -= size + it.lineSpacing;
        }
        return out;
    }
    const QFontMetricsF fm(out.font);
    const double lineHeight = fm.height();
    const double block = double(n) * lineHeight + double(n - 1) * it.lineSpacing;
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const double narrowed = condensing(it, widest, box.width());
    double top = box.center().y() - block / 2.0;
    for (const QString &line : lines) {
        TextRun run;
        run.text = line;
        run.cell = QRectF(box.left(), top, box.width(), lineHeight);
        run.align = horizontal(it.align);
        run.scaleX = narrowed;
        out.runs.push_back(run);
        top += lineHeight + it.lineSpacing;
    }
    return out;
}

// From the layout's coordinates to the ticket's: turned about the box's centre. Unturned it
// is a move by whole pixels: Qt draws glyphs under a half-pixel move differently when a
// clip cuts them, so a box of odd size would show other ink than the checker measures.
QTransform layoutToTicket(const TicketItem &it)
{
    const QSize area = layoutArea(it);
    QTransform t;
    if (it.rotate == 0) {
        t.translate(it.box.x(), it.box.y());
        return t;
    }
    t.translate(it.box.x() + it.box.width() / 2.0, it.box.y() + it.box.height() / 2.0);
    t.rotate(it.rotate);
    t.translate(-area.width() / 2.0, -area.height() / 2.0);
    return t;
}

void drawRuns(QPainter &p, const TextLayout &layout, bool clip)
{
    const int noClip = clip ? 0 : int(Qt::TextDontClip);
    for (const TextRun &run : layout.runs) {
        switch (run.kind) {
        case TextRun::Kind::Line: {
            const int flags = int(run.align | Qt::AlignVCenter | Qt::TextSingleLine) | noClip;
            if (run.scaleX == 1.0) {
                p.drawText(run.cell, flags, run.text);
                break;
            }
            // Narrowed about the side it is aligned to.
            const double anchor = run.align == Qt::AlignRight     ? run.cell.right()
                                  : run.align == Qt::AlignHCenter ? run.cell.center().x()
                                                                  : run.cell.left();
            p.save();
            p.translate(anchor, 0);
            p.scale(run.scaleX, 1);
            p.drawText(QRectF((run.cell.left() - anchor) / run.scaleX, run.cell.top(),
                              run.cell.width() / run.scaleX, run.cell.height()),
                       flags, run.text);
            p.restore();
            break;
        }
        case TextRun::Kind::Glyph:
        case TextRun::Kind::Turned:
        case TextRun::Kind::Across: {
            const double size = run.cell.width();
            p.save();
            p.translate(run.cell.center());
            p.scale(run.scaleX, run.scaleY);
            if (run.kind == TextRun::Kind::Turned)
                p.rotate(90);
            const double across = run.kind == TextRun::Kind::Across ? size / run.scaleX : size;
            p.drawText(QRectF(-across / 2.0, -size / 2.0, across, size).translated(run.shift),
                       int(Qt::AlignCenter | Qt::TextDontClip), run.text);
            p.restore();
            break;
        }
        }
    }
}

QRect inkReach(const TicketItem &it, const TextLayout &layout);

// A text item as the ticket shows it; unclipped, as far as its ink reaches.
void drawTextItem(QPainter &p, const TicketItem &it, const QString &text, int format, bool clip,
                  const QColor &ink)
{
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(ink);
    if (format < 2) {
        // Drawn into its box and cut at its edges, as format 1 always was.
        p.setFont(itemFont(it, it.size));
        p.drawText(it.box,
                   int(horizontal(it.align) | Qt::AlignVCenter | Qt::TextSingleLine) |
                       (clip ? 0 : int(Qt::TextDontClip)),
                   text);
        p.restore();
        return;
    }
    const TextLayout layout = layoutText(it, text, format);
    // Cut at the box by drawing into a layer of the box's size: a clip on the painter
    // leaves out a row of ink inside the box at some half-pixel places, and the ticket
    // must show exactly the ink that lies in the box. The layer is no larger than the
    // part of the box the characters can reach; uncut (the checker's measure), it is all
    // they reach, drawn the same way.
    QRect area = inkReach(it, layout);
    if (!clip || it.box.contains(area)) {
        // Nothing to cut: drawn straight onto the ticket.
        p.setFont(layout.font);
        p.setTransform(layoutToTicket(it), true);
        drawRuns(p, layout, false);
        p.restore();
        return;
    }
    area &= it.box;
    if (const QPaintDevice *device = p.device(); device && p.worldTransform().isIdentity())
        area &= QRect(0, 0, device->width(), device->height());
    if (area.isEmpty()) {
        p.restore();
        return;
    }
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::TextAntialiasing, true);
        lp.setPen(ink);
        lp.setFont(layout.font);
        lp.translate(-area.topLeft());
        lp.setTransform(layoutToTicket(it), true);
        drawRuns(lp, layout, false);
    }
    p.drawImage(area.topLeft(), layer);
    p.restore();
}

// The cells of the characters that leave ink, on the ticket.
// perCharacter false: a line of text as one cell, the box of all its characters.
std::vector<QRectF> inkCells(const TicketItem &it, const TextLayout &layout,
                             bool perCharacter = true)
{
    std::vector<QRectF> cells;
    const QTransform t = layoutToTicket(it);
    const QFontMetricsF fm(layout.font);
    for (const TextRun &run : layout.runs) {
        if (run.kind != TextRun::Kind::Line) {
            if (!run.text.trimmed().isEmpty())
                cells.push_back(t.mapRect(run.cell.translated(run.shift)));
            continue;
        }
        const double s = run.scaleX;
        const double length = fm.horizontalAdvance(run.text) * s;
        double x = run.align == Qt::AlignRight     ? run.cell.right() - length
                   : run.align == Qt::AlignHCenter ? run.cell.center().x() - length / 2.0
                                                   : run.cell.left();
        if (!perCharacter) {
            if (!run.text.trimmed().isEmpty())
                cells.push_back(t.mapRect(QRectF(x, run.cell.top(), length, run.cell.height())));
            continue;
        }
        for (const uint u : run.text.toUcs4()) {
            const char32_t c = u;
            const QString ch = QString::fromUcs4(&c, 1);
            const double advance = fm.horizontalAdvance(ch) * s;
            if (!ch.trimmed().isEmpty() && advance > 0)
                cells.push_back(t.mapRect(QRectF(x, run.cell.top(), advance, run.cell.height())));
            x += advance;
        }
    }
    return cells;
}

// How far ink may reach past a character's cell: bearings, overshoot, a bolder stroke.
double cellReach(int size)
{
    return 2 + size / 4.0;
}

// Where the characters' ink can lie, on the ticket.
QRect inkReach(const TicketItem &it, const TextLayout &layout)
{
    const double reach = cellReach(layout.font.pixelSize());
    QRectF all;
    for (const QRectF &cell : inkCells(it, layout, false))
        all |= cell.adjusted(-reach, -reach, reach, reach);
    return all.toAlignedRect().adjusted(-1, -1, 1, 1);
}

} // namespace

bool textInkLeavesBox(const TicketItem &it, const QString &text, int format)
{
    if (text.trimmed().isEmpty() || it.box.isEmpty())
        return false;
    const TextLayout layout = layoutText(it, text, format);
    const double reach = cellReach(layout.font.pixelSize());
    const QRectF box(it.box);
    const QRectF near = box.adjusted(-reach, -reach, reach, reach);
    QRectF canvas = box;
    // Lines well inside the box cannot reach past it: nothing to draw.
    const QRectF deep = box.adjusted(reach, reach, -reach, -reach);
    const std::vector<QRectF> lines = inkCells(it, layout, false);
    if (std::all_of(lines.begin(), lines.end(),
                    [&](const QRectF &line) { return deep.contains(line); }))
        return false;
    const std::vector<QRectF> cells = inkCells(it, layout);
    for (const QRectF &cell : cells) {
        // A character wholly past the box leaves all its ink outside it.
        if (!cell.intersects(near))
            return true;
        canvas |= cell.adjusted(-reach, -reach, reach, reach);
    }
    const QRect area = canvas.toAlignedRect().adjusted(-1, -1, 1, 1);
    // On white, as renderTicket draws, and moved by whole pixels only.
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.translate(-area.topLeft());
        drawTextItem(p, it, text, format, false, Qt::black);
    }
    const QRect inside = it.box.translated(-area.topLeft());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const bool within = y >= inside.top() && y <= inside.bottom();
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < InkLevel && !(within && x >= inside.left() && x <= inside.right()))
                return true;
    }
    return false;
}

bool textFitsBox(const TicketItem &it, const QStringList &lines, const QSize &box, int size,
                 TextHeight height)
{
    return linesFit(it, lines, box, size, height);
}

int drawnTextSize(const TicketItem &it, const QString &text)
{
    return fittedSize(it, text.split(QLatin1Char('\n')), layoutArea(it));
}

std::vector<bool> ticketDrawPlan(const TicketPlugin &plugin, const TicketFields &fields)
{
    const QRect ticket(0, 0, plugin.info.PreviewWidth, plugin.info.PreviewHeight);
    const bool direction = plugin.info.BarcodeRouteMethod == 2;
    std::vector<bool> drawn;
    drawn.reserve(plugin.items.size());
    qint64 spent = 0;
    for (const TicketItem &it : plugin.items) {
        const QString text =
            it.kind == TicketItem::Kind::Text || it.kind == TicketItem::Kind::Barcode
                ? expandTicketText(it.text, fields, plugin.companies, direction)
                : QString();
        const qint64 cost = itemCost(it, text, ticket);
        const bool fits = spent + cost <= TicketDrawBudget;
        if (fits)
            spent += cost;
        drawn.push_back(fits);
    }
    return drawn;
}

void drawTicket(QPainter &p, const TicketPlugin &plugin, const TicketFields &fields)
{
    const bool direction = plugin.info.BarcodeRouteMethod == 2;
    const std::vector<bool> plan = ticketDrawPlan(plugin, fields);
    int skipped = 0;
    for (std::size_t i = 0; i < plugin.items.size(); ++i) {
        const TicketItem &it = plugin.items[i];
        if (!plan[i]) {
            ++skipped;
            continue;
        }
        const QString text =
            it.kind == TicketItem::Kind::Text || it.kind == TicketItem::Kind::Barcode
                ? expandTicketText(it.text, fields, plugin.companies, direction)
                : QString();
        const QColor ink = it.white ? Qt::white : Qt::black;
        switch (it.kind) {
        case TicketItem::Kind::Text:
            drawTextItem(p, it, text, plugin.format, true, ink);
            break;
        case TicketItem::Kind::Line: {
            p.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(ink, it.lineWidth, Qt::SolidLine, Qt::SquareCap);
            if (it.dashOn > 0) {
                // Qt counts dashes in pen widths.
                pen.setCapStyle(Qt::FlatCap);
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
            p.drawImage(it.box.topLeft(), it.picture);
            break;
        case TicketItem::Kind::Barcode:
            drawBarcode(p, it.box, it.symbology, text, it.ecc);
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
