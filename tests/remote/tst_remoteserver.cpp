#include "Hy3Fixture.h"
#include "SpeechFixtures.h"
#include "Words.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "remote/RemoteServer.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"
#include "widgets/ChimeiCtl_DX.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Hy3Fixture;

namespace {

// Twelve stops whose cell c at row e shows 10 * e + c.
QByteArray twelveStops()
{
    // At row 3, for example, cell 2 is 10 * 3 + 2 = 32, which stateReportsTheBoard later sees
    // doubled as 64.
    return numberedStops(12, QStringLiteral("停留所%1"), 10);
}

// A client in the test's own thread: lines arrive while the test waits for them.
class Client
{
public:
    // Success does not mean that the server has taken the client yet: the kernel completes a local
    // connection while it still waits in the listen queue. Tests that depend on clientCount wait
    // for that separately.
    bool connectTo(const QString &path)
    {
        m_socket.connectToServer(path);
        return m_socket.waitForConnected(3000);
    }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Hands the bytes to the kernel now instead of at the next turn of the event loop. What
        // does not fit stays in the socket's own buffer and goes out while events run.
        m_socket.flush();
    }
    void sendLine(const QByteArray &line) { send(line + '\n'); }
    // The next line, or a null array when none comes within the bound.
    QByteArray nextLine(int timeoutMs = 10000)
    {
        // The loop turns the event loop in slices of up to 20 ms, so the server can work and the
        // deadline is still checked. With a complete line already in the buffer it does not wait
        // at all.
        QDeadlineTimer deadline(timeoutMs);
        while (!m_buffer.contains('\n') && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_buffer += m_socket.readAll();
        }
        const qsizetype lf = m_buffer.indexOf('\n');
        if (lf < 0)
            return {};
        const QByteArray line = m_buffer.left(lf);
        // Removes the line and its LF but keeps what follows. If "ok\nok\n" came in one read, the
        // next call finds the second answer here.
        m_buffer.remove(0, lf + 1);
        return line;
    }
    // Fits only when no earlier line is outstanding: nextLine returns the oldest line, so a watch
    // report still in the buffer would be taken for the answer.
    QByteArray ask(const QByteArray &line)
    {
        sendLine(line);
        return nextLine();
    }
    QLocalSocket &socket() { return m_socket; }

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
};

