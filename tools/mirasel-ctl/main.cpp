// mirasel-ctl: sends one remote-control command to a running ミラセル and prints the answer.
//
//   mirasel-ctl [--socket PATH] COMMAND [ARGUMENT...]
//
// The words are joined by blanks into one line (docs/remote-control.md). The exit status is
// 0 for an answer, 1 for an error answer and 2 when no answer came. "watch" prints a line at
// every change until the program ends or the tool is interrupted.
#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

namespace {

// A reset holds the panel for its three-second lamp test before it answers.
constexpr int AnswerTimeoutMs = 30000;
constexpr int ConnectTimeoutMs = 3000;

QString defaultSocket()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/mirasel.sock");
}

int usage()
{
    std::fputs("usage: mirasel-ctl [--socket PATH] COMMAND [ARGUMENT...]\n"
               "commands: route R S | next | back | tape next|back|stop | clear on|off |\n"
               "          night on|off | backlight off|on1|on2 | state | watch\n",
               stderr);
    return 2;
}

void print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString socketPath = defaultSocket();
    if (!args.isEmpty() && args.first() == u"--socket") {
        if (args.size() < 2)
            return usage();
        socketPath = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h")
        return usage();

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        std::fprintf(stderr, "mirasel-ctl: no ミラセル answers at %s (%s)\n",
                     qPrintable(socketPath), qPrintable(socket.errorString()));
        return 2;
    }
    socket.write(args.join(u' ').toUtf8() + '\n');
    socket.flush();

    const bool watch = args.size() == 1 && args.first().compare(u"watch", Qt::CaseInsensitive) == 0;
    int status = 2;
    QByteArray buffer;
    for (;;) {
        while (!buffer.contains('\n')) {
            if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
                return status;
            if (!socket.waitForReadyRead(watch ? -1 : AnswerTimeoutMs)) {
                if (!watch || socket.state() != QLocalSocket::ConnectedState) {
                    if (status == 2)
                        std::fputs("mirasel-ctl: no answer\n", stderr);
                    return status;
                }
            }
            buffer += socket.readAll();
        }
        const qsizetype lf = buffer.indexOf('\n');
        const QByteArray line = buffer.left(lf);
        buffer.remove(0, lf + 1);
        print(line);
        status = line.startsWith("error") ? 1 : 0;
        if (!watch || status == 1)
            return status;
    }
}
