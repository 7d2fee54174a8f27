/*
 * Converts a route's fare rows between CSV text and the binary hy3 format. On the way in, parseCsv
 * cuts the bytes into records, decodes each one, splits it into fields and checks it into a
 * FareRow, and encodeHy3 packs such rows into binary. On the way back, dumpCsv has readHy3 unpack
 * the binary, walks the raw bytes a second time to check the stop names, and hands the rows to
 * writeCsv. Faults are collected as problems with positions rather than stopping at the first, and
 * a result that is not ok carries no rows or CSV text.
 */
#include "fare/Hy3Csv.h"

#include "base/ApiLib.h"
#include "fare/Hy3Reader.h"

#include <QStringConverter>

namespace Hy3Csv {

namespace {

// Caps problems and warnings separately in parseCsv, so a file read in the wrong encoding does not
// produce a message for each character.
constexpr int MaxProblems = 50;
// Stop name, ticket number and the 150 data columns: 152 fields.
constexpr int MaxFields = 2 + DataIo::ColumnCount;
// Far more than the longest row the file format can hold (a 65535-byte name is at most
// three times that in UTF-8, then 151 numbers), so a runaway line is refused unread.
constexpr qsizetype MaxRecordBytes = qsizetype(1) << 20;

// One field with its quoting removed. For the line "a""b" with its outer quotes, text is a"b and
// at is 1, 2, 4, which lets a message about a character of text point at the right place in the
// line.
struct Field
{
    QString text;
    int column = 0;
    // For each code unit of text, its index in the line (quotes and doubled quotes make
    // the two differ).
    std::vector<qsizetype> at;
};

// Splits one line into fields; false with a reason when a quote is left open or stray.
bool splitLine(const QString &line, std::vector<Field> &fields, QString &reason)
{
    fields.clear();
    // Each pass of the loop reads one field and leaves i on the comma after it or at the end of
    // the line. At least one field is stored before a true return, so callers may use fields[0]
    // unchecked.
    int i = 0;
    const int n = int(line.size());
    int column = 1;
    while (true) {
        Field f;
        f.column = column;
        if (i < n && line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'"') {
                    // A doubled quote inside a quoted field stands for one quote; at records the
                    // first of the two.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        f.text += u'"';
                        f.at.push_back(i);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                f.at.push_back(i);
                f.text += line[i++];
            }
            if (!closed) {
                reason =
                    QStringLiteral("field %1: the quote is not closed on this line").arg(column);
                return false;
            }
            // Blanks count as text here too: after a closing quote, just a comma or the end of the
            // line is accepted.
            if (i < n && line[i] != u',') {
                reason = QStringLiteral("field %1: text after the closing quote").arg(column);
                return false;
            }
        } else {
            const int start = i;
            while (i < n && line[i] != u',')
                ++i;
            f.text = line.mid(start, i - start);
            for (int k = start; k < i; ++k)
                f.at.push_back(k);
            if (f.text.contains(u'"')) {
                reason = QStringLiteral("field %1: a quote inside an unquoted field "
                                        "(quote the whole field and double the quote)")
                             .arg(column);
                return false;
            }
        }
        fields.push_back(std::move(f));
        if (i >= n)
            return true;
        // A comma at the very end leaves i at n, and the next pass then stores an empty last
        // field. "A,1," therefore has three fields, and parseCsv refuses the third as an empty
        // column 1.
        ++i; // the comma
        ++column;
    }
}

// Blanks around the number are ignored, but an empty field is an error rather than 0. On failure
// out keeps its value and reason is filled in, with what naming the field.
bool parseInt16(const QString &text, qint16 &out, QString &reason, const QString &what)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        reason = QStringLiteral("%1 is empty (write 0 for nothing)").arg(what);
        return false;
    }
    bool ok = false;
    // Parsing in 64 bits first lets 40000 be reported as not fitting in 16 bits. A number too long
    // even for 64 bits clears ok and is reported as not a whole number.
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok) {
        reason = QStringLiteral("%1 \"%2\" is not a whole number").arg(what, t);
        return false;
    }
    if (v < -32768 || v > 32767) {
        reason = QStringLiteral("%1 %2 does not fit in 16 bits (-32768..32767)").arg(what).arg(v);
        return false;
    }
    out = static_cast<qint16>(v);
    return true;
}