// A client on a bare socket, for what Qt's socket never does: bytes that reach the server
// in pieces of our choosing, answers left unread, half a line and then the end.
class RawClient
{
public:
    ~RawClient() { close(); }
    bool connectTo(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The structure is zeroed, which supplies the NUL after the copied path.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return false;
        // Set after connect, so that connect itself gives a final result, while later reads return
        // at once with EAGAIN instead of blocking the thread the server needs.
        return ::fcntl(m_fd, F_SETFL, O_NONBLOCK) == 0;
    }
    // Writes what the socket takes now; the number of bytes taken.
    qsizetype trySend(const QByteArray &bytes)
    {
        // MSG_NOSIGNAL turns a write to a connection the server has ended into an error; without
        // it SIGPIPE would end the test program. Errors count as 0 bytes taken, so the caller
        // still holds everything it wanted to send.
        const ssize_t n =
            ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n < 0 ? 0 : qsizetype(n);
    }
    // Bytes sent that the server has not read yet.
    int unread() const
    {
        // A failed call gives -1, so it cannot pass for the 0 that callers wait for.
        int n = 0;
        return ::ioctl(m_fd, SIOCOUTQ, &n) == 0 ? n : -1;
    }
    // Bytes the server sent that this client has not read yet.
    int waiting() const
    {
        // Here too -1 stands for a failed call, which stays below the amount a caller waits for.
        int n = 0;
        return ::ioctl(m_fd, SIOCINQ, &n) == 0 ? n : -1;
    }
    // Reads what is there; false once the server has ended the connection.
    bool readAvailable()
    {
        char buffer[4096];
        for (;;) {
            // More than 0 is data, and reading goes on. Exactly 0 is the orderly end of the
            // connection. Below 0, an empty socket means "still open", and other errors count as
            // the end.
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                m_received.append(buffer, qsizetype(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Every line until the server ends the connection, or a null list past the bound.
    std::optional<QList<QByteArray>> linesToTheEnd(int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        // Reading and running events take turns, because the server needs the event loop to write
        // its remaining answers and to close.
        while (readAvailable()) {
            if (deadline.hasExpired())
                return std::nullopt;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Splitting "ok\n" gives "ok" and an empty piece, and the empty piece is dropped. Text
        // after the last LF would stay as a line of its own. Splitting nothing still gives one
        // empty piece, so last() has something to look at and the result becomes an empty list.
        QList<QByteArray> lines = m_received.split('\n');
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The server sees the end of the input, while answers can still come back on the other half of
    // the connection.
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }
    const QByteArray &received() const { return m_received; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the descriptor as gone. The destructor calls close again, and by then the same
        // number may belong to another open file.
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_received;
};

QJsonObject json(const QByteArray &line)
{
    // Text that is no JSON object gives an empty object, whose values read as 0, false or empty
    // text.
    return QJsonDocument::fromJson(line).object();
}

} // namespace

class TestRemoteServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commandsActAsTheirButtons_data();
    void commandsActAsTheirButtons();
    void stateReportsTheBoard();
    void tapeCommandsActAsTheirButtons();
    void disabledControlsRefuse_data();
    void disabledControlsRefuse();
    void badLinesChangeNothing_data();
    void badLinesChangeNothing();
    void oversizedLineThenGoodOne();
    void watchReportsEachStep();
    void manyClientsAtOnce();
    void tooManyClients();
    void watchersLeaveAPlaceForCommands();
    void watcherThatReadsNothingIsLetGo_data();
    void watcherThatReadsNothingIsLetGo();
    void socketIsOwnerOnly();
    void otherUsersAreRefused();
    void ctlBelievesOnlyItsOwnUser();
    void ctlFindsTheProgramWithoutXdgRuntimeDir();
    void staleSocketIsReplacedLiveOneKept();
    void linesInPiecesAcrossReads_data();
    void linesInPiecesAcrossReads();
    void clientThatReadsNothingIsDropped();
    void idleAndHalfLineClientsTimeOut();
    void newClientIsServedBetweenBusyOnes();
    void commandsWhileABoxIsOpenAnswerBusy();
    void peerThatLeaves_data();
    void peerThatLeaves();
    void shutdownEndsClientsAndRemovesItsSocket();
    void fileThatIsNoSocketIsKept();

private:
    void makeForm();
    // Runs one protocol line the way a user would, with the mouse on the panel.
    void byHand(const QString &line);
    // Reads the panel directly, without the socket, so it also works before a client exists.
    QByteArray snapshotState() const;

    QTemporaryDir m_dir;
    QTemporaryDir m_engineDir;
    // Declared before the server on purpose: members are destroyed in reverse order, so the server
    // goes first here too, as in cleanup.
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<RemoteServer> m_server;
    // Borrowed from m_form. makeForm replaces it together with the form, so a copy taken earlier
    // is not valid after that call.
    frmCtl *m_ctl = nullptr;
    QString m_socketPath;
    // The prompts of the message boxes shown so far, in order. The hook collects them, which lets
    // a test compare what two runs told the user.
    QStringList m_messages;
};

void TestRemoteServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    // Answers each message box with OK at once; a real box would wait for a user who is not there.
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_messages << call.prompt;
        return int(ApiLib::vbOK);
    });
    // The lamp test's three seconds pass at once.
    ApiLib::setSleepHook([](int) {});
    // The fare data behind "route 12" in the tests. There is no file for route 99, which is how
    // they reach the missing-file case. The QFile closes at the end of this function, so the data
    // is on disk before a test reads it.
    QFile f(m_dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(twelveStops());
    m_socketPath = m_dir.filePath(QStringLiteral("ctl.sock"));
    // Announcements for route 12: the first and third step the data with them.
    QFile tape(m_dir.filePath(QStringLiteral("12tp.csv")));
    QVERIFY(tape.open(QIODevice::WriteOnly));
    // Writes one row per announcement: the text in Shift-JIS, whether it steps the data, and a 1,
    // for example "一番目,1,1". The second has 0, so playing it leaves the row where it is.
    for (const auto &[text, step] :
         {std::pair{"一番目", 1}, std::pair{"二番目", 0}, std::pair{"三番目", 1}})
        tape.write(ApiLib::toSjis(QString::fromUtf8(text)) + ',' + QByteArray::number(step) +
                   ",1\r\n");
    tape.close();
    // Keeps the voice settings in the temporary folder as well.
    mdlM_Tape::setVoiceSettingsPath(m_dir.filePath(QStringLiteral("voice.ini")));
}

void TestRemoteServer::init()
{
    m_messages.clear();
    makeForm();
}

// Also called in the middle of tests, to start a second run from an untouched board or after
// changing the speech engine. The server goes before the form whose panel it works on. Clients
// connected to the old server lose their connection, so a test connects after this call.
void TestRemoteServer::makeForm()
{
    m_server.reset();
    m_form.reset();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    // Both data folders point at the files from initTestCase, so a reset of route 12 finds its
    // fares and its announcements.
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(m_dir.path());
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(m_dir.path());
    m_server = std::make_unique<RemoteServer>(*m_form->controlPanel());
    QString why;
    QVERIFY2(m_server->listen(m_socketPath, &why), qPrintable(why));
}

void TestRemoteServer::cleanup()
{
    m_server.reset();
    m_ctl = nullptr;
    m_form.reset();
    // The tape state and the engine source live outside the form, so they are reset by hand;
    // otherwise the engine of one test would still be there for the next.
    mdlM_Tape::TapeRelease();
    mdlM_Tape::setEngineSetupSource({});
}

// The counterpart of a remote command: it turns the same line into mouse clicks, so a test can run
// one script both ways. It expects well-formed lines with the words in lower case and separated by
// single blanks.
void TestRemoteServer::byHand(const QString &line)
{
    const QStringList w = line.split(u' ');
    // The click passes through the widget's own event handling, so a disabled button ignores it
    // just as it would for a user.
    const auto click = [](QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); };
    if (w[0] == u"route") {
        // Button 10 opens the route entry and button 11 the section entry, while buttons 0 to 9
        // are the digits. "route 12 2" clicks 10, 1, 2, 11, 2 and then Command1[1].
        click(m_ctl->CommandButton1[10]);
        for (QChar c : w[1])
            click(m_ctl->CommandButton1[std::size_t(c.digitValue())]);
        click(m_ctl->CommandButton1[11]);
        for (QChar c : w[2])
            click(m_ctl->CommandButton1[std::size_t(c.digitValue())]);
        click(m_ctl->Command1[1]);
    } else if (w[0] == u"tape") {
        click(w[1] == u"next" ? m_ctl->cmdTapeNext
                              : (w[1] == u"back" ? m_ctl->cmdTapeBack : m_ctl->cmdTapeStop));
    } else if (w[0] == u"next") {
        click(m_ctl->Command2[1]);
    } else if (w[0] == u"back") {
        click(m_ctl->Command2[0]);
    } else if (w[0] == u"clear") {
        // A click toggles the box, so it is made only when the box differs from the wanted state.
        // Clicking regardless would turn "clear on" into a release when the display is already
        // cleared.
        if (m_ctl->Check1->isChecked() != (w[1] == u"on"))
            click(m_ctl->Check1);
    } else if (w[0] == u"night") {
        if (m_ctl->Check2->isChecked() != (w[1] == u"on"))
            click(m_ctl->Check2);
    } else if (w[0] == u"backlight") {
        // The place of the word in the list is the index of the option button: off 0, on1 1, on2
        // 2.
        click(m_ctl->Option4[std::size_t(words({"off", "on1", "on2"}).indexOf(w[1]))]);
    } else {
        // Returns from byHand and marks the test as failed, so a mistyped script line cannot pass
        // as a step that did nothing.
        QFAIL(qPrintable(QStringLiteral("no hand action for ") + line));
    }
}

QByteArray TestRemoteServer::snapshotState() const
{
    // Built with the protocol's own stateLine, so the bytes can be compared directly with the
    // answer to "state".
    return RemoteProtocol::stateLine(m_form->controlPanel()->boardState());
}

// Each script runs twice in commandsActAsTheirButtons. A command used here therefore needs a
// branch in byHand.
void TestRemoteServer::commandsActAsTheirButtons_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::newRow("reset and steps") << words({"route 12 2", "next", "next", "back"});
    // From row 11 of 12 the first "next" reaches the last row, and the other two have nowhere to
    // go.
    QTest::newRow("steps stop at the last row")
        << words({"route 12 11", "next", "next", "next", "back"});
    QTest::newRow("back at the first row stays") << words({"route 12 1", "back", "next"});
    QTest::newRow("display clear and release")
        << words({"route 12 3", "clear on", "next", "clear off", "next"});
    QTest::newRow("late-night fares on the next row")
        << words({"route 12 1", "night on", "next", "night off", "back"});
    QTest::newRow("backlight") << words(
        {"backlight on1", "route 12 1", "backlight on2", "backlight off"});
    // There is no file for route 99, so this script also compares the message shown and how the
    // board goes on afterwards.
    QTest::newRow("missing route file") << words({"route 12 1", "route 99 1", "next"});
    // 500 is a well-formed section of three digits, but the data has twelve stops.
    QTest::newRow("section past the data") << words({"route 12 500", "next"});
}

