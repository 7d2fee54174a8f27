// Start-up cost of ミラセル next to the least a Japanese Qt interface costs, in one run on
// one machine: the program (with the sample settings, from the sample folder), a bare
// frameless window with one Japanese label in IPAGothic, and the floor for the program's
// own windows (the same widget classes in the same counts, one font, no style sheets; see
// anchor.cpp), started in turn under an X server of the benchmark's own. Each start is timed
// from exec until every window of the program is mapped (wall, and the CPU of all its threads
// by then) and until each has had its first complete frame drawn (painted); then it gets
// SIGTERM and the time to its reaping is the exit, reported apart from the start. Then the
// same with 3 s of idling, in which the program renders the MIDI files its settings name:
// with no render kept (cold) and with the renders the start before kept (warm), in a cache
// folder (XDG_CACHE_HOME) of the benchmark's own. Then how quiet the program stays (wake-ups
// per second before and after a sound), which shared libraries it maps, and, in this process,
// what the sound output costs on the user-interface thread.
//
// startup_bench [runs per program, default 15] [--starts] [--program=FILE]
//   --starts        only the interleaved starts
//   --program=FILE  another build of mirasel in place of this one
//   --against=FILE  a second build started in the same rotation, e.g. the one before a change
// startup_bench --sound   (only the in-process sound figures)

#include "BenchOnset.h"
#include "base/ApiLib.h"
#include "sound/MidiRenderer.h"
#include "sound/SoundOutput.h"
#include "sound/mdlSndAPI.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// An X server of our own, so that nothing else draws or maps while we measure.
struct XServer
{
    pid_t pid = -1;
    std::string display;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        size_t got = 0;
        while (got < sizeof buf - 1) {
            const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
            if (n <= 0)
                break;
            got += size_t(n);
            if (std::memchr(buf, '\n', got))
                break;
        }
        close(fds[0]);
        const int number = std::atoi(buf);
        if (got == 0 || (number == 0 && buf[0] != '0'))
            return false;
        // Built apart and moved in: GCC 12 warns falsely (-Wrestrict) on assigning here.
        std::string name(":");
        name += std::to_string(number);
        display = std::move(name);
        return true;
    }

    ~XServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Watches the server for top-level windows being created, mapped and first drawn to.
class WindowWatch
{
public:
    bool connect(const std::string &display)
    {
        m_conn = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present)
            return false;
        m_damageEvent = damage->first_event;
        free(xcb_damage_query_version_reply(
            m_conn, xcb_damage_query_version(m_conn, XCB_DAMAGE_MAJOR_VERSION, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
        return true;
    }

    ~WindowWatch()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    // Forgets every window seen so far; the next child's windows are all new.
    void reset()
    {
        sync();
        drain(0);
        m_windows.clear();
    }

    int shownCount() const
    {
        return int(std::count_if(m_windows.begin(), m_windows.end(),
                                 [](const auto &w) { return w.second.mapped && w.second.drawn; }));
    }
    int paintedCount() const
    {
        return int(std::count_if(m_windows.begin(), m_windows.end(), [](const auto &w) {
            return w.second.mapped && w.second.painted;
        }));
    }
    int mappedCount() const
    {
        return int(std::count_if(m_windows.begin(), m_windows.end(),
                                 [](const auto &w) { return w.second.mapped; }));
    }
    std::vector<xcb_window_t> shownWindows() const
    {
        std::vector<xcb_window_t> out;
        for (const auto &[id, w] : m_windows)
            if (w.mapped && w.drawn)
                out.push_back(id);
        return out;
    }

    // Handles events until pred holds or the deadline passes; the time each count of
    // mapped windows was first reached is kept in mappedAt.
    template <typename Pred> bool waitFor(Pred pred, Clock::time_point deadline)
    {
        while (!pred()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            drain(int(left.count()));
        }
        return true;
    }

    Clock::time_point lastMapAt;
    Clock::time_point lastPaintAt;

    QSize geometry(xcb_window_t w)
    {
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr);
        QSize s;
        if (g)
            s = QSize(g->width, g->height);
        free(g);
        return s;
    }

private:
    struct Window
    {
        bool mapped = false;
        bool drawn = false;
        bool painted = false; // every pixel drawn at least once since it was mapped
        QRegion region;
    };

    void sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    void drain(int timeoutMs)
    {
        pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        if (!xcb_poll_for_queued_event(m_conn) && timeoutMs > 0)
            poll(&p, 1, std::min(timeoutMs, 50));
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
            handle(e);
            free(e);
        }
    }

