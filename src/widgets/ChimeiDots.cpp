#include "widgets/ChimeiDots.h"

#include "base/ApiLib.h"
#include "base/Sjis.h"

#include <array>
#include <utility>

namespace ChimeiDots {

namespace {

// Start offset and pitch by character count; the strip is 432 wide unless widened.
struct LayoutRow
{
    int x0;
    int pitch;
};
constexpr std::array<LayoutRow, 9> PlainLayout = {{
    {0, 0}, // a single byte only
    {188, 0},
    {135, 108},
    {81, 108},
    {67, 81},
    {27, 81},
    {21, 66},
    {18, 57},
    {0, 54}, // eight or more
}};
constexpr std::array<LayoutRow, 9> PrefixedLayout = {{
    {0, 0},
    {242, 0},
    {188, 108},
    {162, 81},
    {135, 72},
    {135, 54},
    {108, 54},
    {108, 54},
    {108, 54},
}};
// From this many characters on (with the prefix's two counted) the strip scrolls.
constexpr int ScrollingCells = 9;

} // namespace

StripLayout layoutFor(int charCount, bool prefix, int viewportWidth)
{
    const int c = std::max(charCount, 0);
    const LayoutRow row = (prefix ? PrefixedLayout : PlainLayout)[std::size_t(std::min(c, 8))];
    StripLayout layout;
    layout.x0 = row.x0;
    layout.pitch = row.pitch;
    layout.stripWidth = ViewportWidth;
    // The prefix's two cells count as characters once there is a whole character to follow.
    const int cells = (prefix && c > 0) ? c + PrefixBytes / 2 : c;
    if (viewportWidth <= ViewportWidth) {
        if (prefix ? c >= 7 : c >= 8)
            layout.stripWidth = cells * CellWidth;
        layout.left = c < ScrollingCells ? 0 : ViewportWidth;
        layout.scrolls = cells >= ScrollingCells;
        return layout;
    }
    const int extra = viewportWidth - ViewportWidth;
    const int start = prefix && c > 0 ? PrefixBytes / 2 * CellWidth : 0;
    layout.stripWidth = viewportWidth;
    if (cells * CellWidth > viewportWidth) {
        layout.x0 = start;
        layout.pitch = CellWidth;
        layout.stripWidth = cells * CellWidth;
        layout.left = viewportWidth;
        layout.scrolls = true;
    } else if (c == 0) {
        // A single byte stays where the unit draws it.
    } else if (prefix ? c <= 6 : c <= 7) {
        // What stands still on the unit's strip stands as there, in the middle of the wider one.
        layout.x0 = row.x0 + extra / 2;
    } else {
        layout.x0 = start + (viewportWidth - start - c * CellWidth) / 2;
        layout.pitch = CellWidth;
    }
    return layout;
}

int pieceCount(int byteCount, bool prefix)
{
    const int n = std::max(byteCount, 0);
    return (prefix && n / 2 > 0) ? n + PrefixBytes : n;
}

QString horizontalForm(const QString &text)
{
    static const std::array<std::pair<QString, QString>, 4> forms = {{
        {QStringLiteral("丨"), QStringLiteral("ー")},
        {QStringLiteral("｜"), QStringLiteral("－")},
        {QStringLiteral("↓"), QStringLiteral("→")},
        {QStringLiteral("↑"), QStringLiteral("←")},
    }};
    for (const auto &[vertical, horizontal] : forms) {
        if (text == vertical)
            return horizontal;
    }
    return text;
}

quint32 sjisCode(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Only the first character matters; converting it alone keeps long texts cheap.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QByteArray bytes = ApiLib::toSjis(text.left(firstLength));
    if (bytes.isEmpty())
        return 0;
    const auto lead = static_cast<unsigned char>(bytes.at(0));
    if (Sjis::isLeadByte(lead) && bytes.size() >= 2)
        return quint32(lead) * 256 + static_cast<unsigned char>(bytes.at(1));
    return lead;
}

Face faceFor(qint16 fontMode, quint32 k)
{
    // Below 0x8000 are the single-byte characters; from 0x889F on the kanji.
    const bool kanjiOrSingle = k < 0x8000 || k >= 0x889F;
    switch (fontMode) {
    case 1:
        return Face::Mincho;
    case 2:
        return kanjiOrSingle ? Face::Gothic : Face::Mincho;
    case 3:
        return kanjiOrSingle ? Face::Mincho : Face::Gothic;
    case 4:
        // "０" to "ｚ": the full-width digits and Latin letters.
        return (k >= 0x824F && k <= 0x829A) ? Face::Gothic : Face::Mincho;
    default:
        return Face::Gothic;
    }
}

std::optional<Face> tsugiFace(qint16 tsugiwaFontMode)
{
    switch (tsugiwaFontMode) {
    case 0:
    case 1:
        return Face::Gothic;
    case 2:
    case 3:
        return Face::Mincho;
    default:
        return std::nullopt;
    }
}

std::optional<Face> waFace(qint16 tsugiwaFontMode)
{
    switch (tsugiwaFontMode) {
    case 0:
    case 3:
        return Face::Gothic;
    case 1:
    case 2:
        return Face::Mincho;
    default:
        return std::nullopt;
    }
}

QStringList familiesFor(Face face)
{
    // A second family makes every font of the face carry a fallback list, which Qt fills
    // from fontconfig: it is named only when the first one is not installed.
    const bool mincho = face == Face::Mincho;
    const QString windowsName =
        mincho ? QStringLiteral("ＭＳ 明朝") : QStringLiteral("ＭＳ ゴシック");
    const QString substitute = mincho ? QStringLiteral("IPAMincho") : QStringLiteral("IPAGothic");
    const QString installed = ApiLib::InstalledFamily(windowsName);
    if (installed == substitute)
        return {installed};
    return {installed, substitute};
}

DotMatrix sampleDots(const QImage &sample)
{
    DotMatrix dots;
    if (sample.isNull())
        return dots;
    const QImage rgb =
        sample.format() == QImage::Format_RGB32 || sample.format() == QImage::Format_ARGB32
            ? sample
            : sample.convertToFormat(QImage::Format_RGB32);
    const int width = std::min(rgb.width(), SampleSize);
    const int height = std::min(rgb.height(), SampleSize);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if ((line[x] & 0x00FFFFFF) == 0)
                dots.set(std::size_t(y * SampleSize + x));
        }
    }
    return dots;
}

void paintDots(QImage &strip, qint64 x, qint64 y, const DotMatrix &dots, QRgb rgb)
{
    if (strip.isNull() || dots.none())
        return;
    if (strip.format() != QImage::Format_RGB32 && strip.format() != QImage::Format_ARGB32)
        strip.convertTo(QImage::Format_RGB32);
    const QRgb colour = rgb | 0xFF000000;
    const qint64 width = strip.width();
    const qint64 height = strip.height();
    for (int ys = 0; ys < SampleSize; ++ys) {
        for (int xs = 0; xs < SampleSize; ++xs) {
            if (!dotAt(dots, xs, ys))
                continue;
            const qint64 left = x + qint64(DotPitch) * xs;
            const qint64 top = y + qint64(DotPitch) * ys;
            for (qint64 py = std::max<qint64>(top, 0); py < std::min(top + DotSize, height); ++py) {
                auto *line = reinterpret_cast<QRgb *>(strip.scanLine(int(py)));
                for (qint64 px = std::max<qint64>(left, 0); px < std::min(left + DotSize, width);
                     ++px)
                    line[px] = colour;
            }
        }
    }
}

} // namespace ChimeiDots