void TestRemoteServer::commandsActAsTheirButtons()
{
    QFETCH(QStringList, script);

    // By hand first: what the board shows after each step, the whole window's picture
    // included (labels, backlight, strip, cells).
    QList<QByteArray> handStates;
    QList<QImage> handPictures;
    QStringList handMessages;
    for (const QString &line : script) {
        // The state and the picture are taken after each step, so a difference is found at the
        // step that causes it and not only at the end.
        byHand(line);
        handStates << snapshotState();
        handPictures << m_form->grab().toImage();
    }
    handMessages = m_messages;

    // The second run must start from the same untouched board. The prompts were copied above, and
    // the list is emptied after the new form is up, so it then holds what the remote commands
    // cause.
    makeForm();
    m_messages.clear();
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    for (int i = 0; i < script.size(); ++i) {
        const QByteArray answer = c.ask(script[i].toUtf8());
        // A refusal is allowed here, because a click on a disabled button does nothing either.
        // What counts is that board and picture match the run by hand after the step.
        const bool refused = answer.startsWith("error");
        QVERIFY2(answer == "ok" || refused, answer.constData());
        QCOMPARE(snapshotState(), handStates[i]);
        // grab draws the window into an image, and the comparison is exact to the pixel. It
        // catches differences on the window that the state text does not carry.
        QVERIFY2(m_form->grab().toImage() == handPictures[i], qPrintable(script[i]));
    }
    QCOMPARE(m_messages, handMessages);
}

void TestRemoteServer::stateReportsTheBoard()
{
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    // Before the first reset there is no data on the board, which the state reports as not ready
    // at row 0.
    QJsonObject before = json(c.ask("state"));
    QCOMPARE(before.value(u"ready").toBool(), false);
    QCOMPARE(before.value(u"row").toInt(), 0);

    QCOMPARE(c.ask("route 12 2"), QByteArray("ok"));
    QCOMPARE(c.ask("night on"), QByteArray("ok"));
    QCOMPARE(c.ask("next"), QByteArray("ok"));
    QCOMPARE(c.ask("backlight on2"), QByteArray("ok"));
    const QJsonObject s = json(c.ask("state"));
    QCOMPARE(s.value(u"route").toString(), QStringLiteral("12"));
    QCOMPARE(s.value(u"section").toInt(), 2);
    // The reset starts at the row of its section, 2, and one "next" moves it to 3.
    QCOMPARE(s.value(u"row").toInt(), 3);
    QCOMPARE(s.value(u"stop").toString(), QStringLiteral("停留所3"));
    // Late-night fares are doubled; the cell before the section holds 0, which the board
    // shows blank, and the state says what the board shows.
    QCOMPARE(s.value(u"fares").toVariant().toStringList(),
             (words({"", "64", "66", "68", "70", "72"})));
    // The tickets are checked against the form and then against a fixed text, as two empty lists
    // would also be equal.
    QCOMPARE(s.value(u"tickets").toVariant().toStringList(), m_form->ticketTexts());
    QCOMPARE(s.value(u"tickets").toVariant().toStringList().value(0), QStringLiteral("１"));
    QCOMPARE(s.value(u"night").toBool(), true);
    QCOMPARE(s.value(u"clear").toBool(), false);
    QCOMPARE(s.value(u"backlight").toString(), QStringLiteral("on2"));
    QCOMPARE(s.value(u"ready").toBool(), true);

    QCOMPARE(c.ask("clear on"), QByteArray("ok"));
    const QJsonObject cleared = json(c.ask("state"));
    QCOMPARE(cleared.value(u"clear").toBool(), true);
    // Clearing leaves six empty texts, not an empty list, so a client can rely on the number of
    // cells.
    QCOMPARE(cleared.value(u"fares").toVariant().toStringList(), QStringList(6, QString()));
}

void TestRemoteServer::tapeCommandsActAsTheirButtons()
{
    // A speech engine that answers at once, so that the tape buttons are in use.
    const QString engineDir = m_engineDir.path();
    const QByteArray answer = SoundFixtures::wav(SoundFixtures::level(6000, 300));
    // The lambda holds copies of the folder and the sound, because the source stays set after the
    // statement that installs it.
    mdlM_Tape::setEngineSetupSource([engineDir, answer] {
        return SpeechFixtures::makeEngine(QDir(engineDir), SpeechFixtures::Engine::Answers, answer);
    });
    // The form from init was built before this source was set, so a new one is needed; the check
    // on the tape frame confirms that the engine was taken up.
    makeForm();
    QVERIFY(m_ctl->grpM_Tape->isEnabled());
    // The first "tape next" plays an announcement marked to step the data, so the state after it
    // must differ from the state after the reset. Without that check, two runs in which the tape
    // did nothing would still agree.
    const QStringList script =
        words({"route 12 1", "tape next", "tape next", "tape next", "tape back", "tape stop"});
    QList<QByteArray> handStates;
    for (const QString &line : script) {
        byHand(line);
        handStates << snapshotState();
    }
    // The announcements that step the data moved it: the tape went through its buttons.
    QVERIFY(handStates[1] != handStates[0]);

    makeForm();
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    for (int i = 0; i < script.size(); ++i) {
        // Unlike in commandsActAsTheirButtons, a refusal fails here: with an engine present, each
        // of these buttons must be available.
        QCOMPARE(c.ask(script[i].toUtf8()), QByteArray("ok"));
        QCOMPARE(snapshotState(), handStates[i]);
    }
}

// The first two columns choose the preparation: whether a route is set, and whether the display is
// cleared after it. The line is then sent to a control that is disabled in that situation.
void TestRemoteServer::disabledControlsRefuse_data()
{
    QTest::addColumn<bool>("routeSet");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("next before a reset") << false << false << QByteArray("next");
    QTest::newRow("back before a reset") << false << false << QByteArray("back");
    QTest::newRow("clear before a reset") << false << false << QByteArray("clear on");
    QTest::newRow("next while cleared") << true << true << QByteArray("next");
    QTest::newRow("route while cleared") << true << true << QByteArray("route 12 1");
    QTest::newRow("tape without speech") << true << false << QByteArray("tape next");
    QTest::newRow("tape stop without speech") << true << false << QByteArray("tape stop");
}

