/*
 * Enlarges 32-bit pictures by whole factors, repeating each pixel without blending, and works out
 * the geometry around that: the largest factor that fits, the centred place, the outline without
 * its corners and the rectangle that differs between two pictures. A scaling call clips its area
 * against both pictures, then builds one target row per source row through spreadRow and copies it
 * for the repeats. spreadRow handles source pixels cut by the area's edges itself and leaves the
 * whole ones to spreadWhole. No state is kept between calls.
 */
#include "app/BoardScale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace BoardScale {

namespace {

// count source pixels from in, each written factor times to out; a factor known when
// compiled keeps the loop free of divisions and lets it be vectorised.
template <int Factor> QRgb *spreadWhole(const QRgb *in, int count, QRgb *out)
{
    // Returns the position after the last pixel written, where spreadRow goes on with the cut
    // pixel at the right.
    for (int i = 0; i < count; ++i) {
        const QRgb v = in[i];
        for (int k = 0; k < Factor; ++k)
            out[k] = v;
        out += Factor;
    }
    return out;
}

#if defined(__SSE2__)
// ×2, the most common enlargement, four source pixels at a time: each 128-bit load
// interleaved with itself is eight target pixels.
template <> QRgb *spreadWhole<2>(const QRgb *in, int count, QRgb *out)
{
    int i = 0;
    // Stops while fewer than four pixels remain, so no load reads past the count; the loop below
    // takes the last one to three.
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        // From pixels a b c d the low half gives a a b b, the high half c c d d.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_unpackhi_epi32(v, v));
        out += 8;
    }
    for (; i < count; ++i) {
        out[0] = in[i];
        out[1] = in[i];
        out += 2;
    }
    return out;
}

// ×3: four source pixels are twelve target pixels, three stores of four.
template <> QRgb *spreadWhole<3>(const QRgb *in, int count, QRgb *out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        // The three masks pick a a a b, then b b c c, then c d d d.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi32(v, 0x40));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_shuffle_epi32(v, 0xA5));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_shuffle_epi32(v, 0xFE));
        out += 12;
    }
    for (; i < count; ++i) {
        out[0] = in[i];
        out[1] = in[i];
        out[2] = in[i];
        out += 3;
    }
    return out;
}
#endif

// Pixels [from, to) of one enlarged row, made from the source row in, into out.
void spreadRow(const QRgb *in, int factor, int from, int to, QRgb *out)
{
    int x = from;
    int sx = x / factor;
    // A first source pixel cut by the area's left edge.
    if (x % factor != 0) {
        // With factor 3 and pixels 4 to 11, source pixel 1 fills 4 and 5, pixel 2 fills 6 to 8 as
        // a whole one, and pixel 3 fills 9 and 10. The minimum with to matters when the area ends
        // inside this same source pixel.
        const int n = std::min(to, (sx + 1) * factor) - x;
        out = std::fill_n(out, n, in[sx]);
        x += n;
        ++sx;
    }
    const int whole = std::max(0, (to - x) / factor);
    switch (factor) {
    case 1:
        std::memcpy(out, in + sx, std::size_t(whole) * sizeof(QRgb));
        out += whole;
        break;
    case 2:
        out = spreadWhole<2>(in + sx, whole, out);
        break;
    case 3:
        out = spreadWhole<3>(in + sx, whole, out);
        break;
    case 4:
        out = spreadWhole<4>(in + sx, whole, out);
        break;
    default:
        for (int i = 0; i < whole; ++i)
            out = std::fill_n(out, factor, in[sx + i]);
        break;
    }
    x += whole * factor;
    sx += whole;
    // And one cut by its right edge.
    if (x < to)
        std::fill_n(out, to - x, in[sx]);
}

} // namespace

QImage scaleNearest(const QImage &source, int factor)
{
    factor = std::max(1, factor);
    // scaleNearestTo returns without drawing unless both depths are 32, which would leave the new
    // picture's pixels unset.
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    QImage out(src.width() * factor, src.height() * factor, QImage::Format_RGB32);
    scaleNearestTo(src, factor, out.rect(), out, QPoint());
    return out;
}

