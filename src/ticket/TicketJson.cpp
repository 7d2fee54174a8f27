#include "ticket/TicketJson.h"

#include <limits>

namespace Zelk4Res {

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
    auto cont = [&](qsizetype i) { return i < left && (p[i] & 0xC0) == 0x80; };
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
        if (b0 == 0xF0 && p[1] < 0x90)
            return 0;
        if (b0 == 0xF4 && p[1] >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

class Reader
{
public:
    explicit Reader(QByteArrayView doc)
        : m_p(reinterpret_cast<const unsigned char *>(doc.data()))
        , m_size(doc.size())
    {}

    std::optional<JsonValue> document(JsonError &error)
    {
        if (m_size >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_pos = 3;
        for (qsizetype i = m_pos; i < m_size;) {
            const int n = utf8SequenceLength(m_p + i, m_size - i);
            if (n == 0) {
                error = {i, QStringLiteral("the file is not UTF-8 text")};
                return std::nullopt;
            }
            i += n;
        }
        skipSpace();
        if (m_pos >= m_size) {
            error = {m_pos, QStringLiteral("the file holds no JSON value")};
            return std::nullopt;
        }
        JsonValue v;
        if (!value(v, 0)) {
            error = m_error;
            return std::nullopt;
        }
        skipSpace();
        if (m_pos < m_size) {
            error = {m_pos, QStringLiteral("unexpected text after the JSON value")};
            return std::nullopt;
        }
        return v;
    }

private:
    bool fail(qsizetype at, const QString &reason)
    {
        m_error = {at, reason};
        return false;
    }
    bool atEnd() const { return m_pos >= m_size; }
    unsigned char peek() const { return m_p[m_pos]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    bool literal(const char *word)
    {
        qsizetype i = 0;
        for (; word[i] != '\0'; ++i)
            if (m_pos + i >= m_size || m_p[m_pos + i] != static_cast<unsigned char>(word[i]))
                return false;
        m_pos += i;
        return true;
    }

    bool value(JsonValue &v, int depth)
    {
        skipSpace();
        if (atEnd())
            return fail(m_pos, QStringLiteral("the file ends where a value was expected"));
        v.offset = m_pos;
        const unsigned char c = peek();
        if (c == '{' || c == '[') {
            if (depth >= JsonMaxDepth)
                return fail(m_pos, QStringLiteral("values are nested too deeply"));
            return c == '{' ? object(v, depth + 1) : array(v, depth + 1);
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return string(v.string);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(v);
        if (literal("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            return true;
        }
        if (literal("false")) {
            v.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (literal("null"))
            return true;
        return fail(m_pos, QStringLiteral("a JSON value was expected here"));
    }

    bool object(JsonValue &v, int depth)
    {
        v.kind = JsonValue::Kind::Object;
        ++m_pos; // {
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            if (atEnd())
                return fail(m_pos, QStringLiteral("the file ends inside an object"));
            if (peek() != '"')
                return fail(m_pos, QStringLiteral("a key in double quotes was expected"));
            JsonMember m;
            m.keyOffset = m_pos;
            if (!string(m.key))
                return false;
            if (v.member(m.key))
                return fail(m.keyOffset, QStringLiteral("the key \"%1\" appears twice").arg(m.key));
            skipSpace();
            if (atEnd() || peek() != ':')
                return fail(m_pos, QStringLiteral("':' was expected after the key"));
            ++m_pos;
            if (!value(m.value, depth))
                return false;
            v.object.push_back(std::move(m));
            skipSpace();
            if (atEnd())
                return fail(m_pos, QStringLiteral("the file ends inside an object"));
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            return fail(m_pos, QStringLiteral("',' or '}' was expected"));
        }
    }

    bool array(JsonValue &v, int depth)
    {
        v.kind = JsonValue::Kind::Array;
        ++m_pos; // [
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!value(item, depth))
                return false;
            v.array.push_back(std::move(item));
            skipSpace();
            if (atEnd())
                return fail(m_pos, QStringLiteral("the file ends inside an array"));
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            return fail(m_pos, QStringLiteral("',' or ']' was expected"));
        }
    }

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

    bool string(QString &out)
    {
        const qsizetype start = m_pos;
        ++m_pos; // "
        QByteArray bytes;
        for (;;) {
            if (atEnd())
                return fail(start, QStringLiteral("the text is not closed by '\"'"));
            const unsigned char c = peek();
            if (c == '"') {
                ++m_pos;
                out = QString::fromUtf8(bytes);
                return true;
            }
            if (c < 0x20)
                return fail(m_pos, QStringLiteral("a control character stands inside a text"));
            if (c != '\\') {
                bytes.append(char(c));
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd())
                return fail(start, QStringLiteral("the text is not closed by '\"'"));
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
                const qsizetype at = m_pos - 2;
                char16_t hi;
                if (!hex4(hi))
                    return false;
                char32_t code = hi;
                if (QChar::isLowSurrogate(hi))
                    return fail(at, QStringLiteral("a lone surrogate escape"));
                if (QChar::isHighSurrogate(hi)) {
                    char16_t lo = 0;
                    if (!literal("\\u") || !hex4(lo) || !QChar::isLowSurrogate(lo))
                        return fail(at, QStringLiteral("a lone surrogate escape"));
                    code = QChar::surrogateToUcs4(hi, lo);
                }
                bytes.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                return fail(m_pos - 2, QStringLiteral("an unknown escape in a text"));
            }
        }
    }

    bool number(JsonValue &v)
    {
        v.kind = JsonValue::Kind::Number;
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
        if (peek() == '0') {
            ++m_pos;
            if (digit())
                return fail(start, QStringLiteral("a number with a leading zero"));
        } else {
            while (digit()) {
                const unsigned d = unsigned(peek() - '0');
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
        v.isInteger = integral && fits;
        if (v.isInteger)
            v.integer = negative ? -qint64(magnitude) : qint64(magnitude);
        return true;
    }

    const unsigned char *m_p;
    qsizetype m_size;
    qsizetype m_pos = 0;
    JsonError m_error;
};

} // namespace

std::optional<JsonValue> readJson(QByteArrayView document, JsonError &error)
{
    return Reader(document).document(error);
}

TextPosition textPosition(QByteArrayView document, qsizetype offset)
{
    TextPosition pos;
    const qsizetype end = std::min(offset, document.size());
    for (qsizetype i = 0; i < end; ++i) {
        const char c = document[i];
        if (c == '\n') {
            ++pos.line;
            pos.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++pos.column;
        }
    }
    return pos;
}

} // namespace Zelk4Res
