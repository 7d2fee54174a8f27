/*
 * Turns the JSON text of a ticket plugin into a TicketPlugin, or into a list of errors with line
 * and column, but not both. The bytes go through readJson into a value tree, which the Checker
 * walks from the top object down to the single items, filling the plugin as it goes and handing
 * texts with placeholders to parseTicketText and pictures to readPluginPicture and printedPicture.
 * Checks report a fault and go on, so one run tells an author about many mistakes; a single fault
 * is enough to withhold the plugin. The Checker shares its fault list, the format number and the
 * picture caches between its methods, and the format has to be read before the items, since it
 * decides which keys, kinds and placeholders exist. Places are kept as byte offsets while checking
 * and turned into lines and columns at the end.
 */
#include "ticket/TicketPlugin.h"

#include "ticket/TicketJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace Zelk4Res {

namespace {

using Kind = JsonValue::Kind;

// Compared whole and exactly with the "format" value, so a change of case or spacing makes a
// plugin unreadable.
const QString FormatName = QStringLiteral("mirasel-ticket 1");
const QString FormatName2 = QStringLiteral("mirasel-ticket 2");

// The words fit the sentence built in isKind, such as "\"size\" must be a number, not a text", so
// they carry their own article.
QString kindName(Kind k)
{
    switch (k) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return QStringLiteral("a boolean");
    case Kind::Number:
        return QStringLiteral("a number");
    case Kind::String:
        return QStringLiteral("a text");
    case Kind::Array:
        return QStringLiteral("an array");
    case Kind::Object:
        return QStringLiteral("an object");
    case Kind::Invalid:
        return QStringLiteral("unreadable");
    }
    // Reached by a value outside the enum alone, since the switch returns for the kinds it lists.
    return {};
}

// Walks the document tree and collects every fault with its byte offset.
class Checker
{
public:
    Checker(QByteArrayView doc, const QString &folder)
        : m_doc(doc)
        , m_folder(folder)
    {}

    // Records a fault and returns, so the caller goes on checking. Faults past the bound are
    // dropped, which keeps a hopeless file from filling memory; ok() is false by then and stays
    // so.
    void error(qsizetype offset, const QString &reason)
    {
        // Far more than are shown: they are sorted into file order before the cut.
        if (m_faults.size() < std::size_t(PluginMaxErrors) * 8)
            m_faults.push_back({offset, reason});
    }
    void errors(const std::vector<JsonError> &faults)
    {
        for (const JsonError &e : faults)
            error(e.offset, e.reason);
    }
    // The faults in file order, their places in one pass over the document.
    std::vector<PluginError> takeErrors()
    {
        // The walk does not meet faults in file order: a missing key is told at the start of its
        // object, and syntax faults come in before all others. The stable sort keeps faults at one
        // offset in the order they were found, and gives textPositions ascending offsets.
        std::stable_sort(
            m_faults.begin(), m_faults.end(),
            [](const JsonError &a, const JsonError &b) { return a.offset < b.offset; });
        // The last fault kept lends its place to the notice, so a full list shows one real fault
        // fewer than PluginMaxErrors.
        if (m_faults.size() > std::size_t(PluginMaxErrors)) {
            m_faults.resize(std::size_t(PluginMaxErrors));
            m_faults.back().reason = QStringLiteral("more errors follow; fix these first");
        }
        std::vector<qsizetype> offsets;
        for (const JsonError &e : m_faults)
            offsets.push_back(e.offset);
        const std::vector<TextPosition> places = textPositions(m_doc, offsets);
        std::vector<PluginError> out;
        for (std::size_t i = 0; i < m_faults.size(); ++i)
            out.push_back({places[i].line, places[i].column, m_faults[i].reason});
        // With the list empty ok() is true again, so ask ok() before taking the errors, as
        // parseTicketPlugin does.
        m_faults.clear();
        return out;
    }
    bool ok() const { return m_faults.empty(); }

    // Keys of obj that are not in allowed.
    void onlyKeys(const JsonValue &obj, std::initializer_list<const char *> allowed,
                  const QString &where)
    {
        // Keys are compared with case, so "Width" is unknown where "width" is allowed. The fault
        // points at the key, not at its value.
        for (const JsonMember &m : obj.object) {
            bool known = false;
            for (const char *a : allowed)
                known = known || m.key == QLatin1String(a);
            if (!known)
                error(m.keyOffset, QStringLiteral("unknown key \"%1\" in %2").arg(m.key, where));
        }
    }

    const JsonValue *required(const JsonValue &obj, const char *key, const QString &where)
    {
        // A missing key has no place of its own, so the fault points at the object that lacks it.
        // The null result means the fault is already told and the caller just skips the value.
        const JsonValue *v = obj.member(QLatin1String(key));
        if (!v)
            error(obj.offset,
                  QStringLiteral("%1 lacks the key \"%2\"").arg(where, QLatin1String(key)));
        return v;
    }

