/*
 * Checks how ticket plugins are read, from bytes in memory up to files with pictures beside them.
 * Small helpers splice members and items into a minimal valid plugin, so a row of a table shows
 * little more than the fault it is about. Tests with a `_data` partner run once for each row of
 * its table; rows about refusals give a piece of the reason and, in some tables, the place where
 * it must be told. The same bytes often go on through a file to Zk4_GetPlgInfo, whose record must
 * agree with what the parser said. Tests that need files share one temporary directory and use
 * names of their own in it, so none depends on what another has left there.
 */
#include "HandMadePng.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace Zelk4Res;

namespace {

// A valid plugin with the given extra top-level members and items spliced in.
QByteArray plugin(const QByteArray &extra = {}, const QByteArray &items = {})
{
    // The object is left open here and closed only in the return, so that further members can
    // follow. With no arguments the result is 58 bytes long, and `plugin().chopped(1)` is the same
    // object without its closing brace.
    QByteArray s = R"({"format": "mirasel-ticket 1", "width": 100, "height": 50)";
    if (!extra.isEmpty())
        s += ", " + extra;
    // An empty `items` leaves the whole key out and does not write an empty array, so `plugin()`
    // also covers a file that has no "items" at all.
    if (!items.isEmpty())
        s += R"(, "items": [)" + items + "]";
    return s + "}";
}

// Joins `n` copies of `piece` with `sep` between them and none after the last: "a" three times
// gives "a,a,a", and `n` of 0 gives nothing. A trailing comma would be a syntax fault of its own
// and would hide the limit a row wants to reach.
QByteArray repeated(const QByteArray &piece, int n, const QByteArray &sep = ",")
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += sep;
        out += piece;
    }
    return out;
}

// MIRASEL_SOURCE_DIR has to be a string literal set by the build, since it is joined to the next
// literal at compile time. The samples are thus found whatever the working directory is.
QString sample(const char *name)
{
    return QStringLiteral(MIRASEL_SOURCE_DIR "/samples/tickets/") + QLatin1String(name);
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in `_data` fills the table
// for the slot of the same name without the suffix. Members declared outside the slots section,
// such as `write`, are not run.
class TestTicketPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samplesDescribeThemselves_data();
    void samplesDescribeThemselves();
    void recordLayout();
    void defaultsOfOptionalParts();

    void refused_data();
    void refused();
    void everyFaultHasItsPlace();
    void errorsAreBounded();
    void laterFaultsAreToldToo_data();
    void laterFaultsAreToldToo();
    void hostileFilesAreBounded_data();
    void hostileFilesAreBounded();

    void format2Refuses_data();
    void format2Refuses();
    void picturesAreReadSafely_data();
    void picturesAreReadSafely();
    void pictureFilesAreCounted_data();
    void pictureFilesAreCounted();
    void picturesLieBesideTheRealFile();
    void placeholders_data();
    void placeholders();

    void filesThatAreNotPlugins_data();
    void filesThatAreNotPlugins();
    void changedFileIsReadAgain();
    void changedPictureIsReadAgain();

private:
    // Replaces the file if it exists already and returns its full path, or an empty path if it
    // cannot be opened. Callers that expect a refusal would get one for the empty path too.
    QString write(const QString &name, const QByteArray &bytes);
    // Lives as long as the test object, so files stay from one row to the next and the directory
    // goes when the object does. A new test should pick file names that no other test uses.
    QTemporaryDir m_dir;
};

// The file is closed, and so flushed, when `f` leaves the scope; by the time the caller has the
// path, the bytes can be read back through another handle.
QString TestTicketPlugin::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return path;
}

void TestTicketPlugin::samplesDescribeThemselves_data()
{
    QTest::addColumn<QString>("file");
    // Thirteen numbers, one for each 32-bit field after the first, in the order of the heading
    // below. The last one is the number of companies and has to match the length of the list in
    // the next column: 2 for the full sample, with its two names.
    QTest::addColumn<QList<int>>("fields"); // PlgInfo from offset 4 on
    QTest::addColumn<QStringList>("companies");
    // width height date time route stop barcode count range method first last companies
    QTest::newRow("plain") << sample("plain.4SP")
                           << QList<int>{224, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << QStringList{};
    QTest::newRow("full") << sample("full.4SP")
                          << QList<int>{224, 112, 1, 1, 1, 1, 1, 2, 999, 2, 1, 99, 2}
                          << QStringList{QStringLiteral("ミラセル交通"),
                                         QStringLiteral("ミラセル観光バス")};
    QTest::newRow("qr") << sample("qr.4SP")
                        << QList<int>{224, 100, 1, 1, 0, 1, 1, 1, 99999, 1, 1, 301, 1}
                        << QStringList{QStringLiteral("みらせる市営バス")};
}

// Reads each sample twice: through the record and through loadTicketPlugin. The record carries
// only the number of companies, so the names, the notes and the items are checked on the loaded
// plugin.
void TestTicketPlugin::samplesDescribeThemselves()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, companies);
    PlgInfo info;
    // A value left over from the caller, which the call must wipe. It is looked for below in
    // `raw[0]`, the one field that the table does not list.
    info.Reserved = 77;
    QCOMPARE(Zk4_GetPlgInfo(file, info), 1);
    // 14 fields of 4 bytes make the 56 bytes of the record. Copying them out with memcpy reads the
    // fields by position and not by name, so two swapped fields would show up here.
    qint32 raw[14];
    std::memcpy(raw, &info, sizeof raw);
    QCOMPARE(raw[0], 0); // zero-filled before it is filled
    // `raw + 1` skips the first field; the thirteen that remain line up with the row, PreviewWidth
    // first and CompanyCount last.
    QCOMPARE(QList<int>(raw + 1, raw + 14), fields);
    const auto p = loadTicketPlugin(file);
    QVERIFY(p);
    QCOMPARE(p->companies, companies);
    QVERIFY(!p->notes.isEmpty());
    QVERIFY(!p->items.empty());
}