void TestRemoteServer::disabledControlsRefuse()
{
    QFETCH(bool, routeSet);
    QFETCH(bool, cleared);
    QFETCH(QByteArray, line);
    // Comes before the client connects, since makeForm replaces the server along with the form.
    if (line.startsWith("tape")) {
        // No speech engine: the tape frame stays disabled.
        const QString missing = m_engineDir.filePath(QStringLiteral("no_open_jtalk"));
        mdlM_Tape::setEngineSetupSource([missing] {
            JTalkSetup setup;
            setup.program = missing;
            return setup;
        });
        makeForm();
    }
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    if (routeSet)
        QCOMPARE(c.ask("route 12 4"), QByteArray("ok"));
    if (cleared)
        QCOMPARE(c.ask("clear on"), QByteArray("ok"));
    if (line.startsWith("tape"))
        QVERIFY(!m_ctl->grpM_Tape->isEnabled());
    const QByteArray before = snapshotState();
    const QImage picture = m_form->grab().toImage();
    // The answer is the same for each disabled control. State and picture are compared afterwards
    // to show that the command did not run in spite of the refusal.
    QCOMPARE(c.ask(line), QByteArray("error not available now"));
    QCOMPARE(snapshotState(), before);
    QVERIFY(m_form->grab().toImage() == picture);
}

void TestRemoteServer::badLinesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("unknown") << QByteArray("jump");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("extra word") << QByteArray("next please");
    QTest::newRow("route without section") << QByteArray("route 12");
    QTest::newRow("route letters") << QByteArray("route ab 1");
    // Six words where route takes three. The line is refused as a whole, so the valid beginning
    // "route 12 1" does not run either.
    QTest::newRow("shell text") << QByteArray("route 12 1; rm -rf ~");
    QTest::newRow("bad switch word") << QByteArray("clear yes");
    QTest::newRow("not UTF-8") << QByteArray("back\xc3");
    // The explicit length of 9 keeps the NUL and the word behind it; the bare literal would end
    // after the first "next" and be a good command.
    QTest::newRow("NUL") << QByteArray("next\0next", 9);
    QTest::newRow("oversized") << QByteArray(4096, 'n');
}

void TestRemoteServer::badLinesChangeNothing()
{
    QFETCH(QByteArray, line);
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    // Row 4 has neighbours on both sides, so a "next" or "back" that ran by mistake would show as
    // 5 or 3.
    QCOMPARE(c.ask("route 12 4"), QByteArray("ok"));
    const QByteArray before = snapshotState();
    const QImage picture = m_form->grab().toImage();

    c.sendLine(line);
    const QByteArray answer = c.nextLine();
    // The wording is left open here; the exact reasons are checked in the protocol test.
    QVERIFY2(answer.startsWith("error "), answer.constData());
    // Exactly one answer: the next line is the state that follows.
    QCOMPARE(c.ask("state"), before);
    QVERIFY(m_form->grab().toImage() == picture);
}

void TestRemoteServer::oversizedLineThenGoodOne()
{
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    QCOMPARE(c.ask("route 12 4"), QByteArray("ok"));
    // A long line in pieces, its end together with a good command.
    for (int i = 0; i < 64; ++i)
        c.send(QByteArray(1024, 'x'));
    // The 64 pieces make 65536 bytes, and this "x" is the last byte of the same long line. The
    // first LF ends it, so "next" starts clean.
    c.send("x\nnext\n");
    // One error for the whole line. An error for each piece would put the answers out of step with
    // the commands, and the following "ok" would not be found.
    QCOMPARE(c.nextLine(), QByteArray("error line too long"));
    QCOMPARE(c.nextLine(), QByteArray("ok"));
    // The good command ran once, from row 4 to row 5.
    QCOMPARE(json(c.ask("state")).value(u"row").toInt(), 5);
}

void TestRemoteServer::watchReportsEachStep()
{
    Client watcher;
    QVERIFY(watcher.connectTo(m_socketPath));
    // "watch" is answered with the current state instead of "ok", so a watcher knows the board
    // before the first change.
    const QJsonObject first = json(watcher.ask("watch"));
    QCOMPARE(first.value(u"ready").toBool(), false);

    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 2"), QByteArray("ok"));
    QCOMPARE(driver.ask("next"), QByteArray("ok"));
    QCOMPARE(driver.ask("next"), QByteArray("ok"));
    QCOMPARE(driver.ask("back"), QByteArray("ok"));
    // A step by hand is reported the same way.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(driver.ask("backlight on1"), QByteArray("ok"));
    QCOMPARE(driver.ask("clear on"), QByteArray("ok"));

    QList<int> rows;
    QList<QJsonObject> lines;
    for (int i = 0; i < 7; ++i) {
        // The watcher has read nothing since its first state, so the reports queue up and arrive
        // here in the order of the changes.
        const QByteArray line = watcher.nextLine();
        QVERIFY2(!line.isEmpty(), qPrintable(QStringLiteral("watch line %1 missing").arg(i)));
        lines << json(line);
        rows << lines.last().value(u"row").toInt();
    }
    // One report per change: the reset to 2, two steps to 3 and 4, back to 3, the click to 4, then
    // backlight and clear, which leave the row at 4.
    QCOMPARE(rows, (QList<int>{2, 3, 4, 3, 4, 4, 4}));
    QCOMPARE(lines[1].value(u"stop").toString(), QStringLiteral("停留所3"));
    QCOMPARE(lines[5].value(u"backlight").toString(), QStringLiteral("on1"));
    QCOMPARE(lines[6].value(u"clear").toBool(), true);
    // A command that changes nothing reports nothing.
    QCOMPARE(driver.ask("state").isEmpty(), false);
    QCOMPARE(driver.ask("clear on"), QByteArray("ok"));
    // A short bound is enough, because nothing is expected: an empty result means that no report
    // came in that time.
    QVERIFY(watcher.nextLine(300).isEmpty());
}

void TestRemoteServer::manyClientsAtOnce()
{
    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 1"), QByteArray("ok"));

    // Ten steps from row 1 end at row 11, still inside the twelve stops. With more clients the
    // last row would swallow steps, and the count could no longer show that each command ran once.
    constexpr int N = 10;
    std::array<Client, N> clients;
    for (Client &c : clients)
        QVERIFY(c.connectTo(m_socketPath));
    // All send before any answer is read.
    for (Client &c : clients)
        c.sendLine("next");
    // Each client gets its own "ok", although the commands were queued together.
    for (Client &c : clients)
        QCOMPARE(c.nextLine(), QByteArray("ok"));
    QCOMPARE(json(driver.ask("state")).value(u"row").toInt(), 1 + N);
    for (Client &c : clients)
        c.sendLine("state");
    for (Client &c : clients)
        QCOMPARE(json(c.nextLine()).value(u"row").toInt(), 1 + N);
    // The driver is the one client more. All are still connected, so none was dropped for asking
    // at the same time.
    QTRY_COMPARE(m_server->clientCount(), N + 1);
}