    // Reports the mismatch itself, so callers can return quietly on false without adding a second
    // error.
    bool isKind(const JsonValue &v, Kind k, const QString &what)
    {
        if (v.kind == k)
            return true;
        // Its fault was told when it was read.
        if (v.kind == Kind::Invalid)
            return false;
        error(v.offset,
              QStringLiteral("%1 must be %2, not %3").arg(what, kindName(k), kindName(v.kind)));
        return false;
    }

    // The bounds are inclusive. An empty result always comes with a recorded fault, here or from
    // the reader for an invalid value.
    std::optional<int> integer(const JsonValue &v, int low, int high, const QString &what)
    {
        if (!isKind(v, Kind::Number, what))
            return std::nullopt;
        // Tested before the range so that 1.5 is called not whole rather than out of range.
        if (!v.integral) {
            error(v.offset, QStringLiteral("%1 must be a whole number").arg(what));
            return std::nullopt;
        }
        // A whole number without a usable integer value is told as out of range, and v.integer is
        // not looked at then.
        if (!v.isInteger || v.integer < low || v.integer > high) {
            error(v.offset, QStringLiteral("%1 is out of range: it must be from %2 to %3")
                                .arg(what)
                                .arg(low)
                                .arg(high));
            return std::nullopt;
        }
        // The narrowing loses nothing: the value lies between two ints.
        return int(v.integer);
    }

    std::optional<int> integerKey(const JsonValue &obj, const char *key, int low, int high,
                                  const QString &where)
    {
        if (const JsonValue *v = required(obj, key, where))
            return integer(*v, low, high, QStringLiteral("\"%1\"").arg(QLatin1String(key)));
        return std::nullopt;
    }

    // The fallback stands for a missing key as well as for a value of the wrong kind. The second
    // case has recorded a fault, so that fallback never reaches a finished plugin.
    bool boolean(const JsonValue &obj, const char *key, bool fallback)
    {
        const JsonValue *v = obj.member(QLatin1String(key));
        if (!v)
            return fallback;
        if (!isKind(*v, Kind::Bool, QStringLiteral("\"%1\"").arg(QLatin1String(key))))
            return fallback;
        return v->boolean;
    }

    std::optional<QString> text(const JsonValue &v, int maxLength, const QString &what)
    {
        if (!isKind(v, Kind::String, what))
            return std::nullopt;
        // The length is that of the QString, in UTF-16 units, so a character outside the basic
        // plane counts as two. An empty text passes; callers that need more check it themselves.
        if (v.string.size() > maxLength) {
            error(v.offset,
                  QStringLiteral("%1 is longer than %2 characters").arg(what).arg(maxLength));
            return std::nullopt;
        }
        return v.string;
    }

    // A choice among words; returns the index of the word.
    std::optional<int> choice(const JsonValue &obj, const char *key,
                              std::initializer_list<const char *> words, int fallback)
    {
        // A missing key is no fault and gives the fallback index; a wrong kind or an unknown word
        // is told and gives nothing. Callers that need the key call required first.
        const JsonValue *v = obj.member(QLatin1String(key));
        if (!v)
            return fallback;
        const QString what = QStringLiteral("\"%1\"").arg(QLatin1String(key));
        if (!isKind(*v, Kind::String, what))
            return std::nullopt;
        int i = 0;
        QStringList names;
        for (const char *w : words) {
            // The index is the position in the word list, and several callers cast it to an enum
            // or add one to it, so the order of their words carries meaning.
            if (v->string == QLatin1String(w))
                return i;
            names << QStringLiteral("\"%1\"").arg(QLatin1String(w));
            ++i;
        }
        error(v->offset,
              QStringLiteral("%1 must be one of %2").arg(what, names.join(QStringLiteral(", "))));
        return std::nullopt;
    }

    // Parses by the rules of m_format, so it must not run before plugin() has read "format".
    std::optional<TicketText> placeholders(const JsonValue &v, const QString &what)
    {
        std::optional<QString> s = text(v, PluginMaxTextLength, what);
        if (!s)
            return std::nullopt;
        QString reason;
        qsizetype at = 0;
        std::optional<TicketText> t = parseTicketText(*s, reason, at, m_format);
        // The parser counts its fault in characters of the decoded string. In the file an escape
        // or a non-ASCII character takes several bytes, so the index is converted to a document
        // offset before it is recorded.
        if (!t)
            error(jsonTextCharOffset(m_doc, v.offset, at),
                  QStringLiteral("%1: %2").arg(what, reason));
        return t;
    }