// At least four hex digits: A5 gives U+00A5, while 1F600 keeps its five.
QString codePoint(char32_t c)
{
    return QStringLiteral("U+%1").arg(
        QString::number(quint32(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// Declared ahead because bytesAre calls it before its definition.
QString hexBytes(QByteArrayView bytes);

// "byte 82 is" or "bytes 82 20 are".
QString bytesAre(QByteArrayView bytes)
{
    return bytes.size() == 1 ? QStringLiteral("byte %1 is").arg(hexBytes(bytes))
                             : QStringLiteral("bytes %1 are").arg(hexBytes(bytes));
}

QString hexBytes(QByteArrayView bytes)
{
    QStringList parts;
    // The cast to unsigned char matters where char is signed: byte 82 would otherwise be formatted
    // as a negative number.
    for (char b : bytes)
        parts << QString::number(static_cast<unsigned char>(b), 16)
                     .toUpper()
                     .rightJustified(2, QLatin1Char('0'));
    return parts.join(u' ');
}

// Text decoded with every broken character replaced by U+FFFD; broken lists where each
// replacement stands in the text, with the bytes it replaced.
struct Decoded
{
    QString text;
    std::vector<std::pair<qsizetype, QByteArray>> broken;
};

// Length of a UTF-8 character by its first byte, 0 for a byte that cannot start one: 80..BF are
// continuation bytes, C0 and C1 could only start overlong forms, and F5 upwards lies past
// U+10FFFF.
int utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

Decoded decodeUtf8(QByteArrayView bytes)
{
    Decoded d;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            d.text += QLatin1Char(char(lead));
            ++i;
            continue;
        }
        const int len = utf8Length(lead);
        // The length test comes first so that the loop below does not read past the end when the
        // bytes stop in the middle of a character.
        bool whole = len > 0 && i + len <= n;
        for (int k = 1; whole && k < len; ++k)
            whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (whole) {
            // Overlong forms and surrogates come back as U+FFFD from Qt's decoder; a real
            // U+FFFD in the text is EF BF BD.
            const QByteArrayView chunk = bytes.sliced(i, len);
            const QString ch = QString::fromUtf8(chunk);
            if (!ch.contains(QChar(0xFFFD)) || chunk == QByteArrayView("\xEF\xBF\xBD")) {
                d.text += ch;
                i += len;
                continue;
            }
        }
        // Just one byte is given up, and decoding resumes at the next, so a valid character right
        // after a broken one is kept. E3 81 41 gives two broken entries and then A. The text size
        // is taken before U+FFFD is appended, which makes it the index of that replacement.
        d.broken.emplace_back(d.text.size(), bytes.sliced(i, 1).toByteArray());
        d.text += QChar(0xFFFD);
        ++i;
    }
    return d;
}

// The gap A0..DF holds the single-byte half-width katakana (A1..DF), which must not swallow the
// byte after them.
bool isSjisLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Trail bytes overlap ASCII letters and signs from 40 up, so a byte's role is known only by
// walking from the start of the text, as decodeCp932 does.
bool isSjisTrail(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// One Shift-JIS character at i: 2 bytes for a lead byte with a trail byte, else 1.
qsizetype sjisLength(QByteArrayView bytes, qsizetype i)
{
    const auto b = static_cast<unsigned char>(bytes[i]);
    return isSjisLead(b) && i + 1 < bytes.size() &&
                   isSjisTrail(static_cast<unsigned char>(bytes[i + 1]))
               ? 2
               : 1;
}

Decoded decodeCp932(QByteArrayView bytes)
{
    Decoded d;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype len = sjisLength(bytes, i);
        const QByteArray chunk = bytes.sliced(i, len).toByteArray();
        const QString ch = ApiLib::fromSjis(chunk);
        // CP932 has no code for U+FFFD, so here it can be taken as a failed conversion, without
        // the exception decodeUtf8 makes for a genuine one. A broken two-byte code is recorded and
        // skipped as a whole.
        if (ch.contains(QChar(0xFFFD))) {
            d.broken.emplace_back(d.text.size(), chunk);
            d.text += QChar(0xFFFD);
        } else {
            d.text += ch;
        }
        i += len;
    }
    return d;
}

Decoded decode(QByteArrayView bytes, CsvEncoding encoding)
{
    return encoding == CsvEncoding::Cp932 ? decodeCp932(bytes) : decodeUtf8(bytes);
}

// Characters that Unicode text from other systems carries where Shift-JIS has a
// look-alike: the usual Unicode-to-Shift-JIS mapping differences, and the JIS X 0201
// yen sign and overline, which take their full-width forms so that a name keeps the
// strip's 2-byte cutting.
struct Fold
{
    char16_t from;
    char16_t to;
};
constexpr Fold Folds[] = {
    {u'\u301C', u'\uFF5E'}, // 〜 wave dash → ～
    {u'\u2212', u'\uFF0D'}, // − minus sign → －
    {u'\u2016', u'\u2225'}, // ‖ double vertical line → ∥
    {u'\u00A2', u'\uFFE0'}, // ¢ → ￠
    {u'\u00A3', u'\uFFE1'}, // £ → ￡
    {u'\u00AC', u'\uFFE2'}, // ¬ → ￢
    {u'\u00A6', u'\uFFE4'}, // ¦ → ￤
    {u'\u2014', u'\u2015'}, // — em dash → ― horizontal bar
    {u'\u00A5', u'\uFFE5'}, // ¥ → ￥
    {u'\u203E', u'\uFFE3'}, // ‾ overline → ￣
};

// Returns 0 when c has no look-alike; no entry of Folds maps to 0, so the caller can test the
// result directly.
char16_t foldOf(char16_t c)
{
    for (const Fold &f : Folds)
        if (f.from == c)
            return f.to;
    return 0;
}

// Line and character (both 1-based) of the code unit at offset in a record that starts on
// line lineNo and may run over several lines inside quotes.
std::pair<int, int> positionIn(const QString &record, qsizetype offset, int lineNo)
{
    int line = lineNo;
    int character = 1;
    for (qsizetype i = 0; i < offset && i < record.size(); ++i) {
        if (record[i] == u'\n') {
            ++line;
            character = 1;
        } else if (!record[i].isLowSurrogate()) {
            ++character;
        }
    }
    return {line, character};
}

// Quotes a name where the bare text would be read differently or refused: a comma would split it,
// an inner quote is an error in splitLine, and a leading # would turn the whole row into a
// comment. A"B becomes "A""B".
QString csvField(const QString &text)
{
    // A line break inside a name only survives inside quotes, which the reader lets run on
    // over lines.
    const bool quote = text.contains(u',') || text.contains(u'"') || text.startsWith(u'#') ||
                       text.contains(u'\n') || text.contains(u'\r') || text != text.trimmed();
    if (!quote)
        return text;
    QString q = text;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Low byte first, whatever the machine's own byte order: 258 is written as 02 01, and -1 as FF FF.
void put16(QByteArray &out, qint16 v)
{
    const auto u = static_cast<quint16>(v);
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
}

// The end of the record that starts at pos: the first line feed outside a quoted field, or
// the end of the bytes. A comment line ends at its own line feed whatever it holds.
// lineFeeds counts the line feeds inside quoted fields.
qsizetype recordEnd(const QByteArray &bytes, qsizetype pos, int &lineFeeds)
{
    lineFeeds = 0;
    const qsizetype n = bytes.size();
    if (pos < n && bytes[pos] == '#') {
        const qsizetype eol = bytes.indexOf('\n', pos);
        return eol < 0 ? n : eol;
    }
    bool fieldStart = true;
    bool quoted = false;
    // The scan runs on undecoded bytes. That works for both encodings because quote, comma, # and
    // line feed are all below 40 hex, while Shift-JIS trail bytes start at 40 and the bytes of
    // multi-byte UTF-8 characters at 80.
    for (qsizetype i = pos; i < n; ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && bytes[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            } else if (c == '\n') {
                ++lineFeeds;
            }
            continue;
        }
        if (c == '\n')
            return i;
        if (c == ',') {
            fieldStart = true;
        } else {
            // A quote opens a quoted field only as the field's first character, the same rule
            // splitLine follows. A stray quote later in a field thus spoils its own line and does
            // not pull the following lines into the record.
            quoted = fieldStart && c == '"';
            fieldStart = false;
        }
    }
    // Reached by a last record without a line feed, or by a quote that is not closed before the
    // end of the bytes.
    return n;
}

} // namespace

QString encodingName(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Cp932 ? QStringLiteral("Shift-JIS (CP932)")
                                          : QStringLiteral("UTF-8");
}

// Works record by record and goes on after a faulty one, so one run reports faults from the whole
// file. A record that fails its field checks still adds an empty row; the rows are dropped at the
// end if the result is not ok.
ParseResult parseCsv(const QByteArray &input, CsvEncoding encoding)
{
    ParseResult result;
    auto problem = [&result](int line, int column, const QString &reason, int character = 0) {
        if (int(result.problems.size()) < MaxProblems)
            result.problems.push_back({line, column, reason, character});
    };
    auto warning = [&result](int line, int column, const QString &reason, int character) {
        if (int(result.warnings.size()) < MaxProblems)
            result.warnings.push_back({line, column, reason, character});
    };

    QByteArray bytes = input;
    // A byte order mark is removed under any encoding setting, since it would otherwise become
    // part of the first stop name or hide a leading #. It settles the encoding only when that was
    // left to Auto.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        if (encoding == CsvEncoding::Auto)
            encoding = CsvEncoding::Utf8;
    }
    if (encoding == CsvEncoding::Auto) {
        const std::size_t asUtf8 = decodeUtf8(bytes).broken.size();
        // Shift-JIS is chosen only if it leaves fewer broken characters than UTF-8; a tie goes to
        // UTF-8. The bytes 82 A0 are two broken bytes in UTF-8 but one valid character in
        // Shift-JIS, so they select Shift-JIS.
        encoding = asUtf8 > 0 && decodeCp932(bytes).broken.size() < asUtf8 ? CsvEncoding::Cp932
                                                                           : CsvEncoding::Utf8;
    }
    result.encoding = encoding;
    const QString encodingText = encodingName(encoding);

    int lineNo = 0;
    int nextLineNo = 1;
    qsizetype pos = 0;
    std::vector<Field> fields;
    while (pos < bytes.size()) {
        int lineFeeds = 0;
        const qsizetype eol = recordEnd(bytes, pos, lineFeeds);
        const qsizetype start = pos;
        pos = eol + 1;
        // Problems name the line the record starts on; the next one starts further on.
        lineNo = nextLineNo;
        nextLineNo = lineNo + 1 + lineFeeds;
        if (eol - start > MaxRecordBytes) {
            problem(lineNo, 0,
                    QStringLiteral("the line is longer than %1 bytes").arg(MaxRecordBytes));
            continue;
        }
        QByteArray raw = bytes.mid(start, eol - start);
        // Drops the carriage return of a CRLF line end. Left in place, it would count as text
        // after the closing quote when the last field is quoted.
        if (raw.endsWith('\r'))
            raw.chop(1);

        const Decoded decoded = decode(raw, encoding);
        const QString &line = decoded.text;
        if (!decoded.broken.empty()) {
            // Each broken character is reported on its own line within the record, and the record
            // goes no further, as its U+FFFD replacements would only cause follow-up problems.
            for (const auto &[offset, brokenBytes] : decoded.broken) {
                const auto [at, character] = positionIn(line, offset, lineNo);
                problem(at, 0,
                        QStringLiteral("%1 not valid %2").arg(bytesAre(brokenBytes), encodingText),
                        character);
            }
            continue;
        }
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;

        QString reason;
        if (!splitLine(line, fields, reason)) {
            problem(lineNo, 0, reason);
            continue;
        }
        // Tested once a further data record has been split, so 301 rows pass and the 302nd raises
        // the problem. Blank and comment lines were skipped before this and do not count.
        if (int(result.rows.size()) == DataIo::MaxRows) {
            problem(lineNo, 1,
                    QStringLiteral("row %1: a fare data file holds at most %2 rows")
                        .arg(DataIo::MaxRows + 1)
                        .arg(DataIo::MaxRows));
            break;
        }

        DataIo::FareRow row;
        // Cleared by any fault below while checking goes on, so that all fields of the row are
        // looked at in one pass.
        bool good = true;
        if (int(fields.size()) > MaxFields) {
            problem(lineNo, MaxFields + 1,
                    QStringLiteral("%1 fields: at most the stop name, the ticket number and "
                                   "%2 data columns")
                        .arg(fields.size())
                        .arg(DataIo::ColumnCount));
            good = false;
        }

        const Field &nameField = fields[0];
        // Turns an index in the field's text into a line and character. An index outside the text
        // falls back to the start of the record.
        const auto where = [&](qsizetype k) {
            return positionIn(line,
                              k < qsizetype(nameField.at.size()) ? nameField.at[std::size_t(k)] : 0,
                              lineNo);
        };
        // Look-alikes first, then what still has no Shift-JIS form; the name keeps, for
        // each code unit, where it came from in the line.
        QString name;
        // Second half of the position trail: from leads from name to the field's text, and where
        // leads on to the line. It has one entry per code unit of name, so a code path that adds
        // to name must add here too.
        std::vector<qsizetype> from;
        const QString &text = nameField.text;
        for (qsizetype k = 0; k < text.size(); ++k) {
            const char16_t c = text[k].unicode();
            if ((c == u'\u3099' || c == u'\u309A') && !name.isEmpty() &&
                !name.back().isSurrogate()) {
                // A voiced mark written after its kana, as text from a Mac often has it.
                const QString composed =
                    (QString(name.back()) + text[k]).normalized(QString::NormalizationForm_C);
                // A single code unit means the kana and the mark really merged. Otherwise the mark
                // stays a character of its own and goes through the Shift-JIS check below.
                if (composed.size() == 1 && ApiLib::fitsSjis(composed)) {
                    const auto [at, character] = where(k);
                    warning(at, 1,
                            QStringLiteral("stop name: %1 and the combining mark %2 written "
                                           "as %3")
                                .arg(name.back(), codePoint(c), composed),
                            character);
                    // The merged character replaces the kana and keeps its entry in from, so
                    // nothing is pushed. For か, U+3099, X the name is がX and from is 0, 2.
                    name.back() = composed[0];
                    continue;
                }
            }
            if (const char16_t to = foldOf(c)) {
                const auto [at, character] = where(k);
                warning(at, 1,
                        QStringLiteral("stop name: %1 (%2) written as its Shift-JIS look-alike "
                                       "%3 (%4)")
                            .arg(QChar(c), codePoint(c), QChar(to), codePoint(to)),
                        character);
                name += QChar(to);
                from.push_back(k);
                continue;
            }
            name += text[k];
            from.push_back(k);
        }
        bool nameFits = true;
        for (qsizetype k = 0; k < name.size(); ++k) {
            // A surrogate pair is tested and reported as one character; k then skips its second
            // half at the end of the loop.
            const qsizetype len = name[k].isHighSurrogate() && k + 1 < name.size() ? 2 : 1;
            const QString ch = name.mid(k, len);
            if (!ApiLib::fitsSjis(ch)) {
                const auto [at, character] = where(from[std::size_t(k)]);
                problem(at, 1,
                        QStringLiteral("stop name: \"%1\" (%2) cannot be written in Shift-JIS")
                            .arg(ch, codePoint(ch.toUcs4().value(0))),
                        character);
                nameFits = false;
                good = false;
            }
            k += len - 1;
        }
        if (nameFits) {
            // The hy3 record stores the name's length in 16 bits, so 65535 bytes is the most
            // encodeHy3 can express.
            if (ApiLib::toSjis(name).size() > 65535) {
                problem(lineNo, 1, QStringLiteral("stop name: longer than 65535 bytes"));
                good = false;
            } else {
                // The strip cuts a name into 2-byte cells: an odd run of single-byte
                // characters leaves the next double-byte character split across two.
                qsizetype bytesSoFar = 0;
                qsizetype runStart = -1;
                qsizetype runLength = 0;
                for (qsizetype k = 0; k < name.size(); ++k) {
                    const qsizetype width = ApiLib::toSjis(name.mid(k, 1)).size();
                    if (width == 1) {
                        if (runLength == 0)
                            runStart = k;
                        ++runLength;
                    } else {
                        // An odd run alone is not enough: the byte count must be odd as well. A駅
                        // warns, since 駅 would start at byte 1. In A駅B駅 the B brings the count to
                        // 4, so the second 駅 starts on a cell boundary and gets no warning.
                        // Double-byte characters that directly follow a split one have run length
                        // 0 and do not repeat the message.
                        if (runLength % 2 == 1 && bytesSoFar % 2 == 1) {
                            const auto [at, character] = where(from[std::size_t(runStart)]);
                            warning(at, 1,
                                    QStringLiteral("stop name: the single-byte \"%1\" leaves "
                                                   "\"%2\" split across two of the strip's "
                                                   "2-byte cells (write it full-width, or add "
                                                   "or drop one single-byte character)")
                                        .arg(name.mid(runStart, runLength), name.mid(k, 1)),
                                    character);
                        }
                        runLength = 0;
                    }
                    bytesSoFar += width;
                }
            }
        }
        row.strChimei = name;

        if (fields.size() < 2) {
            problem(lineNo, 2, QStringLiteral("the ticket number is missing"));
            good = false;
        } else if (!parseInt16(fields[1].text, row.nSeiriNum, reason,
                               QStringLiteral("ticket number"))) {
            problem(lineNo, 2, reason);
            good = false;
        }
        // Fields past the 152nd were reported above and are left out here, which keeps the index
        // into cols within the row.
        const int columns = std::min<int>(int(fields.size()), MaxFields);
        for (int f = 2; f < columns; ++f) {
            // Field index f holds data column f - 1, stored at cols[f - 2], and counts as field f
            // + 1 in messages: f = 2 is column 1 in field 3. Columns missing at the end of the
            // line keep their initial 0.
            if (!parseInt16(fields[std::size_t(f)].text, row.cols[std::size_t(f - 2)], reason,
                            QStringLiteral("column %1").arg(f - 1))) {
                problem(lineNo, f + 1, reason);
                good = false;
            }
        }
        if (good)
            result.rows.push_back(std::move(row));
        else
            result.rows.push_back(DataIo::FareRow{}); // keeps the row count honest
    }
    if (!result.ok())
        result.rows.clear();
    return result;
}