void scaleNearestTo(const QImage &source, int factor, const QRect &area, QImage &target,
                    const QPoint &to)
{
    factor = std::max(1, factor);
    if (source.depth() != 32 || target.depth() != 32)
        return;
    // The area, cut to what both pictures hold.
    QRect a = area & QRect(QPoint(), source.size() * factor);
    // Where the clipped area lands: what was cut at its left or top moves the landing point by as
    // much, so the remaining pixels keep their places.
    const QRect landing(to + (a.topLeft() - area.topLeft()), a.size());
    const QRect into = landing & target.rect();
    // Carries the target's clipping back to the source side. An area starting at x 0 with to at x
    // -5 loses its first five columns and starts at 5.
    a = QRect(a.topLeft() + (into.topLeft() - landing.topLeft()), into.size());
    if (a.isEmpty())
        return;
    const QPoint shift = into.topLeft() - a.topLeft();
    for (int y = a.top(); y <= a.bottom();) {
        const int sy = y / factor;
        // Target rows that share source row sy, fewer at a cut edge: with factor 3 and rows 4 to
        // 10 the steps are 2, 3 and 2.
        const int rows = std::min(a.bottom() + 1, (sy + 1) * factor) - y;
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(sy));
        auto *first =
            reinterpret_cast<QRgb *>(target.scanLine(y + shift.y())) + a.left() + shift.x();
        // QRect's right() is the last column inside, while spreadRow takes an end one past it.
        spreadRow(in, factor, a.left(), a.right() + 1, first);
        for (int k = 1; k < rows; ++k)
            std::memcpy(reinterpret_cast<QRgb *>(target.scanLine(y + k + shift.y())) + a.left() +
                            shift.x(),
                        first, std::size_t(a.width()) * sizeof(QRgb));
        y += rows;
    }
}

int fitFactor(const QSize &board, const QSize &area)
{
    // Also keeps the divisions below from dividing by zero.
    if (board.isEmpty())
        return 1;
    // Division rounds down: a 200x100 board in 650x250 gives min(3, 2) = 2. An area smaller than
    // the board still gives 1, so the result may not fit.
    return std::max(1, std::min(area.width() / board.width(), area.height() / board.height()));
}

QRect centred(const QSize &board, int factor, const QRect &area)
{
    const QSize size = board * std::max(1, factor);
    // A board larger than the area gets a negative offset and sticks out on both sides.
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

QRegion roundedOutline(const QSize &board, int factor)
{
    factor = std::max(1, factor);
    const QRect r(QPoint(0, 0), board * factor);
    // Takes one enlarged board pixel off each corner. As right() is the last column inside,
    // right() + 1 - factor is where the last board pixel begins: 10 pixels at factor 3 end at 29,
    // and that one starts at 27.
    QRegion region(r);
    for (const QPoint corner : {r.topLeft(), QPoint(r.right() + 1 - factor, r.top()),
                                QPoint(r.left(), r.bottom() + 1 - factor),
                                QPoint(r.right() + 1 - factor, r.bottom() + 1 - factor)})
        region -= QRegion(corner.x(), corner.y(), factor, factor);
    return region;
}

QRect changedRect(const QImage &before, const QImage &after)
{
    // Pictures that cannot be compared pixel by pixel count as changed throughout.
    if (before.size() != after.size() || before.format() != after.format() || before.depth() != 32)
        return after.rect();
    const int w = after.width();
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        if (std::memcmp(a, b, std::size_t(w) * sizeof(QRgb)) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // The row is known to differ somewhere, so both scans stop inside it without a bounds
        // check; they depend on the memcmp above.
        int l = 0;
        while (a[l] == b[l])
            ++l;
        int r = w - 1;
        while (a[r] == b[r])
            --r;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    // No row differed: the empty rectangle means nothing changed.
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace BoardScale
