/*
 * Turns small "[Section]" / "Key=value" text into a table of flat strings, and writes such text
 * back. For reading, read() checks and loads the file and hands the bytes to parse(), which
 * decodes each value with unescape() and stores it under "Section/Key". The typed getters convert
 * on demand and note keys whose text does not fit, so reportIgnored() belongs after the last
 * getter call. Writing uses a separate list: set() fills it, serialized() groups and escapes it,
 * and save() puts it on the disk. Values that were read are therefore not written again unless
 * they are passed to set().
 */
#include "base/SmallIni.h"

#include "base/SafeWrite.h"
#include "base/StaleTemporaries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// The value of one hex digit, or -1 for any other character; both the decoder and the encoder use
// the sign as their test for a hex digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One value as QSettings writes it: quoted runs keep their spaces, backslash escapes
// (\n, \", \\, \x<hex>, \<octal> …) stand for one character each. A separator outside
// quotes (',' or ';') makes a list, and a leading '@' a typed value: neither is flat.
bool unescape(const QByteArray &raw, QString &out)
{
    const QByteArray bytes = raw.trimmed();
    QString result;
    QByteArray plain; // UTF-8 bytes not yet decoded
    // Bytes gather in plain and are decoded together, because a character outside ASCII takes
    // several UTF-8 bytes and would be garbled if decoded byte by byte.
    const auto flush = [&] {
        result += QString::fromUtf8(plain);
        plain.clear();
    };
    bool quoted = false;
    qsizetype trailingSpaces = 0; // unquoted spaces at the end, dropped like QSettings does
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // A quote only switches the state and is not kept, so quoted runs may start or end inside
        // a value: "a b"c gives a bc.
        if (c == '"') {
            quoted = !quoted;
            trailingSpaces = 0;
            continue;
        }
        if (!quoted && (c == ',' || c == ';'))
            return false;
        if (c != '\\') {
            plain += c;
            trailingSpaces = !quoted && isSpace(c) ? trailingSpaces + 1 : 0;
            continue;
        }
        trailingSpaces = 0;
        // A lone backslash at the very end stands for nothing; this leaves the loop and keeps what
        // was decoded so far.
        if (++i >= bytes.size())
            break;
        const char e = bytes.at(i);
        char32_t code = 0;
        // Inside this switch, continue goes on to the next byte of the value, while break goes to
        // the code below that appends a numeric escape.
        switch (e) {
        case 'a':
            plain += '\a';
            continue;
        case 'b':
            plain += '\b';
            continue;
        case 'f':
            plain += '\f';
            continue;
        case 'n':
            plain += '\n';
            continue;
        case 'r':
            plain += '\r';
            continue;
        case 't':
            plain += '\t';
            continue;
        case 'v':
            plain += '\v';
            continue;
        case 'x': {
            int digits = 0;
            // Eight digits fill the 32 bits of code, so it cannot overflow. The loop looks one
            // byte ahead and leaves i on the last digit taken, as the outer loop then steps past
            // it.
            while (i + 1 < bytes.size() && hexValue(bytes.at(i + 1)) >= 0 && digits < 8) {
                code = code * 16 + char32_t(hexValue(bytes.at(++i)));
                ++digits;
            }
            break;
        }
        default:
            // Up to three octal digits: \101 gives 1, then 1*8+0 = 8, then 8*8+1 = 65, the letter
            // A.
            if (e >= '0' && e <= '7') {
                code = char32_t(e - '0');
                for (int n = 0; n < 2 && i + 1 < bytes.size() && bytes.at(i + 1) >= '0' &&
                                bytes.at(i + 1) <= '7';
                     ++n)
                    code = code * 8 + char32_t(bytes.at(++i) - '0');
                break;
            }
            plain += e; // \" \' \? \\ and anything unknown: the character itself
            continue;
        }
        // The bytes gathered before the escape must be decoded first, or the escaped character
        // would land in front of them.
        flush();
        // Surrogates and numbers past the end of Unicode are no characters; one of them makes the
        // whole value unreadable as flat.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        result += QString::fromUcs4(&code, 1);
    }
    if (quoted)
        return false;
    plain.chop(trailingSpaces);
    flush();
    // Tested on the decoded text, so a quoted or escaped '@' counts as well. A doubled one stands
    // for a plain '@': @@home is read as @home, while @home is refused.
    if (result.startsWith(QLatin1Char('@'))) {
        if (!result.startsWith(QStringLiteral("@@")))
            return false;
        result.remove(0, 1);
    }
    // The only place out is set: a refused value leaves the caller's string as it was.
    out = result;
    return true;
}

