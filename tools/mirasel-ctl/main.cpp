// mirasel-ctl: sends one remote-control command to a running ミラセル and prints the answer.
//
//   mirasel-ctl [--socket PATH] COMMAND [ARGUMENT...]
//
// The words are joined by blanks into one line (docs/remote-control.md). The exit status is
// 0 for an answer, 1 for an error answer and 2 when no answer came (or what answered is
// another user's). "watch" prints a line at every change until the program ends or the tool
// is interrupted.
#include "base/RuntimeFolder.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QStringList>

#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A reset holds the panel for its three-second lamp test before it answers.
constexpr int AnswerTimeoutMs = 30000;
constexpr int ConnectTimeoutMs = 3000;

QString defaultSocket(QString *why)
{
    const QString dir = RuntimeFolder::path(false, why);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/mirasel.sock");
}

// Whoever listens at the path must be this user: another one could have put a socket there
// to read the commands and make up the answers.
bool serverIsOwnUser(const QLocalSocket &socket, uid_t &uid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    uid = cred.uid;
    return cred.uid == ::getuid();
}

constexpr char Usage[] = "Usage: mirasel-ctl [--socket PATH] COMMAND [ARGUMENT...]\n";

int usage()
{
    std::fputs(Usage, stderr);
    std::fputs("Try 'mirasel-ctl --help' for the commands.\n", stderr);
    return 2;
}

// Answered without a program to talk to: --help and --version never reach the socket.
int help()
{
    std::fputs(Usage, stdout);
    std::fputs("Sends one remote-control command to a running ミラセル and prints its answer.\n"
               "\n"
               "Options:\n"
               "  -h, --help       Displays this help.\n"
               "  -v, --version    Displays version information.\n"
               "  --socket <path>  The program's socket (default: mirasel.sock in the runtime\n"
               "                   folder, $XDG_RUNTIME_DIR).\n"
               "\n"
               "Commands:\n"
               "  route R S           choose route R, section S and reset\n"
               "  next                step one stop forward\n"
               "  back                step one stop back\n"
               "  tape next|back|stop\n"
               "                      speak the next or the previous announcement, or stop\n"
               "  clear on|off        blank the board or bring it back\n"
               "  night on|off        the late-night fare switch\n"
               "  backlight off|on1|on2\n"
               "                      the panel's backlight\n"
               "  state               print the board's state\n"
               "  watch               print a line at every change until the program ends\n"
               "\n"
               "Exit status: 0 for an answer, 1 for an error answer, 2 when no answer came.\n"
               "The line protocol is described in " MIRASEL_DOCDIR "/docs/remote-control.md.\n",
               stdout);
    return 0;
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
    QString socketPath;
    if (!args.isEmpty() && args.first() == u"--socket") {
        if (args.size() < 2)
            return usage();
        socketPath = args.at(1);
        args = args.mid(2);
    }
    if (!args.isEmpty() && (args.first() == u"--help" || args.first() == u"-h"))
        return help();
    if (!args.isEmpty() && (args.first() == u"--version" || args.first() == u"-v")) {
        std::fputs("mirasel-ctl " MIRASEL_VERSION "\n", stdout);
        return 0;
    }
    if (args.isEmpty())
        return usage();
    // No command starts with a dash: an unknown option is refused here, never sent.
    if (args.first().startsWith(u'-')) {
        std::fprintf(stderr, "mirasel-ctl: unknown option %s\n", qPrintable(args.first()));
        return usage();
    }
    if (socketPath.isEmpty()) {
        QString why;
        socketPath = defaultSocket(&why);
        if (socketPath.isEmpty()) {
            std::fprintf(stderr, "mirasel-ctl: no ミラセル answers (%s)\n", qPrintable(why));
            return 2;
        }
    }

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        std::fprintf(stderr, "mirasel-ctl: no ミラセル answers at %s (%s)\n",
                     qPrintable(socketPath), qPrintable(socket.errorString()));
        return 2;
    }
    if (uid_t uid = 0; !serverIsOwnUser(socket, uid)) {
        std::fprintf(stderr,
                     "mirasel-ctl: what answers at %s is not this user's (user id %u); "
                     "nothing sent\n",
                     qPrintable(socketPath), unsigned(uid));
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