void TestRemoteServer::tooManyClients()
{
    // Held by pointer, because a Client contains a QLocalSocket, which can be neither copied nor
    // moved.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < RemoteServer::MaxClients; ++i) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->connectTo(m_socketPath));
        // Let the server take each one, as a real client would find it.
        QTRY_COMPARE(m_server->clientCount(), i + 1);
    }
    QTRY_COMPARE(m_server->clientCount(), RemoteServer::MaxClients);
    Client extra;
    QVERIFY(extra.connectTo(m_socketPath));
    // The connection itself succeeds; the refusal is a line the server sends before it
    // disconnects, so the user of the client learns the reason.
    QCOMPARE(extra.nextLine(), QByteArray("error too many clients"));
    QTRY_VERIFY(extra.socket().state() == QLocalSocket::UnconnectedState);
    // The others still work, and a place that frees up can be taken.
    QCOMPARE(clients.front()->ask("state").left(1), QByteArray("{"));
    // Destroying the Client closes its socket. The wait below is needed because the place becomes
    // free only when the server has noticed that.
    clients.pop_back();
    QTRY_COMPARE(m_server->clientCount(), RemoteServer::MaxClients - 1);
    Client late;
    QVERIFY(late.connectTo(m_socketPath));
    QCOMPARE(late.ask("state").left(1), QByteArray("{"));
}

void TestRemoteServer::watchersLeaveAPlaceForCommands()
{
    // Every place but one taken by a watcher: the last place cannot watch but still takes
    // commands, and one more client is refused.
    std::vector<std::unique_ptr<Client>> watchers;
    for (int i = 0; i < RemoteServer::MaxClients - 1; ++i) {
        watchers.push_back(std::make_unique<Client>());
        QVERIFY(watchers.back()->connectTo(m_socketPath));
        QVERIFY(watchers.back()->ask("watch").startsWith('{'));
    }
    Client last;
    QVERIFY(last.connectTo(m_socketPath));
    QCOMPARE(last.ask("watch"), QByteArray("error too many watchers"));
    QCOMPARE(last.ask("route 12 1"), QByteArray("ok"));
    QCOMPARE(last.ask("next"), QByteArray("ok"));
    QTRY_COMPARE(m_server->clientCount(), RemoteServer::MaxClients);
    Client extra;
    QVERIFY(extra.connectTo(m_socketPath));
    QCOMPARE(extra.nextLine(), QByteArray("error too many clients"));
    // The watchers saw both changes.
    for (const auto &w : watchers) {
        QCOMPARE(json(w->nextLine()).value(u"row").toInt(), 1);
        QCOMPARE(json(w->nextLine()).value(u"row").toInt(), 2);
    }
    // A watcher that leaves frees a watcher's place.
    watchers.pop_back();
    QTRY_COMPARE(m_server->clientCount(), RemoteServer::MaxClients - 1);
    QVERIFY(last.ask("watch").startsWith('{'));
}

void TestRemoteServer::watcherThatReadsNothingIsLetGo_data()
{
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("boardChanges");
    QTest::addColumn<bool>("letGo");
    QTest::newRow("reads every line") << true << true << false;
    QTest::newRow("reads nothing while the board changes") << false << true << true;
    QTest::newRow("reads nothing more, nothing more to read") << false << false << false;
}

void TestRemoteServer::watcherThatReadsNothingIsLetGo()
{
    QFETCH(bool, reads);
    QFETCH(bool, boardChanges);
    QFETCH(bool, letGo);
    // Long enough that a loaded machine's pauses between reading and looking do not count.
    constexpr int TimeoutMs = 1000;
    m_server->setUnreadTimeout(TimeoutMs);
    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 1"), QByteArray("ok"));
    RawClient watcher;
    QVERIFY(watcher.connectTo(m_socketPath));
    QCOMPARE(watcher.trySend("watch\n"), qsizetype(6));
    QTRY_VERIFY(watcher.waiting() > 0);
    QVERIFY(watcher.readAvailable());

    // The board steps back and forth for several time-outs; the watcher's few lines fit in
    // its socket many times over, so only the time it has not read them can tell.
    QDeadlineTimer deadline(3 * TimeoutMs);
    bool back = false;
    while (!deadline.hasExpired() && m_server->clientCount() == 2) {
        if (boardChanges) {
            QCOMPARE(driver.ask(back ? "back" : "next"), QByteArray("ok"));
            back = !back;
        }
        if (reads)
            QVERIFY(watcher.readAvailable());
        // A step every eighth of the time-out: a few dozen lines in all.
        QTest::qWait(TimeoutMs / 8);
    }
    if (letGo) {
        QTRY_COMPARE(m_server->clientCount(), 1);
        // What was sent before still reaches it, then the end.
        const auto lines = watcher.linesToTheEnd();
        QVERIFY(lines);
        QVERIFY(!lines->isEmpty());
        QCOMPARE(json(lines->first()).value(u"row").toInt(), 1);
    } else {
        QCOMPARE(m_server->clientCount(), 2);
        QVERIFY(watcher.readAvailable());
        const QList<QByteArray> lines = watcher.received().trimmed().split('\n');
        QCOMPARE(json(lines.first()).value(u"row").toInt(), 1);
        if (boardChanges)
            QVERIFY(lines.size() > 2);
    }
    // The driver is no watcher and is never let go for what it has not read.
    QCOMPARE(driver.ask("next").isEmpty(), false);
}

void TestRemoteServer::socketIsOwnerOnly()
{
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(m_socketPath).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // The mask 077 covers the permission bits of group and others, none of which may be set.
    QCOMPARE(int(st.st_mode & 077), 0);
    QCOMPARE(st.st_uid, ::getuid());
}

// Checks that the server goes by who is connecting, and not by file permissions alone. The tool is
// started as user 65534 against the socket of the running server.
void TestRemoteServer::otherUsersAreRefused()
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::getuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv to connect as another user");
    // Open the way on purpose: the peer's credentials must still keep another user out.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    // Folder and socket are opened so that the connection gets through. With the normal
    // permissions the file system would stop it, and the server's own check would not be tested.
    QCOMPARE(::chmod(QFile::encodeName(m_socketPath).constData(), 0777), 0);
    QProcess other;
    other.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral(MIRASEL_CTL),
                          QStringLiteral("--socket"), m_socketPath, QStringLiteral("state")});
    QVERIFY(other.waitForStarted(5000));
    // The server answers only while events run, so the wait runs them.
    QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 40000);
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
    // Connected, and got no answer.
    QCOMPARE(other.exitCode(), 2);
    // Nothing on standard output means that the state did not reach the other user.
    QVERIFY(other.readAllStandardOutput().isEmpty());
    // The owner still gets answers.
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    QCOMPARE(c.ask("state").left(1), QByteArray("{"));
}

