#pragma once

#include "ticket/TicketPlugin.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

// Drawing a ticket: pure functions over a plugin and the values of one print.
namespace Zelk4Res {

// What one print puts into the placeholders.
struct TicketFields
{
    QString stop;
    QString date;
    QString time;
    qint32 route = 0;
    qint16 ticket = 0;
    qint16 index = 0;
    // Position in the plugin's company list; outside it (-1 = none) gives no name.
    qint16 company = -1;
};

// routeDirection: the plugin's barcodes say route+direction, and {direction} is read
// from the route entry's last digit (1 = 往, 2 = 復).
QString expandTicketText(const TicketText &text, const TicketFields &fields,
                         const QStringList &companies, bool routeDirection = false);

// The Japanese era of a date and the year in it (1 = the first, 元年): 令和 from
// 2019-05-01, 平成, 昭和, 大正, and 明治 from 1873 (the first year of the solar calendar,
// 明治6年). Before that, no era (empty name).
struct JapaneseEra
{
    QString name;
    int year = 0;
};
JapaneseEra japaneseEra(int year, int month, int day);

// The modules of an encoded symbol, row by row; true = dark.
struct BarcodeModules
{
    int columns = 0;
    int rows = 0;
    std::vector<bool> dark;
    bool at(int row, int column) const { return dark[std::size_t(row * columns + column)]; }
};

// Encodes data with zint (NW-7 = Codabar with its start and stop characters A..D, Code
// 128, QR at error correction level M, ITF = Interleaved 2 of 5). Nothing when the
// symbology cannot hold the data, or when zint is not installed (ZintLibrary, which opens
// it at the first call).
std::optional<BarcodeModules> encodeBarcode(Symbology symbology, const QString &data);

// Whether lines of a text item at size fit box (the item's box, turned for a rotation across):
// every line as wide as the box at most, and the lines as tall, counted a line's height
// apart (Lines: what shrinking keeps inside), or for a single line by its glyphs alone
// (Glyphs: what would be cut).
enum class TextHeight { Lines, Glyphs };
bool textFitsBox(const TicketItem &it, const QStringList &lines, const QSize &box, int size,
                 TextHeight height);

// A pixel of this grey or darker is ink: what a reader sees as print.
constexpr int InkLevel = 192;

// Whether drawing the text item with this text puts ink outside its box, which the box's
// edge then cuts: the item is drawn offscreen as the ticket draws it, but unclipped, and
// its ink compared with the box.
bool textInkLeavesBox(const TicketItem &it, const QString &text, int format);

// The size in pixels a format-2 text item is drawn at with this text (smaller than its
// size when it shrinks to fit).
int drawnTextSize(const TicketItem &it, const QString &text);

// The same, kept by data: the symbol of a data text is encoded once (null when it cannot
// be, or without zint). ecc: the QR level, 1..4 = L, M, Q, H.
std::shared_ptr<const BarcodeModules> encodedSymbol(Symbology symbology, const QString &data,
                                                    int ecc = 2);

// Draws the symbol to fill box: every module a sharp rectangle of whole pixels, the
// columns spread evenly (whole pixels per module when the box allows), a QR code square
// and centred. Data the symbology cannot hold gives the box's outline only; without zint
// nothing is drawn.
void drawBarcode(QPainter &p, const QRect &box, Symbology symbology, const QString &data,
                 int ecc = 2);

// What drawing one ticket may cost, in estimated nanoseconds (see drawTicket).
constexpr qint64 TicketDrawBudget = 4'000'000;

// Which items drawTicket draws with these values (true) and which it leaves out.
std::vector<bool> ticketDrawPlan(const TicketPlugin &plugin, const TicketFields &fields);

// Draws every item of the plugin in order, black on what the device holds. Items are
// estimated before they are drawn; those that would take the ticket past TicketDrawBudget
// are left out, told in one line on the log.
void drawTicket(QPainter &p, const TicketPlugin &plugin, const TicketFields &fields);

// A white image of the plugin's preview size with the ticket drawn on it.
QImage renderTicket(const TicketPlugin &plugin, const TicketFields &fields);

// The font families of the two faces a plugin can name.
QString ticketFontFamily(TicketFont font);

} // namespace Zelk4Res
