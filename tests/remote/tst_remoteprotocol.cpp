/*
 * Table-driven checks of the text protocol, with no socket or window involved. Raw byte lines go
 * through parse, which yields either a Request or a Refusal, and each row says which one and what
 * it holds. LineSplitter is fed byte chunks cut at awkward places and must give back whole lines.
 * In the other direction, a filled BoardState goes through stateLine and is read back as JSON. Qt
 * Test calls each _data slot first, then runs the slot of the same name once per row.
 */
#include "Words.h"
#include "remote/RemoteProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace RemoteProtocol;

// Test columns travel as QVariant, so both enums have to be known to the meta-type system before
// addColumn and QFETCH use them. The macro belongs at global scope, hence the full names despite
// the using directive.
Q_DECLARE_METATYPE(RemoteProtocol::Command)
Q_DECLARE_METATYPE(RemoteProtocol::RideVerb)

class TestRemoteProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds tests through the private slots and pairs a table with its test by the _data
    // suffix, so a renamed test needs its table renamed too.
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void splitting_data();
    void splitting();
    void overlongLineIsDroppedWhole();
    void stateIsOneJsonLine();
    void rideCommands_data();
    void rideCommands();
};

void TestRemoteProtocol::accepted_data()
{
    // Columns come before any row, and each row streams its values in this order with matching
    // types. A bare "" becomes a QString, which is why the line itself is wrapped in QByteArray.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("backlight");

    QTest::newRow("next") << QByteArray("next") << Command::Next << ""
                          << "" << false << 0;
    QTest::newRow("back, blanks around") << QByteArray("  back\t ") << Command::Back << ""
                                         << "" << false << 0;
    QTest::newRow("upper case") << QByteArray("NEXT") << Command::Next << ""
                                << "" << false << 0;
    // Route and section stay text, so 00012 is not shortened to 12. Five digits is also the
    // longest route allowed.
    QTest::newRow("route keeps leading zeros")
        << QByteArray("route 00012 01") << Command::Route << "00012"
        << "01" << false << 0;
    QTest::newRow("route of one digit") << QByteArray("route 5 1") << Command::Route << "5"
                                        << "1" << false << 0;
    QTest::newRow("tape next") << QByteArray("tape next") << Command::TapeNext << ""
                               << "" << false << 0;
    QTest::newRow("tape back") << QByteArray("tape back") << Command::TapeBack << ""
                               << "" << false << 0;
    // Case is ignored in the second word as well as in the first.
    QTest::newRow("tape stop") << QByteArray("Tape STOP") << Command::TapeStop << ""
                               << "" << false << 0;
    QTest::newRow("clear on") << QByteArray("clear on") << Command::Clear << ""
                              << "" << true << 0;
    QTest::newRow("clear off") << QByteArray("clear off") << Command::Clear << ""
                               << "" << false << 0;
    QTest::newRow("night on") << QByteArray("night on") << Command::Night << ""
                              << "" << true << 0;
    QTest::newRow("backlight off") << QByteArray("backlight off") << Command::Backlight << ""
                                   << "" << false << 0;
    // The backlight level goes into its own number, off 0, on1 1 and on2 2. The on flag stays
    // false even for on1, because it serves clear and night.
    QTest::newRow("backlight on1") << QByteArray("backlight on1") << Command::Backlight << ""
                                   << "" << false << 1;
    QTest::newRow("backlight on2") << QByteArray("backlight ON2") << Command::Backlight << ""
                                   << "" << false << 2;
    QTest::newRow("state") << QByteArray("state") << Command::State << ""
                           << "" << false << 0;
    QTest::newRow("watch") << QByteArray("watch") << Command::Watch << ""
                           << "" << false << 0;
}

void TestRemoteProtocol::accepted()
{
    QFETCH(QByteArray, line);
    const auto parsed = parse(line);
    // get_if gives null when the variant holds a Refusal. QFAIL then reports the reason and
    // returns, so r can be dereferenced below.
    const auto *r = std::get_if<Request>(&parsed);
    if (!r)
        QFAIL(qPrintable(QStringLiteral("refused: ") + std::get<Refusal>(parsed).reason));
    // QTEST compares the value with the current row's column of that name, so these columns need
    // no QFETCH.
    QTEST(r->command, "command");
    QTEST(r->route, "route");
    QTEST(r->section, "section");
    QTEST(r->on, "on");
    QTEST(r->backlight, "backlight");
}