// The counterpart of unescape(): what it appends must decode to the same text.
void appendEscaped(QByteArray &out, const QString &value)
{
    // A leading '@' is doubled, as unescape() would otherwise take the value for a typed one.
    const QByteArray utf8 =
        value.startsWith(QLatin1Char('@')) ? '@' + value.toUtf8() : value.toUtf8();
    // Outer spaces would be trimmed on reading, and a bare ',' or ';' would make the value a list.
    // The empty case is split off because front() and back() need at least one byte.
    const bool quote = utf8.isEmpty()
                           ? false
                           : isSpace(utf8.front()) || isSpace(utf8.back()) || utf8.contains(',') ||
                                 utf8.contains(';') || utf8.contains('=') || utf8.contains('#') ||
                                 utf8.contains('"');
    if (quote)
        out += '"';
    bool escapeHexDigits = false; // after a \x escape, a hex digit would join it
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
            escapeHexDigits = false;
        } else if (c == '\n') {
            out += "\\n";
            escapeHexDigits = false;
        } else if (c == '\r') {
            out += "\\r";
            escapeHexDigits = false;
        } else if (c == '\t' && !quote) {
            // Within quotes a tab falls through to the next branch and becomes \x9.
            out += "\\t";
            escapeHexDigits = false;
        } else if (u < 0x20 || u == 0x7F || (escapeHexDigits && hexValue(c) >= 0)) {
            // The flag stays set here, so a whole run of hex digits is escaped: byte 1 followed by
            // "ab" becomes \x1\x61\x62, where a plain \x1ab would be read as one character.
            out += "\\x" + QByteArray::number(u, 16);
            escapeHexDigits = true;
        } else {
            out += c;
            escapeHexDigits = false;
        }
    }
    if (quote)
        out += '"';
}

} // namespace

SmallIni SmallIni::read(const QString &path)
{
    SmallIni ini;
    ini.m_name = QFileInfo(path).fileName();
    const QByteArray name = QFile::encodeName(path);
    // Opened without waiting (a FIFO put there) and checked as opened, not as named.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A path that does not exist counts as an empty file; other failures, such as a missing
        // permission, are kept for reportIgnored().
        if (errno != ENOENT && errno != ENOTDIR) {
            ini.m_whollyIgnored = true;
            ini.m_why = QStringLiteral("cannot be read");
        }
        return ini;
    }
    struct stat st
    {};
    QByteArray bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ini.m_whollyIgnored = true;
        ini.m_why = QStringLiteral("is not a regular file");
    } else if (st.st_size > MaxBytes) {
        ini.m_whollyIgnored = true;
        ini.m_why = QStringLiteral("is larger than %1 bytes").arg(MaxBytes);
    } else {
        // One byte more than allowed, so that a file over the limit shows by its length: 65537
        // bytes read are enough for parse() to refuse it.
        bytes.resize(MaxBytes + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            // A signal interrupted the read before any byte came; it is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // A file that grew since fstat is refused by the parse, as too large.
        bytes.truncate(got);
    }
    ::close(fd);
    if (ini.m_whollyIgnored)
        return ini;
    return parse(bytes, ini.m_name);
}

SmallIni SmallIni::parse(const QByteArray &bytes, const QString &name)
{
    SmallIni ini;
    ini.m_name = name;
    if (bytes.size() > MaxBytes) {
        ini.m_whollyIgnored = true;
        ini.m_why = QStringLiteral("is larger than %1 bytes").arg(MaxBytes);
        return ini;
    }
    QString section;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // For "[Window]" the bracket closes at 7, so 6 characters are taken from position 1.
            // Without a closing bracket the rest of the line is the name.
            section = QString::fromUtf8(line.mid(1, close < 0 ? -1 : close - 1)).trimmed();
            // Keys under [General] are stored bare, like those before any header; serialized()
            // writes bare keys back under that name.
            if (section.compare(u"General", Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // A line without '=' or with nothing before it is skipped and not reported.
        if (eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq).trimmed());
        const QString full = section.isEmpty() ? key : section + QLatin1Char('/') + key;
        QString value;
        if (unescape(line.mid(eq + 1), value)) {
            ini.m_values.insert(full, value);
        } else {
            // The last line for a key decides: a later value that is not flat also drops an
            // earlier good one, so the getters give the fallback.
            ini.m_values.remove(full);
            if (!ini.m_ignored.contains(full))
                ini.m_ignored << full;
        }
    }
    return ini;
}

