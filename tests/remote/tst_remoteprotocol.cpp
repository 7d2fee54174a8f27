/*
 * Checks the remote-control line protocol without a window or a socket: parsing one line into a
 * Request or a Refusal, cutting a byte stream into lines, and writing a board state as JSON. The
 * table-driven tests come in pairs, where the _data function fills rows and the function of the
 * same name runs once per row. Input is given as raw bytes, so that broken text can be tested too.
 * The tests share no state; those for splitting and for the state build their own LineSplitter or
 * BoardState.
 */
#include "Words.h"
#include "remote/RemoteProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace RemoteProtocol;

// Makes Command known to the meta-type system, through which QTest stores the values of the
// "command" column.
Q_DECLARE_METATYPE(RemoteProtocol::Command)

class TestRemoteProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void splitting_data();
    void splitting();
    void overlongLineIsDroppedWhole();
    void stateIsOneJsonLine();
};

// A row lists the whole expected Request, so it also pins the fields its command does not use:
// empty texts, false and 0.
void TestRemoteProtocol::accepted_data()
{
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
    // Route and section are compared as text. Turning them into numbers and back would make
    // "00012" into "12" and fail here.
    QTest::newRow("route keeps leading zeros")
        << QByteArray("route 00012 01") << Command::Route << "00012"
        << "01" << false << 0;
    QTest::newRow("route of one digit") << QByteArray("route 5 1") << Command::Route << "5"
                                        << "1" << false << 0;
    QTest::newRow("tape next") << QByteArray("tape next") << Command::TapeNext << ""
                               << "" << false << 0;
    QTest::newRow("tape back") << QByteArray("tape back") << Command::TapeBack << ""
                               << "" << false << 0;
    // Letter case is ignored in the second word as well as in the first.
    QTest::newRow("tape stop") << QByteArray("Tape STOP") << Command::TapeStop << ""
                               << "" << false << 0;
    QTest::newRow("clear on") << QByteArray("clear on") << Command::Clear << ""
                              << "" << true << 0;
    QTest::newRow("clear off") << QByteArray("clear off") << Command::Clear << ""
                               << "" << false << 0;
    QTest::newRow("night on") << QByteArray("night on") << Command::Night << ""
                              << "" << true << 0;
    // The backlight word becomes a number: off is 0, on1 is 1, on2 is 2. The on field stays false
    // even for on1, as it belongs to clear and night.
    QTest::newRow("backlight off") << QByteArray("backlight off") << Command::Backlight << ""
                                   << "" << false << 0;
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
    // Null when parse returned a Refusal; the failure text then carries its reason.
    const auto *r = std::get_if<Request>(&parsed);
    if (!r)
        QFAIL(qPrintable(QStringLiteral("refused: ") + std::get<Refusal>(parsed).reason));
    QTEST(r->command, "command");
    QTEST(r->route, "route");
    QTEST(r->section, "section");
    QTEST(r->on, "on");
    QTEST(r->backlight, "backlight");
}

// The reasons are compared word for word, so a changed wording in the parser has to be changed
// here too.
void TestRemoteProtocol::refused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");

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
    // Full-width digits count as digits for QChar::isDigit, so the parser has to test for ASCII
    // digits to refuse them.
    QTest::newRow("route full-width digits")
        << QString::fromUtf8("route １２ 1").toUtf8() << "route must be 1 to 5 digits";
    // The minus sign is refused as a character that is no digit, not as a number out of range.
    QTest::newRow("negative section")
        << QByteArray("route 12 -1") << "section must be 1 to 3 digits";
    QTest::newRow("section of four digits")
        << QByteArray("route 12 1000") << "section must be 1 to 3 digits";
    QTest::newRow("tape without a word") << QByteArray("tape") << "usage: tape next|back|stop";
    QTest::newRow("tape forward") << QByteArray("tape forward") << "usage: tape next|back|stop";
    QTest::newRow("clear maybe") << QByteArray("clear maybe") << "usage: clear on|off";
    QTest::newRow("night without a word") << QByteArray("night") << "usage: night on|off";
    QTest::newRow("backlight on3") << QByteArray("backlight on3") << "usage: backlight off|on1|on2";
    // The bytes 0xff and 0xfe cannot occur in UTF-8, so the good word before them does not save
    // the line.
    QTest::newRow("not UTF-8") << QByteArray("next\xff\xfe") << "not UTF-8 text";
    // The length is given because a QByteArray made from the bare literal would stop at the NUL
    // and hold a plain, valid "next".
    QTest::newRow("NUL byte") << QByteArray("next\0", 5) << "control character in line";
    QTest::newRow("escape sequence") << QByteArray("\x1b[2Jnext") << "control character in line";
    // parse keeps the limit itself, whether or not a LineSplitter has looked at the line before.
    QTest::newRow("longer than the limit") << QByteArray(MaxLineBytes + 1, 'a') << "line too long";
}