void TestTicketPlugin::recordLayout()
{
    // The record is read as bytes by the caller: each field at its offset, little-endian.
    PlgInfo info;
    // The two low bytes differ, so the order of bytes can be seen: 0x0102 must be stored as 02 at
    // offset 4 and 01 at offset 5.
    info.PreviewWidth = 0x0102;
    info.Barcode = 1;
    // Fills the lowest and the highest byte of the last field. They must land at offsets 52 and
    // 55, the latter being the last byte of the record, which shows that no padding follows it.
    info.CompanyCount = 0x7F000003;
    unsigned char bytes[56];
    // Fails the build, not the run, when a field is added or changes its width. The record is
    // shared with callers as plain bytes, so its size is part of the agreement.
    static_assert(sizeof bytes == sizeof info);
    std::memcpy(bytes, &info, sizeof bytes);
    QCOMPARE(int(bytes[4]), 0x02);
    QCOMPARE(int(bytes[5]), 0x01);
    QCOMPARE(int(bytes[28]), 1);
    QCOMPARE(int(bytes[52]), 3);
    QCOMPARE(int(bytes[55]), 0x7F);
}

void TestTicketPlugin::defaultsOfOptionalParts()
{
    const PluginParse r = parseTicketPlugin(plugin());
    QVERIFY(r.errors.empty());
    QVERIFY(r.plugin);
    const PlgInfo &i = r.plugin->info;
    QCOMPARE(i.PreviewWidth, 100);
    QCOMPARE(i.PreviewHeight, 50);
    // The sum is 0 when the flags are all off, given that a flag holds 0 or 1; the samples above
    // show those two values.
    QCOMPARE(i.PrintDate + i.PrintTime + i.PrintRoute + i.PrintStop + i.Barcode, 0);
    QCOMPARE(i.CompanyCount, 0);
    QVERIFY(r.plugin->items.empty());
    QVERIFY(r.plugin->notes.isEmpty());

    // A text item with only its required keys: gothic, not bold, left-aligned.
    const PluginParse t = parseTicketPlugin(
        plugin({}, R"({"text": "a", "x": 1, "y": 2, "w": 3, "h": 4, "size": 5})"));
    // Must hold before the next line, which reaches through `t.plugin` to the first item.
    QVERIFY(t.plugin);
    const TicketItem &it = t.plugin->items.at(0);
    QCOMPARE(it.box, QRect(1, 2, 3, 4));
    QCOMPARE(it.font, TicketFont::Gothic);
    QCOMPARE(it.bold, false);
    QCOMPARE(it.align, TicketAlign::Left);
}

