/*
 * Turns warnings, each a kind with a list of string values, into English or Japanese lines. A
 * table holds the wordings by kind with numbered placeholders, and one helper puts a warning's
 * values into them, so both languages and the short place form draw on the same argument list. A
 * warning is printed alone with its file and line in front, or a list is summarised, where several
 * of one kind share a line with a count and the first places. Nothing is kept between calls.
 */
#include "import/ImportWarnings.h"

#include <map>

namespace GtfsImport {

namespace {

// One row per kind: the warning's text, what a summary says of many of them, and the
// values that name the place (1-based into args).
struct KindText
{
    WarningKind kind;
    // Both languages number the same args, so a sentence may use them in another order or leave
    // one out; reordering a kind's args means changing its english, japanese and place together.
    const char16_t *english;
    const char16_t *japanese;
    // The two plural texts stand beside a count and are not passed through fill(), so a %1 in them
    // would not receive a warning's value.
    const char16_t *manyEnglish;
    const char16_t *manyJapanese;
    const char16_t *place;
};

// With args {"200", "180", "X"}, the FareFalls row gives "the fare falls from 200 to 180 at X" as
// its sentence and "X 200→180" as its place. Rows may stand in any order except the last, which
// textOf() falls back on.
constexpr KindText Texts[] = {
    {WarningKind::NoFare, u"no fare for %1; written as 0", u"%1 の運賃がありません（0 とします）",
     u"pairs have no fare (written as 0)", u"運賃のない区間（0 とします）", u"%1"},
    {WarningKind::SeveralPrices, u"%1 prices (%2) for %3; %4 taken",
     u"%3 の運賃が %1 通り（%2）あります。%4 円とします",
     u"pairs have several prices (the smallest that keeps the fare from falling is taken)",
     u"運賃が何通りもある区間（下がらない最小の運賃とします）", u"%3 %2"},
    {WarningKind::FareFalls, u"the fare falls from %1 to %2 at %3",
     u"%3 で運賃が %1 円から %2 円に下がります", u"fares fall along the route",
     u"途中で運賃が下がる区間", u"%3 %1→%2"},
    {WarningKind::OverThreeDigits, u"fare %1 for %2 has more than the board's three digits",
     u"%2 の運賃 %1 円は 3 桁を超えます（設定... → 表示盤 → 運賃の桁数 4桁）",
     u"fares have more than the board's three digits", u"3 桁を超える運賃", u"%2 %1"},
    {WarningKind::Over499, u"fare %1 for %2 overflows three digits when 深夜料金 doubles it",
     u"%2 の運賃 %1 円は深夜料金（2 倍）で 3 桁を超えます",
     u"fares overflow three digits when 深夜料金 doubles them",
     u"深夜料金（2 倍）で 3 桁を超える運賃", u"%2 %1"},
    {WarningKind::FareClamped,
     u"fare %1 for %2 is more than a fare cell holds; the cell is clamped to 32767",
     u"%2 の運賃 %1 円は運賃の欄に入りません（32767 とします）",
     u"fares are more than a fare cell holds (clamped to 32767)",
     u"運賃の欄に入らない運賃（32767 とします）", u"%2 %1"},
    {WarningKind::Scrolls, u"%1 scrolls on the strip (%2 characters; %3 fit after 次は, %4 alone)",
     u"%1 は停名表示でスクロールします（%2 文字。「次は」のあとに %3 文字、単独で %4 文字まで）",
     u"names scroll on the strip", u"停名表示でスクロールする停留所名", u"%1"},
    {WarningKind::EmptyReading, u"the reading of %1 is empty; the name is spoken",
     u"%1 の読みが空です。停留所名のまま読み上げます", u"readings are empty (the names are spoken)",
     u"読みが空の停留所名（名前のまま読み上げます）", u"%1"},
    {WarningKind::BadReading, u"the reading \"%1\" of %2 is not kana (%3); the name is spoken",
     u"%2 の読み「%1」がかなではありません（%3）。停留所名のまま読み上げます",
     u"readings are not kana (the names are spoken)",
     u"読みがかなでない停留所名（名前のまま読み上げます）", u"%2 \"%1\""},
    {WarningKind::NotSjis,
     u"%1 has %2 (%3), which Shift-JIS cannot hold; it is written as %4 (see the review)",
     u"%1 の「%2」（%3）は Shift-JIS にない文字なので「%4」とします（確認の表に記します）",
     u"names have characters that Shift-JIS cannot hold (replaced; see the review)",
     u"Shift-JIS にない文字のある停留所名（置き換えます）", u"%1 %2→%4"},
    {WarningKind::LongRouteNumber,
     u"route number %1 is longer than five digits; it is imported as 系統 %2",
     u"系統番号 %1 は 5 桁を超えます。系統 %2 として取り込みます",
     u"route numbers are longer than five digits", u"5 桁を超える系統番号", u"%1"},
    {WarningKind::ContainsRules, u"%1 rules by contains_id are not used",
     u"contains_id による運賃の規則 %1 件は使いません", u"contains_id rules are not used",
     u"使わない contains_id の規則", u"%1"},
    {WarningKind::ManyTickets,
     u"%1 ticket numbers: the board shows six; fares are in columns 1..%1%2",
     u"整理券番号が %1 枚あります。運賃は列1〜列%1 にあります（設定... → 表示盤 → 運賃の列数）",
     u"routes have more than six ticket numbers", u"整理券番号が 6 枚を超える系統", u"%1"},
    {WarningKind::ReadingsSkipped,
     u"%1; the file is skipped: the names are spoken without readings",
     u"%1。このファイルは壊れているので読み飛ばします（停留所名は読みなしで読み上げます）",
     u"damaged files are skipped", u"読み飛ばした壊れたファイル", u"%1"},
    {WarningKind::RoutesJpSkipped,
     u"%1; the file is skipped: the greeting names the trip's headsign",
     u"%1。このファイルは壊れているので読み飛ばします（行き先は便の行き先表示にします）",
     u"damaged files are skipped", u"読み飛ばした壊れたファイル", u"%1"},
    {WarningKind::FareData, u"%1", u"運賃データ: %1", u"notes on the fare data",
     u"運賃データの注意", u"%1"},
    {WarningKind::RideData, u"%1", u"運行データ: %2", u"notes on the ride data",
     u"運行データの注意", u"%1"},
};

const KindText &textOf(WarningKind kind)
{
    for (const KindText &t : Texts)
        if (t.kind == kind)
            return t;
    // A kind without a row gets the last row's wording, so a new kind needs its own row or it is
    // reported as a note on the ride data.
    return Texts[std::size(Texts) - 1];
}

QString fill(const char16_t *pattern, const QStringList &args)
{
    // A placeholder numbered above args.size() stays in the text as written, so the args must
    // reach the highest number the pattern uses.
    QString out = QString::fromUtf16(pattern);
    // Highest first, so that %1 does not eat the start of %10.
    for (qsizetype i = args.size(); i >= 1; --i)
        out.replace(u'%' + QString::number(i), args[i - 1]);
    return out;
}

// The prefix is "file:line: ", or "file: " when line is 0 or less; without a file it is empty, and
// the line is dropped too.
QString where(const QString &file, int line)
{
    if (file.isEmpty())
        return QString();
    return line > 0 ? QStringLiteral("%1:%2: ").arg(file).arg(line) : file + QStringLiteral(": ");
}

// The text of a place, with its line.
QString placeOf(const Warning &w, Language language)
{
    QString place = fill(textOf(w.kind).place, w.args);
    if (w.line > 0)
        place += language == Language::English ? QStringLiteral(" (line %1)").arg(w.line)
                                               : QStringLiteral("（%1 行目）").arg(w.line);
    return place;
}

} // namespace

QString Warning::text() const
{
    return fill(textOf(kind).english, args);
}

QString Warning::format() const
{
    return where(file, line) + QStringLiteral("warning: ") + text();
}

QString Warning::formatJa() const
{
    return where(file, line) + QStringLiteral("注意: ") + fill(textOf(kind).japanese, args);
}

// Verbose gives one full line per warning in the order given; otherwise there is one line per
// kind. No warnings give an empty list.
QStringList summarise(const std::vector<Warning> &warnings, Language language, bool verbose)
{
    const bool english = language == Language::English;
    QStringList out;
    if (verbose) {
        for (const Warning &w : warnings)
            out << (english ? w.format() : w.formatJa());
        return out;
    }
    // The map sorts by enum value, so order keeps the kinds as they first appeared and decides the
    // order of the output.
    std::vector<WarningKind> order;
    // The lists point into warnings, which stays unchanged during the call, so nothing is copied.
    std::map<WarningKind, std::vector<const Warning *>> byKind;
    for (const Warning &w : warnings) {
        std::vector<const Warning *> &list = byKind[w.kind];
        // The lookup above has just created the list if the kind is new, so an empty list marks
        // its first warning; testing after push_back would never record the kind.
        if (list.empty())
            order.push_back(w.kind);
        list.push_back(&w);
    }
    for (WarningKind kind : order) {
        const std::vector<const Warning *> &list = byKind[kind];
        // A lone warning keeps its full sentence with file and line, as in verbose output.
        if (list.size() == 1) {
            out << (english ? list.front()->format() : list.front()->formatJa());
            continue;
        }
        // The file when they all name one.
        QString file = list.front()->file;
        // One differing file clears the name for good: the later rounds can only clear it again,
        // and where() then gives no prefix.
        for (const Warning *w : list)
            if (w->file != file)
                file.clear();
        QStringList places;
        for (std::size_t i = 0; i < list.size() && i < std::size_t(SummaryPlaces); ++i)
            places << placeOf(*list[i], language);
        const KindText &t = textOf(kind);
        const auto count = qsizetype(list.size());
        // Exactly SummaryPlaces warnings are all listed, so the tail appears only from one more
        // on.
        const bool more = count > SummaryPlaces;
        // The tails count differently: English gives the total, Japanese the remainder. Were
        // SummaryPlaces 5, 12 warnings would end in "lists all 12" and "ほか 7 件". The joined places
        // go in through the last, multi-argument arg(), which fills its markers in one pass, so a
        // % inside a stop name is not taken for a marker.
        if (english)
            out << where(file, 0) +
                       QStringLiteral("warning: %1 %2: %3%4")
                           .arg(count)
                           .arg(QString::fromUtf16(t.manyEnglish),
                                places.join(QStringLiteral("; ")),
                                more ? QStringLiteral("; … (--verbose lists all %1)").arg(count)
                                     : QString());
        else
            out << where(file, 0) +
                       QStringLiteral("注意: %1 %2 件: %3%4")
                           .arg(QString::fromUtf16(t.manyJapanese))
                           .arg(count)
                           .arg(places.join(QStringLiteral("、")),
                                more ? QStringLiteral(" ほか %1 件").arg(count - SummaryPlaces)
                                     : QString());
    }
    return out;
}

} // namespace GtfsImport