void TestRemoteProtocol::refused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");

    // The reasons are compared word for word, so rewording a message in the parser means changing
    // its row here.
    QTest::newRow("empty") << QByteArray() << "empty line";
    QTest::newRow("blanks only") << QByteArray(" \t ") << "empty line";
    QTest::newRow("unknown") << QByteArray("jump") << "unknown command";
    QTest::newRow("next with an argument") << QByteArray("next 2") << "next takes no arguments";
    QTest::newRow("state with an argument")
        << QByteArray("state now") << "state takes no arguments";
    QTest::newRow("route without section") << QByteArray("route 12") << "usage: route R S";
    QTest::newRow("route with three words") << QByteArray("route 1 2 3") << "usage: route R S";
    QTest::newRow("route of six digits")
        << QByteArray("route 123456 1") << "route must be 1 to 5 digits";
    QTest::newRow("route not digits") << QByteArray("route 1a 1") << "route must be 1 to 5 digits";
    // These are digits in Unicode's sense, so a check such as QChar::isDigit would let them
    // through. The parser has to take ASCII digits only.
    QTest::newRow("route full-width digits")
        << QString::fromUtf8("route １２ 1").toUtf8() << "route must be 1 to 5 digits";
    // The minus sign counts as a character that is no digit, so a negative number gets the same
    // answer as one that is too long.
    QTest::newRow("negative section")
        << QByteArray("route 12 -1") << "section must be 1 to 3 digits";
    QTest::newRow("section of four digits")
        << QByteArray("route 12 1000") << "section must be 1 to 3 digits";
    QTest::newRow("tape without a word") << QByteArray("tape") << "usage: tape next|back|stop";
    QTest::newRow("tape forward") << QByteArray("tape forward") << "usage: tape next|back|stop";
    QTest::newRow("clear maybe") << QByteArray("clear maybe") << "usage: clear on|off";
    QTest::newRow("night without a word") << QByteArray("night") << "usage: night on|off";
    QTest::newRow("backlight on3") << QByteArray("backlight on3") << "usage: backlight off|on1|on2";
    QTest::newRow("not UTF-8") << QByteArray("next\xff\xfe") << "not UTF-8 text";
    // The explicit size of 5 keeps the NUL in the array; without it the constructor would stop at
    // the NUL and the row would test a plain next.
    QTest::newRow("NUL byte") << QByteArray("next\0", 5) << "control character in line";
    QTest::newRow("escape sequence") << QByteArray("\x1b[2Jnext") << "control character in line";
    QTest::newRow("longer than the limit") << QByteArray(MaxLineBytes + 1, 'a') << "line too long";
    // Shared by the rows where the words after ride do not fit. A bad speed and an argument after
    // pause have reasons of their own.
    const QString rideUsage = "usage: ride timetable TRIP [SPEED] | nmea FILE [SPEED] | gps "
                              "[HOST[:PORT]] | pause | resume | stop";
    QTest::newRow("ride alone") << QByteArray("ride") << rideUsage;
    QTest::newRow("ride timetable without a trip") << QByteArray("ride timetable") << rideUsage;
    QTest::newRow("ride at a speed it has not")
        << QByteArray("ride timetable 08:05 3") << "speed must be 1, 2, 5, 10, 30 or 60";
    QTest::newRow("ride at a speed that is no number")
        << QByteArray("ride nmea a.nmea fast") << "speed must be 1, 2, 5, 10, 30 or 60";
    QTest::newRow("ride somewhere else") << QByteArray("ride home") << rideUsage;
    QTest::newRow("ride pause with an argument")
        << QByteArray("ride pause 5") << "ride pause takes no arguments";
    QTest::newRow("ride gps at two places") << QByteArray("ride gps a b") << rideUsage;
    QTest::newRow("request with an argument")
        << QByteArray("request 3") << "request takes no arguments";
}

void TestRemoteProtocol::refused()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    const auto parsed = parse(line);
    const auto *refusal = std::get_if<Refusal>(&parsed);
    // QVERIFY leaves the test when the line was accepted, which protects the dereferences that
    // follow.
    QVERIFY(refusal);
    QCOMPARE(refusal->reason, reason);
    // errorLine adds only the prefix. The result has no line end, so whoever sends it must add
    // one.
    QCOMPARE(errorLine(refusal->reason), QByteArray("error ") + reason.toUtf8());
}