void TestRemoteProtocol::refused()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    const auto parsed = parse(line);
    const auto *refusal = std::get_if<Refusal>(&parsed);
    QVERIFY(refusal);
    QCOMPARE(refusal->reason, reason);
    // The error line is compared without a line end, so whoever sends it has to add one.
    QCOMPARE(errorLine(refusal->reason), QByteArray("error ") + reason.toUtf8());
}

void TestRemoteProtocol::splitting_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("two lines at once")
        << QList<QByteArray>{"next\nback\n"} << QList<QByteArray>{"next", "back"};
    // The first two chunks complete nothing, the third gives "next" and leaves "st" behind, and
    // the fourth turns that into "state".
    QTest::newRow("a line in pieces")
        << QList<QByteArray>{"ne", "x", "t\nst", "ate\n"} << QList<QByteArray>{"next", "state"};
    QTest::newRow("CR LF") << QList<QByteArray>{"next\r\n"} << QList<QByteArray>{"next"};
    QTest::newRow("unfinished line waits")
        << QList<QByteArray>{"next\nbac"} << QList<QByteArray>{"next"};
    QTest::newRow("empty line is a line") << QList<QByteArray>{"\n"} << QList<QByteArray>{""};
    // The CR is part of the line end and does not count towards the limit; otherwise this line
    // would be one byte too long.
    QTest::newRow("exactly the limit") << QList<QByteArray>{QByteArray(MaxLineBytes, 'x') + "\r\n"}
                                       << QList<QByteArray>{QByteArray(MaxLineBytes, 'x')};
}

void TestRemoteProtocol::splitting()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    // One splitter takes all chunks of a row, because the unfinished tail is kept inside it
    // between calls to feed.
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
    // The line end finishes the overlong line, which is reported now with its text dropped. The
    // "next" behind it in the same chunk must come out whole.
    const auto lines = s.feed(QByteArray("ext\nnext\n"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].tooLong);
    QVERIFY(lines[0].text.isEmpty());
    QVERIFY(!lines[1].tooLong);
    QCOMPARE(lines[1].text, QByteArray("next"));

    // One byte over the limit in one go is refused too.
    const auto one = s.feed(QByteArray(MaxLineBytes + 1, 'y') + '\n');
    // The same splitter is used again, so this also shows that it counts afresh after a refused
    // line.
    QCOMPARE(one.size(), 1);
    QVERIFY(one[0].tooLong);
}

void TestRemoteProtocol::stateIsOneJsonLine()
{
    BoardState st;
    st.route = QStringLiteral("12");
    st.section = 2;
    st.row = 3;
    // The quotation marks need escaping in JSON and the Japanese text must survive the UTF-8
    // encoding.
    st.stop = QStringLiteral("駅前\"通り\"");
    // The empty last fare must stay in the array as an empty text; leaving it out would shorten
    // the list.
    st.fares = words({"0", "22", "23", "24", "25", ""});
    st.tickets = words({"１", "２", "３", "４", "５", "６"});
    st.night = true;
    st.backlight = 2;
    st.ready = true;
    const QByteArray line = stateLine(st);
    // A line feed inside the JSON would make a client take one state for two lines.
    QVERIFY(!line.contains('\n'));
    QJsonParseError err;
    const QJsonObject o = QJsonDocument::fromJson(line, &err).object();
    QCOMPARE(err.error, QJsonParseError::NoError);
    QCOMPARE(o.value(u"route").toString(), QStringLiteral("12"));
    QCOMPARE(o.value(u"section").toInt(), 2);
    QCOMPARE(o.value(u"row").toInt(), 3);
    QCOMPARE(o.value(u"stop").toString(), st.stop);
    QCOMPARE(o.value(u"fares").toArray().toVariantList(),
             QVariant(words({"0", "22", "23", "24", "25", ""})).toList());
    QCOMPARE(o.value(u"tickets").toArray().at(0).toString(), QStringLiteral("１"));
    QCOMPARE(o.value(u"night").toBool(), true);
    QCOMPARE(o.value(u"clear").toBool(), false);
    // The number 2 is written as "on2", the same word the backlight command takes.
    QCOMPARE(o.value(u"backlight").toString(), QStringLiteral("on2"));
    QCOMPARE(o.value(u"ready").toBool(), true);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRemoteProtocol)
#include "tst_remoteprotocol.moc"