// Layout: a 16-bit row count, then for each row the name's byte length, the Shift-JIS name, the
// ticket number and the 150 columns. A 4-byte name makes a record of 2 + 4 + 2 + 300 = 308 bytes.
// Counts and name lengths must fit their 16-bit fields, as they do for rows from parseCsv.
QByteArray encodeHy3(const std::vector<DataIo::FareRow> &rows)
{
    QByteArray out;
    // The 32 is merely a guess at the name length for reserving memory; longer names make the
    // array grow.
    out.reserve(2 + qsizetype(rows.size()) * DataIo::hy3RecordSize(32));
    put16(out, static_cast<qint16>(rows.size()));
    for (const DataIo::FareRow &row : rows) {
        const QByteArray name = ApiLib::toSjis(row.strChimei);
        // Going through quint16 keeps the bit pattern of lengths above 32767: 40000 becomes a
        // negative qint16, and put16 writes it out as 40 9C again.
        put16(out, static_cast<qint16>(static_cast<quint16>(name.size())));
        out.append(name);
        put16(out, row.nSeiriNum);
        for (qint16 v : row.cols)
            put16(out, v);
    }
    return out;
}

// Takes the rows from readHy3 but checks the names on the raw bytes, because the decoded rows no
// longer show which codes were stored.
DumpResult dumpCsv(const QByteArray &hy3)
{
    DumpResult result;
    const DataIo::Hy3Data data = DataIo::readHy3(hy3);
    switch (data.status) {
    case DataIo::Hy3Status::Ok:
        break;
    case DataIo::Hy3Status::NoCount:
        result.problems.push_back(
            {0, 0, QStringLiteral("the file is shorter than its record count")});
        return result;
    case DataIo::Hy3Status::TooManyRows:
        result.problems.push_back(
            {0, 0,
             QStringLiteral("the record count %1 is more than the %2 rows a route can hold")
                 .arg(data.count)
                 .arg(DataIo::MaxRows)});
        return result;
    case DataIo::Hy3Status::Truncated:
        result.problems.push_back(
            {0, 0,
             QStringLiteral("record %1: the file ends inside this record (the count says %2)")
                 .arg(data.failedRecord)
                 .arg(data.count)});
        return result;
    }
    // None of the statuses above covers a negative count, so it is refused here before the records
    // are walked.
    if (data.count < 0) {
        result.problems.push_back(
            {0, 0, QStringLiteral("the record count %1 is negative").arg(data.count)});
        return result;
    }

    // Starts after the 2-byte count and moves from record to record in step with data.rows.
    // Reading the length bytes unchecked relies on readHy3 having reported a file that ends inside
    // a record as Truncated.
    qsizetype offset = 2;
    for (std::size_t e = 0; e < data.rows.size(); ++e) {
        const auto nameLength = qsizetype(static_cast<quint8>(hy3[offset])) |
                                (qsizetype(static_cast<quint8>(hy3[offset + 1])) << 8);
        const QByteArray nameBytes = hy3.mid(offset + 2, nameLength);
        offset += DataIo::hy3RecordSize(nameLength);
        // Broken bytes refuse the file; a second code of a character (NEC and IBM
        // extensions hold a few twice) reads fine but is written back as the first.
        const Decoded name = decodeCp932(nameBytes);
        // All broken characters of a name are listed, and the remaining records are still checked.
        // CP932 characters take one code unit each, so at + 1 is the character's place in the
        // name.
        if (!name.broken.empty()) {
            for (const auto &[at, brokenBytes] : name.broken)
                result.problems.push_back(
                    {0, 0,
                     QStringLiteral("record %1: the stop name's %2 not valid Shift-JIS "
                                    "(character %3)")
                         .arg(e + 1)
                         .arg(bytesAre(brokenBytes))
                         .arg(at + 1)});
            continue;
        }
        for (qsizetype i = 0; i < nameBytes.size();) {
            const qsizetype len = sjisLength(nameBytes, i);
            const QByteArray code = nameBytes.mid(i, len);
            const QString ch = ApiLib::fromSjis(code);
            const QByteArray again = ApiLib::toSjis(ch);
            // Converts each stored code to Unicode and back; a difference means that encoding the
            // CSV again would not reproduce these bytes. This is a warning, so the CSV is still
            // written.
            if (again != code)
                result.warnings.push_back(
                    {0, 0,
                     QStringLiteral("record %1: %2 is stored as %3; build writes it as %4")
                         .arg(e + 1)
                         .arg(ch, hexBytes(code), hexBytes(again))});
            i += len;
        }
    }
    if (offset < hy3.size())
        result.warnings.push_back({0, 0,
                                   QStringLiteral("%1 bytes after the last record were left out")
                                       .arg(hy3.size() - offset)});
    if (result.ok())
        result.csv = writeCsv(data.rows);
    return result;
}