    // An array of exactly four whole numbers; sizeFrom: index from which they are sizes.
    std::optional<std::array<int, 4>> four(const JsonValue &v, int sizeFrom, const QString &what)
    {
        if (!isKind(v, Kind::Array, what))
            return std::nullopt;
        if (v.array.size() != 4) {
            error(v.offset, QStringLiteral("%1 must hold four numbers").arg(what));
            return std::nullopt;
        }
        std::array<int, 4> out{};
        bool good = true;
        // All four numbers are checked before giving up, so two bad ones give two errors.
        for (int i = 0; i < 4; ++i) {
            // With sizeFrom 2, indexes 0 and 1 are coordinates and 2 and 3 are sizes from 0 up, as
            // for a rect; with 4 no index is a size, as for the two ends of a line.
            const bool size = i >= sizeFrom;
            std::optional<int> n = integer(v.array[std::size_t(i)], size ? 0 : PluginMinCoordinate,
                                           size ? PluginMaxSize : PluginMaxCoordinate,
                                           QStringLiteral("each number of %1").arg(what));
            good = good && n.has_value();
            if (n)
                out[std::size_t(i)] = *n;
        }
        if (!good)
            return std::nullopt;
        return out;
    }

    // Callers pass 0 as minSize for a text and 1 for barcodes and pictures, which therefore always
    // have an area.
    std::optional<QRect> box(const JsonValue &obj, int minSize, const QString &where)
    {
        // The four keys are read before any is tested, so each missing or bad one is reported in
        // the same run.
        const auto x = integerKey(obj, "x", PluginMinCoordinate, PluginMaxCoordinate, where);
        const auto y = integerKey(obj, "y", PluginMinCoordinate, PluginMaxCoordinate, where);
        const auto w = integerKey(obj, "w", minSize, PluginMaxSize, where);
        const auto h = integerKey(obj, "h", minSize, PluginMaxSize, where);
        if (!x || !y || !w || !h)
            return std::nullopt;
        return QRect(*x, *y, *w, *h);
    }

    // Format 2's "colour" of a text, line, rect or ellipse: true for white.
    bool colour(const JsonValue &v)
    {
        return choice(v, "colour", {"black", "white"}, 0).value_or(0) == 1;
    }