QString SmallIni::text(const QString &key, const QString &fallback) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? fallback : *it;
}

// Decimal only; text that is no number or does not fit an int gives the fallback. Although const,
// the getter may add the key to m_ignored, once per key.
int SmallIni::integer(const QString &key, int fallback) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return fallback;
    bool ok = false;
    const int v = it->trimmed().toInt(&ok);
    if (ok)
        return v;
    if (!m_ignored.contains(key))
        m_ignored << key;
    return fallback;
}

double SmallIni::number(const QString &key, double fallback) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return fallback;
    bool ok = false;
    const double v = it->trimmed().toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    if (!m_ignored.contains(key))
        m_ignored << key;
    return fallback;
}

bool SmallIni::flag(const QString &key, bool fallback) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return fallback;
    const QString v = it->trimmed().toLower();
    if (v == u"true" || v == u"1")
        return true;
    if (v == u"false" || v == u"0")
        return false;
    if (!m_ignored.contains(key))
        m_ignored << key;
    return fallback;
}

// A file refused as a whole takes precedence over single keys. Nothing is cleared, so a second
// call logs the line again.
QString SmallIni::reportIgnored() const
{
    QString line;
    if (m_whollyIgnored)
        line = QStringLiteral("mirasel: %1 %2; its values are the defaults").arg(m_name, m_why);
    else if (!m_ignored.isEmpty())
        line = QStringLiteral("mirasel: %1: default used for %2 (not a plain value of its kind)")
                   .arg(m_name, m_ignored.join(QStringLiteral(", ")));
    // The text holds keys from the file, so it is passed as an argument: a '%' in it must not be
    // read as a format.
    if (!line.isEmpty())
        qWarning("%s", qPrintable(line));
    return line;
}

// Setting a key again replaces its value in its old place, so a key is written once. The getters
// do not see values set here.
void SmallIni::set(const QString &key, const QString &value)
{
    for (auto &[k, v] : m_order) {
        if (k == key) {
            v = value;
            return;
        }
    }
    m_order.emplace_back(key, value);
}

QByteArray SmallIni::serialized() const
{
    // Sections in the order of their first key.
    QStringList sections;
    for (const auto &[key, value] : m_order) {
        // Only the first slash divides: "A/b/c" is key "b/c" in section A, and reading joins it to
        // the same full key.
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QStringLiteral("General") : key.left(slash);
        if (!sections.contains(section))
            sections << section;
    }
    QByteArray out;
    for (const QString &section : sections) {
        if (!out.isEmpty())
            out += '\n';
        out += '[' + section.toUtf8() + "]\n";
        // The whole list is walked once per section, so keys set as A/x, B/y, A/z come out as x
        // and z under [A], then y under [B].
        for (const auto &[key, value] : m_order) {
            const qsizetype slash = key.indexOf(QLatin1Char('/'));
            if ((slash < 0 ? QStringLiteral("General") : key.left(slash)) != section)
                continue;
            // The key goes out unescaped, so it must hold no '=' or line break, at which parse()
            // would split it.
            out += key.mid(slash + 1).toUtf8() + '=';
            appendEscaped(out, value);
            out += '\n';
        }
    }
    return out;
}

bool SmallIni::save(const QString &path, const QStringList &leftovers,
                    SafeWrite::Error *error) const
{
    StaleTemporaries::remove(path, leftovers);
    const QByteArray text = serialized();
    // These files lie beside the settings file, whose folder (the user's configuration
    // folder, for an installed copy) may not exist before the first exit.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SafeWrite::writeFile(path, text, error);
}
