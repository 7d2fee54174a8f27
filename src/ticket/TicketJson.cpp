/*
 * Reads a JSON document into a tree of JsonValue and collects the faults by byte offset instead of
 * stopping at the first. Reader checks the encoding of the whole document, then descends
 * recursively from value() into object() and array(); after a fault, recover() finds the next
 * separator and reading goes on from there. Size limits drop values from the tree but still read
 * them, so that faults behind them are found. textPositions and jsonTextCharOffset turn offsets
 * back into places a person can look up in the document.
 */
#include "ticket/TicketJson.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace Zelk4Res {

// A linear search in document order. The result points into this value's own object list, so it
// holds only while that list is unchanged. A member whose value was faulty is found too, with the
// kind Invalid.
const JsonValue *JsonValue::member(QAnyStringView key) const
{
    for (const JsonMember &m : object)
        if (QAnyStringView::compare(m.key, key) == 0)
            return &m.value;
    return nullptr;
}

namespace {

// Length of the well-formed UTF-8 sequence starting at p[0] (shortest form, no
// surrogates, at most U+10FFFF), or 0 when the bytes there are not one.
int utf8SequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return 1;
    // The bound is tested before the byte is read, so a sequence cut off by the end of the
    // document gives 0 and nothing past the end is touched.
    auto cont = [&](qsizetype i) { return i < left && (p[i] & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (b0 == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (b0 == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        // F0 followed by less than 90 would encode something below U+10000, which has a shorter
        // form.
        if (b0 == 0xF0 && p[1] < 0x90)
            return 0;
        // F4 90 80 80 would be U+110000, one past the last code point.
        if (b0 == 0xF4 && p[1] >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

class Reader
{
public:
    Reader(QByteArrayView doc, std::vector<JsonError> &errors)
        : m_p(reinterpret_cast<const unsigned char *>(doc.data()))
        , m_size(doc.size())
        , m_errors(errors)
    {}

    JsonValue document()
    {
        JsonValue v;
        v.kind = Kind::Invalid;
        // Offsets still count from the true start of the document, so the first character after a
        // byte order mark has offset 3.
        if (m_size >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_pos = 3;
        // Checked for the whole document before any parsing: string() copies bytes of 80 and above
        // one by one and relies on them forming whole characters. A fault here ends the reading at
        // once, as the only one reported.
        for (qsizetype i = m_pos; i < m_size;) {
            const int n = utf8SequenceLength(m_p + i, m_size - i);
            if (n == 0) {
                fail(i, QStringLiteral("the file is not UTF-8 text"));
                return v;
            }
            i += n;
        }
        skipSpace();
        if (atEnd()) {
            fail(m_pos, QStringLiteral("the file holds no JSON value"));
            return v;
        }
        if (!value(v, 0)) {
            v.kind = Kind::Invalid;
            return v;
        }
        skipSpace();
        if (!atEnd())
            fail(m_pos, QStringLiteral("unexpected text after the JSON value"));
        return v;
    }

private:
    using Kind = JsonValue::Kind;

    // Returns false whatever happens, so that callers can write "return fail(...)" or "good =
    // fail(...)". Past JsonMaxErrors the message is dropped, but the caller still sees the
    // failure.
    bool fail(qsizetype at, const QString &reason)
    {
        if (m_errors.size() < std::size_t(JsonMaxErrors))
            m_errors.push_back({at, reason});
        return false;
    }
    bool atEnd() const { return m_pos >= m_size; }
    unsigned char peek() const { return m_p[m_pos]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    // The position moves only on a full match, so several words can be tried in turn from the same
    // place. What follows the word is not looked at: in "truex" the value true is read and the x
    // is reported by whoever reads on.
    bool literal(const char *word)
    {
        qsizetype i = 0;
        for (; word[i] != '\0'; ++i)
            if (m_pos + i >= m_size || m_p[m_pos + i] != static_cast<unsigned char>(word[i]))
                return false;
        m_pos += i;
        return true;
    }

    // After a fault inside a container: moves to the next ',' or closing bracket that is
    // not inside a nested value or a text. False at the end of the document.
    bool recover()
    {
        // Counts the brackets opened since the fault. Both kinds count alike; a closing one met at
        // zero belongs to the container being read and is left for separator() to take.
        int nesting = 0;
        while (!atEnd()) {
            const unsigned char c = peek();
            if (c == '"') {
                ++m_pos;
                while (!atEnd() && peek() != '"') {
                    // A backslash takes the next character with it, so an escaped quote does not
                    // end the text.
                    if (peek() == '\\')
                        ++m_pos;
                    ++m_pos;
                }
                if (!atEnd() && peek() == '"')
                    ++m_pos;
                continue;
            }
            if (c == '{' || c == '[') {
                ++nesting;
            } else if (c == '}' || c == ']') {
                if (nesting == 0)
                    return true;
                --nesting;
            } else if (c == ',' && nesting == 0) {
                return true;
            }
            ++m_pos;
        }
        return false;
    }

    // Whether the next value of a container is kept: not inside one that is dropped, and
    // within the document's bound (told once). A dropped value is read all the same.
    bool keepNext()
    {
        if (m_skip > 0)
            return false;
        // Counts values already begun, the outermost included. Dropped values do not raise the
        // count, so once the bound is reached it stays reached and m_full keeps the message from
        // being repeated.
        if (m_values < JsonMaxValues)
            return true;
        if (!m_full)
            fail(m_pos, QStringLiteral("the file holds more than %1 values").arg(JsonMaxValues));
        m_full = true;
        return false;
    }

    // Reads the next value of a container, dropped unless keep.
    bool child(JsonValue &v, int depth, bool keep)
    {
        if (keep)
            return value(v, depth);
        // A counter and not a flag, because containers inside a dropped value drop their own items
        // through here again. Syntax faults inside are still reported.
        ++m_skip;
        const bool good = value(v, depth);
        --m_skip;
        return good;
    }

    bool value(JsonValue &v, int depth)
    {
        skipSpace();
        if (atEnd())
            return fail(m_pos, QStringLiteral("the file ends where a value was expected"));
        if (m_skip == 0)
            ++m_values;
        v.offset = m_pos;
        const unsigned char c = peek();
        if (c == '{' || c == '[') {
            // Bounds the recursion as well as the data. With a limit of 2, [[1]] is read and the
            // third bracket of [[[1]]] fails. The position stays on that bracket, so recover()
            // counts it and steps over the whole nested value.
            if (depth >= JsonMaxDepth)
                return fail(m_pos, QStringLiteral("values are nested too deeply"));
            return c == '{' ? object(v, depth + 1) : array(v, depth + 1);
        }
        if (c == '"') {
            v.kind = Kind::String;
            return string(v.string);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(v);
        if (literal("true")) {
            v.kind = Kind::Bool;
            v.boolean = true;
            return true;
        }
        if (literal("false")) {
            v.kind = Kind::Bool;
            return true;
        }
        if (literal("null"))
            return true;
        return fail(m_pos, QStringLiteral("a JSON value was expected here"));
    }

    // After an item of a container: true with the position after ',' when another item
    // follows, false with the container closed (or the document ended, ended set).
    enum class Next { Item, Closed, End };
    Next separator(char close, const char *inside)
    {
        // Loops because text after a complete item is reported once and skipped. In [1 2, 3] the 2
        // is reported, recover() stops at the comma, the next round takes it, and the array holds
        // 1 and 3.
        for (;;) {
            skipSpace();
            if (atEnd()) {
                fail(m_pos, QStringLiteral("the file ends inside %1").arg(QLatin1String(inside)));
                return Next::End;
            }
            const unsigned char c = peek();
            if (c == ',') {
                // Kept so that a comma before a closing bracket is reported at the comma itself
                // and not at the bracket.
                const qsizetype comma = m_pos;
                ++m_pos;
                skipSpace();
                if (!atEnd() && (peek() == '}' || peek() == ']')) {
                    fail(comma, QStringLiteral("a ',' stands before '%1'").arg(QLatin1Char(close)));
                    ++m_pos;
                    return Next::Closed;
                }
                return Next::Item;
            }
            if (c == '}' || c == ']') {
                // A bracket of the wrong kind is reported and still closes this container, so
                // reading continues in the one around it.
                if (c != static_cast<unsigned char>(close))
                    fail(m_pos, QStringLiteral("'%1' was expected").arg(QLatin1Char(close)));
                ++m_pos;
                return Next::Closed;
            }
            fail(m_pos, QStringLiteral("',' or '%1' was expected").arg(QLatin1Char(close)));
            if (!recover())
                return Next::End;
        }
    }

    bool object(JsonValue &v, int depth)
    {
        v.kind = Kind::Object;
        ++m_pos; // {
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return true;
        }
        // Holds the keys kept so far, so finding a repeated key does not mean searching the list
        // for each new one.
        QSet<QString> keys;
        bool tooMany = false;
        for (;;) {
            skipSpace();
            if (atEnd())
                return fail(m_pos, QStringLiteral("the file ends inside an object"));
            JsonMember m;
            m.keyOffset = m_pos;
            bool good = true;
            if (peek() != '"') {
                fail(m_pos, QStringLiteral("a key in double quotes was expected"));
                good = false;
            } else if (!string(m.key)) {
                good = false;
            } else {
                bool keep = false;
                // The first of two equal keys wins: {"a":1,"a":2} keeps 1, and the 2 is read and
                // dropped. Inside a dropped object neither this check nor the one for the key
                // limit applies, since nothing is stored there.
                if (m_skip == 0 && keys.contains(m.key)) {
                    fail(m.keyOffset, QStringLiteral("the key \"%1\" appears twice").arg(m.key));
                } else if (m_skip == 0 && v.object.size() >= std::size_t(JsonMaxMembers)) {
                    if (!tooMany)
                        fail(m.keyOffset, QStringLiteral("an object holds more than %1 keys")
                                              .arg(JsonMaxMembers));
                    tooMany = true;
                } else {
                    keep = keepNext();
                }
                skipSpace();
                if (atEnd() || peek() != ':') {
                    fail(m_pos, QStringLiteral("':' was expected after the key"));
                    m.value.kind = Kind::Invalid;
                    good = false;
                } else {
                    ++m_pos;
                    if (!child(m.value, depth, keep)) {
                        m.value.kind = Kind::Invalid;
                        good = false;
                    }
                }
                // A kept member is stored even when its value failed, marked Invalid, so the key
                // counts as present and a later repeat of it is reported. A faulty key itself
                // never gets this far.
                if (keep) {
                    keys.insert(m.key);
                    v.object.push_back(std::move(m));
                }
            }
            // recover() leaves the position on a comma or closing bracket, which separator() then
            // handles like the end of a good member. At the end of the document it returns false
            // and no further message is added.
            if (!good && !recover())
                return false;
            const Next next = separator('}', "an object");
            if (next == Next::End)
                return false;
            if (next == Next::Closed)
                return true;
        }
    }

    bool array(JsonValue &v, int depth)
    {
        v.kind = Kind::Array;
        ++m_pos; // [
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            return true;
        }
        bool tooMany = false;
        for (;;) {
            JsonValue item;
            bool keep = false;
            // Past the limit, items are still read for their faults but no longer stored, and the
            // message comes once for each array.
            if (m_skip == 0 && v.array.size() >= std::size_t(JsonMaxArrayLength)) {
                skipSpace();
                if (!tooMany)
                    fail(m_pos, QStringLiteral("an array holds more than %1 values")
                                    .arg(JsonMaxArrayLength));
                tooMany = true;
            } else {
                keep = keepNext();
            }
            const bool good = child(item, depth, keep);
            // A faulty item keeps its place as Invalid, so in [1,x,3] the 3 still has index 2.
            if (!good)
                item.kind = Kind::Invalid;
            if (keep)
                v.array.push_back(std::move(item));
            if (!good && !recover())
                return false;
            const Next next = separator(']', "an array");
            if (next == Next::End)
                return false;
            if (next == Next::Closed)
                return true;
        }
    }

    // Moves past the digits only when all four are good. After a failure they are still ahead, and
    // string() reads them as ordinary characters.
    bool hex4(char16_t &unit)
    {
        if (m_size - m_pos < 4)
            return fail(m_pos, QStringLiteral("four hexadecimal digits were expected"));
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char h = m_p[m_pos + i];
            unsigned d;
            if (h >= '0' && h <= '9')
                d = unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                d = unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                d = unsigned(h - 'A' + 10);
            else
                return fail(m_pos + i, QStringLiteral("four hexadecimal digits were expected"));
            u = u * 16 + d;
        }
        m_pos += 4;
        unit = char16_t(u);
        return true;
    }

    // A fault inside a text is reported and the text read on; only a text cut by the end
    // of its line or of the document fails.
    bool string(QString &out)
    {
        const qsizetype start = m_pos;
        ++m_pos; // "
        // Collected as UTF-8 so that raw bytes and decoded escapes can be mixed, then converted
        // once at the closing quote.
        QByteArray bytes;
        bool good = true;
        for (;;) {
            if (atEnd()) {
                fail(start, QStringLiteral("the text is not closed by '\"'"));
                return false;
            }
            const unsigned char c = peek();
            if (c == '\n') {
                // Typed into a text more often than a quote is forgotten: the text goes on.
                good = fail(m_pos, QStringLiteral("a line break stands inside a text (write \\n)"));
                ++m_pos;
                continue;
            }
            if (c == '"') {
                ++m_pos;
                // Filled in even when a fault was met, but the false result makes containers mark
                // the value Invalid or leave the key out.
                out = QString::fromUtf8(bytes);
                return good;
            }
            if (c < 0x20) {
                good = fail(m_pos, QStringLiteral("a control character stands inside a text"));
                ++m_pos;
                continue;
            }
            if (c != '\\') {
                bytes.append(char(c));
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd()) {
                fail(start, QStringLiteral("the text is not closed by '\"'"));
                return false;
            }
            const unsigned char e = peek();
            ++m_pos;
            switch (e) {
            case '"':
                bytes.append('"');
                break;
            case '\\':
                bytes.append('\\');
                break;
            case '/':
                bytes.append('/');
                break;
            case 'b':
                bytes.append('\b');
                break;
            case 'f':
                bytes.append('\f');
                break;
            case 'n':
                bytes.append('\n');
                break;
            case 'r':
                bytes.append('\r');
                break;
            case 't':
                bytes.append('\t');
                break;
            case 'u': {
                // The offset of the backslash: the position is already past the u.
                const qsizetype at = m_pos - 2;
                char16_t hi;
                if (!hex4(hi)) {
                    good = false;
                    break;
                }
                char32_t code = hi;
                if (QChar::isLowSurrogate(hi)) {
                    good = fail(at, QStringLiteral("a lone surrogate escape"));
                    break;
                }
                if (QChar::isHighSurrogate(hi)) {
                    char16_t lo = 0;
                    if (!literal("\\u") || !hex4(lo) || !QChar::isLowSurrogate(lo)) {
                        good = fail(at, QStringLiteral("a lone surrogate escape"));
                        break;
                    }
                    code = QChar::surrogateToUcs4(hi, lo);
                }
                bytes.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                good = fail(m_pos - 2, QStringLiteral("an unknown escape in a text"));
            }
        }
    }

    bool number(JsonValue &v)
    {
        v.kind = Kind::Number;
        const qsizetype start = m_pos;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++m_pos;
        }
        auto digit = [this] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
        if (!digit())
            return fail(start, QStringLiteral("a malformed number"));
        bool fits = true;
        quint64 magnitude = 0;
        const quint64 limit = quint64(std::numeric_limits<qint64>::max());
        // A zero may only stand alone before a fraction or an exponent: 0 and 0.5 are read, 01 is
        // a fault.
        if (peek() == '0') {
            ++m_pos;
            if (digit())
                return fail(start, QStringLiteral("a number with a leading zero"));
        } else {
            while (digit()) {
                const unsigned d = unsigned(peek() - '0');
                // Tests magnitude * 10 + d against the limit without computing it, as the product
                // itself could overflow. With magnitude 922337203685477580 a further 7 still fits
                // and an 8 does not. Once fits is false it stays so, and the remaining digits are
                // only stepped over.
                if (magnitude > (limit - d) / 10)
                    fits = false;
                else
                    magnitude = magnitude * 10 + d;
                ++m_pos;
            }
        }
        bool integral = true;
        if (!atEnd() && peek() == '.') {
            integral = false;
            ++m_pos;
            if (!digit())
                return fail(start, QStringLiteral("a malformed number"));
            while (digit())
                ++m_pos;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (!digit())
                return fail(start, QStringLiteral("a malformed number"));
            while (digit())
                ++m_pos;
        }
        // integral tells how the number was written, isInteger whether integer was set. 1.0 and
        // 1e2 are not integral; a whole number beyond the range is integral without being
        // isInteger. The same limit holds for negative numbers, so the negation cannot overflow.
        v.integral = integral;
        v.isInteger = integral && fits;
        if (v.isInteger)
            v.integer = negative ? -qint64(magnitude) : qint64(magnitude);
        return true;
    }

    const unsigned char *m_p;
    qsizetype m_size;
    qsizetype m_pos = 0;
    // Values begun outside dropped ones, compared with JsonMaxValues in keepNext().
    int m_values = 0;
    // How many dropped values enclose the position; above zero, containers store nothing and
    // values are not counted.
    int m_skip = 0;
    // Set once the message about too many values has been given.
    bool m_full = false;
    std::vector<JsonError> &m_errors;
};

} // namespace

// Faults are appended to errors, and entries already there count toward JsonMaxErrors. The tree
// can look complete although something was reported, since a missing comma or a wrong bracket does
// not make a container fail, so the caller has to look at errors too.
JsonValue readJson(QByteArrayView document, std::vector<JsonError> &errors)
{
    return Reader(document, errors).document();
}

namespace {

// Has to match the mark that Reader::document() skips, or columns on the first line would be
// counted from a different start.
qsizetype bomLength(QByteArrayView d)
{
    return d.size() >= 3 && d[0] == '\xEF' && d[1] == '\xBB' && d[2] == '\xBF' ? 3 : 0;
}

} // namespace

// Walks the document once for all offsets, so they must be in ascending order; a smaller one after
// a larger would get the larger one's position. Errors from readJson may need sorting first,
// because an unclosed text is reported at its opening quote after line breaks found further on.
// Offsets past the end give the position of the end.
std::vector<TextPosition> textPositions(QByteArrayView document,
                                        const std::vector<qsizetype> &sortedOffsets)
{
    std::vector<TextPosition> out;
    out.reserve(sortedOffsets.size());
    TextPosition pos;
    qsizetype i = bomLength(document);
    for (const qsizetype offset : sortedOffsets) {
        const qsizetype end = std::min(offset, document.size());
        for (; i < end; ++i) {
            const char c = document[i];
            if (c == '\n') {
                ++pos.line;
                // Columns count characters, not bytes: the continuation bytes of a UTF-8 sequence
                // are passed over, so a three-byte あ moves the column by one.
                pos.column = 1;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++pos.column;
            }
        }
        out.push_back(pos);
    }
    return out;
}

// Finds the byte where a given UTF-16 unit of a text was written; stringOffset is that of the
// opening quote. For "a\nb" with its quote at offset 10, index 2 steps over the a at 11 and the
// two-byte escape at 12 and gives 14. The count agrees with the text string() built only if that
// was read without faults, since a raw line break is left out there but counted here.
qsizetype jsonTextCharOffset(QByteArrayView document, qsizetype stringOffset, qsizetype index)
{
    const auto *p = reinterpret_cast<const unsigned char *>(document.data());
    const qsizetype size = document.size();
    qsizetype at = stringOffset + 1;
    for (qsizetype unit = 0; at < size && p[at] != '"';) {
        int units = 1;
        qsizetype length = 1;
        if (p[at] == '\\') {
            length = at + 1 < size && p[at + 1] == 'u' ? 6 : 2;
            // An escaped surrogate pair is two units in two escapes.
        } else if (p[at] >= 0xF0) {
            // Four UTF-8 bytes encode a character beyond U+FFFF, which takes two units in a
            // QString.
            units = 2;
            length = 4;
        } else if (p[at] >= 0xE0) {
            length = 3;
        } else if (p[at] >= 0xC0) {
            length = 2;
        }
        // An index on the second unit of such a character gives the character's first byte, so the
        // result does not fall inside a sequence.
        if (unit + units > index)
            return at;
        unit += units;
        at = std::min(size, at + length);
    }
    // An index at or past the text's length gives the closing quote, or the end of the document if
    // there is none.
    return at;
}

} // namespace Zelk4Res