void TestRemoteServer::ctlBelievesOnlyItsOwnUser()
{
    if (::getuid() != 0)
        QSKIP("needs root to listen as another user");
    // Another user listens first at a path the user's tool is pointed to and would answer
    // anything; the tool must not send the command nor print the made-up answer.
    const QString open = m_dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(open));
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    // Worked out before the fork, so that the child only has to copy finished bytes.
    const QByteArray path = QFile::encodeName(open + QStringLiteral("/mirasel.sock"));
    // The child reports through this pipe: "L" once it listens, then "R" if bytes of a command
    // arrived or "-" if the peer closed without sending.
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group.
    if (child == 0) {
        // Only plain system calls from here on.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            ::chmod(path.constData(), 0777) != 0 || ::listen(fd, 4) != 0)
            ::_exit(4);
        static_cast<void>(::write(report[1], "L", 1));
        const int peer = ::accept(fd, nullptr, nullptr);
        char got[64];
        // Returns 0 when the tool closes without sending, which is the result wanted here.
        const ssize_t n = ::read(peer, got, sizeof got);
        static_cast<void>(::write(peer, "ok\n", 3));
        static_cast<void>(::write(report[1], n > 0 ? "R" : "-", 1));
        ::_exit(0);
    }
    ::close(report[1]);
    char listening = 0;
    // Waits until the child is listening, so the tool cannot come too early. The parent has closed
    // its own writing end, so if the child fails before this point the read ends with 0 instead of
    // hanging.
    QCOMPARE(::read(report[0], &listening, 1), ssize_t(1));
    QProcess ctl;
    ctl.start(QStringLiteral(MIRASEL_CTL),
              {QStringLiteral("--socket"), QFile::decodeName(path), QStringLiteral("next")});
    // Waiting without the event loop is fine here, since the tool talks to the child process and
    // not to the server in this thread.
    QVERIFY(ctl.waitForFinished(20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    char read = 0;
    // The child has ended by now and the pipe has no writer left, so this returns at once: a byte
    // if one was written, or 0.
    const ssize_t reported = ::read(report[0], &read, 1);
    ::close(report[0]);
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
    QCOMPARE(ctl.exitCode(), 2);
    QCOMPARE(ctl.readAllStandardOutput(), QByteArray());
    // The tool must name the reason, so that its failure is not taken for a program that is not
    // running.
    QVERIFY(ctl.readAllStandardError().contains("not this user's"));
    QVERIFY2(reported <= 0 || read != 'R', "the command reached the other user");
}

void TestRemoteServer::ctlFindsTheProgramWithoutXdgRuntimeDir()
{
    // No session folder: program and tool meet in the user's own folder under the temporary
    // folder, and neither says a word about the missing variable.
    const QByteArray savedXdg = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QString tmp = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    QString why;
    // Worked out while the changed variables are in force, since the path depends on them.
    const QString path = RemoteServer::defaultSocketPath(&why);
    // Works on the same panel as m_server but listens at another path, so both can run side by
    // side.
    RemoteServer second(*m_form->controlPanel());
    const bool listening = second.listen(path, &why);
    QProcess ctl;
    ctl.start(QStringLiteral(MIRASEL_CTL), {QStringLiteral("state")});
    // A process gets its environment when it starts, so the wait makes sure the tool has the
    // changed one before it is put back.
    const bool started = ctl.waitForStarted(5000);
    // Restored before the first check that can fail: a failed check returns from the function and
    // would leave the changed variables to later tests.
    qputenv("XDG_RUNTIME_DIR", savedXdg);
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    QVERIFY2(listening, qPrintable(why));
    QVERIFY(started);
    // With user number 1000, for example, the socket lies in the folder mirasel-1000 under the
    // temporary folder.
    QCOMPARE(QFileInfo(path).absolutePath(),
             QStringLiteral("%1/mirasel-%2").arg(tmp).arg(qulonglong(::getuid())));
    // Runs events while waiting, because the server the tool is asking lives in this thread.
    QTRY_VERIFY_WITH_TIMEOUT(ctl.state() == QProcess::NotRunning, 20000);
    QCOMPARE(ctl.readAllStandardError(), QByteArray());
    QCOMPARE(ctl.exitCode(), 0);
    QVERIFY(ctl.readAllStandardOutput().startsWith("{"));
}

void TestRemoteServer::staleSocketIsReplacedLiveOneKept()
{
    // A second program at the same place finds the first one answering.
    RemoteServer second(*m_form->controlPanel());
    QString why;
    // The refusal must also leave the first server's socket file in place, which the client below
    // confirms by connecting.
    QVERIFY(!second.listen(m_socketPath, &why));
    QVERIFY2(why.contains(u"already answers"), qPrintable(why));
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    QCOMPARE(c.ask("state").left(1), QByteArray("{"));

    // A socket file that nobody answers any more (a run that ended hard) is taken over.
    const QString stalePath = m_dir.filePath(QStringLiteral("stale.sock"));
    {
        QLocalServer old;
        QVERIFY(old.listen(stalePath));
    }
    if (!QFileInfo::exists(stalePath)) {
        // Qt removed it on close: leave a dead socket file the hard way.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(stalePath);
        std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
        // bind creates the file, and closing the descriptor does not remove it. What is left is a
        // socket file that refuses connections.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(stalePath));
    RemoteServer third(*m_form->controlPanel());
    // Unlike the live socket above, this one must not keep the program from starting.
    QVERIFY2(third.listen(stalePath, &why), qPrintable(why));
    Client d;
    QVERIFY(d.connectTo(stalePath));
    QCOMPARE(d.ask("state").left(1), QByteArray("{"));
}

// Each row starts at row 4, set by the driver. The last column tells from the board which commands
// ran.
void TestRemoteServer::linesInPiecesAcrossReads_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<int>("row");
    QTest::newRow("byte by byte") << QList<QByteArray>{"n", "e", "x", "t", "\n"}
                                  << QList<QByteArray>{"ok"} << 5;
    // The first read ends between CR and LF. The CR must neither end the line nor become part of
    // the command.
    QTest::newRow("CR apart from its LF")
        << QList<QByteArray>{"next\r", "\n"} << QList<QByteArray>{"ok"} << 5;
    // Runs next, next and back: 4 to 5, 6 and back to 5.
    QTest::newRow("cut inside the second line") << QList<QByteArray>{"next\nne", "xt\nba", "ck\n"}
                                                << QList<QByteArray>{"ok", "ok", "ok"} << 5;
    // The 400 bytes arrive in two reads and are refused once; "back" then moves the row from 4 to
    // 3.
    QTest::newRow("too long in pieces, then a good line")
        << QList<QByteArray>{QByteArray(200, 'x'), QByteArray(200, 'x'), "\nback\n"}
        << QList<QByteArray>{"error line too long", "ok"} << 3;
}

void TestRemoteServer::linesInPiecesAcrossReads()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, row);
    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 4"), QByteArray("ok"));

    RawClient c;
    QVERIFY(c.connectTo(m_socketPath));
    for (const QByteArray &piece : pieces) {
        QCOMPARE(c.trySend(piece), piece.size());
        // Each piece is read on its own before the next is sent.
        QTRY_COMPARE_WITH_TIMEOUT(c.unread(), 0, 10000);
    }
    // The end of the input lets the server finish this client and close, without which
    // linesToTheEnd would run into its bound.
    c.shutdownWrite();
    const auto lines = c.linesToTheEnd();
    QVERIFY(lines);
    QCOMPARE(lines->size(), answers.size());
    // Compares the beginnings of the lines; the number of lines was checked before, so an extra
    // answer is found as well.
    for (int i = 0; i < answers.size(); ++i)
        QVERIFY2(lines->at(i).startsWith(answers[i]), lines->at(i).constData());
    QCOMPARE(json(driver.ask("state")).value(u"row").toInt(), row);
}

