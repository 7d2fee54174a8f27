#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// Ticket plugins (*.4SP): what a plugin says about itself (PlgInfo) and what it draws.
// The file format is described for plugin authors in docs/ticket-plugins.md; this reader
// is its definition. A plugin is data only: nothing in it is ever executed.
namespace Zelk4Res {

// The capability record of a plugin, 56 bytes: a leading field the program does not
// read, then thirteen signed 32-bit fields.
struct PlgInfo
{
    qint32 Reserved = 0;
    qint32 PreviewWidth = 0;
    qint32 PreviewHeight = 0;
    qint32 PrintDate = 0;  // 1 = prints the date
    qint32 PrintTime = 0;  // 1 = prints the time
    qint32 PrintRoute = 0; // 1 = prints the route number
    qint32 PrintStop = 0;  // 1 = prints the stop name
    qint32 Barcode = 0;    // 1 = prints barcodes
    qint32 BarcodeCount = 0;
    qint32 RouteRange = 0;         // highest route number accepted (1..this)
    qint32 BarcodeRouteMethod = 0; // 1 = serial numbering, 2 = route number + direction
    qint32 FirstStop = 0;
    qint32 LastStop = 0;
    qint32 CompanyCount = 0;
};
static_assert(sizeof(PlgInfo) == 56);
static_assert(offsetof(PlgInfo, PreviewWidth) == 4);
static_assert(offsetof(PlgInfo, Barcode) == 28);
static_assert(offsetof(PlgInfo, CompanyCount) == 52);

// Bounds of the format. Every one of them keeps a hostile file from costing more than a
// plugin ever needs.
constexpr qsizetype PluginMaxFileSize = 1024 * 1024;
constexpr int PluginMinSize = 16;
constexpr int PluginMaxSize = 2000;
constexpr int PluginMaxItems = 500;
constexpr int PluginMaxCompanies = 32;
constexpr int PluginMaxCompanyLength = 64;
constexpr int PluginMaxNotesLength = 8000;
constexpr int PluginMaxTextLength = 256;
constexpr int PluginMaxBarcodes = 8;
constexpr int PluginMaxRouteRange = 99999;
constexpr int PluginMaxStop = 301;
constexpr int PluginMinCoordinate = -2000;
constexpr int PluginMaxCoordinate = 4000;
constexpr int PluginMaxFontSize = 400;
constexpr int PluginMaxLineWidth = 50;
constexpr int PluginMaxDash = 200;
constexpr int PluginMaxLineSpacing = 200;
// A logo beside the plugin: a PNG file of at most this size and this many bytes.
constexpr int PluginMaxImageSide = 512;
constexpr qsizetype PluginMaxImageBytes = 256 * 1024;
// Picture files per plugin; items may show one file many times. Each is kept prepared at
// its box's size, one bit a pixel, and all boxes of pictures together cover at most this
// many pixels: preparing them is part of picking the plugin.
constexpr int PluginMaxImages = 8;
constexpr qint64 PluginMaxPictureArea = 500'000;
// Digits of a zero-padded number ({ticket:02}).
constexpr int PluginMaxPadding = 9;

// A text with placeholders, split into its pieces.
struct TicketTextPiece
{
    enum class Kind {
        Literal,
        Stop,
        Date,
        Time,
        Route,
        Ticket,
        Index,
        Company,
        // The parts of the date and time (format 2).
        Year,
        YearShort,
        Month,
        Day,
        MonthPlain, // without a leading zero, as a date in Japanese is written
        DayPlain,
        Era,
        EraYear,
        Hour,
        Minute,
        Second,
        Direction,
    };
    Kind kind = Kind::Literal;
    QString literal;
    // Zero-padded to this many digits ({ticket:02}); 0 = as it is.
    int digits = 0;
};
using TicketText = std::vector<TicketTextPiece>;

enum class TicketFont { Gothic, Mincho };
enum class TicketAlign { Left, Center, Right };
enum class Symbology { Nw7, Code128, Qr, Itf };

struct TicketItem
{
    enum class Kind { Text, Line, Rect, Barcode, Ellipse, Image };
    Kind kind = Kind::Text;
    // Where the item stands in its file, for the checker's warnings.
    qsizetype offset = 0;
    int line = 1;
    int column = 1;
    // Text and barcode: their box. Rect: the rectangle. Line: unused.
    QRect box;
    // Text: the text; barcode: the data.
    TicketText text;
    int size = 0;
    TicketFont font = TicketFont::Gothic;
    bool bold = false;
    TicketAlign align = TicketAlign::Left;
    // Line: its two ends and width.
    QPoint from, to;
    int lineWidth = 1;
    bool fill = false;
    Symbology symbology = Symbology::Nw7;

