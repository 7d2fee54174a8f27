// bench_board: boards for long routes. A data step on boards of 6, 12, 18 and 30 cells (the
// fares applied, then the window painted as the user sees it), and what an idle paged board
// wakes for.
#include "BenchBoard.h"
#include "BenchRoute.h"
#include "BenchStats.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "panel/frmCtl.h"
#include "settings/BoardSettings.h"
#include "settings/frmOption.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Counts the timer events the whole program receives, by the class of their receiver.
class TimerCount : public QObject
{
public:
    QMap<QString, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const QString who = watched->objectName().isEmpty()
                                    ? QString::fromLatin1(watched->metaObject()->className())
                                    : watched->objectName();
            ++counts[who];
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!prepareBenchProgram(dir))
        return 1;
    {
        QFile f(dir.filePath(QStringLiteral("2.hy3")));
        if (!f.open(QIODevice::WriteOnly) || f.write(shortNamesRoute()) <= 0)
            return 1;
    }

    struct Shape
    {
        const char *name;
        int fareColumns, rows, digits;
    };
    for (const Shape &s :
         {Shape{"6 cells (the unit)", 6, 1, 3}, Shape{"6 cells, 38 paged", 38, 1, 3},
          Shape{"12 cells", 12, 2, 3}, Shape{"18 cells", 18, 3, 3},
          Shape{"30 cells of four digits", 30, 3, 4}}) {
        writeBoardShape(s.fareColumns, s.rows, s.digits, 3);
        Form1 form;
        form.startUp();
        loadBenchRoute(form, dir.path(), QStringLiteral("2"));
        frmCtl &ctl = *form.controlPanel();
        int n = 0;
        std::printf("%s\n", s.name);
        benchPrint("  DispData (fares onto the cells)", 1000,
                   [&] { ctl.DispData(qint16(20 + n++ % 40)); });
        benchPrint("  DispData and the window painted", 300, [&] {
            ctl.DispData(qint16(20 + n++ % 40));
            form.repaint();
        });
    }

    // Idle: 38 tickets on six cells, the last stop shown, a page every second.
    writeBoardShape(38, 1, 3, 1);
    Form1 form;
    form.startUp();
    loadBenchRoute(form, dir.path(), QStringLiteral("2"));
    form.controlPanel()->DispData(60);
    int turns = 0;
    QObject::connect(&form, &Form1::pageTurned, [&turns] { ++turns; });
    TimerCount count;
    app.installEventFilter(&count);
    constexpr int idleMs = 6500;
    // The one timer of the benchmark's own ends the wait (it is counted as "QEventLoop").
    QEventLoop loop;
    loop.setObjectName(QStringLiteral("QEventLoop (the benchmark's end)"));
    QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    loop.exec();
    app.removeEventFilter(&count);
    std::printf("idle paged board, 38 tickets on 6 cells, 1 s pages, %d ms: %d page turns\n",
                idleMs, turns);
    for (auto it = count.counts.cbegin(); it != count.counts.cend(); ++it)
        std::printf("  timer events for %-30s %d\n", qPrintable(it.key()), it.value());
    return 0;
}