// The output is UTF-8 without a byte order mark, which parseCsv recognises under Auto. The
// comments and the heading start with # and are skipped on reading.
QByteArray writeCsv(const std::vector<DataIo::FareRow> &rows, const QStringList &comments)
{
    QString text;
    for (const QString &c : comments)
        text += QStringLiteral("# ") + QString(c).replace(u'\n', u' ') + u'\n';
    text += QStringLiteral("# 停留所名,整理券番号,列1..列150 (運賃1..運賃6 が列1..列6)\n");
    for (const DataIo::FareRow &row : rows) {
        // Trailing zeros are dropped down to column 6, so the six fares are written even when they
        // are 0. A row whose last non-zero value is in column 9 gets nine columns, and parseCsv
        // reads the rest back as 0.
        int last = DataIo::ColumnCount;
        while (last > 6 && row.cols[std::size_t(last - 1)] == 0)
            --last;
        text += csvField(row.strChimei);
        text += u',' + QString::number(row.nSeiriNum);
        for (int k = 0; k < last; ++k)
            text += u',' + QString::number(row.cols[std::size_t(k)]);
        text += u'\n';
    }
    return text.toUtf8();
}

// Builds "file:line:position: reason". The character wins over the field number when both are
// known, and parts that are 0 are left out, so a problem from dumpCsv reads "file: reason".
QString describe(const QString &fileName, const Problem &problem, bool warning)
{
    QString where = fileName;
    if (problem.line > 0)
        where += u':' + QString::number(problem.line);
    if (problem.character > 0)
        where += u':' + QString::number(problem.character);
    else if (problem.column > 0)
        where += u':' + QString::number(problem.column);
    return where + (warning ? QStringLiteral(": warning: ") : QStringLiteral(": ")) +
           problem.reason;
}

} // namespace Hy3Csv