void TestRemoteProtocol::splitting_data()
{
    // Each chunk is one call to feed; lines holds what all the calls together must give.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("two lines at once")
        << QList<QByteArray>{"next\nback\n"} << QList<QByteArray>{"next", "back"};
    // The first two chunks give nothing, the third completes next and leaves st behind, and the
    // fourth turns that into state.
    QTest::newRow("a line in pieces")
        << QList<QByteArray>{"ne", "x", "t\nst", "ate\n"} << QList<QByteArray>{"next", "state"};
    QTest::newRow("CR LF") << QList<QByteArray>{"next\r\n"} << QList<QByteArray>{"next"};
    // The tail bac is neither reported nor an error; it stays in the splitter until a line end
    // comes.
    QTest::newRow("unfinished line waits")
        << QList<QByteArray>{"next\nbac"} << QList<QByteArray>{"next"};
    QTest::newRow("empty line is a line") << QList<QByteArray>{"\n"} << QList<QByteArray>{""};
    // The limit applies to the text alone: MaxLineBytes characters plus CR LF still pass, so the
    // CR must not be counted.
    QTest::newRow("exactly the limit") << QList<QByteArray>{QByteArray(MaxLineBytes, 'x') + "\r\n"}
                                       << QList<QByteArray>{QByteArray(MaxLineBytes, 'x')};
}

void TestRemoteProtocol::splitting()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    // One splitter serves all chunks of a row, since it carries the unfinished part from one feed
    // to the next.
    LineSplitter s;
    QList<QByteArray> got;
    for (const QByteArray &c : chunks)
        for (const auto &l : s.feed(c)) {
            QVERIFY(!l.tooLong);
            got << l.text;
        }
    QCOMPARE(got, lines);
}

void TestRemoteProtocol::overlongLineIsDroppedWhole()
{
    LineSplitter s;
    // A megabyte without a line end is not kept, and its end is one refused line.
    for (int i = 0; i < 1024; ++i)
        QVERIFY(s.feed(QByteArray(1024, 'n')).isEmpty());
    // The bytes ext and the first LF end the megabyte line, which comes out flagged and without
    // text. The next after it must parse normally, so the flag must not outlive its line.
    const auto lines = s.feed(QByteArray("ext\nnext\n"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].tooLong);
    QVERIFY(lines[0].text.isEmpty());
    QVERIFY(!lines[1].tooLong);
    QCOMPARE(lines[1].text, QByteArray("next"));

    // One byte over the limit in one go is refused too.
    const auto one = s.feed(QByteArray(MaxLineBytes + 1, 'y') + '\n');
    // Here the line end arrives in the same chunk, so the length has to be checked on complete
    // lines too, not only on a waiting remainder.
    QCOMPARE(one.size(), 1);
    QVERIFY(one[0].tooLong);
}