    // Format 2. Text, line, rect, ellipse: drawn in white instead of black.
    bool white = false;
    // Text: top to bottom in columns from the right; turned about its box's centre;
    // extra pixels between lines; shrunk to its box, never below minSize.
    bool vertical = false;
    int rotate = 0;
    int lineSpacing = 0;
    bool shrink = false;
    int minSize = 6;
    // Or broken onto more lines (columns) where it would leave its box, smaller down to
    // minSize when that is not enough; or narrowed along its lines (長体), to half at most.
    bool wrap = false;
    bool condense = false;
    // Vertical: runs of up to this many digits stand across in one cell (縦中横); 0 = none.
    int tcy = 0;
    // Line: dashes of dashOn pixels with gaps of dashOff (0 = solid).
    int dashOn = 0;
    int dashOff = 0;
    // QR: error correction level 1..4 = L, M, Q, H.
    int ecc = 2;
    // Image: the picture prepared at the box's size, black where printed, clear elsewhere.
    QImage picture;
};

struct TicketPlugin
{
    // 1 or 2: what the file says it is written in.
    int format = 1;
    PlgInfo info;
    QStringList companies;
    QString notes;
    std::vector<TicketItem> items;
    // The picture files the items show, read with the plugin: a changed one is read again.
    QStringList pictureFiles;
    // Where "width" and "height" stand in the file, for the checker's warnings.
    qsizetype widthOffset = 0, heightOffset = 0;
    int widthLine = 1, widthColumn = 1;
    int heightLine = 1, heightColumn = 1;
};

struct PluginError
{
    int line = 1;
    int column = 1;
    QString reason;
};

// At most this many errors are collected; the last one then says that more were left.
constexpr int PluginMaxErrors = 100;

struct PluginParse
{
    std::optional<TicketPlugin> plugin; // set exactly when errors is empty
    std::vector<PluginError> errors;
};

// Reads a plugin from its file's bytes: every fault is reported, with its place. Pictures
// are read from folder, the plugin's own; without one, a plugin with a picture is refused.
PluginParse parseTicketPlugin(QByteArrayView bytes, const QString &folder = QString());

// Reads the plugin file at path (at most PluginMaxFileSize bytes of a regular file).
// A missing or unreadable file gives one error at line 1, column 1.
PluginParse readTicketPluginFile(const QString &path);

// Splits a text at its placeholders ({stop}, {date}, {time}, {route}, {ticket}, {index},
// {company}; {{ and }} stand for the braces; format 2 adds the date and time parts,
// {direction} and zero padding). Returns nothing, with the reason and the index of the
// fault, for an unknown placeholder or a lone brace.
std::optional<TicketText> parseTicketText(const QString &text, QString &reason, qsizetype &faultAt,
                                          int format = 1);

// A PNG picture beside a plugin: name is a plain file name in folder, read without
// following a link, within the bounds above. Nothing, with the reason, otherwise.
std::optional<QImage> readPluginPicture(const QString &folder, const QString &name,
                                        QString &reason);

// A picture as a ticket printer prints it: scaled to its box, then black or not by a
// threshold at mid grey or by Floyd-Steinberg dithering. Clear parts count as paper.
QImage printedPicture(const QImage &source, const QSize &box, bool dither);

} // namespace Zelk4Res