// Each row breaks one rule and names the reason with a piece of its text, short enough to survive
// small changes of wording. Where the limit is in the message, as in "from 16 to 2000", the row
// pins the limit too.
void TestTicketPlugin::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Where the fault is reported: the first occurrence of this text (column 1 when
    // empty, not looked at when null).
    QTest::addColumn<QByteArray>("at");
    QTest::addColumn<QString>("reason");

    // A correct item, repeated more often than allowed further down. With no fault of its own, the
    // count is all there is to complain about.
    const QByteArray text = R"({"text": "x", "x": 0, "y": 0, "w": 10, "h": 10, "size": 8})";
    QTest::newRow("empty") << QByteArray() << QByteArray("") << "holds no JSON value";
    QTest::newRow("only white space")
        << QByteArray(" \n ") << QByteArray() << "holds no JSON value";
    QTest::newRow("not JSON") << QByteArray("整理券") << QByteArray("")
                              << "a JSON value was expected";
    // Without its last byte the plugin is complete except for the closing brace. The place is left
    // out because it would be at the end of the input, where there is no text to search for.
    QTest::newRow("truncated") << plugin().chopped(1) << QByteArray() << "ends inside an object";
    QTest::newRow("cut inside a text")
        << QByteArray(R"({"format": "mirasel-t)") << QByteArray("\"mirasel") << "not closed";
    // `mid(1)` drops the space, so the search finds the brace at offset 59 and the fault is
    // expected in column 60: at the first character that does not belong, not at the white space
    // before it.
    QTest::newRow("text after the object")
        << plugin() + " {}" << QByteArray(" {}").mid(1) << "after the JSON value";
    QTest::newRow("array at the top") << QByteArray("[1]") << QByteArray("") << "must be an object";
    // The bytes are a well-formed object, so only the size can be the reason. The fault is told at
    // column 1, as for the empty file, since it concerns the file as a whole.
    QTest::newRow("2 MiB") << plugin(R"("notes": ")" + QByteArray(2 * 1024 * 1024, 'a') + "\"")
                           << QByteArray("") << "larger than 1048576 bytes";
    // An ordinary literal and not a raw one, because the escapes must become single bytes. 0x82
    // can only continue a UTF-8 sequence and here has no lead byte before it.
    QTest::newRow("not UTF-8") << plugin("\"notes\": \"\x82\xa0\"") << QByteArray("\x82")
                               << "not UTF-8";
    // 0xC0 0xAF would spell '/' in two bytes. UTF-8 allows only the shortest form, so a lenient
    // decoder would let one character through under two spellings.
    QTest::newRow("overlong UTF-8")
        << plugin("\"notes\": \"\xC0\xAF\"") << QByteArray("\xC0") << "not UTF-8";
    // In a raw literal the escape reaches the parser as six characters. The bytes are valid UTF-8,
    // so this fault can be found only when the escape is decoded.
    QTest::newRow("lone surrogate escape")
        << plugin(R"("notes": "\ud800")") << QByteArray("\\ud800") << "lone surrogate";
    QTest::newRow("deep nesting") << QByteArray(20, '[') + QByteArray(20, ']') << QByteArray()
                                  << "nested too deeply";
    QTest::newRow("wrong format")
        << QByteArray(R"({"format": "mirasel-ticket 3", "width": 100, "height": 50})")
        << QByteArray("\"mirasel-ticket 3")
        << "\"format\" must be \"mirasel-ticket 1\" or \"mirasel-ticket 2\"";
    QTest::newRow("no format") << QByteArray(R"({"width": 100, "height": 50})") << QByteArray("")
                               << "lacks the key \"format\"";
    QTest::newRow("width 0") << QByteArray(
                                    R"({"format": "mirasel-ticket 1", "width": 0, "height": 50})")
                             << QByteArray("0,")
                             << "\"width\" is out of range: it must be from 16 to 2000";
    QTest::newRow("width 100000")
        << QByteArray(R"({"format": "mirasel-ticket 1", "width": 100000, "height": 50})")
        << QByteArray("100000") << "from 16 to 2000";
    // A 1 with 400 zeros lies beyond what a double can hold, about 1.8e308, and would turn into
    // infinity. The message must still be the plain one about the range, as for 100000.
    QTest::newRow("width of 401 digits")
        << QByteArray(R"({"format": "mirasel-ticket 1", "width": 1)" + QByteArray(400, '0') +
                      R"(, "height": 50})")
        << QByteArray("10000") << "\"width\" is out of range: it must be from 16 to 2000";
    // The search text includes the value, since `"fill"` alone would find the first key. The
    // second of the two is where the fault must be told.
    QTest::newRow("duplicate key in an item")
        << plugin({}, R"({"rect": [0, 0, 1, 1], "fill": true, "fill": false})")
        << QByteArray("\"fill\": false") << "the key \"fill\" appears twice";
    // Fits a double but no 64-bit integer, so it takes a different path through a number reader
    // than the 401 digits above.
    QTest::newRow("width beyond 64 bits")
        << QByteArray(
               R"({"format": "mirasel-ticket 1", "width": 99999999999999999999999, "height": 50})")
        << QByteArray("9999") << "\"width\" is out of range";
    QTest::newRow("height as fraction")
        << QByteArray(R"({"format": "mirasel-ticket 1", "width": 100, "height": 50.5})")
        << QByteArray("50.5") << "must be a whole number";
    QTest::newRow("height as text")
        << QByteArray(R"({"format": "mirasel-ticket 1", "width": 100, "height": "50"})")
        << QByteArray("\"50\"") << "must be a number, not a text";
    QTest::newRow("unknown key") << plugin(R"("colour": 1)") << QByteArray("\"colour")
                                 << "unknown key \"colour\"";
    QTest::newRow("duplicate key")
        << plugin(R"("width": 120)") << QByteArray("\"width\": 120") << "appears twice";
    QTest::newRow("prints not boolean")
        << plugin(R"("prints": {"date": 1})") << QByteArray("1}") << "\"date\" must be a boolean";
    QTest::newRow("prints unknown") << plugin(R"("prints": {"colour": true})")
                                    << QByteArray("\"colour") << "unknown key \"colour\"";
    QTest::newRow("9 barcodes")
        << plugin(
               R"("barcode": {"count": 9, "routeMethod": "serial", "routeRange": 1, "firstStop": 1, "lastStop": 1})")
        << QByteArray("9,") << "\"count\" is out of range: it must be from 1 to 8";
    QTest::newRow("unknown route method")
        << plugin(
               R"("barcode": {"count": 1, "routeMethod": "zigzag", "routeRange": 1, "firstStop": 1, "lastStop": 1})")
        << QByteArray("\"zigzag") << "\"routeMethod\" must be one of";
    QTest::newRow("barcode without its range")
        << plugin(
               R"("barcode": {"count": 1, "routeMethod": "serial", "firstStop": 1, "lastStop": 1})")
        << QByteArray("{\"count") << "lacks the key \"routeRange\"";
    // "9," finds the value of "firstStop": when two members contradict each other, the fault is
    // told at the first stop and not at the last.
    QTest::newRow("first stop after last")
        << plugin(
               R"("barcode": {"count": 1, "routeMethod": "serial", "routeRange": 5, "firstStop": 9, "lastStop": 3})")
        << QByteArray("9,") << "must not be greater than \"lastStop\"";
    QTest::newRow("stop 302")
        << plugin(
               R"("barcode": {"count": 1, "routeMethod": "serial", "routeRange": 5, "firstStop": 1, "lastStop": 302})")
        << QByteArray("302") << "from 1 to 301";
    QTest::newRow("33 companies") << plugin("\"companies\": [" + repeated("\"a\"", 33) + "]")
                                  << QByteArray("[\"a") << "more than 32 names";
    QTest::newRow("empty company name")
        << plugin(R"("companies": ["a", ""])") << QByteArray("\"\"]") << "must not be empty";
    // One more than the limit of 500. The fault is expected at the opening bracket, as it belongs
    // to the array and not to the item that went over.
    QTest::newRow("501 items") << plugin({}, repeated(text, 501)) << QByteArray("[{")
                               << "more than 500 items";
    QTest::newRow("10000 items") << plugin({}, repeated(R"({"rect": [0, 0, 1, 1]})", 10000))
                                 << QByteArray("[{") << "more than 500 items";
    // One million characters stay below the 1048576 bytes allowed for a file, so it is the limit
    // on a text that has to catch this one.
    QTest::newRow("1 MB text") << plugin({}, R"({"text": ")" + QByteArray(1000000, 'x') +
                                                 R"(", "x": 0, "y": 0, "w": 1, "h": 1, "size": 8})")
                               << QByteArray("\"xxx") << "longer than 256 characters";
    QTest::newRow("item of two kinds")
        << plugin({}, R"({"rect": [0, 0, 1, 1], "line": [0, 0, 1, 1]})") << QByteArray("{\"rect")
        << "exactly one of the keys";
    QTest::newRow("item of no kind")
        << plugin({}, R"({"x": 1})") << QByteArray("{\"x") << "exactly one of the keys";
    QTest::newRow("item not an object")
        << plugin({}, "3") << QByteArray("3]") << "item 1 must be an object";
    QTest::newRow("text without size")
        << plugin({}, R"({"text": "a", "x": 0, "y": 0, "w": 1, "h": 1})") << QByteArray("{\"text")
        << "item 1 lacks the key \"size\"";
    QTest::newRow("unknown font")
        << plugin({},
                  R"({"text": "a", "x": 0, "y": 0, "w": 1, "h": 1, "size": 8, "font": "comic"})")
        << QByteArray("\"comic") << "\"font\" must be one of \"gothic\", \"mincho\"";
    QTest::newRow("unknown placeholder")
        << plugin({}, R"({"text": "{fare}", "x": 0, "y": 0, "w": 1, "h": 1, "size": 8})")
        << QByteArray("{fare}") << "unknown placeholder {fare}";
    QTest::newRow("lone closing brace")
        << plugin({}, R"({"text": "a}", "x": 0, "y": 0, "w": 1, "h": 1, "size": 8})")
        << QByteArray("}\"") << "a lone '}'";
    QTest::newRow("unclosed placeholder")
        << plugin({},
                  R"({"barcode": "A{stop", "symbology": "nw7", "x": 0, "y": 0, "w": 1, "h": 1})")
        << QByteArray("{stop") << "without its '}'";
    QTest::newRow("unknown symbology")
        << plugin({}, R"({"barcode": "1", "symbology": "ean13", "x": 0, "y": 0, "w": 1, "h": 1})")
        << QByteArray("\"ean13") << "\"symbology\" must be one of";
    // A plain "0," would stop at "x", which may be 0. The longer search text leads to the 0 of
    // "w": a barcode needs a width of at least 1.
    QTest::newRow("barcode of no width")
        << plugin({}, R"({"barcode": "1", "symbology": "qr", "x": 0, "y": 0, "w": 0, "h": 1})")
        << QByteArray("0, \"h\": 1}") << "\"w\" is out of range: it must be from 1 to 2000";
    QTest::newRow("line of three numbers") << plugin({}, R"({"line": [0, 0, 1]})")
                                           << QByteArray("[0, 0, 1]") << "must hold four numbers";
    QTest::newRow("rect of negative size")
        << plugin({}, R"({"rect": [0, 0, -1, 1]})") << QByteArray("-1") << "from 0 to 2000";
    QTest::newRow("line too wide") << plugin({}, R"({"line": [0, 0, 1, 1], "width": 51})")
                                   << QByteArray("51") << "from 1 to 50";
    QTest::newRow("unknown key in an item")
        << plugin({}, R"({"rect": [0, 0, 1, 1], "colour": "red"})") << QByteArray("\"colour")
        << "unknown key \"colour\" in item 1";
}