void TestRemoteProtocol::stateIsOneJsonLine()
{
    BoardState st;
    st.route = QStringLiteral("12");
    st.section = 2;
    st.row = 3;
    // Quotes and non-ASCII text make this stop name a test of the JSON escaping; it is compared
    // after parsing, so the way it is escaped is free.
    st.stop = QStringLiteral("駅前\"通り\"");
    st.fares = words({"0", "22", "23", "24", "25", ""});
    st.tickets = words({"１", "２", "３", "４", "５", "６"});
    st.night = true;
    st.backlight = 2;
    st.ready = true;
    // Clients split the stream at LF, so a line end inside the JSON would break one state into two
    // lines. The closing LF is not part of the result either.
    const QByteArray line = stateLine(st);
    QVERIFY(!line.contains('\n'));
    QJsonParseError err;
    const QJsonObject o = QJsonDocument::fromJson(line, &err).object();
    QCOMPARE(err.error, QJsonParseError::NoError);
    QCOMPARE(o.value(u"route").toString(), QStringLiteral("12"));
    QCOMPARE(o.value(u"section").toInt(), 2);
    QCOMPARE(o.value(u"row").toInt(), 3);
    QCOMPARE(o.value(u"stop").toString(), st.stop);
    // Both sides become lists of QVariant strings, so order, count and the empty last fare are all
    // compared.
    QCOMPARE(o.value(u"fares").toArray().toVariantList(),
             QVariant(words({"0", "22", "23", "24", "25", ""})).toList());
    QCOMPARE(o.value(u"tickets").toArray().at(0).toString(), QStringLiteral("１"));
    QCOMPARE(o.value(u"night").toBool(), true);
    QCOMPARE(o.value(u"clear").toBool(), false);
    QCOMPARE(o.value(u"backlight").toString(), QStringLiteral("on2"));
    QCOMPARE(o.value(u"ready").toBool(), true);
    // No ride: only its mode and the request.
    QCOMPARE(o.value(u"ride").toObject(), QJsonObject({{"mode", "off"}, {"requested", false}}));

    // Only some ride fields are set here. The trip, speed and paused values expected below are the
    // defaults of the structure.
    st.ride.mode = QStringLiteral("gps");
    st.ride.next = QStringLiteral("銀座通り");
    st.ride.metres = 180;
    st.ride.gps = QStringLiteral("offroute");
    st.ride.requested = true;
    const QJsonObject ride =
        QJsonDocument::fromJson(stateLine(st)).object().value(u"ride").toObject();
    // The whole object is compared, so an added or missing key fails the test as surely as a wrong
    // value.
    QCOMPARE(ride, QJsonObject({{"mode", "gps"},
                                {"trip", ""},
                                {"speed", 1},
                                {"paused", false},
                                {"next", "銀座通り"},
                                {"metres", 180},
                                {"gps", "offroute"},
                                {"requested", true}}));
}

void TestRemoteProtocol::rideCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Command>("command");
    QTest::addColumn<RideVerb>("verb");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("speed");
    QTest::newRow("a trip by its time") << QByteArray("ride timetable 08:05") << Command::Ride
                                        << RideVerb::Timetable << "08:05" << 1;
    // Only the command words ignore case. The target keeps its spelling, because ids and file
    // paths can depend on it.
    QTest::newRow("a trip by its id keeps its case, at x60")
        << QByteArray("RIDE Timetable T-0805a 60") << Command::Ride << RideVerb::Timetable
        << "T-0805a" << 60;
    // The x is optional: x10 and 10 give the same speed. With no speed written, the result is 1.
    QTest::newRow("speed written x10")
        << QByteArray("ride timetable 7 x10") << Command::Ride << RideVerb::Timetable << "7" << 10;
    QTest::newRow("an NMEA log") << QByteArray("ride nmea /tmp/Drive.nmea 5") << Command::Ride
                                 << RideVerb::Nmea << "/tmp/Drive.nmea" << 5;
    // An empty target is how the request says that no host was named.
    QTest::newRow("gpsd of the settings")
        << QByteArray("ride gps") << Command::Ride << RideVerb::Gps << "" << 1;
    QTest::newRow("gpsd elsewhere") << QByteArray("ride gps bus.local:2948") << Command::Ride
                                    << RideVerb::Gps << "bus.local:2948" << 1;
    QTest::newRow("pause") << QByteArray("ride pause") << Command::Ride << RideVerb::Pause << ""
                           << 1;
    QTest::newRow("resume") << QByteArray("ride resume") << Command::Ride << RideVerb::Resume << ""
                            << 1;
    QTest::newRow("stop") << QByteArray("ride stop") << Command::Ride << RideVerb::Stop << "" << 1;
    // A row must fill every column, so the verb here is only a filler; the test skips it because
    // the command is not Ride.
    QTest::newRow("request") << QByteArray("request") << Command::Request << RideVerb::Stop << ""
                             << 1;
}

void TestRemoteProtocol::rideCommands()
{
    QFETCH(QByteArray, line);
    const auto parsed = parse(line);
    const auto *r = std::get_if<Request>(&parsed);
    if (!r)
        QFAIL(qPrintable(QStringLiteral("refused: ") + std::get<Refusal>(parsed).reason));
    QTEST(r->command, "command");
    if (r->command == Command::Ride)
        QTEST(r->ride, "verb");
    QTEST(r->target, "target");
    QTEST(r->speed, "speed");
    // onlyAsks takes the raw line, not the parsed request. It must be false for every row here,
    // pause and request included.
    QVERIFY(!onlyAsks(line));
}

// Nothing here needs a window, so a QCoreApplication is enough and the test runs without a
// display. The moc file is included because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRemoteProtocol)
#include "tst_remoteprotocol.moc"