    // Gives the item only if checking it recorded no fault. The cases below may leave it half
    // filled after a fault, because the count at the end throws it away.
    std::optional<TicketItem> item(const JsonValue &v, int index)
    {
        const QString where = QStringLiteral("item %1").arg(index + 1);
        if (!isKind(v, Kind::Object, where))
            return std::nullopt;
        const bool two = m_format >= 2;
        // The index found here drives the switch below, and the first four are the kinds of format
        // 1. A new kind must go at the end, with its own case and a new count.
        const char *kinds[] = {"text", "line", "rect", "barcode", "ellipse", "image"};
        const int kindCount = two ? 6 : 4;
        int found = -1;
        int count = 0;
        // In format 1 the search stops before "ellipse" and "image", so an item holding just one
        // of them counts 0 kinds and is refused.
        for (int k = 0; k < kindCount; ++k)
            if (v.member(QLatin1String(kinds[k]))) {
                found = k;
                ++count;
            }
        if (count != 1) {
            error(v.offset, two ? QStringLiteral("%1 must have exactly one of the keys \"text\", "
                                                 "\"line\", \"rect\", \"barcode\", \"ellipse\", "
                                                 "\"image\"")
                                      .arg(where)
                                : QStringLiteral("%1 must have exactly one of the keys \"text\", "
                                                 "\"line\", \"rect\", \"barcode\"")
                                      .arg(where));
            return std::nullopt;
        }
        // Remembered so that the end of the method can tell whether this item added a fault,
        // whichever check found it.
        const std::size_t before = m_faults.size();
        TicketItem it;
        it.offset = v.offset;
        switch (found) {
        case 0: {
            it.kind = TicketItem::Kind::Text;
            if (two)
                onlyKeys(v,
                         {"text", "x", "y", "w", "h", "size", "font", "bold", "align", "colour",
                          "vertical", "rotate", "lineSpacing", "fit", "minSize", "tcy"},
                         where);
            else
                onlyKeys(v, {"text", "x", "y", "w", "h", "size", "font", "bold", "align"}, where);
            // The parts are read one after another into optionals and joined further down, so a
            // bad text does not hide a bad size. The key itself is known to exist, since it chose
            // this case.
            auto t = placeholders(*v.member(u"text"), QStringLiteral("\"text\""));
            auto b = box(v, 0, where);
            auto size = integerKey(v, "size", 1, PluginMaxFontSize, where);
            auto font = choice(v, "font", {"gothic", "mincho"}, 0);
            it.bold = boolean(v, "bold", false);
            auto align = choice(v, "align", {"left", "center", "right"}, 0);
            if (two) {
                it.white = colour(v);
                it.vertical = boolean(v, "vertical", false);
                if (const JsonValue *r = v.member(u"rotate")) {
                    // The range check and the quarter-turn check are separate: 450 fails the
                    // first, while 45 passes it and fails the second, as 45 % 90 is 45.
                    const auto n = integer(*r, 0, 270, QStringLiteral("\"rotate\""));
                    if (n && *n % 90 != 0)
                        error(r->offset, QStringLiteral("\"rotate\" must be 0, 90, 180 or 270"));
                    else if (n)
                        it.rotate = *n;
                }
                if (const JsonValue *l = v.member(u"lineSpacing"))
                    it.lineSpacing =
                        integer(*l, 0, PluginMaxLineSpacing, QStringLiteral("\"lineSpacing\""))
                            .value_or(0);
                // One word sets at most one of the three flags: "wrap" gives 2 and so just
                // it.wrap, and "none" or a missing key leaves all three false.
                const int fit =
                    choice(v, "fit", {"none", "shrink", "wrap", "condense"}, 0).value_or(0);
                it.shrink = fit == 1;
                it.wrap = fit == 2;
                it.condense = fit == 3;
                // Must come after "vertical" is read, since it depends on it.vertical. A number of
                // 2 or 3 on a horizontal text is a fault, not silently ignored.
                if (const JsonValue *tc = v.member(u"tcy")) {
                    const auto n = integer(*tc, 2, 3, QStringLiteral("\"tcy\""));
                    if (n && !it.vertical)
                        error(tc->offset,
                              QStringLiteral("\"tcy\" belongs to a vertical text only"));
                    else if (n)
                        it.tcy = *n;
                }
                if (const JsonValue *m = v.member(u"minSize"))
                    it.minSize = integer(*m, 1, PluginMaxFontSize, QStringLiteral("\"minSize\""))
                                     .value_or(6);
                // A minimum above the size is a fault only if the author wrote it. A default that
                // is too large is no mistake of theirs and is lowered in the next step.
                if (size && it.minSize > *size && v.member(u"minSize"))
                    error(v.member(u"minSize")->offset,
                          QStringLiteral("\"minSize\" must not be greater than \"size\""));
                // Keeps minSize at or below size: with "size" 4 and a larger default minimum, the
                // minimum becomes 4. If size could not be read, the minimum is compared with
                // itself and stays.
                it.minSize = std::min(it.minSize, size.value_or(it.minSize));
            }
            // Each empty optional here has its fault recorded already, so no else branch is
            // needed.
            if (t && b && size && font && align) {
                it.text = std::move(*t);
                it.box = *b;
                it.size = *size;
                it.font = *font == 0 ? TicketFont::Gothic : TicketFont::Mincho;
                // The word index is cast directly, so "left", "center", "right" above must stay in
                // the order of TicketAlign.
                it.align = TicketAlign(*align);
            }
            break;
        }
        case 1: {
            it.kind = TicketItem::Kind::Line;
            if (two)
                onlyKeys(v, {"line", "width", "colour", "dash"}, where);
            else
                onlyKeys(v, {"line", "width"}, where);
            // The 4 lies past the last index, so both ends are checked as coordinates and neither
            // pair as a size.
            auto ends = four(*v.member(u"line"), 4, QStringLiteral("\"line\""));
            if (ends) {
                it.from = QPoint((*ends)[0], (*ends)[1]);
                it.to = QPoint((*ends)[2], (*ends)[3]);
            }
            if (const JsonValue *w = v.member(u"width"))
                if (auto n = integer(*w, 1, PluginMaxLineWidth, QStringLiteral("\"width\"")))
                    it.lineWidth = *n;
            if (two) {
                it.white = colour(v);
                if (const JsonValue *d = v.member(u"dash");
                    d && isKind(*d, Kind::Array, QStringLiteral("\"dash\""))) {
                    // The two lengths start at 1, so a dash given in the file has neither an empty
                    // stroke nor an empty gap.
                    if (d->array.size() != 2) {
                        error(d->offset, QStringLiteral("\"dash\" must hold two numbers"));
                    } else {
                        const QString each = QStringLiteral("each number of \"dash\"");
                        it.dashOn = integer(d->array[0], 1, PluginMaxDash, each).value_or(0);
                        it.dashOff = integer(d->array[1], 1, PluginMaxDash, each).value_or(0);
                    }
                }
            }
            break;
        }
        case 2:
        case 4: {
            // Both shapes take the same keys and the same four numbers; just the name of the key
            // and the kind differ.
            const bool rect = found == 2;
            it.kind = rect ? TicketItem::Kind::Rect : TicketItem::Kind::Ellipse;
            const char *key = rect ? "rect" : "ellipse";
            if (two)
                onlyKeys(v, {key, "fill", "colour"}, where);
            else
                onlyKeys(v, {key, "fill"}, where);
            // The numbers are x, y, width and height, not two corners: [10, 20, 30, 40] reaches 30
            // across from 10 and 40 down from 20.
            if (auto r = four(*v.member(QLatin1String(key)), 2,
                              QStringLiteral("\"%1\"").arg(QLatin1String(key))))
                it.box = QRect((*r)[0], (*r)[1], (*r)[2], (*r)[3]);
            it.fill = boolean(v, "fill", false);
            if (two)
                it.white = colour(v);
            break;
        }
        case 3: {
            it.kind = TicketItem::Kind::Barcode;
            if (two)
                onlyKeys(v, {"barcode", "symbology", "x", "y", "w", "h", "ecc"}, where);
            else
                onlyKeys(v, {"barcode", "symbology", "x", "y", "w", "h"}, where);
            auto t = placeholders(*v.member(u"barcode"), QStringLiteral("\"barcode\""));
            auto b = box(v, 1, where);
            std::optional<int> sym;
            // Choice alone would take a missing "symbology" for its fallback, the first word, so
            // the key is demanded first.
            if (required(v, "symbology", where))
                sym = two ? choice(v, "symbology", {"nw7", "code128", "qr", "itf"}, 0)
                          : choice(v, "symbology", {"nw7", "code128", "qr"}, 0);
            if (const JsonValue *e = v.member(u"ecc")) {
                // Told only if the symbology was read. If that failed, the level is still checked
                // as a word, without a misleading second complaint.
                if (sym && *sym != int(Symbology::Qr))
                    error(e->offset, QStringLiteral("\"ecc\" belongs to a QR code only"));
                else if (auto level = choice(v, "ecc", {"L", "M", "Q", "H"}, 1))
                    it.ecc = *level + 1;
            }
            if (t && b && sym) {
                it.text = std::move(*t);
                it.box = *b;
                it.symbology = Symbology(*sym);
            }
            break;
        }
        // Only index 5 arrives here, and that is searched for in format 2 alone, so there is no
        // need to look at the format again.
        default: {
            it.kind = TicketItem::Kind::Image;
            onlyKeys(v, {"image", "x", "y", "w", "h", "dither"}, where);
            auto b = box(v, 1, where);
            const bool dither = boolean(v, "dither", false);
            const JsonValue &name = *v.member(u"image");
            if (!isKind(name, Kind::String, QStringLiteral("\"image\"")))
                break;
            // Text parsed without a folder has no place to look for pictures, so an image item is
            // a fault there instead of being read from the working directory.
            if (m_folder.isEmpty()) {
                error(name.offset, QStringLiteral("a picture is read only beside a plugin file"));
                break;
            }
            // Each file is read once, however many items show it.
            auto decoded = m_decoded.constFind(name.string);
            if (decoded == m_decoded.cend()) {
                // Refused files lie in the hash too, so they count towards the limit. A file
                // already in it can be shown again after the limit is reached.
                if (m_decoded.size() >= PluginMaxImages) {
                    error(name.offset, QStringLiteral("a plugin shows at most %1 picture files")
                                           .arg(PluginMaxImages));
                    break;
                }
                QString reason;
                const std::optional<QImage> picture =
                    readPluginPicture(m_folder, name.string, reason);
                if (!picture) {
                    error(name.offset, QStringLiteral("\"image\": %1").arg(reason));
                    // The null image remembers the refusal: a second item with this name neither
                    // opens the file again nor repeats the error. The first fault already
                    // withholds the plugin.
                    m_decoded.insert(name.string, QImage());
                    break;
                }
                decoded = m_decoded.insert(name.string, *picture);
                // Listed once for each file, since this runs only when a file is first decoded,
                // and only for files that could be read.
                m_pictureFiles << QDir(m_folder).filePath(name.string);
            }
            if (decoded->isNull() || !b)
                break;
            // Each item adds its box, even if it shows a picture prepared before: two boxes of 100
            // × 50 make 10000. The sum is taken before scaling, so an oversized box is refused
            // without the work. The 64-bit product cannot overflow where an int might.
            m_pictureArea += qint64(b->width()) * b->height();
            if (m_pictureArea > PluginMaxPictureArea) {
                error(v.offset, QStringLiteral("the pictures of a plugin cover at most %1 pixels "
                                               "in all")
                                    .arg(PluginMaxPictureArea));
                break;
            }
            it.box = *b;
            // A picture of 200 × 80 with dithering has the key "200 80 1 logo.png". The name goes
            // last: spaces in it cannot be confused with the separators, and a "%" sequence in it
            // is not replaced by a later arg.
            const QString key = QStringLiteral("%1 %2 %3 %4")
                                    .arg(b->width())
                                    .arg(b->height())
                                    .arg(dither)
                                    .arg(name.string);
            auto prepared = m_prepared.constFind(key);
            // Items with the same file, size and dithering share one prepared picture; QImage
            // shares its pixels between copies.
            if (prepared == m_prepared.cend())
                prepared = m_prepared.insert(key, printedPicture(*decoded, b->size(), dither));
            it.picture = *prepared;
            break;
        }
        }
        if (m_faults.size() != before)
            return std::nullopt;
        return it;
    }