// A fault must be told and no plugin returned along with it. Other faults may stand beside the
// expected one, which is why the list is searched and not just its first entry looked at.
void TestTicketPlugin::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, at);
    QFETCH(QString, reason);
    const PluginParse r = parseTicketPlugin(bytes);
    QVERIFY(!r.plugin);
    QVERIFY(!r.errors.empty());
    // Every fault is told: the one of this row is among them.
    const auto found = std::find_if(r.errors.begin(), r.errors.end(), [&](const PluginError &e) {
        return e.reason.contains(reason);
    });
    // `front()` is evaluated for the message only if the check fails, and by then the list is
    // known to hold something.
    QVERIFY2(found != r.errors.end(), qPrintable(r.errors.front().reason));
    const PluginError &e = *found;
    if (!at.isNull()) {
        // Every row is one line of ASCII up to the fault, so the column is the offset + 1.
        const qsizetype offset = at.isEmpty() ? 0 : bytes.indexOf(at);
        // Guards the table itself: search text that does not occur in the bytes would give -1 and
        // so column 0.
        QVERIFY(offset >= 0);
        QCOMPARE(e.line, 1);
        QCOMPARE(e.column, int(offset) + 1);
    }

    // The resource library calls it no plugin.
    const QString path = write(QStringLiteral("refused.4SP"), bytes);
    PlgInfo info;
    // Set so that the last check means something: a refused file must leave the record zeroed and
    // not with what the caller had in it.
    info.PreviewWidth = 5;
    QCOMPARE(Zk4_GetPlgInfo(path, info), 0);
    QCOMPARE(info.PreviewWidth, 0);
}

void TestTicketPlugin::everyFaultHasItsPlace()
{
    const QByteArray bytes =
        "{\n"
        "  \"format\": \"mirasel-ticket 1\",\n"
        "  \"width\": 8,\n"
        "  \"height\": 50,\n"
        "  \"items\": [\n"
        "    {\"rect\": [0, 0, 1, 1]},\n"
        "    {\"text\": \"停{nope}\", \"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1, \"size\": 8}\n"
        "  ]\n"
        "}\n";
    const PluginParse r = parseTicketPlugin(bytes);
    QCOMPARE(r.errors.size(), std::size_t(2));
    QCOMPARE(r.errors[0].line, 3);
    // Two spaces and the nine characters of `"width": ` come first, so the 8 is the twelfth
    // character of its line.
    QCOMPARE(r.errors[0].column, 12);
    QCOMPARE(r.errors[1].line, 7);
    // Columns count characters, not bytes: four spaces, ten characters up to and including the
    // opening quote, and the kanji make 15, so the brace is in column 16. The kanji takes three
    // bytes in UTF-8, and a count of bytes would say 18.
    QCOMPARE(r.errors[1].column, 16);
    QVERIFY(r.errors[1].reason.contains(QLatin1String("{nope}")));
}

void TestTicketPlugin::errorsAreBounded()
{
    // 400 items stay under the limit of 500, and each has one unknown key, so there are far more
    // faults than may be told. The notice that more follow takes the last place within the limit;
    // it does not come on top.
    const PluginParse r =
        parseTicketPlugin(plugin({}, repeated(R"({"rect": [0, 0, 1, 1], "z": 0})", 400)));
    QCOMPARE(int(r.errors.size()), PluginMaxErrors);
    QVERIFY(r.errors.back().reason.contains(QLatin1String("more errors follow")));
}

// The parser must go on after a syntax fault and still check what it could read. Each row
// therefore puts a second fault behind the first, and the number of faults must match exactly, so
// follow-up faults that the first one causes have to be listed as well.
void TestTicketPlugin::laterFaultsAreToldToo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each fault as LINE:COLUMN: a piece of its reason, in file order.
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("trailing comma, then a wrong width")
        << QByteArray("{\"format\": \"mirasel-ticket 1\", \"width\": 5, \"height\": 50,\n"
                      "\"items\": [{\"rect\": [0, 0, 1, 1]},]}")
        << QStringList{QStringLiteral("1:41:out of range"), QStringLiteral("2:33:',' stands")};
    // The member after the missing comma is dropped, so its key counts as missing too. That fault
    // is told at 1:1, where the object starts, and comes first once sorted.
    QTest::newRow("missing comma, then an unknown key")
        << QByteArray("{\"format\": \"mirasel-ticket 1\" \"width\": 100, \"height\": 50,\n"
                      "\"z\": 1}")
        << QStringList{QStringLiteral("1:31:',' or '}' was expected"),
                       QStringLiteral("1:1:lacks the key \"width\""),
                       QStringLiteral("2:1:unknown key \"z\"")};
    QTest::newRow("a bad value inside an item, then a bad item")
        << plugin({}, "{\"rect\": [0, 0, 01, 1]},\n{\"rect\": [0, 0, -1, 1]}")
        << QStringList{QStringLiteral("1:86:leading zero"), QStringLiteral("2:17:out of range")};
    QTest::newRow("a line break inside a text, then a wrong height")
        << QByteArray("{\"format\": \"mirasel-ticket 1\", \"notes\": \"abc\n"
                      "\", \"width\": 100, \"height\": 3}")
        << QStringList{QStringLiteral("1:45:a line break stands inside a text"),
                       QStringLiteral("2:28:out of range")};
    // The mark takes three bytes but no column: the 5 is in column 41, just as in the first row,
    // which has no mark.
    QTest::newRow("byte order mark: columns count characters after it")
        << QByteArray(
               "\xEF\xBB\xBF{\"format\": \"mirasel-ticket 1\", \"width\": 5, \"height\": 50}")
        << QStringList{QStringLiteral("1:41:out of range")};
    QTest::newRow("placeholder after an escape and a kanji")
        << plugin({}, R"({"text": "\"停\u7559{fare}", "x": 0, "y": 0, "w": 1, "h": 1, "size": 8})")
        << QStringList{QStringLiteral("1:89:unknown placeholder {fare}")};
}