    void handle(xcb_generic_event_t *e)
    {
        const uint8_t type = e->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            auto *c = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (c->parent != m_root || c->override_redirect)
                return;
            // Watched from its creation, so that no first drawing can slip past.
            const xcb_damage_damage_t d = xcb_generate_id(m_conn);
            xcb_damage_create(m_conn, d, c->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            xcb_flush(m_conn);
            m_windows[c->window] = {};
        } else if (type == XCB_MAP_NOTIFY) {
            auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            auto it = m_windows.find(m->window);
            if (it != m_windows.end() && !it->second.mapped) {
                it->second.mapped = true;
                lastMapAt = Clock::now();
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window);
        } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            auto it = m_windows.find(d->drawable);
            if (it == m_windows.end() || !it->second.mapped)
                return;
            Window &w = it->second;
            w.drawn = true;
            if (w.painted)
                return;
            // A shaped window (the board's rounded corners) is never drawn in the pixels
            // its shape leaves out: a frame is complete when all but those are drawn.
            w.region += QRect(d->area.x, d->area.y, d->area.width, d->area.height);
            const QRect whole(0, 0, d->geometry.width, d->geometry.height);
            qint64 area = 0;
            for (const QRect &r : w.region.intersected(whole))
                area += qint64(r.width()) * r.height();
            if (area + 16 >= qint64(whole.width()) * whole.height()) {
                w.painted = true;
                lastPaintAt = Clock::now();
            }
        }
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    std::map<xcb_window_t, Window> m_windows;
};

struct Program
{
    const char *name;
    std::vector<std::string> argv;
    std::string dir;
    int windows; // top-level windows it shows
};

std::vector<std::string> childEnvironment(const std::string &display,
                                          const std::vector<std::string> &extra)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            s.rfind("SDL_AUDIODRIVER=", 0) == 0 || s.rfind("SDL_DISKAUDIOFILE=", 0) == 0 ||
            s.rfind("WAYLAND_DISPLAY=", 0) == 0 || s.rfind("XDG_CACHE_HOME=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    for (const std::string &s : extra)
        env.push_back(s);
    return env;
}

pid_t spawn(const Program &program, const std::vector<std::string> &env)
{
    std::vector<char *> argv;
    for (const std::string &a : program.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!program.dir.empty() && chdir(program.dir.c_str()) != 0)
            _exit(126);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

struct Reaped
{
    double cpuMs = 0;
    double maxRssMiB = 0;
    bool ok = false;
};

Reaped terminateAndReap(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    rusage ru{};
    Reaped r;
    if (wait4(pid, &status, 0, &ru) != pid)
        return r;
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    r.cpuMs = ms(ru.ru_utime) + ms(ru.ru_stime);
    r.maxRssMiB = double(ru.ru_maxrss) / 1024.0;
    // The program ends its run cleanly on SIGTERM; a yardstick is simply killed by it.
    r.ok = (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return r;
}

// The shared libraries a process has mapped.
std::set<std::string> mappedLibraries(pid_t pid)
{
    std::set<std::string> libs;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return libs;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        if (path.contains(".so"))
            libs.insert(path.toStdString());
    }
    return libs;
}

std::vector<std::string> audioLibraries(const std::set<std::string> &libs)
{
    std::vector<std::string> out;
    for (const std::string &l : libs) {
        const std::string base = l.substr(l.rfind('/') + 1);
        if (base.find("SDL2") != std::string::npos ||
            base.find("fluidsynth") != std::string::npos ||
            base.find("libasound") != std::string::npos)
            out.push_back(base);
    }
    return out;
}

// Context switches of every thread, which is what a wake-up costs: thread id → count.
std::map<int, long long> switchesPerThread(pid_t pid)
{
    std::map<int, long long> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        long long n = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                n += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        out[tid.toInt()] = n;
    }
    return out;
}

// Wake-ups per second of the whole process over the given time.
double wakeUpsPerSecond(pid_t pid, int ms)
{
    const auto before = switchesPerThread(pid);
    const auto t0 = Clock::now();
    QThread::msleep(ulong(ms));
    const auto after = switchesPerThread(pid);
    const double seconds = msBetween(t0, Clock::now()) / 1000.0;
    long long n = 0;
    for (const auto &[tid, count] : after) {
        const auto it = before.find(tid);
        n += count - (it == before.end() ? 0 : it->second);
    }
    return double(n) / seconds;
}