    // Fills out as far as the document allows and reports the rest through the fault list. Values
    // that failed become 0 or stay at their default, so out is worth using only if ok() holds
    // afterwards.
    void plugin(const JsonValue &top, TicketPlugin &out)
    {
        const QString where = QStringLiteral("the plugin");
        if (!isKind(top, Kind::Object, QStringLiteral("the file")))
            return;
        onlyKeys(top,
                 {"format", "width", "height", "prints", "barcode", "companies", "notes", "items"},
                 where);
        // Comes before everything that depends on the format. A missing or unknown name is a
        // fault, and the rest is then checked by the rules of format 1.
        if (const JsonValue *f = required(top, "format", where)) {
            if (f->kind == Kind::String && f->string == FormatName2)
                m_format = 2;
            else if (f->kind != Kind::String || f->string != FormatName)
                error(f->offset, QStringLiteral("\"format\" must be \"%1\" or \"%2\"")
                                     .arg(FormatName, FormatName2));
        }
        out.format = m_format;
        PlgInfo &info = out.info;
        info.PreviewWidth =
            integerKey(top, "width", PluginMinSize, PluginMaxSize, where).value_or(0);
        info.PreviewHeight =
            integerKey(top, "height", PluginMinSize, PluginMaxSize, where).value_or(0);
        // The offsets of the values are kept apart from the numbers, so that parseTicketPlugin can
        // later give their line and column.
        if (const JsonValue *w = top.member(u"width"))
            out.widthOffset = w->offset;
        if (const JsonValue *h = top.member(u"height"))
            out.heightOffset = h->offset;

        if (const JsonValue *p = top.member(u"prints")) {
            if (isKind(*p, Kind::Object, QStringLiteral("\"prints\""))) {
                onlyKeys(*p, {"date", "time", "route", "stop"}, QStringLiteral("\"prints\""));
                info.PrintDate = boolean(*p, "date", false) ? 1 : 0;
                info.PrintTime = boolean(*p, "time", false) ? 1 : 0;
                info.PrintRoute = boolean(*p, "route", false) ? 1 : 0;
                info.PrintStop = boolean(*p, "stop", false) ? 1 : 0;
            }
        }

        if (const JsonValue *b = top.member(u"barcode")) {
            const QString bw = QStringLiteral("\"barcode\"");
            if (isKind(*b, Kind::Object, bw)) {
                onlyKeys(*b, {"count", "routeMethod", "routeRange", "firstStop", "lastStop"}, bw);
                info.Barcode = 1;
                info.BarcodeCount = integerKey(*b, "count", 1, PluginMaxBarcodes, bw).value_or(0);
                // The stored method is 1 for "serial" and 2 for "route+direction"; a faulty word
                // gives -1 + 1, which is 0. The key is demanded first because choice takes a
                // missing one for "serial".
                if (required(*b, "routeMethod", bw))
                    info.BarcodeRouteMethod =
                        choice(*b, "routeMethod", {"serial", "route+direction"}, 0).value_or(-1) +
                        1;
                info.RouteRange =
                    integerKey(*b, "routeRange", 1, PluginMaxRouteRange, bw).value_or(0);
                const auto first = integerKey(*b, "firstStop", 1, PluginMaxStop, bw);
                const auto last = integerKey(*b, "lastStop", 1, PluginMaxStop, bw);
                // Compared only if both were read, so a bad number causes one error and not two.
                // Equal stops are allowed: the range is then a single stop.
                if (first && last && *first > *last)
                    error(b->member(u"firstStop")->offset,
                          QStringLiteral("\"firstStop\" must not be greater than \"lastStop\""));
                info.FirstStop = first.value_or(0);
                info.LastStop = last.value_or(0);
            }
        }

        if (const JsonValue *c = top.member(u"companies")) {
            const QString cw = QStringLiteral("\"companies\"");
            if (isKind(*c, Kind::Array, cw)) {
                // A list that is too long is reported once and its names are not looked at.
                if (c->array.size() > std::size_t(PluginMaxCompanies))
                    error(c->offset, QStringLiteral("%1 holds more than %2 names")
                                         .arg(cw)
                                         .arg(PluginMaxCompanies));
                else
                    for (const JsonValue &name : c->array) {
                        std::optional<QString> s =
                            text(name, PluginMaxCompanyLength, QStringLiteral("a company name"));
                        if (s && s->isEmpty())
                            error(name.offset, QStringLiteral("a company name must not be empty"));
                        else if (s)
                            out.companies << *s;
                    }
            }
        }
        // Taken from the names accepted, so the count and the list agree.
        info.CompanyCount = qint32(out.companies.size());

        if (const JsonValue *n = top.member(u"notes"))
            out.notes =
                text(*n, PluginMaxNotesLength, QStringLiteral("\"notes\"")).value_or(QString());

        if (const JsonValue *items = top.member(u"items")) {
            const QString iw = QStringLiteral("\"items\"");
            if (isKind(*items, Kind::Array, iw)) {
                // Refused as a whole before any item is checked, which also bounds the pictures
                // read and the errors made for a huge list.
                if (items->array.size() > std::size_t(PluginMaxItems)) {
                    error(
                        items->offset,
                        QStringLiteral("%1 holds more than %2 items").arg(iw).arg(PluginMaxItems));
                } else {
                    int i = 0;
                    // The index grows for refused items too, so "item 3" in a message is the third
                    // in the file whatever became of the first two.
                    for (const JsonValue &v : items->array)
                        if (std::optional<TicketItem> it = item(v, i++))
                            out.items.push_back(std::move(*it));
                }
            }
        }
    }

