#include "ticket/TicketPlugin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <zlib.h>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk4Res {

namespace {

quint32 bigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// The bytes of the filtered image data a PNG of this header holds: a filter byte and the
// packed pixels of each row, for each of the seven passes when it is interlaced. Zero for
// a header no PNG has.
qint64 pngDataSize(quint32 width, quint32 height, int depth, int colourType, bool interlaced)
{
    int channels = 0;
    switch (colourType) {
    case 0: // grey: 1, 2, 4, 8, 16 bits
        channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? 1 : 0;
        break;
    case 3: // palette: up to 8 bits
        channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
        break;
    case 2: // RGB
        channels = depth == 8 || depth == 16 ? 3 : 0;
        break;
    case 4: // grey and alpha
        channels = depth == 8 || depth == 16 ? 2 : 0;
        break;
    case 6: // RGBA
        channels = depth == 8 || depth == 16 ? 4 : 0;
        break;
    default:
        break;
    }
    if (channels == 0)
        return 0;
    const qint64 bits = qint64(channels) * depth;
    auto passBytes = [&](qint64 w, qint64 h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bits + 7) / 8);
    };
    if (!interlaced)
        return passBytes(width, height);
    // Adam7: the start and step of each pass across and down.
    static const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                     {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto &pass : passes) {
        const qint64 w = (qint64(width) - pass[0] + pass[1] - 1) / pass[1];
        const qint64 h = (qint64(height) - pass[2] + pass[3] - 1) / pass[3];
        total += passBytes(std::max<qint64>(0, w), std::max<qint64>(0, h));
    }
    return total;
}

// The picture as a PNG decoder may safely be given it: its size read from its header
// before anything is inflated, its image data inflated once here to no more than that
// size says (a small file whose data inflates to hundreds of megabytes is refused at the
// first byte too many), and only the chunks that draw the image kept, so no text or
// colour profile is ever inflated.
std::optional<QByteArray> boundedPng(const QByteArray &bytes, QString &reason)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 8 + 25 || !bytes.startsWith(QByteArrayView(signature, 8))) {
        reason = QStringLiteral("the picture is not a PNG image");
        return std::nullopt;
    }
    QByteArray kept = bytes.left(8);
    QByteArray data;
    qint64 expected = 0;
    bool ended = false;
    qsizetype at = 8;
    for (int chunk = 0; !ended; ++chunk) {
        if (bytes.size() - at < 12) {
            reason = QStringLiteral("the picture is not a whole PNG image");
            return std::nullopt;
        }
        const quint32 length = bigEndian32(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (length > quint32(bytes.size() - at - 12)) {
            reason = QStringLiteral("the picture is not a whole PNG image");
            return std::nullopt;
        }
        const char *body = bytes.constData() + at + 8;
        if (chunk == 0) {
            if (type != "IHDR" || length != 13) {
                reason = QStringLiteral("the picture is not a PNG image");
                return std::nullopt;
            }
            const quint32 w = bigEndian32(body), h = bigEndian32(body + 4);
            if (w == 0 || h == 0 || w > quint32(PluginMaxImageSide) ||
                h > quint32(PluginMaxImageSide)) {
                reason = QStringLiteral("the picture is larger than %1 × %1 pixels")
                             .arg(PluginMaxImageSide);
                return std::nullopt;
            }
            const auto depth = static_cast<unsigned char>(body[8]);
            const auto colour = static_cast<unsigned char>(body[9]);
            const auto interlace = static_cast<unsigned char>(body[12]);
            expected = body[10] == 0 && body[11] == 0 && interlace <= 1
                           ? pngDataSize(w, h, depth, colour, interlace == 1)
                           : 0;
            if (expected == 0) {
                reason = QStringLiteral("the picture is not a PNG image");
                return std::nullopt;
            }
        }
        if (type == "IDAT")
            data.append(body, length);
        ended = type == "IEND";
        if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || ended)
            kept.append(bytes.constData() + at, qsizetype(length) + 12);
        at += qsizetype(length) + 12;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        reason = QStringLiteral("the picture cannot be read");
        return std::nullopt;
    }
    // One byte more than the header allows tells a stream that holds too much.
    std::vector<unsigned char> out(std::size_t(expected) + 1);
    z.next_in = reinterpret_cast<Bytef *>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const qint64 produced = qint64(z.total_out);
    inflateEnd(&z);
    if (produced > expected) {
        reason = QStringLiteral("the picture's image data is larger than its %1 × %2 pixels "
                                "need")
                     .arg(bigEndian32(bytes.constData() + 16))
                     .arg(bigEndian32(bytes.constData() + 20));
        return std::nullopt;
    }
    if (rc != Z_STREAM_END || produced != expected) {
        reason = QStringLiteral("the picture's image data is damaged");
        return std::nullopt;
    }
    return kept;
}

} // namespace

