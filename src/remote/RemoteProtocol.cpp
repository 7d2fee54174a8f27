/*
 * Turns the bytes of a connection into checked requests and the results back into answer lines.
 * LineSplitter::feed cuts the stream into lines, parse makes a Request or a Refusal of each, and
 * stateLine, okLine and errorLine write the answers, with the LF left to the caller. Parsing and
 * answering keep nothing between calls. The splitter does hold an unfinished line, so each
 * connection needs its own.
 */
#include "remote/RemoteProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace RemoteProtocol {

namespace {

// Compares with ASCII 0 to 9, so full-width or other Unicode digits are refused. Empty text fails
// too.
bool allDigits(const QString &s, int maxLength)
{
    if (s.isEmpty() || s.size() > maxLength)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Expects a word already in lower case. The empty result keeps a wrong word apart from "off".
std::optional<bool> onOff(const QString &word)
{
    if (word == u"on")
        return true;
    if (word == u"off")
        return false;
    return std::nullopt;
}

Refusal refuse(const QString &reason)
{
    return Refusal{reason};
}

// The position of a word is its backlight number, for parse and stateLine alike: "on2" is 2 both
// ways. A new order would change what clients set and what they are told.
const QStringList BacklightWords{QStringLiteral("off"), QStringLiteral("on1"),
                                 QStringLiteral("on2")};

} // namespace

std::variant<Request, Refusal> parse(const QByteArray &line)
{
    // The limit counts bytes, so it is checked before decoding: 100 kana of three bytes each make
    // 300 and are refused.
    if (line.size() > MaxLineBytes)
        return refuse(QStringLiteral("line too long"));
    // Stateless makes a character cut off at the end of the line an error instead of keeping it
    // for a next call.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(line);
    // Decoding happens in the conversion to QString above, so the error can be asked for only
    // after it.
    if (decode.hasError())
        return refuse(QStringLiteral("not UTF-8 text"));
    // Tab passes because it separates words. A CR inside the line is refused here, as the splitter
    // drops just the one before the LF.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\t')
            return refuse(QStringLiteral("control character in line"));

    QStringList words =
        text.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return refuse(QStringLiteral("empty line"));
    // File names and trip ids keep their case.
    const QStringList given = words;
    // Lowers the copy in place, so words[i] and given[i] remain the same word in two spellings.
    for (int i = 0; i < words.size(); ++i)
        words[i] = words[i].toLower();
    const QString &verb = words[0];
    // The verb is not counted, so words[argc] is the last argument.
    const qsizetype argc = words.size() - 1;
    const auto noArgs = [&](Command c) -> std::variant<Request, Refusal> {
        if (argc != 0)
            return refuse(verb + QStringLiteral(" takes no arguments"));
        Request r;
        r.command = c;
        return r;
    };

    if (verb == u"next")
        return noArgs(Command::Next);
    if (verb == u"back")
        return noArgs(Command::Back);
    if (verb == u"state")
        return noArgs(Command::State);
    if (verb == u"watch")
        return noArgs(Command::Watch);
    if (verb == u"route") {
        if (argc != 2)
            return refuse(QStringLiteral("usage: route R S"));
        // Digits stay text, which keeps leading zeros: "007" is passed on as "007".
        if (!allDigits(words[1], 5))
            return refuse(QStringLiteral("route must be 1 to 5 digits"));
        if (!allDigits(words[2], 3))
            return refuse(QStringLiteral("section must be 1 to 3 digits"));
        Request r;
        r.command = Command::Route;
        r.route = words[1];
        r.section = words[2];
        return r;
    }
    if (verb == u"tape") {
        if (argc != 1)
            return refuse(QStringLiteral("usage: tape next|back|stop"));
        Request r;
        if (words[1] == u"next")
            r.command = Command::TapeNext;
        else if (words[1] == u"back")
            r.command = Command::TapeBack;
        else if (words[1] == u"stop")
            r.command = Command::TapeStop;
        else
            return refuse(QStringLiteral("usage: tape next|back|stop"));
        return r;
    }
    if (verb == u"clear" || verb == u"night") {
        // A wrong count and a wrong word both end as no value and share one refusal. Testing argc
        // first keeps words[1] from being read when it is absent.
        const std::optional<bool> on = argc == 1 ? onOff(words[1]) : std::nullopt;
        if (!on)
            return refuse(QStringLiteral("usage: ") + verb + QStringLiteral(" on|off"));
        Request r;
        r.command = verb == u"clear" ? Command::Clear : Command::Night;
        r.on = *on;
        return r;
    }
    if (verb == u"backlight") {
        const qsizetype k = argc == 1 ? BacklightWords.indexOf(words[1]) : -1;
        if (k < 0)
            return refuse(QStringLiteral("usage: backlight off|on1|on2"));
        Request r;
        r.command = Command::Backlight;
        r.backlight = int(k);
        return r;
    }
    if (verb == u"request")
        return noArgs(Command::Request);
    if (verb == u"ride") {
        const QString usage = QStringLiteral(
            "usage: ride timetable TRIP [SPEED] | nmea FILE [SPEED] | gps [HOST[:PORT]] | pause | "
            "resume | stop");
        if (argc < 1)
            return refuse(usage);
        Request r;
        r.command = Command::Ride;
        const QString &what = words[1];
        // Takes the index of the optional speed word. In "ride timetable T1" argc is 2, below 3,
        // so the default speed 1 stands; "x10" and "10" both give 10, and a lone "x" fails.
        const auto speed = [&](qsizetype at) -> bool {
            if (argc < at)
                return true;
            bool ok = false;
            r.speed =
                words[at].startsWith(u'x') ? words[at].mid(1).toInt(&ok) : words[at].toInt(&ok);
            return ok && QList<int>{1, 2, 5, 10, 30, 60}.contains(r.speed);
        };
        if (what == u"timetable" || what == u"nmea") {
            if (argc < 2 || argc > 3)
                return refuse(usage);
            r.ride = what == u"nmea" ? RideVerb::Nmea : RideVerb::Timetable;
            // Taken in its original case and not checked here. Words are split at blanks without
            // any quoting, so a file name cannot contain one.
            r.target = given[2];
            if (!speed(3))
                return refuse(QStringLiteral("speed must be 1, 2, 5, 10, 30 or 60"));
            return r;
        }
        if (what == u"gps") {
            if (argc > 2)
                return refuse(usage);
            r.ride = RideVerb::Gps;
            // Without a host the target stays empty, and the choice is left to the board's ride
            // operation.
            r.target = argc == 2 ? given[2] : QString();
            return r;
        }
        const std::pair<const char16_t *, RideVerb> plain[] = {
            {u"pause", RideVerb::Pause}, {u"resume", RideVerb::Resume}, {u"stop", RideVerb::Stop}};
        for (const auto &[word, v] : plain)
            if (what == word) {
                if (argc != 1)
                    return refuse(QStringLiteral("ride ") + what +
                                  QStringLiteral(" takes no arguments"));
                r.ride = v;
                return r;
            }
        return refuse(usage);
    }
    return refuse(QStringLiteral("unknown command"));
}

// RemoteServer compares this whole line with the last one it sent to decide whether a watcher
// hears of a change, so equal states must give equal bytes. QJsonObject sorts its keys, so the
// order of the inserts does not matter.
QByteArray stateLine(const BoardState &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("route"), s.route);
    o.insert(QStringLiteral("section"), s.section);
    o.insert(QStringLiteral("row"), s.row);
    o.insert(QStringLiteral("stop"), s.stop);
    o.insert(QStringLiteral("fares"), QJsonArray::fromStringList(s.fares));
    o.insert(QStringLiteral("tickets"), QJsonArray::fromStringList(s.tickets));
    o.insert(QStringLiteral("page"), s.page);
    o.insert(QStringLiteral("night"), s.night);
    o.insert(QStringLiteral("clear"), s.clear);
    // value() gives an empty text for an index outside the list, where [] would be out of range.
    o.insert(QStringLiteral("backlight"), BacklightWords.value(s.backlight));
    o.insert(QStringLiteral("ready"), s.ready);
    QJsonObject ride;
    ride.insert(QStringLiteral("mode"), s.ride.mode);
    if (s.ride.mode != u"off") {
        ride.insert(QStringLiteral("trip"), s.ride.trip);
        ride.insert(QStringLiteral("speed"), s.ride.speed);
        ride.insert(QStringLiteral("paused"), s.ride.paused);
        ride.insert(QStringLiteral("next"), s.ride.next);
        // A negative number means not known, and the key is left out; 0 is a real value and is
        // sent.
        if (s.ride.seconds >= 0)
            ride.insert(QStringLiteral("seconds"), s.ride.seconds);
        if (s.ride.metres >= 0)
            ride.insert(QStringLiteral("metres"), s.ride.metres);
        if (!s.ride.gps.isEmpty())
            ride.insert(QStringLiteral("gps"), s.ride.gps);
    }
    // Sent in mode "off" as well, unlike the ride fields above.
    ride.insert(QStringLiteral("requested"), s.ride.requested);
    o.insert(QStringLiteral("ride"), ride);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray okLine()
{
    return QByteArrayLiteral("ok");
}

// The reason must not contain a LF, which would end the answer early and shift the client's
// pairing of answers with commands.
QByteArray errorLine(const QString &reason)
{
    return QByteArrayLiteral("error ") + reason.toUtf8();
}

// Parses the whole line, so a malformed question such as "state now" counts as not asking, and the
// server answers it "busy" while a dialog is open.
bool onlyAsks(const QByteArray &line)
{
    const auto parsed = parse(line);
    const auto *r = std::get_if<Request>(&parsed);
    return r && (r->command == Command::State || r->command == Command::Watch);
}

// A line may arrive in pieces: "sta" returns nothing, then "te\r\nnext\n" returns "state" and
// "next".
QList<LineSplitter::Line> LineSplitter::feed(const QByteArray &bytes)
{
    QList<Line> out;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        if (!m_overflow) {
            // Appended before the size is checked, so for a moment m_pending can hold 257 bytes
            // plus this piece.
            m_pending.append(bytes.constData() + from, end - from);
            // One byte of room for the CR that may end the line.
            if (m_pending.size() > MaxLineBytes + 1) {
                // Stays set across calls: the rest of the line is skipped up to its LF, however
                // many feeds that takes.
                m_overflow = true;
                m_pending.clear();
            }
        }
        if (lf < 0)
            break;
        Line line;
        if (m_overflow) {
            line.tooLong = true;
        } else {
            // Done only once the LF is found, because a CR at the end of a piece may still turn
            // out to be inside the line.
            if (m_pending.endsWith('\r'))
                m_pending.chop(1);
            // 256 bytes and a CR pass; 257 bytes without one got through the check above and are
            // refused here.
            line.tooLong = m_pending.size() > MaxLineBytes;
            if (!line.tooLong)
                line.text = m_pending;
        }
        // A line that is too long is still returned, with empty text, so that it gets its own
        // answer in its turn.
        out.append(line);
        m_pending.clear();
        m_overflow = false;
        from = lf + 1;
    }
    return out;
}

} // namespace RemoteProtocol