void TestTicketPlugin::laterFaultsAreToldToo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, faults);
    const PluginParse r = parseTicketPlugin(bytes);
    QStringList got;
    for (const PluginError &e : r.errors)
        got << QStringLiteral("%1:%2:%3").arg(e.line).arg(e.column).arg(e.reason);
    QStringList expected = faults;
    // The reader tells them sorted by place.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const QStringList x = a.split(QLatin1Char(':')), y = b.split(QLatin1Char(':'));
        return std::pair(x[0].toInt(), x[1].toInt()) < std::pair(y[0].toInt(), y[1].toInt());
    });
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        // Finds the second colon, which ends the place. For "1:41:out of range" it is at index 4:
        // "1:41:" must open the answer, and "out of range" may stand anywhere in it. With the
        // colon included, column 4 cannot pass for column 41.
        const qsizetype cut =
            expected[i].indexOf(QLatin1Char(':'), expected[i].indexOf(QLatin1Char(':')) + 1);
        QVERIFY2(got[i].startsWith(expected[i].left(cut + 1)) &&
                     got[i].contains(expected[i].mid(cut + 1)),
                 qPrintable(got.join(QLatin1Char('\n'))));
    }
}

// Files within the size limit that are costly in some other way: many keys, many values or many
// faults. Each one names the limit or the fault that has to be told, and the work must stay small
// before that point is reached.
void TestTicketPlugin::hostileFilesAreBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray head = R"({"format": "mirasel-ticket 1", "width": 100, "height": 50)";
    // About 100,000 keys in one object: a check of each key against all others took 40 s.
    QByteArray keys = head;
    // An entry is at most 12 bytes long, so the last one and the closing brace still fit into the
    // 20 bytes kept free. Were the file to pass the limit on size, the limit on keys would not be
    // tried.
    for (int i = 0; keys.size() < PluginMaxFileSize - 20; ++i)
        keys += ",\"k" + QByteArray::number(i) + "\":0";
    QTest::newRow("100,000 keys in one object") << keys + "}"
                                                << "more than 64 keys";
    // Objects of 60 distinct keys each, and the same key many times over.
    QByteArray objects = head + R"(, "x": [)";
    // 60 keys keep each object under the limit of 64, so that limit cannot help here. About 2,500
    // objects hold some 150,000 values between them, and the total over the file has to stop it.
    for (int i = 0; objects.size() < PluginMaxFileSize - 400; ++i) {
        objects += i ? ",{" : "{";
        for (int k = 0; k < 60; ++k)
            objects += (k ? ",\"" : "\"") + QByteArray::number(k) + "\":0";
        objects += "}";
    }
    QTest::newRow("objects of 60 keys") << objects + "]}"
                                        << "more than 40000 values";
    QTest::newRow("one key 100,000 times") << head + "," + repeated("\"k\":0", 100000) + "}"
                                           << "appears twice";
    // 300 arrays of 999 numbers make 299,700 values in about 600,000 bytes. There are hardly any
    // keys, so this shows that values in arrays count towards the total as well.
    QByteArray numbers = head + R"(, "x": [)";
    for (int i = 0; i < 300; ++i)
        numbers += (i ? ",[" : "[") + repeated("0", 999) + "]";
    QTest::newRow("300,000 numbers in arrays") << numbers + "]}"
                                               << "more than 40000 values";
    // Each "01" is a fault of its own, and the parser goes on after a fault. The bound on the
    // number of errors is what keeps the list from growing to 100,000 entries.
    QTest::newRow("100,000 syntax faults") << head + ", \"x\": [" + repeated("01", 100000) + "]}"
                                           << "leading zero";
}

void TestTicketPlugin::hostileFilesAreBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Otherwise the row would be refused for its size, and the limit it is meant for would go
    // untested.
    QVERIFY(bytes.size() <= PluginMaxFileSize);
    const PluginParse r = parseTicketPlugin(bytes);
    QVERIFY(!r.plugin);
    QVERIFY(!r.errors.empty());
    QVERIFY(int(r.errors.size()) <= PluginMaxErrors);
    QVERIFY2(std::any_of(r.errors.begin(), r.errors.end(),
                         [&](const PluginError &e) { return e.reason.contains(reason); }),
             qPrintable(r.errors.front().reason));
    // The faults stand in file order.
    for (std::size_t i = 1; i < r.errors.size(); ++i)
        QVERIFY(std::pair(r.errors[i - 1].line, r.errors[i - 1].column) <=
                std::pair(r.errors[i].line, r.errors[i].column));
}

namespace {

// The counterpart of `plugin` for format 2. The "items" key is written even when `items` is empty.
QByteArray plugin2(const QByteArray &items)
{
    return R"({"format": "mirasel-ticket 2", "width": 100, "height": 50, "items": [)" + items +
           "]}";
}

} // namespace

