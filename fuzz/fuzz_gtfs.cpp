// The route import over any feed: the bytes are a zip file (when they start as one) or a
// folder of files, each after a line "@@ NAME" (stops.txt, fare_rules.txt, …). The feed is
// loaded, its patterns listed, the first few built and written. Checks: a refused feed says
// why; a built route has a row, a name and a fare data row for each stop, no control
// character in any name or warning, an announcement file of a line per stop besides the
// greeting and the thanks, and fare data that read back to as many rows; the files are
// written, or why not is said.

#include "FuzzSupport.h"
#include "fare/Hy3Reader.h"
#include "import/GtfsCsv.h"
#include "import/GtfsFeed.h"
#include "import/GtfsImport.h"
#include "sound/TapeFile.h"

#include <QDir>
#include <QFile>

using FuzzSupport::check;

namespace {

bool clean(const QString &text)
{
    for (QChar c : text)
        if (GtfsCsv::isControl(c.unicode()))
            return false;
    return true;
}

// Writes the input as a feed under root; the feed's path.
QString writeFeed(const QByteArray &bytes, const QString &root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/feed"));
    if (bytes.startsWith("PK\x03\x04")) {
        const QString zip = root + QStringLiteral("/feed.zip");
        QFile f(zip);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return zip;
    }
    const QString folder = root + QStringLiteral("/feed");
    QString name = QStringLiteral("stops.txt");
    QByteArray content;
    auto flush = [&] {
        QFile f(folder + u'/' + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        content.clear();
    };
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.startsWith("@@ ")) {
            flush();
            // Plain names only: the fuzzer picks among the feed's files, never a path.
            QString n = QString::fromLatin1(line.mid(3)).trimmed();
            n.remove(QChar(u'/'));
            name = n.isEmpty() || n.startsWith(u'.') ? QStringLiteral("stops.txt") : n.left(40);
            continue;
        }
        content += line + '\n';
    }
    flush();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString root = QString::fromLocal8Bit(FuzzSupport::startApplication(false));
    const QString feedPath =
        writeFeed(FuzzSupport::bytesOf(data, size), root + QStringLiteral("/in"));
    GtfsFeed::Feed feed;
    QString error;
    GtfsFeed::Progress progress;
    progress.memoryBudget = qint64(256) << 20;
    if (!GtfsFeed::load(feedPath, GtfsFeed::Part::All, feed, error, progress)) {
        check(!error.isEmpty(), "a refused feed says why");
        return 0;
    }
    const std::vector<GtfsImport::Pattern> patterns = GtfsImport::patterns(feed);
    for (std::size_t k = 0; k < patterns.size() && k < 3; ++k) {
        const GtfsImport::Pattern &p = patterns[k];
        // The list's columns are tab-separated; nothing else of the kind is in a line.
        check(clean(GtfsImport::describe(feed, p).remove(u'\t')),
              "a pattern's line has no control character");
        GtfsImport::Options o;
        o.keito = QStringLiteral("1");
        o.speech = GtfsImport::Speech::Kana;
        o.noFares = k % 2 == 1;
        const GtfsImport::Result r = GtfsImport::build(feed, p, o);
        for (const GtfsImport::Warning &w : r.warnings)
            check(clean(w.format()) && clean(w.formatJa()), "a warning has no control character");
        if (!r.ok) {
            check(!r.error.isEmpty(), "a refused build says why");
            continue;
        }
        const std::size_t n = r.stops.size();
        check(n >= 2 && r.rows.size() == n && r.names.size() == n, "a row and a name a stop");
        for (const GtfsImport::StopName &name : r.names)
            check(clean(name.name) && clean(name.strip) && clean(name.reading) &&
                      clean(name.spoken),
                  "a name has no control character");
        check(DataIo::readHy3(r.hy3).rows.size() == n, "the fare data read back whole");
        const mdlM_Tape::TapeFileContent tape = mdlM_Tape::parseTapeFile(r.tape);
        check(tape.error == mdlM_Tape::TapeReadError::None && tape.lineCount == qint32(n) + 1,
              "an announcement a stop, the greeting and the thanks");
        const QString out = root + QStringLiteral("/out");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QString why;
        check(GtfsImport::write(r, out, why) || !why.isEmpty(), "a failed write says why");
    }
    return 0;
}
