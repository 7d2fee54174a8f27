// What the voice says for the stop names of a feed: every name that has a reading, given to
// the voice as the route import gives it (the hybrid form), judged by Open JTalk's own
// pronunciation inside the announcement. Prints how many are voiced as their readings say,
// by the import's choice before (the name alone, by its reading field) and now, the time it
// took, and every name still voiced otherwise.
//
//   names_bench FEED_FOLDER    (a folder with stops.txt and translations.txt)
#include "import/GtfsCsv.h"
#include "import/StopNames.h"
#include "sound/JTalkReading.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// Stop names with their ja-Hrkt readings: translations.txt in either of its layouts
// (table_name/field_value, or trans_id/lang).
QHash<QString, QString> readingsOf(const QDir &feed, QStringList &names)
{
    QHash<QString, QString> readings;
    const QByteArray stopsBytes = readAll(feed.filePath(QStringLiteral("stops.txt")));
    GtfsCsv::Reader stops(stopsBytes, QStringLiteral("stops.txt"));
    int nameCol = -1;
    if (stops.start() && stops.need(QStringLiteral("stop_name"), nameCol))
        stops.forEach([&](const GtfsCsv::Record &r) {
            if (!names.contains(r.field(nameCol)))
                names << r.field(nameCol);
            return true;
        });
    const QByteArray transBytes = readAll(feed.filePath(QStringLiteral("translations.txt")));
    GtfsCsv::Reader trans(transBytes, QStringLiteral("translations.txt"));
    if (!trans.start())
        return readings;
    const int lang = trans.column(QStringLiteral("language")) >= 0
                         ? trans.column(QStringLiteral("language"))
                         : trans.column(QStringLiteral("lang"));
    const int key = trans.column(QStringLiteral("field_value")) >= 0
                        ? trans.column(QStringLiteral("field_value"))
                        : trans.column(QStringLiteral("trans_id"));
    const int text = trans.column(QStringLiteral("translation"));
    trans.forEach([&](const GtfsCsv::Record &r) {
        if (r.field(lang) == QStringLiteral("ja-Hrkt") && names.contains(r.field(key)))
            readings.insert(r.field(key), StopNames::katakanaOf(r.field(text)));
        return true;
    });
    return readings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: names_bench FEED_FOLDER\n");
        return 2;
    }
    if (!JTalkReading::available()) {
        std::printf("Open JTalk is not installed: nothing measured\n");
        return 0;
    }
    QStringList all;
    const QHash<QString, QString> readingOf =
        readingsOf(QDir(QString::fromLocal8Bit(argv[1])), all);
    QStringList written, readings;
    for (const QString &name : std::as_const(all))
        if (const QString r = readingOf.value(name);
            !r.isEmpty() && StopNames::firstNonKana(r, name.contains(QChar(0x30FB))) < 0) {
            written << StopNames::stripForm(name, false);
            readings << r;
        }
    print(QStringLiteral("%1 stop names, %2 with a kana reading")
              .arg(all.size())
              .arg(written.size()));
    if (written.isEmpty())
        return 1;
    const auto percent = [&](int n) {
        return QStringLiteral("%1 (%2 %)")
            .arg(n)
            .arg(100.0 * n / double(written.size()), 0, 'f', 1);
    };

    // Before: the name alone, by its reading field, the kana where it differs.
    QElapsedTimer timer;
    timer.start();
    const QStringList alone = JTalkReading::readingsOf(written);
    QStringList before;
    int writtenBefore = 0;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const bool same = StopNames::katakanaOf(alone[i]) == readings[i];
        before << (same ? written[i] : readings[i]);
        writtenBefore += same ? 1 : 0;
    }
    const QStringList beforeHeard = JTalkReading::namesAsVoiced(before);
    int rightBefore = 0;
    for (qsizetype i = 0; i < written.size(); ++i)
        rightBefore += JTalkReading::sameSound(beforeHeard[i], readings[i]) ? 1 : 0;
    const qint64 beforeMs = timer.elapsed();

    // Now: judged in the sentence, by pronunciation.
    timer.restart();
    const auto now = StopNames::voicings(
        written, readings, [](const QStringList &t) { return JTalkReading::nameWordsAsVoiced(t); });
    const qint64 nowMs = timer.elapsed();
    int right = 0, asWritten = 0, asKana = 0, paused = 0;
    QStringList wrong, adjusted;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const StopNames::Voicing &v = now[size_t(i)];
        right += v.asRead ? 1 : 0;
        asWritten += v.spoken == written[i] ? 1 : 0;
        asKana += v.spoken == readings[i] ? 1 : 0;
        paused += v.adjusted ? 1 : 0;
        if (v.adjusted)
            adjusted << QStringLiteral("  %1  reading %2  given %3  voiced %4")
                            .arg(written[i], readings[i], v.spoken, v.voiced);
        if (!v.asRead)
            wrong << QStringLiteral("  %1  reading %2  voiced %3")
                         .arg(written[i], readings[i], v.voiced);
    }
    print(QStringLiteral("before (alone, reading field): %1 kept as written; voiced as read in "
                         "the announcement %2; %3 ms")
              .arg(writtenBefore)
              .arg(percent(rightBefore))
              .arg(beforeMs));
    print(QStringLiteral("now (in the announcement, by pronunciation): voiced as read %1; "
                         "%2 as written, %3 as kana, %4 in another form; %5 ms")
              .arg(percent(right))
              .arg(asWritten)
              .arg(asKana)
              .arg(paused)
              .arg(nowMs));
    if (!adjusted.isEmpty()) {
        print(QStringLiteral("in another form (%1):").arg(adjusted.size()));
        for (const QString &a : std::as_const(adjusted))
            print(a);
    }
    if (!wrong.isEmpty()) {
        print(QStringLiteral("voiced otherwise (%1):").arg(wrong.size()));
        for (const QString &w : std::as_const(wrong))
            print(w);
    }
    return 0;
}