void TestTicketPlugin::format2Refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The members that the text items below have in common. The size of 8 matters to one row: a
    // "minSize" of 9 has to be above it.
    const QByteArray t = R"("x": 0, "y": 0, "w": 10, "h": 10, "size": 8)";
    // The first three rows use `plugin`, and so format 1. What format 2 added must stay unknown
    // there, with the same messages as for any other unknown key, placeholder or kind of item.
    QTest::newRow("format 2 keys in format 1")
        << plugin({}, R"({"text": "a", "vertical": true, )" + t + "}")
        << "unknown key \"vertical\"";
    QTest::newRow("date parts in format 1")
        << plugin({}, R"({"text": "{yyyy}", )" + t + "}") << "unknown placeholder {yyyy}";
    QTest::newRow("ellipse in format 1")
        << plugin({}, R"({"ellipse": [0, 0, 1, 1]})") << "exactly one of the keys";
    QTest::newRow("rotate by 45") << plugin2(R"({"text": "a", "rotate": 45, )" + t + "}")
                                  << "\"rotate\" must be 0, 90, 180 or 270";
    QTest::newRow("unknown colour") << plugin2(R"({"rect": [0, 0, 1, 1], "colour": "red"})")
                                    << "\"colour\" must be one of \"black\", \"white\"";
    QTest::newRow("dash of three") << plugin2(R"({"line": [0, 0, 9, 0], "dash": [1, 2, 3]})")
                                   << "\"dash\" must hold two numbers";
    QTest::newRow("dash of zero") << plugin2(R"({"line": [0, 0, 9, 0], "dash": [0, 2]})")
                                  << "each number of \"dash\" is out of range";
    QTest::newRow("ecc on NW-7")
        << plugin2(
               R"({"barcode": "A1A", "symbology": "nw7", "ecc": "H", "x": 0, "y": 0, "w": 9, "h": 9})")
        << "\"ecc\" belongs to a QR code only";
    QTest::newRow("unknown ecc")
        << plugin2(
               R"({"barcode": "1", "symbology": "qr", "ecc": "X", "x": 0, "y": 0, "w": 9, "h": 9})")
        << "\"ecc\" must be one of";
    QTest::newRow("minimum above the size")
        << plugin2(R"({"text": "a", "fit": "shrink", "minSize": 9, )" + t + "}")
        << "\"minSize\" must not be greater than \"size\"";
    QTest::newRow("padding a text placeholder")
        << plugin2(R"({"text": "{stop:02}", )" + t + "}") << "{stop:02} takes no number format";
    QTest::newRow("padding of ten digits") << plugin2(R"({"text": "{ticket:010}", )" + t + "}")
                                           << "the number format must be :01 to :09";
    QTest::newRow("tcy across a horizontal text")
        << plugin2(R"({"text": "12", "tcy": 2, )" + t + "}")
        << "\"tcy\" belongs to a vertical text only";
    QTest::newRow("tcy of four digits")
        << plugin2(R"({"text": "12", "vertical": true, "tcy": 4, )" + t + "}")
        << "\"tcy\" is out of range";
    QTest::newRow("an unknown fit")
        << plugin2(R"({"text": "12", "fit": "squeeze", )" + t + "}")
        << "\"fit\" must be one of \"none\", \"shrink\", \"wrap\", \"condense\"";
    // parseTicketPlugin gets bytes only and knows no folder to look in, so a picture is refused
    // whatever its name. The picture tests below go through readTicketPluginFile for that reason.
    QTest::newRow("a picture without a plugin file")
        << plugin2(R"({"image": "logo.png", "x": 0, "y": 0, "w": 9, "h": 9})")
        << "read only beside a plugin file";
}

void TestTicketPlugin::format2Refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const PluginParse r = parseTicketPlugin(bytes);
    QVERIFY(!r.plugin);
    QVERIFY2(std::any_of(r.errors.begin(), r.errors.end(),
                         [&](const PluginError &e) { return e.reason.contains(reason); }),
             qPrintable(r.errors.front().reason));
}

// The names refer to files that the test creates beforehand, apart from the absolute path, the
// .jpg and the missing one. An empty reason means that the picture must be read.
void TestTicketPlugin::picturesAreReadSafely_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // empty: read
    QTest::newRow("beside the plugin") << "logo.png" << QString();
    // A good picture is placed in that folder, so it is the name that must be refused. If the file
    // were missing, a reader that follows the path would be refused as well, and the test would
    // not notice.
    QTest::newRow("in the folder above") << "../logo.png"
                                         << "named without a folder";
    QTest::newRow("an absolute path") << "/tmp/logo.png"
                                      << "named without a folder";
    QTest::newRow("not a PNG name") << "logo.jpg"
                                    << "must be a PNG file";
    // The link leads to logo.png in the same folder, which is accepted under its own name. Only
    // its being a link sets the two rows apart.
    QTest::newRow("a link to a PNG") << "link.png"
                                     << "links are not followed";
    QTest::newRow("a JPEG named .png") << "jpeg.png"
                                       << "not a PNG image";
    QTest::newRow("600 x 10 pixels") << "wide.png"
                                     << "larger than 512 × 512 pixels";
    QTest::newRow("300 KiB") << "heavy.png"
                             << "larger than 262144 bytes";
    QTest::newRow("a GIF named .png") << "gif.png"
                                      << "not a PNG image";
    QTest::newRow("a PNG of its size") << "exact.png" << QString();
    QTest::newRow("data inflating past its size") << "bomb.png"
                                                  << "image data is larger than its 8 × 8";
    QTest::newRow("data short of its size") << "short.png"
                                            << "image data is damaged";
    QTest::newRow("a header of 513 pixels") << "tall.png"
                                            << "larger than 512 × 512 pixels";
    QTest::newRow("a folder") << "folder.png"
                              << "not a plain file";
    QTest::newRow("missing") << "none.png"
                             << "cannot be read";
}

