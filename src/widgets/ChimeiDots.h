#pragma once

#include <QImage>
#include <QString>

#include <bitset>
#include <optional>

// What the stop-name strip draws, apart from how: where each character of a name goes,
// which face samples it, and how a sampled character becomes LED dots.
namespace ChimeiDots {

// One character is sampled into an 18 x 18 picture; every dark sample pixel becomes a
// 2 x 2 dot at a pitch of 3, so a character takes 54 pixels and eight fill the strip.
constexpr int SampleSize = 18;
constexpr int DotPitch = 3;
constexpr int DotSize = 2;
constexpr int CellWidth = SampleSize * DotPitch;
constexpr int ViewportWidth = 432;
constexpr int StripHeight = 56;
// The strip sits one pixel above the viewport's top edge.
constexpr int StripTop = -1;
// "次" and "は" take the first two cells.
constexpr int TsugiX = 0;
constexpr int WaX = CellWidth;
// Bytes of "次は" in Shift-JIS, counted into the pieces a prefixed name is cut into.
constexpr int PrefixBytes = 4;
// Sample sizes in pixels: 14.25 points for every character, 12 points for the small "は".
constexpr int SamplePixelSize = 19;
constexpr int SmallWaPixelSize = 16;
// The small "は" is drawn this much lower in the sample, so it sits on the same line.
constexpr int SmallWaTop = 4;

struct StripLayout
{
    int x0 = 0;         // left edge of the name's first character on the strip
    int pitch = 0;      // distance from one character to the next
    int stripWidth = 0; // width of the strip picture
    int left = 0;       // where the strip is placed before any scroll
    bool scrolls = false;
};

// Layout of a name of charCount double-byte characters (its Shift-JIS byte count / 2),
// with or without the prefix in front, on a viewport of the unit's width or wider. A wider
// viewport (a strip widened with its board) keeps the unit's layout of a short name,
// centred in the width the unit's strip leaves beside it; a name of as many cells as the
// viewport holds stands still, centred after the prefix; a longer one scrolls from the
// viewport's right edge.
StripLayout layoutFor(int charCount, bool prefix, int viewportWidth = ViewportWidth);

// How many 2-byte pieces the name is cut into: its byte count, plus the prefix's bytes
// when the prefix is drawn in front of at least one whole character.
int pieceCount(int byteCount, bool prefix);

// Names prepared for vertical signs carry the vertical forms of the long-vowel bar, the
// dash and the arrows; the horizontal strip shows their horizontal counterparts. Only a
// text that is exactly one of these marks changes.
QString horizontalForm(const QString &text);

// The Shift-JIS code of the first character: lead byte x 256 + trail byte for a
// double-byte character, the byte itself otherwise, 0 for the empty text.
quint32 sjisCode(const QString &text);

enum class Face { Gothic, Mincho };

// The face that samples a stop-name character of code k in the given font mode.
Face faceFor(qint16 fontMode, quint32 k);
// The faces of "次" and "は" in a prefix font mode; none means the sample keeps its face.
std::optional<Face> tsugiFace(qint16 tsugiwaFontMode);
std::optional<Face> waFace(qint16 tsugiwaFontMode);

// The family list that asks for a face: the Windows name first (mapped to the installed
// Japanese face by the program's font substitutes), then that face by its own name.
QStringList familiesFor(Face face);

// The lit dots of one sampled character: bit y * 18 + x for column x and row y.
using DotMatrix = std::bitset<SampleSize * SampleSize>;
inline bool dotAt(const DotMatrix &dots, int x, int y)
{
    return x >= 0 && y >= 0 && x < SampleSize && y < SampleSize &&
           dots.test(std::size_t(y * SampleSize + x));
}

// A sample pixel lights a dot only when it is exactly black: grey from smoothing does not
// count, nor does anything outside the 18 x 18 sample.
DotMatrix sampleDots(const QImage &sample);

// Fills the 2 x 2 square of every lit dot, its corner at (x + 3 * column, y + 3 * row) of
// the strip, in colour rgb. Squares outside the strip are cut off.
void paintDots(QImage &strip, qint64 x, qint64 y, const DotMatrix &dots, QRgb rgb);

} // namespace ChimeiDots
