/*
 * Loads the PNG files that image items name and reduces them to pure black on transparency for
 * printing. readPluginPicture turns a bare file name and the plugin's folder into a decoded image,
 * or returns nothing and fills reason. printedPicture scales such an image to the item's box and
 * splits it into black and blank pixels, spreading the rounding error on request. The two share no
 * state: a caller reads first, then converts.
 */
#include "ticket/TicketPlugin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk4Res {

// The box wins over the picture's proportions: 200 × 100 pixels in a 50 × 50 box are squeezed to
// 50 × 50. Light pixels stay transparent instead of turning white.
QImage printedPicture(const QImage &source, const QSize &box, bool dither)
{
    const QImage scaled = source.convertToFormat(QImage::Format_ARGB32)
                              .scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int w = scaled.width(), h = scaled.height();
    // Held as int, not as bytes: diffusion may push a value below 0 or above 255 before its pixel
    // is reached.
    std::vector<int> grey(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(line[x]);
            // Over white paper.
            grey[std::size_t(y * w + x)] = (qGray(line[x]) * a + 255 * (255 - a)) / 255;
        }
    }
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int old = grey[std::size_t(y * w + x)];
            const bool dark = old < 128;
            if (dark)
                line[x] = qRgba(0, 0, 0, 255);
            if (!dither)
                continue;
            // Floyd-Steinberg weights: a grey of 100 prints black, err is 100, and the neighbours
            // get 43, 18, 31 and 6. They all come later in the scan, so no decided pixel changes.
            const int err = old - (dark ? 0 : 255);
            auto spread = [&](int dx, int dy, int part) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && nx < w && ny < h)
                    grey[std::size_t(ny * w + nx)] += err * part / 16;
            };
            spread(1, 0, 7);
            spread(-1, 1, 3);
            spread(0, 1, 5);
            spread(1, 1, 1);
        }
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
    // Asks the open descriptor, not the path, so the answer holds even if the name is replaced
    // meanwhile.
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
    // From a successful open on, file owns fd and closes it on every return; until then each exit
    // closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reason = QStringLiteral("the picture %1 cannot be read").arg(name);
        return std::nullopt;
    }
    // The file may have grown since fstat; one byte past the bound is enough to notice.
    const QByteArray bytes = file.read(PluginMaxImageBytes + 1);
    if (bytes.size() > PluginMaxImageBytes) {
        reason = QStringLiteral("the picture is larger than %1 bytes").arg(PluginMaxImageBytes);
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // The size is asked for before read(), so an oversized picture is refused before its pixels
    // are decoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        reason = QStringLiteral("the picture is not a PNG image");
        return std::nullopt;
    }
    if (size.width() > PluginMaxImageSide || size.height() > PluginMaxImageSide) {
        reason =
            QStringLiteral("the picture is larger than %1 × %1 pixels").arg(PluginMaxImageSide);
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        reason = QStringLiteral("the picture is not a readable PNG image");
        return std::nullopt;
    }
    return image;
}

} // namespace Zelk4Res