// Builds the whole set of files anew for each row, then reads a plugin with a single picture item
// that names one of them.
void TestTicketPlugin::picturesAreReadSafely()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::black);
    QVERIFY(small.save(folder + QStringLiteral("/logo.png")));
    QVERIFY(small.save(m_dir.filePath(QStringLiteral("logo.png"))));
    QVERIFY(small.save(folder + QStringLiteral("/jpeg.png"), "JPEG"));
    QImage(600, 10, QImage::Format_RGB32).save(folder + QStringLiteral("/wide.png"));
    QFile::link(folder + QStringLiteral("/logo.png"), folder + QStringLiteral("/link.png"));
    QDir().mkpath(folder + QStringLiteral("/folder.png"));
    // Reports success only when the whole of the bytes was written. The file is closed on return,
    // before the reader opens it.
    auto put = [&](const char *file, const QByteArray &bytes) {
        QFile out(folder + QLatin1Char('/') + QLatin1String(file));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // A 1 × 1 GIF, which Qt would read when asked for any format.
    QVERIFY(put("gif.png", QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401"
                                               "000000002c00000000010001000002024401003b")));
    // The last argument is the amount of image data before compression. A PNG row starts with a
    // filter byte, so 8 rows of 8 grey pixels take 8 × 9 = 72 bytes; this one is exact and must be
    // read.
    QVERIFY(put("exact.png", HandMadePng::grey(8, 8, 8 * 9)));
    // Twenty megabytes of zeros in about twenty kilobytes.
    QVERIFY(put("bomb.png", HandMadePng::grey(8, 8, 20 * 1024 * 1024)));
    // 71 bytes, one less than the header calls for. It must be refused as damaged and not filled
    // up with blank pixels.
    QVERIFY(put("short.png", HandMadePng::grey(8, 8, 8 * 9 - 1)));
    // 513 rows of one filter byte and one pixel, 1026 bytes in all. The data agrees with the
    // header, so the height, one above 512, is the only fault.
    QVERIFY(put("tall.png", HandMadePng::grey(1, 513, 513 * 2)));
    {
        QFile heavy(folder + QStringLiteral("/heavy.png"));
        QVERIFY(heavy.open(QIODevice::WriteOnly));
        // 307200 bytes, above the limit of 262144, and not a PNG at all. The row expects the
        // message about size, so the size must be judged before the content.
        heavy.write(QByteArray(300 * 1024, 'x'));
    }
    const QByteArray bytes =
        plugin2(R"({"image": ")" + name.toUtf8() + R"(", "x": 0, "y": 0, "w": 8, "h": 8})");
    QFile f(folder + QStringLiteral("/p.4SP"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    const PluginParse r = readTicketPluginFile(f.fileName());
    if (reason.isEmpty()) {
        QVERIFY2(r.plugin, r.errors.empty() ? "" : qPrintable(r.errors.front().reason));
        QCOMPARE(r.plugin->items.at(0).picture.size(), QSize(8, 8));
        QCOMPARE(r.plugin->items.at(0).picture.pixel(3, 3), qRgba(0, 0, 0, 255));
        // Kept as it prints, one bit a pixel.
        QCOMPARE(r.plugin->items.at(0).picture.depth(), 1);
    } else {
        // Here the first fault must be the expected one, since the item has nothing else wrong
        // with it.
        QVERIFY(!r.plugin);
        QVERIFY(!r.errors.empty());
        QVERIFY2(r.errors.front().reason.contains(reason), qPrintable(r.errors.front().reason));
    }
}

void TestTicketPlugin::pictureFilesAreCounted_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("reason"); // empty: read
    QTest::newRow("one file in forty items") << 1 << 40 << QString();
    QTest::newRow("eight files") << 8 << 8 << QString();
    QTest::newRow("nine files") << 9 << 9 << "at most 8 picture files";
    // Each box is 500 × 500, so three cover 750000 pixels; two would come to exactly 500000, which
    // "at most" still allows. The boxes count and not the picture, which is only 4 × 4.
    QTest::newRow("a box too many") << 1 << 3 << "cover at most 500000 pixels";
}

void TestTicketPlugin::pictureFilesAreCounted()
{
    QFETCH(int, files);
    QFETCH(int, items);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QStringLiteral("counted"));
    QDir().mkpath(folder);
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::black);
    QByteArrayList list;
    // The boxes of the last row pass the area of all pictures.
    const int side = reason.contains(QLatin1String("pixels")) ? 500 : 20;
    for (int i = 0; i < items; ++i) {
        // The remainder spreads the items over the files: with one file all forty items name
        // logo0.png, with eight each has its own.
        const QByteArray name = "logo" + QByteArray::number(i % files) + ".png";
        QVERIFY(small.save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
        list << R"({"image": ")" + name + R"(", "x": 0, "y": 0, "w": )" + QByteArray::number(side) +
                    R"(, "h": )" + QByteArray::number(side) + "}";
    }
    QFile f(folder + QStringLiteral("/p.4SP"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(plugin2(list.join(',')));
    f.close();
    const PluginParse r = readTicketPluginFile(f.fileName());
    if (reason.isEmpty()) {
        QVERIFY2(r.plugin, r.errors.empty() ? "" : qPrintable(r.errors.front().reason));
        QCOMPARE(int(r.plugin->items.size()), items);
        // A file named by several items is listed once: forty items with one logo give 1, which is
        // also why they do not break the limit of 8 files.
        QCOMPARE(r.plugin->pictureFiles.size(), files);
    } else {
        QVERIFY(!r.plugin);
        QVERIFY2(r.errors.front().reason.contains(reason), qPrintable(r.errors.front().reason));
    }
}

void TestTicketPlugin::picturesLieBesideTheRealFile()
{
    // The plugin and its logo in one folder, a link to the plugin in another.
    const QString real = m_dir.filePath(QStringLiteral("real"));
    // Holds nothing but the link. The logo can be found only if the link is resolved before the
    // folder of the plugin is taken.
    const QString links = m_dir.filePath(QStringLiteral("links"));
    QDir().mkpath(real);
    QDir().mkpath(links);
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::black);
    QVERIFY(small.save(real + QStringLiteral("/logo.png")));
    QFile f(real + QStringLiteral("/p.4SP"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(plugin2(R"({"image": "logo.png", "x": 0, "y": 0, "w": 4, "h": 4})"));
    f.close();
    QVERIFY(QFile::link(f.fileName(), links + QStringLiteral("/p.4SP")));
    const PluginParse r = readTicketPluginFile(links + QStringLiteral("/p.4SP"));
    QVERIFY2(r.plugin, r.errors.empty() ? "" : qPrintable(r.errors.front().reason));
    QCOMPARE(r.plugin->items.at(0).picture.pixel(1, 1), qRgba(0, 0, 0, 255));
}

void TestTicketPlugin::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("expanded");
    // The numbers come from the fields set in the test: route -12, ticket 7, index 3. The company
    // is an index from 0, so 1 picks the second name.
    QTest::newRow("all") << QStringLiteral(
                                "{stop}|{date}|{time}|{route}|{ticket}|{index}|{company}")
                         << 1 << QStringLiteral("市役所前|12-20-2026|08:05:09|-12|7|3|二社");
    // Doubled braces stand for one. `{{ticket}}` gives the bare word in braces; in `{{{ticket}}}`
    // the first two braces give one, `{ticket}` gives 7 and the last two give the closing one,
    // hence {7}.
    QTest::newRow("braces") << QStringLiteral("{{ticket}} {{{ticket}}}") << 0
                            << QStringLiteral("{ticket} {7}");
    // An index outside the list, be it -1 or 2 with two names, gives an empty text and no failure.
    // The square brackets make the empty result visible.
    QTest::newRow("no company") << QStringLiteral("[{company}]") << -1 << QStringLiteral("[]");
    QTest::newRow("company past the list")
        << QStringLiteral("[{company}]") << 2 << QStringLiteral("[]");
    QTest::newRow("plain text") << QStringLiteral("整理券") << 0 << QStringLiteral("整理券");
}

void TestTicketPlugin::placeholders()
{
    QFETCH(QString, text);
    QFETCH(int, company);
    QFETCH(QString, expanded);
    QString reason;
    qsizetype at = 0;
    // `reason` and `at` are filled in by the parser when it refuses the text; here `reason` serves
    // as the message of the check.
    const std::optional<TicketText> t = parseTicketText(text, reason, at);
    QVERIFY2(t, qPrintable(reason));
    const TicketFields f{QStringLiteral("市役所前"),
                         QStringLiteral("12-20-2026"),
                         QStringLiteral("08:05:09"),
                         -12,
                         7,
                         3,
                         qint16(company)};
    QCOMPARE(expandTicketText(*t, f, {QStringLiteral("一社"), QStringLiteral("二社")}), expanded);
}

void TestTicketPlugin::filesThatAreNotPlugins_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty path") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("2 MiB of spaces") << "big";
}

// For "empty" no branch is taken and the path stays empty. Whatever the kind, the library must
// answer 0 and the reader must give exactly one error, and neither may hang.
void TestTicketPlugin::filesThatAreNotPlugins()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("missing")) {
        path = m_dir.filePath(QStringLiteral("nothing.4SP"));
    } else if (kind == QLatin1String("folder")) {
        path = m_dir.filePath(QStringLiteral("folder.4SP"));
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("pipe")) {
        // Reading a pipe with no writer would block for ever.
        path = m_dir.filePath(QStringLiteral("pipe.4SP"));
        // mkfifo fails if the name exists, so a leftover is removed first.
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("big")) {
        // Spaces after the object are valid JSON, so without them the same file would be accepted.
        // The size is the only reason to refuse it.
        path = write(QStringLiteral("big.4SP"), plugin() + QByteArray(2 * 1024 * 1024, ' '));
    }
    PlgInfo info;
    QCOMPARE(Zk4_GetPlgInfo(path, info), 0);
    QCOMPARE(readTicketPluginFile(path).errors.size(), std::size_t(1));
}