// Checks who is let go for being silent. A client with nothing sent and one with half a line are
// dropped, while a watcher and one that keeps asking stay.
void TestRemoteServer::idleAndHalfLineClientsTimeOut()
{
    m_server->setIdleTimeout(400);
    RawClient idle, half, watcher, busy;
    for (RawClient *c : {&idle, &half, &watcher, &busy})
        QVERIFY(c->connectTo(m_socketPath));
    QTRY_COMPARE(m_server->clientCount(), 4);
    QCOMPARE(half.trySend("sta"), qsizetype(3));
    // A watcher is silent by nature, as it waits for reports, so it must not count as idle.
    QCOMPARE(watcher.trySend("watch\n"), qsizetype(6));
    // The busy one keeps asking; the idle ones are told and let go.
    QDeadlineTimer deadline(30000);
    while (m_server->clientCount() > 2 && !deadline.hasExpired()) {
        // Keeps this client active. Its answers are read in the same loop so that they do not pile
        // up in the socket.
        busy.trySend("state\n");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QVERIFY(busy.readAvailable());
    }
    QCOMPARE(m_server->clientCount(), 2);
    for (RawClient *c : {&idle, &half}) {
        const auto lines = c->linesToTheEnd();
        QVERIFY(lines);
        // The half line "sta" gets no answer of its own; the timeout is the one thing either
        // client is told.
        QCOMPARE(*lines, QList<QByteArray>{"error timed out"});
    }
    QVERIFY(watcher.readAvailable());
    QVERIFY(busy.readAvailable());

    // Connections left idle cannot keep every place taken for good.
    std::vector<std::unique_ptr<RawClient>> crowd;
    while (m_server->clientCount() < RemoteServer::MaxClients) {
        crowd.push_back(std::make_unique<RawClient>());
        QVERIFY(crowd.back()->connectTo(m_socketPath));
        // The 2 are the watcher and the busy client from above. Waiting after each connection
        // keeps the count exact and ends the loop at the limit.
        QTRY_COMPARE(m_server->clientCount(), int(crowd.size()) + 2);
    }
    // At most 2 and not exactly 2, because the busy client no longer asks and may time out as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->clientCount() <= 2, 30000);
    Client late;
    QVERIFY(late.connectTo(m_socketPath));
    QCOMPARE(late.ask("state").left(1), QByteArray("{"));
}

void TestRemoteServer::newClientIsServedBetweenBusyOnes()
{
    // Twenty clients each with a full queue of lines; a new client's question is answered
    // after a turn of the others, not after all of their lines.
    constexpr int Busy = 20;
    std::array<RawClient, Busy> busy;
    for (RawClient &c : busy)
        QVERIFY(c.connectTo(m_socketPath));
    QTRY_COMPARE(m_server->clientCount(), Busy);
    // As many lines as the server queues for one client, so each busy client can fill its queue.
    const QByteArray lines = QByteArray("state\n").repeated(RemoteServer::MaxQueuedLines);
    // The whole block must fit into the socket at once, because a part left out would mean fewer
    // lines than the count below assumes.
    for (RawClient &c : busy)
        QCOMPARE(c.trySend(lines), lines.size());
    // Let the server take some of them in, and start on them.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Client fresh;
    QVERIFY(fresh.connectTo(m_socketPath));
    const QByteArray answer = fresh.ask("state");
    QVERIFY(answer.startsWith('{'));
    qsizetype answered = 0;
    for (RawClient &c : busy) {
        // Reads without running events, so the count shows what had been answered by the time the
        // new client got its line.
        c.readAvailable();
        answered += c.received().count('\n');
    }
    // Half of the lines is a generous bound: if the server worked off the queues first, nearly the
    // full number would be answered.
    QVERIFY2(answered < Busy * RemoteServer::MaxQueuedLines / 2,
             qPrintable(QString::number(answered)));
}

void TestRemoteServer::commandsWhileABoxIsOpenAnswerBusy()
{
    // A reset whose fare file is missing shows a message box; while it waits for the user,
    // other clients' commands are refused at once and their questions still answered.
    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 1"), QByteArray("ok"));
    const QByteArray before = snapshotState();
    Client other;
    QVERIFY(other.connectTo(m_socketPath));
    QTRY_COMPARE(m_server->clientCount(), 2);
    QByteArray duringNext, duringState, duringBox;
    // Replaces the usual hook, which returns at once. This one captures local variables by
    // reference, so the usual hook is put back before the function ends.
    ApiLib::setMsgBoxHook([&](const ApiLib::MsgBoxCall &call) {
        m_messages << call.prompt;
        QDialog box;
        // Makes an application-modal window present while the other client asks, as a real message
        // box would.
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        // Runs the event loop inside the driver's unfinished reset, so the server has to handle a
        // second client while the first command is still being carried out.
        duringNext = other.ask("next");
        duringState = other.ask("state");
        duringBox = snapshotState();
        return int(ApiLib::vbOK);
    });
    driver.sendLine("route 99 1");
    const QByteArray routeAnswer = driver.nextLine();
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_messages << call.prompt;
        return int(ApiLib::vbOK);
    });
    QVERIFY(!m_messages.isEmpty());
    QCOMPARE(duringNext, QByteArray("error busy"));
    QVERIFY(duringState.startsWith('{'));
    QCOMPARE(json(duringState).value(u"row").toInt(), json(before).value(u"row").toInt());
    QCOMPARE(json(duringBox).value(u"row").toInt(), json(before).value(u"row").toInt());
    // The driver gets its answer after the box has closed. Its content is left open; what matters
    // is that it is not lost.
    QVERIFY(!routeAnswer.isNull());
    // Once the box is gone, commands run again.
    QCOMPARE(other.ask("next"), QByteArray("ok"));
}

