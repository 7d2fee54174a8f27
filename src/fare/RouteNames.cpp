/*
 * Writes a route's English names as CSV text and reads that text back, leaving out what it cannot
 * use. Reading goes from bytes to lines, to fields, to cleaned names, and a bad line costs only
 * itself. The lookup by Japanese name is built while decoding; encoding does not use it.
 */
#include "fare/RouteNames.h"

#include "base/ApiLib.h"

#include <QFile>
#include <QStringList>

namespace RouteNames {

namespace {

QString quoted(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// The fields of one line; quotes may hold commas and doubled quotes.
QStringList fieldsOf(const QString &line)
{
    // A quote switches modes wherever it stands and is itself dropped, while a doubled one inside
    // quotes stays as one: 1,"a,b","c""d" gives 1, then a,b and then c"d.
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Names reach the strip and the voice: no control characters.
QString clean(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // U+2028 and U+2029 are named apart because Unicode files them as separators, not as control
    // characters.
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control && c != QChar(0x2028) && c != QChar(0x2029))
            out += c;
    return out.trimmed();
}

} // namespace

QByteArray encode(const Names &names, const QString &route)
{
    QString out = QStringLiteral("# English names of route %1: the destination, then a line a "
                                 "stop in the order of %1.csv\n")
                      .arg(route);
    out += QStringLiteral("row,name,english\n");
    out += QStringList{QStringLiteral("destination"), quoted(names.destination),
                       quoted(names.englishDestination)}
               .join(u',') +
           u'\n';
    for (const Name &n : names.stops)
        out += QStringList{QString::number(n.row), quoted(n.name), quoted(n.english)}.join(u',') +
               u'\n';
    return out.toUtf8();
}

Names decode(const QByteArray &bytes)
{
    Names names;
    if (bytes.size() > MaxFileBytes)
        return names;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QStringList lines = QString::fromUtf8(data).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = fieldsOf(line);
        // An unquoted comma in a name makes four fields, so the line is dropped whole rather than
        // read shifted.
        if (f.size() != 3)
            continue;
        const QString key = f[0].trimmed();
        const QString name = clean(f[1]);
        const QString english = clean(f[2]);
        if (key == u"row")
            continue;
        // The destination is taken even with empty English, unlike a stop, and a later destination
        // line replaces an earlier one.
        if (key == u"destination") {
            names.destination = name;
            names.englishDestination = english;
            continue;
        }
        bool ok = false;
        const int row = key.toInt(&ok);
        if (!ok || row < 1 || english.isEmpty())
            continue;
        names.stops.push_back({row, name, english});
        // The first line for a name wins the lookup, though later ones still join stops.
        if (!name.isEmpty() && !names.byName.contains(name))
            names.byName.insert(name, english);
    }
    return names;
}

QString filePath(const QString &dir, const QString &baseName)
{
    return ApiLib::JoinPath(dir, baseName + QStringLiteral("-names.csv"));
}

Names load(const QString &dir, const QString &baseName)
{
    QFile file(filePath(dir, baseName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return {};
    // One byte past the limit is asked for, so a file that grew after the size test is refused by
    // decode instead of being read cut short.
    return decode(file.read(MaxFileBytes + 1));
}

} // namespace RouteNames