// Goes through the states a cached plugin can meet: unchanged name with new content, damaged,
// deleted. An answer remembered from an earlier step would fail the next one.
void TestTicketPlugin::changedFileIsReadAgain()
{
    const QString path = write(QStringLiteral("changing.4SP"), plugin());
    PlgInfo info;
    QCOMPARE(Zk4_GetPlgInfo(path, info), 1);
    QCOMPARE(info.PreviewWidth, 100);

    // Same size, other content, a later modification time.
    QByteArray wider = plugin();
    // 100 and 120 have the same number of digits, so the size of the file gives the change away to
    // nobody; the modification time has to.
    wider.replace("\"width\": 100", "\"width\": 120");
    write(QStringLiteral("changing.4SP"), wider);
    // Opened again only to set the time, which needs an open file; ReadWrite keeps the content.
    // Five seconds ahead make the time differ even when both writes fall within one tick of the
    // file system's clock.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(
        f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    QCOMPARE(Zk4_GetPlgInfo(path, info), 1);
    QCOMPARE(info.PreviewWidth, 120);

    // Damaged now: no longer a plugin; deleted: neither.
    write(QStringLiteral("changing.4SP"), "{");
    QCOMPARE(Zk4_GetPlgInfo(path, info), 0);
    QVERIFY(QFile::remove(path));
    QCOMPARE(Zk4_GetPlgInfo(path, info), 0);
}

void TestTicketPlugin::changedPictureIsReadAgain()
{
    const QString folder = m_dir.filePath(QStringLiteral("changing"));
    QVERIFY(QDir().mkpath(folder));
    const QString logo = folder + QStringLiteral("/logo.png");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QVERIFY(picture.save(logo));
    const QString path = folder + QStringLiteral("/p.4SP");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(plugin2(R"({"image": "logo.png", "x": 0, "y": 0, "w": 4, "h": 4})"));
    f.close();
    const auto first = loadTicketPlugin(path);
    QVERIFY(first);
    QCOMPARE(first->items.at(0).picture.pixel(1, 1), qRgba(0, 0, 0, 255));
    // The same object and not just an equal one: as long as neither file changes, a second load
    // must not read again.
    QCOMPARE(loadTicketPlugin(path).get(), first.get());

    // The plugin file stays as it was; its picture turns white, later.
    picture.fill(Qt::white);
    QVERIFY(picture.save(logo));
    QFile l(logo);
    // Done after the save, which would set the time back to the present.
    QVERIFY(l.open(QIODevice::ReadWrite));
    QVERIFY(
        l.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    l.close();
    const auto second = loadTicketPlugin(path);
    // `first` is still held here, so its address cannot have been given to a new object, and
    // different pointers do mean a new plugin. The .4SP file was not touched, so the change must
    // have been noticed at the picture.
    QVERIFY(second && second.get() != first.get());
    // White does not print and is kept as transparent, whereas black had an alpha of 255 above.
    QCOMPARE(qAlpha(second->items.at(0).picture.pixel(1, 1)), 0);

    // Gone: the plugin is no longer one.
    QVERIFY(QFile::remove(logo));
    QVERIFY(!loadTicketPlugin(path));
}

// Runs with a QCoreApplication and so needs no display. QImage works without a GUI application; a
// test that draws text would need QTEST_MAIN, as fonts do not.
QTEST_GUILESS_MAIN(TestTicketPlugin)
#include "tst_ticketplugin.moc"