QImage printedPicture(const QImage &source, const QSize &box, bool dither)
{
    const QImage scaled = source.convertToFormat(QImage::Format_ARGB32)
                              .scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int w = scaled.width(), h = scaled.height();
    // One bit a pixel: a printed picture is black or clear, and eight of them at the
    // largest box stay a few megabytes. The dithering carries its error over two rows.
    QImage out(w, h, QImage::Format_MonoLSB);
    out.setColorTable({qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255)});
    out.fill(0);
    std::vector<int> row(std::size_t(w) + 2), next(std::size_t(w) + 2);
    auto load = [&](int y, std::vector<int> &into) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(line[x]);
            // Over white paper.
            into[std::size_t(x) + 1] += (qGray(line[x]) * a + 255 * (255 - a)) / 255;
        }
    };
    if (h > 0)
        load(0, row);
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), 0);
        if (y + 1 < h)
            load(y + 1, next);
        uchar *bits = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int old = row[std::size_t(x) + 1];
            const bool dark = old < 128;
            if (dark)
                bits[x >> 3] |= uchar(1u << (x & 7));
            if (!dither)
                continue;
            const int err = old - (dark ? 0 : 255);
            // Floyd-Steinberg; the guard cells at both ends take what falls off the edge.
            row[std::size_t(x) + 2] += err * 7 / 16;
            next[std::size_t(x)] += err * 3 / 16;
            next[std::size_t(x) + 1] += err * 5 / 16;
            next[std::size_t(x) + 2] += err * 1 / 16;
        }
        std::swap(row, next);
    }
    return out;
}

std::optional<QImage> readPluginPicture(const QString &folder, const QString &name, QString &reason)
{
    // A plain name: nothing that leads out of the plugin's folder, nothing hidden.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')) || name.contains(QChar(0)) ||
        !name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        reason = QStringLiteral("the picture must be a PNG file beside the plugin, named without "
                                "a folder (\"logo.png\")");
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    // Not through a link, not a pipe or device: opened once, the opened file checked.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = errno == ELOOP ? QStringLiteral("the picture is a link; links are not followed")
                                : QStringLiteral("the picture %1 cannot be read").arg(name);
        return std::nullopt;
    }
    QFile file;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = QStringLiteral("the picture is not a plain file");
        return std::nullopt;
    }
    if (st.st_size > PluginMaxImageBytes) {
        ::close(fd);
        reason = QStringLiteral("the picture is larger than %1 bytes").arg(PluginMaxImageBytes);
        return std::nullopt;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reason = QStringLiteral("the picture %1 cannot be read").arg(name);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(PluginMaxImageBytes + 1);
    if (bytes.size() > PluginMaxImageBytes) {
        reason = QStringLiteral("the picture is larger than %1 bytes").arg(PluginMaxImageBytes);
        return std::nullopt;
    }
    const std::optional<QByteArray> png = boundedPng(bytes, reason);
    if (!png)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(*png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // A PNG or nothing: another format under the name is not guessed from its content.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        reason = QStringLiteral("the picture is not a readable PNG image");
        return std::nullopt;
    }
    return image;
}

} // namespace Zelk4Res