    // The picture files read for the items.
    QStringList pictureFiles() const { return m_pictureFiles; }

private:
    // A view, not a copy: the document's bytes must outlive the Checker, as takeErrors and
    // placeholders still read them.
    QByteArrayView m_doc;
    QString m_folder;
    // Stays 1 until plugin() has read "format"; item() and placeholders() rely on it.
    int m_format = 1;
    // The pictures by file name (null: refused), and prepared at a box's size.
    QHash<QString, QImage> m_decoded;
    // Keyed by width, height, dithering and file name, as built in item().
    QHash<QString, QImage> m_prepared;
    // The sum of the boxes of the image items so far, in pixels, over the whole plugin.
    qint64 m_pictureArea = 0;
    QStringList m_pictureFiles;
    std::vector<JsonError> m_faults;
};

} // namespace

// Splits a text into literal pieces and placeholders in their order. On a fault it returns nothing
// and sets reason and faultAt, the index of the offending brace; on success it leaves both
// untouched. An empty text is valid and gives an empty list.
std::optional<TicketText> parseTicketText(const QString &text, QString &reason, qsizetype &faultAt,
                                          int format)
{
    using K = TicketTextPiece::Kind;
    static const struct
    {
        // Matched with case, which tells "mm", the month, from "MM", the minute.
        QLatin1String name;
        K kind;
        int format;   // the first format that knows it
        bool numeric; // takes zero padding
    } names[] = {
        {QLatin1String("stop"), K::Stop, 1, false},
        {QLatin1String("date"), K::Date, 1, false},
        {QLatin1String("time"), K::Time, 1, false},
        {QLatin1String("route"), K::Route, 1, true},
        {QLatin1String("ticket"), K::Ticket, 1, true},
        {QLatin1String("index"), K::Index, 1, true},
        {QLatin1String("company"), K::Company, 1, false},
        {QLatin1String("yyyy"), K::Year, 2, false},
        {QLatin1String("yy"), K::YearShort, 2, false},
        {QLatin1String("mm"), K::Month, 2, false},
        {QLatin1String("dd"), K::Day, 2, false},
        {QLatin1String("m"), K::MonthPlain, 2, false},
        {QLatin1String("d"), K::DayPlain, 2, false},
        {QLatin1String("era"), K::Era, 2, false},
        {QLatin1String("eraYear"), K::EraYear, 2, true},
        {QLatin1String("HH"), K::Hour, 2, false},
        {QLatin1String("MM"), K::Minute, 2, false},
        {QLatin1String("SS"), K::Second, 2, false},
        {QLatin1String("direction"), K::Direction, 2, false},
    };
    TicketText out;
    QString literal;
    // Ends the literal piece being collected, if there is one, and empties it for the next, so no
    // empty literal piece is ever stored.
    auto flush = [&] {
        if (!literal.isEmpty())
            out.push_back({K::Literal, std::exchange(literal, QString()), 0});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A closing brace seen here stands outside a placeholder, because the loop jumps over the
        // one that ends a placeholder. Doubled, it becomes a single brace: "a}}b" gives "a}b".
        if (c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                literal += c;
                ++i;
                continue;
            }
            faultAt = i;
            reason = QStringLiteral("a lone '}' (write '}}' for the brace itself)");
            return std::nullopt;
        }
        if (c != QLatin1Char('{')) {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
            literal += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0) {
            faultAt = i;
            reason = QStringLiteral("a '{' without its '}' (write '{{' for the brace itself)");
            return std::nullopt;
        }
        // In "No. {ticket:04}" the braces are at 4 and 14, so inside is the 9 characters
        // "ticket:04"; the colon at 6 leaves the name "ticket" and the format "04".
        const QStringView inside = QStringView(text).mid(i + 1, close - i - 1);
        // Format 1 has no number formats, so there the colon stays part of the name and {route:03}
        // is an unknown placeholder.
        const qsizetype colon = format >= 2 ? inside.indexOf(QLatin1Char(':')) : -1;
        const QStringView name = colon < 0 ? inside : inside.left(colon);
        bool known = false;
        for (const auto &n : names) {
            // A name from a later format is passed over like a foreign one, so it ends as unknown
            // rather than with a message of its own.
            if (name != n.name || format < n.format)
                continue;
            int digits = 0;
            if (colon >= 0) {
                // ":0N", N digits with leading zeros.
                const QStringView spec = inside.mid(colon + 1);
                // Two characters exactly, so N is a single digit. The size is tested first, which
                // keeps spec[0] from being read on an empty format such as {route:}.
                bool ok = spec.size() == 2 && spec[0] == QLatin1Char('0') && n.numeric;
                digits = ok ? spec.mid(1).toInt(&ok) : 0;
                // ":00" parses as a number but gives 0 digits, and is refused here with the
                // formats that did not parse.
                if (!ok || digits < 1 || digits > PluginMaxPadding) {
                    faultAt = i;
                    reason =
                        n.numeric
                            ? QStringLiteral("{%1}: the number format must be :01 to "
                                             ":0%2")
                                  .arg(inside.left(40))
                                  .arg(PluginMaxPadding)
                            : QStringLiteral("{%1} takes no number format").arg(inside.left(40));
                    return std::nullopt;
                }
            }
            // The text before the placeholder must be stored first, or the pieces would change
            // order.
            flush();
            // Digits of 0 mean that no padding was asked for; a written format always gives at
            // least 1.
            out.push_back({n.kind, QString(), digits});
            known = true;
            break;
        }
        if (!known) {
            faultAt = i;
            reason = QStringLiteral("unknown placeholder {%1}").arg(inside.left(40));
            return std::nullopt;
        }
        // Continues after the closing brace, once the loop has added one.
        i = close;
    }
    flush();
    return out;
}