void TestRemoteServer::clientThatReadsNothingIsDropped()
{
    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 1"), QByteArray("ok"));
    RawClient stuck;
    QVERIFY(stuck.connectTo(m_socketPath));
    QTRY_COMPARE(m_server->clientCount(), 2);

    // The stuck client watches, asks and asks, and reads none of the answers.
    QByteArray toSend = "watch\n";
    bool askedBetween = false;
    QDeadlineTimer deadline(30000);
    while (m_server->clientCount() == 2 && !deadline.hasExpired()) {
        if (toSend.isEmpty())
            toSend = QByteArray("state\n").repeated(100);
        // Takes off only what the socket accepted, so a line cut by a full buffer goes on where it
        // stopped. New lines are added only when the rest has gone out.
        toSend.remove(0, stuck.trySend(toSend));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Once its answers pile up in the socket (which holds about 33 KiB of them here:
        // the kernel counts each short line at several times its length), the board and
        // the other client go on.
        if (!askedBetween && stuck.waiting() > 8 * 1024) {
            // Set before the questions, so the driver's step is made once and the row can be
            // compared with exactly 2.
            askedBetween = true;
            QCOMPARE(driver.ask("next"), QByteArray("ok"));
            QCOMPARE(json(driver.ask("state")).value(u"row").toInt(), 2);
        }
    }
    // Without this the test could pass although the driver was never tried while answers were
    // piling up.
    QVERIFY(askedBetween);
    QCOMPARE(m_server->clientCount(), 1);
    // It got answers up to the point where it was dropped, then the end.
    const auto lines = stuck.linesToTheEnd();
    QVERIFY(lines);
    // Shows that the client was served for a good while before it was dropped, and not turned away
    // at the first unread answer.
    QVERIFY(lines->size() > 100);
    QCOMPARE(json(lines->first()).value(u"row").toInt(), 1);
    QCOMPARE(driver.ask("back"), QByteArray("ok"));
}

// In each row exactly one "next" is complete, so the board must go from 4 to 5 in all of them,
// whichever way the client leaves.
void TestRemoteServer::peerThatLeaves_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("halfClose");
    QTest::addColumn<QList<QByteArray>>("answers");
    // Every complete line runs; the cut one does not.
    QTest::newRow("closed after a line and a half")
        << QByteArray("next\nba") << false << QList<QByteArray>{};
    QTest::newRow("closed after a line") << QByteArray("next\n") << false << QList<QByteArray>{};
    // The state answer is compared by its opening brace, as answers are matched by their
    // beginning.
    QTest::newRow("half-closed, still answered")
        << QByteArray("next\nstate\n") << true << QList<QByteArray>{"ok", "{"};
    QTest::newRow("half-closed after a line and a half")
        << QByteArray("next\nba") << true << QList<QByteArray>{"ok"};
}

void TestRemoteServer::peerThatLeaves()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, halfClose);
    QFETCH(QList<QByteArray>, answers);
    Client driver;
    QVERIFY(driver.connectTo(m_socketPath));
    QCOMPARE(driver.ask("route 12 4"), QByteArray("ok"));

    RawClient c;
    QVERIFY(c.connectTo(m_socketPath));
    // Waits until the server has taken this client in, so that the later count of 1 means it has
    // left and not that it has yet to arrive.
    QTRY_COMPARE(m_server->clientCount(), 2);
    QCOMPARE(c.trySend(bytes), bytes.size());
    if (halfClose) {
        c.shutdownWrite();
        const auto lines = c.linesToTheEnd();
        QVERIFY(lines);
        QCOMPARE(lines->size(), answers.size());
        for (int i = 0; i < answers.size(); ++i)
            QVERIFY2(lines->at(i).startsWith(answers[i]), lines->at(i).constData());
    } else {
        // Closes both directions at once, with no one left to read the "ok". The complete line
        // must run all the same, as the row checked at the end shows.
        c.close();
    }
    QTRY_COMPARE(m_server->clientCount(), 1);
    QCOMPARE(json(driver.ask("state")).value(u"row").toInt(), 5);
}

void TestRemoteServer::shutdownEndsClientsAndRemovesItsSocket()
{
    Client watcher;
    QVERIFY(watcher.connectTo(m_socketPath));
    QCOMPARE(json(watcher.ask("watch")).value(u"ready").toBool(), false);
    Client idle;
    QVERIFY(idle.connectTo(m_socketPath));
    QTRY_COMPARE(m_server->clientCount(), 2);
    // Destroying the server must end the connections; the clients notice it while the following
    // waits run events.
    m_server.reset();
    QTRY_VERIFY(watcher.socket().state() == QLocalSocket::UnconnectedState);
    QTRY_VERIFY(idle.socket().state() == QLocalSocket::UnconnectedState);
    QVERIFY(!QFileInfo::exists(m_socketPath));

    // A program that ends after another took its place leaves the other's socket alone.
    auto first = std::make_unique<RemoteServer>(*m_form->controlPanel());
    QString why;
    QVERIFY2(first->listen(m_socketPath, &why), qPrintable(why));
    // Takes away the file but not the first server, which goes on listening without a name. That
    // frees the path for a second server while the first still exists.
    QVERIFY(QFile::remove(m_socketPath));
    RemoteServer second(*m_form->controlPanel());
    QVERIFY2(second.listen(m_socketPath, &why), qPrintable(why));
    // The first server must see that the file at its path is no longer its own; removing it by
    // name would cut the second server off from new clients.
    first.reset();
    QVERIFY(QFileInfo::exists(m_socketPath));
    Client c;
    QVERIFY(c.connectTo(m_socketPath));
    QCOMPARE(c.ask("state").left(1), QByteArray("{"));
}

void TestRemoteServer::fileThatIsNoSocketIsKept()
{
    const QString path = m_dir.filePath(QStringLiteral("notes.sock"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    RemoteServer server(*m_form->controlPanel());
    QString why;
    // Only a dead socket may be replaced. An ordinary file at the path makes listen fail, and its
    // content is compared afterwards to show that it was not touched.
    QVERIFY(!server.listen(path, &why));
    QVERIFY2(why.contains(u"not a socket"), qPrintable(why));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

// Runs on a full QApplication, since the tests build widgets, click on them and draw them into
// images.
QTEST_MAIN(TestRemoteServer)
#include "tst_remoteserver.moc"