// Resident memory of a process now (not its peak), in MiB.
double residentMiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// CPU time of every thread of a running process so far, in ms (its process CPU clock).
double cpuSoFarMs(pid_t pid)
{
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct StartResult
{
    double mappedMs = 0;  // exec -> the last of its windows mapped
    double mappedCpu = 0; // CPU of all its threads by then
    double paintedMs = 0; // exec -> every window's first complete frame
    double paintedCpu = 0;
    double shownMs = 0;     // exec -> every window mapped and drawn to (any part)
    double exitMs = 0;      // SIGTERM -> reaped
    double exitCpu = 0;     // CPU spent after SIGTERM
    double wallMs = 0;      // exec -> reaped
    double residentMiB = 0; // just before SIGTERM
    Reaped reaped;
    std::set<std::string> libs;
    bool ok = false;
};

// One start: exec -> every window mapped -> every window painted -> (idle) -> SIGTERM ->
// reaped. The CPU at each moment is read the moment the server's notice is handled.
StartResult startOnce(WindowWatch &watch, const Program &program,
                      const std::vector<std::string> &env, int idleMs = 0)
{
    StartResult r;
    watch.reset();
    const auto t0 = Clock::now();
    const pid_t pid = spawn(program, env);
    if (pid <= 0)
        return r;
    const auto deadline = t0 + std::chrono::seconds(20);
    const bool mapped =
        watch.waitFor([&] { return watch.mappedCount() >= program.windows; }, deadline);
    r.mappedCpu = cpuSoFarMs(pid);
    const bool painted =
        mapped && watch.waitFor([&] { return watch.paintedCount() >= program.windows; }, deadline);
    r.paintedCpu = cpuSoFarMs(pid);
    const bool shown =
        painted && watch.waitFor([&] { return watch.shownCount() >= program.windows; }, deadline);
    const auto tShown = Clock::now();
    if (idleMs > 0)
        QThread::msleep(ulong(idleMs));
    r.libs = mappedLibraries(pid);
    r.residentMiB = residentMiB(pid);
    const double cpuBeforeExit = cpuSoFarMs(pid);
    const auto tTerm = Clock::now();
    r.reaped = terminateAndReap(pid);
    const auto tEnd = Clock::now();
    r.mappedMs = msBetween(t0, watch.lastMapAt);
    r.paintedMs = msBetween(t0, watch.lastPaintAt);
    r.shownMs = msBetween(t0, tShown);
    r.exitMs = msBetween(tTerm, tEnd);
    r.exitCpu = r.reaped.cpuMs - cpuBeforeExit;
    r.wallMs = msBetween(t0, tEnd);
    r.ok = shown && r.reaped.ok && r.mappedCpu >= 0 && r.paintedCpu >= 0;
    return r;
}

struct Series
{
    std::vector<double> mapped, mappedCpu, painted, paintedCpu, exit, exitCpu, shown, wall, cpu,
        rss, resident;
    void add(const StartResult &r)
    {
        resident.push_back(r.residentMiB);
        mapped.push_back(r.mappedMs);
        mappedCpu.push_back(r.mappedCpu);
        painted.push_back(r.paintedMs);
        paintedCpu.push_back(r.paintedCpu);
        exit.push_back(r.exitMs);
        exitCpu.push_back(r.exitCpu);
        shown.push_back(r.shownMs);
        wall.push_back(r.wallMs);
        cpu.push_back(r.reaped.cpuMs);
        rss.push_back(r.reaped.maxRssMiB);
    }
};

void printRatioRow(const char *what, double anchor, double ours, const char *unit)
{
    std::printf("  %-46s %9.1f %s %9.1f %s   %5.2fx\n", what, anchor, unit, ours, unit,
                anchor > 0 ? ours / anchor : 0.0);
}

// --- in this process: the sound output's cost on the calling (user-interface) thread ---

using BenchOnset::firstSoundNs;
using BenchOnset::nowNs;
using BenchOnset::observe;
using BenchOnset::spinUntil;

void soundFigures(const QString &samples, const QString &tmp)
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(tmp + QStringLiteral("/inproc.raw")));
    ApiLib::setProgramFilePath(tmp + QStringLiteral("/bench"));
    SoundOutput &output = SoundOutput::instance();
    output.setPostMixObserver(observe);
    const QString wav = samples + QStringLiteral("/sounds/keyclick.wav");
    const QString mid = samples + QStringLiteral("/sounds/chime.mid");

    std::printf("\nSound output, in this process (SDL driver disk, real-time paced)\n");
    // A sound started while the device is open.
    std::vector<double> open;
    for (int i = 0; i < 15; ++i) {
        firstSoundNs = 0;
        QThread::usleep(unsigned((i * 397) % 11000));
        const qint64 start = nowNs();
        mdlSndAPI::SndPlay(wav, QStringLiteral("S1"), 0, 0);
        if (spinUntil([] { return firstSoundNs.load() != 0; }, 2000))
            open.push_back(double(firstSoundNs - start) / 1e6);
        mdlSndAPI::SndCloseAll();
        spinUntil([] { return false; }, 30);
    }
    std::printf("  %-58s %8.2f ms  (n=%zu)\n", "onset, device open (median):", median(open),
                open.size());

    // A sound started while the device sleeps: the reopen is part of its onset.
    output.setQuietSpellMs(200);
    std::vector<double> asleep;
    for (int i = 0; i < 8; ++i) {
        if (!spinUntil([&output] { return !output.isDeviceOpen(); }, 3000))
            break;
        firstSoundNs = 0;
        const qint64 start = nowNs();
        mdlSndAPI::SndPlay(wav, QStringLiteral("S1"), 0, 0);
        if (spinUntil([] { return firstSoundNs.load() != 0; }, 2000))
            asleep.push_back(double(firstSoundNs - start) / 1e6);
        mdlSndAPI::SndCloseAll();
    }
    output.setQuietSpellMs(SoundOutput::DefaultQuietSpellMs);
    std::printf("  %-58s %8.2f ms  (n=%zu)\n",
                "onset, device asleep (reopen included, median):", median(asleep), asleep.size());

    // A MIDI file named in advance, once its background render is ready.
    const QString ahead = tmp + QStringLiteral("/ahead.mid");
    QFile::copy(mid, ahead);
    mdlSndAPI::SndPrepare({ahead});
    if (spinUntil([&] { return output.isMidiRendered(ahead); }, 15000)) {
        QElapsedTimer ready;
        ready.start();
        mdlSndAPI::SndPlay(ahead, QStringLiteral("S3"), 0, 0);
        std::printf("  %-58s %8.2f ms\n",
                    "first MIDI play, its render ready:", double(ready.nsecsElapsed()) / 1e6);
        mdlSndAPI::SndCloseAll();
    }

    // The first MIDI play as the program meets it, the device already open: the
    // synthesizer, the soundfont and the render, all on the calling thread.
    QElapsedTimer t;
    t.start();
    mdlSndAPI::SndPlay(mid, QStringLiteral("S3"), 0, 0);
    std::printf("  %-58s %8.1f ms\n", "MIDI play not named ahead (render on this thread):",
                double(t.nsecsElapsed()) / 1e6);
    mdlSndAPI::SndCloseAll();

    // The same file in a later run, its render kept on disk by this one: read and checked
    // on the calling thread, no synthesizer.
    const QString kept = tmp + QStringLiteral("/kept-midi");
    {
        MidiRenderer first(output.sampleRate() > 0 ? output.sampleRate() : 44100);
        first.setSoundFontPath(SoundOutput::defaultSoundFontPath());
        first.setDiskCacheFolder(kept);
        first.render(mid);
    }
    MidiRenderer later(output.sampleRate() > 0 ? output.sampleRate() : 44100);
    later.setSoundFontPath(SoundOutput::defaultSoundFontPath());
    later.setDiskCacheFolder(kept);
    QElapsedTimer k;
    k.start();
    const bool hit = later.render(mid) != nullptr && !later.hasSynth();
    std::printf("  %-58s %8.2f ms%s\n",
                "MIDI render kept on disk, taken on this thread:", double(k.nsecsElapsed()) / 1e6,
                hit ? "" : "  (not taken from disk)");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    bool startsOnly = false;
    QString programFile = QStringLiteral(MIRASEL_PROGRAM);
    QString otherFile;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--sound") == 0) {
            QTemporaryDir dir;
            soundFigures(QStringLiteral(MIRASEL_SAMPLES_DIR), dir.path());
            return 0;
        }
        if (std::strcmp(a, "--starts") == 0)
            startsOnly = true;
        else if (std::strncmp(a, "--program=", 10) == 0)
            programFile = QString::fromLocal8Bit(a + 10);
        else if (std::strncmp(a, "--against=", 10) == 0)
            otherFile = QString::fromLocal8Bit(a + 10);
        else if (std::atoi(a) > 0)
            runs = std::atoi(a);
        else {
            std::fprintf(stderr, "usage: startup_bench [runs] [--starts] [--program=FILE] "
                                 "[--against=FILE] | "
                                 "--sound\n");
            return 2;
        }
    }

    QTemporaryDir tmp;
    XServer x;
    if (!tmp.isValid() || !x.start()) {
        std::fprintf(stderr, "startup_bench: cannot start Xvfb\n");
        return 1;
    }
    WindowWatch watch;
    if (!watch.connect(x.display)) {
        std::fprintf(stderr, "startup_bench: cannot watch %s (needs DAMAGE)\n", x.display.c_str());
        return 1;
    }

    // The program reads its settings beside its own file: a copy in the temporary folder
    // gets the sample settings and runs from the sample folder, as scripts/run.sh starts it.
    const QString program = tmp.filePath(QStringLiteral("mirasel"));
    if (!QFile::copy(programFile, program)) {
        std::fprintf(stderr, "startup_bench: cannot copy %s\n", qPrintable(programFile));
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(programFile));
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x.display));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(MIRASEL_SAMPLE_SETTINGS),
                   {tmp.filePath(QStringLiteral("mirasel.in4"))});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
            std::fprintf(stderr, "startup_bench: cannot write the sample settings\n");
            return 1;
        }
    }

    // Another build, if given, in a folder of its own with the same settings.
    QString other;
    if (!otherFile.isEmpty()) {
        QDir(tmp.path()).mkdir(QStringLiteral("other"));
        other = tmp.filePath(QStringLiteral("other/mirasel"));
        if (!QFile::copy(otherFile, other) ||
            !QFile::copy(tmp.filePath(QStringLiteral("mirasel.in4")),
                         tmp.filePath(QStringLiteral("other/mirasel.in4")))) {
            std::fprintf(stderr, "startup_bench: cannot copy %s\n", qPrintable(otherFile));
            return 1;
        }
        QFile::setPermissions(other, QFile::permissions(otherFile));
    }
    const Program ours{"mirasel", {program.toStdString()}, MIRASEL_SAMPLES_DIR, 2};
    const Program against{"the other build", {other.toStdString()}, MIRASEL_SAMPLES_DIR, 2};
    const Program label{"bare window + Japanese label", {MIRASEL_ANCHOR}, {}, 1};
    const Program plain{"bare window", {MIRASEL_ANCHOR, "--plain"}, {}, 1};
    const Program floor{"floor: the same widgets", {MIRASEL_ANCHOR, "--floor"}, {}, 2};
    const std::string diskFile = tmp.filePath(QStringLiteral("out.raw")).toStdString();
    // The children keep their MIDI renders in a folder of the benchmark's own, never in
    // the user's.
    const QString cacheHome = tmp.filePath(QStringLiteral("cache"));
    const std::string cacheEnv = "XDG_CACHE_HOME=" + cacheHome.toStdString();
    const auto env = childEnvironment(x.display, {"SDL_AUDIODRIVER=dummy", cacheEnv});

    std::printf("startup_bench: %d starts of each, interleaved, on Xvfb %s\n", runs,
                x.display.c_str());
    std::printf("exec -> every window mapped -> painted whole -> SIGTERM -> reaped\n\n");
    // One start of each first, so that every program meets a warm file cache.
    for (const Program *p : {&label, &plain, &floor, &ours})
        startOnce(watch, *p, env);
    if (!other.isEmpty())
        startOnce(watch, against, env);

    Series sOurs, sLabel, sPlain, sFloor, sOther;
    StartResult firstOurs, firstLabel;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        // The order turns every run, so that neither program always follows the other.
        std::vector<std::pair<const Program *, Series *>> order{
            {&label, &sLabel}, {&ours, &sOurs}, {&plain, &sPlain}, {&floor, &sFloor}};
        if (!other.isEmpty())
            order.emplace_back(&against, &sOther);
        std::rotate(order.begin(), order.begin() + (i % int(order.size())), order.end());
        for (auto [p, s] : order) {
            const StartResult r = startOnce(watch, *p, env);
            if (!r.ok) {
                ++failures;
                continue;
            }
            s->add(r);
            if (p == &ours && firstOurs.libs.empty())
                firstOurs = r;
            if (p == &label && firstLabel.libs.empty())
                firstLabel = r;
        }
    }
    if (failures)
        std::printf("(%d starts did not show every window in time and are left out)\n", failures);

    // Start-up ends when the windows are mapped and painted; the exit on SIGTERM is its
    // own row.
    const auto compareWith = [](const char *title, const Series &y, const Series &build) {
        std::printf("%s (n=%zu, %zu)\n", title, y.wall.size(), build.wall.size());
        printRatioRow("exec -> mapped, wall", median(y.mapped), median(build.mapped), "ms ");
        printRatioRow("exec -> mapped, CPU of all threads", median(y.mappedCpu),
                      median(build.mappedCpu), "ms ");
        printRatioRow("exec -> painted (first complete frames), wall", median(y.painted),
                      median(build.painted), "ms ");
        printRatioRow("exec -> painted, CPU", median(y.paintedCpu), median(build.paintedCpu),
                      "ms ");
        printRatioRow("exit: SIGTERM -> reaped, wall", median(y.exit), median(build.exit), "ms ");
        printRatioRow("exit, CPU", median(y.exitCpu), median(build.exitCpu), "ms ");
        printRatioRow("peak RSS", median(y.rss), median(build.rss), "MiB");
    };
    const auto compare = [&](const char *title, const Series &y) { compareWith(title, y, sOurs); };
    std::printf("%-48s %12s %12s  ratio\n", "medians", "yardstick", "mirasel");
    compare("against the floor: the same widget classes and counts, one font, no style sheets",
            sFloor);
    compare("against the bare window with one Japanese label", sLabel);
    compare("against the bare window", sPlain);
    if (!other.isEmpty()) {
        std::printf("\nthe other build (%s) in the same rotation\n", qPrintable(otherFile));
        compareWith("the other build against the floor", sFloor, sOther);
        compareWith("the other build against the labelled window", sLabel, sOther);
        compareWith("this build against the other", sOther, sOurs);
    }
    {
        double load[3] = {};
        if (getloadavg(load, 3) == 3)
            std::printf("load average at the end of the starts: %.2f %.2f %.2f on %ld cores\n",
                        load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
    }
    if (startsOnly)
        return 0;

    std::printf("\nshared libraries mapped when shown: anchor %zu, mirasel %zu\n",
                firstLabel.libs.size(), firstOurs.libs.size());
    const auto audioAtStart = audioLibraries(firstOurs.libs);
    std::printf("  audio libraries among them: %s", audioAtStart.empty() ? "none" : "");
    for (const std::string &l : audioAtStart)
        std::printf("%s ", l.c_str());
    std::printf("\n");

    // Started, three seconds idle, closed: long enough for the MIDI files named in the
    // settings to be rendered in the background. Cold: the folder of kept renders emptied
    // before each start, so every one renders; warm: the renders kept by the start before.
    Series idleCold, idleWarm, idleLabel, idlePlain;
    StartResult lastCold, lastWarm;
    const QString midiCache = cacheHome + QStringLiteral("/mirasel/midi");
    const auto keptRenders = [&midiCache] {
        return QDir(midiCache).entryList({QStringLiteral("*.pcm")}, QDir::Files).size();
    };
    qsizetype keptAfterCold = 0;
    for (int i = 0; i < 3; ++i) {
        idleLabel.add(startOnce(watch, label, env, 3000));
        idlePlain.add(startOnce(watch, plain, env, 3000));
        QDir(midiCache).removeRecursively();
        lastCold = startOnce(watch, ours, env, 3000);
        idleCold.add(lastCold);
        keptAfterCold = keptRenders();
        lastWarm = startOnce(watch, ours, env, 3000);
        idleWarm.add(lastWarm);
    }
    const auto printAudio = [](const char *when, const StartResult &r) {
        const auto audio = audioLibraries(r.libs);
        std::printf("  audio libraries mapped after 3 s, %s: %s", when,
                    audio.empty() ? "none" : "");
        for (const std::string &l : audio)
            std::printf("%s ", l.c_str());
        std::printf("\n");
    };
    std::printf("\nstarted + 3 s idle + SIGTERM (n=3), MIDI renders kept in a folder of our own\n");
    std::printf("cold: no kept render (%lld made by each start)\n", qlonglong(keptAfterCold));
    printRatioRow("peak RSS, against the label window", median(idleLabel.rss), median(idleCold.rss),
                  "MiB");
    printRatioRow("peak RSS, against the bare window", median(idlePlain.rss), median(idleCold.rss),
                  "MiB");
    printRatioRow("CPU, against the label window", median(idleLabel.cpu), median(idleCold.cpu),
                  "ms ");
    printRatioRow("RSS at 3 s, against the label window", median(idleLabel.resident),
                  median(idleCold.resident), "MiB");
    printAudio("cold", lastCold);
    std::printf("warm: the renders kept by the start before\n");
    printRatioRow("peak RSS, against the label window", median(idleLabel.rss), median(idleWarm.rss),
                  "MiB");
    printRatioRow("peak RSS, against the bare window", median(idlePlain.rss), median(idleWarm.rss),
                  "MiB");
    printRatioRow("CPU, against the label window", median(idleLabel.cpu), median(idleWarm.cpu),
                  "ms ");
    printRatioRow("RSS at 3 s, against the label window", median(idleLabel.resident),
                  median(idleWarm.resident), "MiB");
    printAudio("warm", lastWarm);

    // Wake-ups: the program idle with a still name, then after one key click has played
    // its sound (SDL's disk driver, real-time paced like a sound card).
    {
        const double anchorIdle = [&] {
            watch.reset();
            const pid_t a = spawn(label, env);
            watch.waitFor([&] { return watch.shownCount() >= 1; },
                          Clock::now() + std::chrono::seconds(20));
            QThread::msleep(1000);
            const double w = wakeUpsPerSecond(a, 3000);
            terminateAndReap(a);
            return w;
        }();
        QFile::remove(QString::fromStdString(diskFile));
        const auto diskEnv = childEnvironment(
            x.display, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + diskFile, cacheEnv});
        watch.reset();
        const pid_t pid = spawn(ours, diskEnv);
        const bool shown = watch.waitFor([&] { return watch.shownCount() >= 2; },
                                         Clock::now() + std::chrono::seconds(20));
        QThread::msleep(1000);
        const double idle = shown ? wakeUpsPerSecond(pid, 3000) : -1;
        // Key 1 of the keypad plays the key sound on channel S1.
        xcb_window_t panel = 0;
        for (xcb_window_t w : watch.shownWindows())
            if (watch.geometry(w).width() != 532)
                panel = w;
        QProcess click;
        QProcessEnvironment cenv = QProcessEnvironment::systemEnvironment();
        cenv.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x.display));
        click.setProcessEnvironment(cenv);
        click.start(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--window"),
                     QString::number(panel), QStringLiteral("39"), QStringLiteral("102"),
                     QStringLiteral("click"), QStringLiteral("1")});
        const bool clicked = click.waitForFinished(5000) && click.exitCode() == 0;
        const QString disk = QString::fromStdString(diskFile);
        const bool played = spinUntil([&] { return QFileInfo::exists(disk); }, 3000);
        const auto tSound = Clock::now();
        const double during = played ? wakeUpsPerSecond(pid, 500) : -1;
        QThread::msleep(ulong(std::max(0.0, 3000 - msBetween(tSound, Clock::now()))));
        const qint64 size0 = QFileInfo(disk).size();
        const double quiet = played ? wakeUpsPerSecond(pid, 5000) : -1;
        const bool deviceStillOpen = QFileInfo(disk).size() != size0;
        terminateAndReap(pid);

        if (!clicked)
            std::printf("xdotool on window %u: %s\n", unsigned(panel),
                        click.readAllStandardError().constData());
        std::printf("\nwake-ups per second (all threads, context switches)\n");
        std::printf("  %-58s %8.1f\n", "bare window + label, idle:", anchorIdle);
        std::printf("  %-58s %8.1f\n", "mirasel idle, before any sound:", idle);
        if (!clicked || !played) {
            std::printf("  the key click played no sound (xdotool %s)\n",
                        clicked ? "clicked" : "failed");
        } else {
            std::printf("  %-58s %8.1f\n", "while the key sound plays:", during);
            std::printf("  %-58s %8.1f  (audio device %s)\n",
                        "3 s after the key sound, over 5 s:", quiet,
                        deviceStillOpen ? "still open" : "closed");
        }
    }

    soundFigures(QStringLiteral(MIRASEL_SAMPLES_DIR), tmp.path());
    return 0;
}