// The entry for text already in memory; folder is where its pictures are looked for, and an empty
// one refuses them. The result holds a plugin or at least one error.
PluginParse parseTicketPlugin(QByteArrayView bytes, const QString &folder)
{
    PluginParse result;
    // Also catches a file that grew while readTicketPluginFile read it, which arrives here one
    // byte over the limit.
    if (bytes.size() > PluginMaxFileSize) {
        result.errors.push_back(
            {1, 1, QStringLiteral("the file is larger than %1 bytes").arg(PluginMaxFileSize)});
        return result;
    }
    std::vector<JsonError> syntax;
    const JsonValue doc = readJson(bytes, syntax);
    Checker checker(bytes, folder);
    // Syntax faults do not end the run: what could be read is still checked, so both sorts of
    // error appear in one sorted list. Values marked invalid are not reported again.
    checker.errors(syntax);
    TicketPlugin plugin;
    checker.plugin(doc, plugin);
    plugin.pictureFiles = checker.pictureFiles();
    // From here on "width" and "height" are known to be present, since a missing one would have
    // been a fault, so both offsets are real.
    if (checker.ok()) {
        std::vector<qsizetype> offsets;
        // Items were added in the order of the array, so their offsets ascend, and place i belongs
        // to item i.
        for (const TicketItem &it : plugin.items)
            offsets.push_back(it.offset);
        const std::vector<TextPosition> places = textPositions(bytes, offsets);
        for (std::size_t i = 0; i < places.size(); ++i) {
            plugin.items[i].line = places[i].line;
            plugin.items[i].column = places[i].column;
        }
        // The two keys may stand in either order in the file, while the offsets are passed
        // ascending. With height at 40 and width at 60 the list is 40, 60, so height takes the
        // first place and width the second.
        const bool widthFirst = plugin.widthOffset <= plugin.heightOffset;
        const std::vector<TextPosition> size = textPositions(
            bytes, widthFirst ? std::vector<qsizetype>{plugin.widthOffset, plugin.heightOffset}
                              : std::vector<qsizetype>{plugin.heightOffset, plugin.widthOffset});
        const TextPosition &w = size[widthFirst ? 0 : 1], &h = size[widthFirst ? 1 : 0];
        plugin.widthLine = w.line;
        plugin.widthColumn = w.column;
        plugin.heightLine = h.line;
        plugin.heightColumn = h.column;
        result.plugin = std::move(plugin);
    } else
        result.errors = checker.takeErrors();
    return result;
}

PluginParse readTicketPluginFile(const QString &path)
{
    PluginParse result;
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) {
        result.errors.push_back({1, 1, QStringLiteral("the file does not exist")});
        return result;
    }
    // A pipe or device would block or never end: only plain files are read.
    if (!fi.isFile()) {
        result.errors.push_back({1, 1, QStringLiteral("not a plain file")});
        return result;
    }
    // Refuses a large file before it is opened. The size can change after this look, so the read
    // below has its own bound.
    if (fi.size() > PluginMaxFileSize) {
        result.errors.push_back(
            {1, 1, QStringLiteral("the file is larger than %1 bytes").arg(PluginMaxFileSize)});
        return result;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        result.errors.push_back({1, 1, QStringLiteral("the file cannot be read")});
        return result;
    }
    // The file may grow while it is read: never take more than the bound and one byte.
    const QByteArray bytes = f.read(PluginMaxFileSize + 1);
    // Pictures lie beside the plugin's own file, not beside a link to it.
    return parseTicketPlugin(bytes, QFileInfo(fi.canonicalFilePath()).absolutePath());
}

} // namespace Zelk4Res
